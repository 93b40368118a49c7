#include "addressbook/DataControl.h"

#include "addressbook/FieldLimit.h"
#include "ui/Controls.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>

DataControl::DataControl(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    m_arrows[0] = arrow("first", "|<", QStringLiteral("Prima scheda"));
    m_arrows[1] = arrow("previous", "<", QStringLiteral("Scheda precedente"));
    m_arrows[2] = arrow("next", ">", QStringLiteral("Scheda successiva"));
    m_arrows[3] = arrow("last", ">|", QStringLiteral("Ultima scheda"));
    connect(m_arrows[0], &QToolButton::clicked, this, [this] { move(MoveFirstAction); });
    connect(m_arrows[1], &QToolButton::clicked, this, [this] { move(MovePreviousAction); });
    connect(m_arrows[2], &QToolButton::clicked, this, [this] { move(MoveNextAction); });
    connect(m_arrows[3], &QToolButton::clicked, this, [this] { move(MoveLastAction); });

    m_caption = new QLabel(this);
    m_caption->setObjectName("caption");
    m_caption->setFont(Fonts::small());
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

DataControl::~DataControl()
{
    close();
}

QString DataControl::text() const
{
    return m_caption->text();
}

void DataControl::setText(const QString& caption)
{
    m_caption->setText(caption);
}

void DataControl::setDatabaseName(const QString& name)
{
    m_databaseName = name;
    m_reopen = true;
}

void DataControl::bind(QWidget* box)
{
    m_boxes.append(box);
    m_shown.append(QString());
    m_shownValues.append(QString());
    box->setProperty("DataSource", objectName());
    if (auto* line = qobject_cast<QLineEdit*>(box))
        connect(line, &QLineEdit::textEdited, this, [this] { m_dirty = m_recordset != nullptr; });
    else if (auto* notes = qobject_cast<QPlainTextEdit*>(box))
        connect(notes, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_showing)
                m_dirty = m_recordset != nullptr;
        });
}

void DataControl::close()
{
    m_recordset.reset();
    if (m_database)
        m_database->Close();
    m_database.reset();
    m_dirty = false;
}

void DataControl::storeTypedOrThrow()
{
    if (!m_recordset || !m_dirty)
        return;
    try {
        storeBoxes();
    } catch (const DbError& e) {
        emit StoreFailed(e.number(), e.text());
        throw;
    }
}

