#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QLabel;
class QWidget;

// The one-line hint at the bottom of the main window. A window registers its controls'
// hints by control name; when the pointer moves over a control, the line shows that control's
// hint, or is cleared for a control whose hint is Clear; each hint is its control's tooltip as
// well. A control without an entry leaves the line as it is under the pointer. When the user
// moves the keyboard focus (Tab, a shortcut, a click) the line shows the hint of the control
// that takes it, and is cleared for a control without one. The pointer's control is the nearest widget, from the
// one under the pointer outwards, whose name is a registered control or a known
// control of the window (`others`), so the inner parts of a composite control count as
// the control itself.
class HintLine : public QObject
{
    Q_OBJECT

public:
    static const QString Clear; // marks a control whose hint clears the line

    explicit HintLine(QLabel* line, QObject* parent = nullptr);

    // Watches every widget of `root`, now and later added, with `hints` by control
    // name; `silent` lists the window's controls that have no hint (the line keeps its
    // text over them).
    void watch(QWidget* root, const QHash<QString, QString>& hints, const QStringList& silent = {});

    // What the line would show after the pointer moved over `widget`: false when the
    // line stays as it is.
    bool hintFor(const QWidget* widget, QString& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void track(QWidget* widget);
    static bool movedByUser(Qt::FocusReason reason);
    static bool hasCaption(const QWidget* widget);

    QPointer<QLabel> m_line;
    QHash<QString, QString> m_hints;
    QSet<QString> m_known;
};
