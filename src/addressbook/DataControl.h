#pragma once

#include "platform/DbEngine.h"

#include <QFrame>
#include <QList>

#include <memory>

class QLabel;
class QToolButton;

// The data control: opens a database file, runs its record source and shows the current
// record in the boxes bound to it (a box names its field in its "DataField" property and the
// control in "DataSource"). Its arrows go to the first, previous, next and last record.
//
// Before the current record is left (arrows, AddNew, UpdateRecord, Delete, FindFirst, setting
// the bookmark) the control raises Validate. Text typed into bound boxes is stored when the
// record is saved or left; when that store fails, StoreFailed says so and the control stays
// on the record with the typed text, so nothing typed is lost unseen.
class DataControl : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE setDatabaseName)
    Q_PROPERTY(QString RecordSource READ RecordSource WRITE setRecordSource)
    Q_PROPERTY(bool Exclusive READ Exclusive WRITE setExclusive)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)

public:
    // The action passed with Validate.
    enum Action {
        MoveFirstAction = 1,
        MovePreviousAction = 2,
        MoveNextAction = 3,
        MoveLastAction = 4,
        AddNewAction = 5,
        UpdateAction = 6,
        DeleteAction = 7,
        FindAction = 8,
        BookmarkAction = 9,
    };

    explicit DataControl(QWidget* parent = nullptr);
    ~DataControl() override;

    QString text() const;
    void setText(const QString& caption);

    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);
    QString RecordSource() const { return m_recordSource; }
    void setRecordSource(const QString& source) { m_recordSource = source; }
    bool Exclusive() const { return m_exclusive; }
    void setExclusive(bool on) { m_exclusive = on; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    // Opens the named file (again, when the name was set since), runs the record source and
    // shows its first record. An empty name closes the database and releases the file.
    // Throws DbError: FileNotFound for a missing file, which is never created.
    void Refresh();
    // Stores text typed into the boxes, as Refresh does first. False when that failed: StoreFailed
    // said why and the card stays shown with its text, so a caller does nothing more.
    bool storeTyped();

    Database* database() const { return m_database.get(); }
    ::Recordset* Recordset() const { return m_recordset.get(); }

    // Binds a box that names its field in the "DataField" property.
    void bind(QWidget* box);

    // The record operations, through the control so that it notifies and keeps its boxes in
    // step. Each throws DbError when there is no recordset or no current record.
    // False when the card shown could not be left: its typed text could not be stored
    // (StoreFailed said why) and it stays shown.
    bool AddNew();
    // Saves the new record, or the current one, with the texts of the bound boxes.
    void UpdateRecord();
    void CancelUpdate();
    // Deletes the current record; refused while a new record is pending, as that one is shown.
    void Delete();
    enum class Found {
        Yes,
        No,
        NotLeft // the card shown could not be stored, so no search was made
    };
    Found FindFirst(const QString& criterion, const QVariantList& values);
    qint64 Bookmark() const;
    void setBookmark(qint64 bookmark);

    // The arrows' work, also for keyboard and tests.
    void MoveFirst() { move(MoveFirstAction); }
    void MovePrevious() { move(MovePreviousAction); }
    void MoveNext() { move(MoveNextAction); }
    void MoveLast() { move(MoveLastAction); }

    // True while a bound box holds text not yet stored.
    bool isDirty() const { return m_dirty; }

signals:
    void Validate(int action, int save);
    void StoreFailed(int number, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* arrow(const QString& name, const QString& caption, const QString& hint);
    void move(Action action);
    void requireRecordset() const;
    // Raises Validate and stores typed text; false when the store failed (already reported).
    bool leaveRecord(Action action);
    void storeBoxes();
    // Stores typed text; on failure says so with StoreFailed and throws.
    void storeTypedOrThrow();
    void showCurrent();
    void setBoxText(QWidget* box, const QString& text);
    QString boxText(int index) const;
    void close();

    QToolButton* m_arrows[4] = {};
    QLabel* m_caption = nullptr;
    QString m_databaseName;
    QString m_recordSource;
    bool m_exclusive = true;
    bool m_readOnly = false;
    bool m_reopen = false;
    bool m_dirty = false;
    bool m_showing = false;
    QList<QWidget*> m_boxes;
    QList<QString> m_shownValues; // each box's field as the record holds it
    QList<QString> m_shown;       // each box's text as shown, before the user's edits
    std::unique_ptr<Database> m_database;
    std::unique_ptr<::Recordset> m_recordset;
};