bool DataControl::storeTyped()
{
    try {
        storeTypedOrThrow();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void DataControl::Refresh()
{
    // Text typed into the boxes is stored before the records are read again.
    storeTypedOrThrow();
    if (m_databaseName.isEmpty()) {
        close();
        m_reopen = false;
        return;
    }
    if (!m_database || m_reopen) {
        close();
        m_reopen = false;
        m_database = DBEngine::OpenDatabase(m_databaseName, m_exclusive, m_readOnly);
    } else {
        m_database->checkFile();
    }
    if (!m_recordSource.isEmpty()) {
        m_recordset.reset();
        m_recordset = m_database->OpenRecordset(m_recordSource);
    }
    showCurrent();
}

void DataControl::requireRecordset() const
{
    if (!m_recordset || !m_database || !m_database->isOpen())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun recordset"));
}

bool DataControl::leaveRecord(Action action)
{
    emit Validate(action, m_dirty ? 1 : 0);
    if (!m_dirty)
        return true;
    try {
        storeBoxes();
        return true;
    } catch (const DbError& e) {
        emit StoreFailed(e.number(), e.text());
        return false;
    }
}

// Writes the boxes into the new record, or into the current one. Only a box whose text the
// user changed is written: the other fields keep their values exactly as the file holds them,
// whatever their length or bytes. An empty box stores no value.
void DataControl::storeBoxes()
{
    requireRecordset();
    QList<std::pair<int, QString>> changed;
    for (int i = 0; i < m_boxes.size(); ++i) {
        const int field = m_recordset->fieldIndex(m_boxes.at(i)->property("DataField").toString());
        const QString text = boxText(i);
        if (field >= 0 && text != m_shown.at(i))
            changed.append({field, text});
    }
    if (changed.isEmpty() && !m_recordset->isAdding()) {
        m_dirty = false;
        return;
    }
    if (!m_recordset->isAdding())
        m_recordset->Edit();
    for (const auto& [field, text] : std::as_const(changed))
        m_recordset->setValue(field, text.isEmpty() ? QVariant() : QVariant(text));
    m_recordset->Update();
    m_dirty = false;
}

void DataControl::move(Action action)
{
    // A new card waiting to be stored is stored by a move, also into an empty archive.
    if (!m_recordset || !m_database || !m_database->isOpen()
        || (m_recordset->RecordCount() == 0 && !m_recordset->isAdding()))
        return;
    if (!leaveRecord(action))
        return;
    // A new card left blank is dropped.
    if (m_recordset->isAdding())
        m_recordset->CancelUpdate();
    try {
        switch (action) {
        case MoveFirstAction: m_recordset->MoveFirst(); break;
        case MovePreviousAction: m_recordset->MovePrevious(); break;
        case MoveNextAction: m_recordset->MoveNext(); break;
        case MoveLastAction: m_recordset->MoveLast(); break;
        default: break;
        }
    } catch (const DbError&) {
        // Every record was deleted meanwhile: there is nothing to go to.
    }
    showCurrent();
}

bool DataControl::AddNew()
{
    requireRecordset();
    if (!leaveRecord(AddNewAction))
        return false;
    m_recordset->AddNew();
    showCurrent();
    return true;
}

void DataControl::UpdateRecord()
{
    requireRecordset();
    emit Validate(UpdateAction, 1);
    if (!m_recordset->isAdding() && !m_recordset->hasCurrent())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
    storeBoxes();
    showCurrent();
}

void DataControl::CancelUpdate()
{
    requireRecordset();
    m_recordset->CancelUpdate();
    m_dirty = false;
    showCurrent();
}

void DataControl::Delete()
{
    requireRecordset();
    if (m_recordset->isAdding())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("La scheda nuova non è ancora registrata"));
    m_recordset->Bookmark(); // no current record: fail before anything is notified
    emit Validate(DeleteAction, 0);
    m_dirty = false;
    m_recordset->Delete();
    showCurrent();
}

DataControl::Found DataControl::FindFirst(const QString& criterion, const QVariantList& values)
{
    requireRecordset();
    if (!leaveRecord(FindAction))
        return Found::NotLeft;
    const bool found = m_recordset->FindFirst(criterion, values);
    if (found)
        showCurrent();
    return found ? Found::Yes : Found::No;
}

qint64 DataControl::Bookmark() const
{
    requireRecordset();
    return m_recordset->Bookmark();
}

void DataControl::setBookmark(qint64 bookmark)
{
    requireRecordset();
    if (!leaveRecord(BookmarkAction))
        return;
    m_recordset->setBookmark(bookmark);
    showCurrent();
}

// The boxes show the current record, or nothing without one; typed text is forgotten only here,
// after it was stored or dropped on purpose.
void DataControl::showCurrent()
{
    if (!m_recordset)
        return;
    QVariantList values;
    if (m_recordset->isAdding() || m_recordset->hasCurrent()) {
        try {
            values = m_recordset->values();
        } catch (const DbError&) {
            values.clear();
        }
    }
    m_showing = true;
    for (int i = 0; i < m_boxes.size(); ++i) {
        const int field = m_recordset->fieldIndex(m_boxes.at(i)->property("DataField").toString());
        m_shownValues[i] = field >= 0 && field < values.size() ? values.at(field).toString() : QString();
        setBoxText(m_boxes.at(i), m_shownValues.at(i));
        m_shown[i] = boxText(i);
    }
    m_showing = false;
    m_dirty = false;
}

void DataControl::setBoxText(QWidget* box, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        FieldLimit::show(line, text);
    else if (auto* notes = qobject_cast<QPlainTextEdit*>(box))
        notes->setPlainText(text);
}

// The box's text with every character it holds: the notes' plain text would turn no-break
// spaces into blanks. Their lines end as in the value shown (CR LF when it used them).
QString DataControl::boxText(int index) const
{
    QWidget* box = m_boxes.at(index);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    if (auto* notes = qobject_cast<QPlainTextEdit*>(box)) {
        QString text = notes->document()->toRawText();
        const QString lineEnd = m_shownValues.at(index).contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                                                                                        : QStringLiteral("\n");
        if (text.contains(QChar::ParagraphSeparator))
            text.replace(QChar::ParagraphSeparator, lineEnd);
        return text;
    }
    return {};
}

// Each arrow is a stop of the Tab order, pressed by Space as any button is, or by Enter; its
// caption is a sign, so the hint is what the tooltip and a screen reader say.
QToolButton* DataControl::arrow(const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setFont(Fonts::small(6.6, true));
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->installEventFilter(this);
    return button;
}

bool DataControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier
            && !key->isAutoRepeat()) {
            for (QToolButton* button : m_arrows)
                if (button == watched && button->isEnabled()) {
                    button->click();
                    return true;
                }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Square arrows at both ends, the caption in between, as the control is sized.
void DataControl::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QRect inside = contentsRect();
    const int side = inside.height();
    for (int i = 0; i < 4; ++i) {
        const int left = i < 2 ? inside.left() + i * side : inside.right() + 1 - (4 - i) * side;
        m_arrows[i]->setGeometry(left, inside.top(), side, side);
    }
    m_caption->setGeometry(inside.left() + 2 * side + 2, inside.top(), inside.width() - 4 * side - 4, side);
}
