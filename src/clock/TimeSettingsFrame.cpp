#include "clock/TimeSettingsFrame.h"
#include "platform/Texts.h"

#include "clock/TimeEntry.h"
#include "clock/TimeSpinner.h"
#include "platform/Beeper.h"
#include "platform/Dialogs.h"
#include "platform/SystemClock.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QFile>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTime>

namespace {
const QString IconPicture = QStringLiteral(":/pictures/pravento.svg");

// The character a key stroke types, as the fields' key filter sees it; a null character for keys
// that type nothing (arrows, Delete, Home, Tab, Shift+Insert...), which the field handles itself.
QChar typedCharacter(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return QChar(event->key() - Qt::Key_A + 1); // Ctrl+V is character 22
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint())
        return text.at(0);
    return {};
}

// The backdrop of a row: the bordered box that shows a colon in each gap between two fields.
// Its caption is the layout's row of blanks and colons, drawn for a face whose blanks put each
// colon in its gap; with other faces the blanks land elsewhere (a colon against the next field,
// half hidden, reads as a semicolon), so the colons are drawn at the gaps' middles and level
// with the fields' digits instead.
class RowBackdrop : public QLabel
{
public:
    RowBackdrop(const QString& caption, QWidget* parent)
        : QLabel(caption, parent)
    {
    }

    // The gaps' middles and the fields' band, in this label's pixels.
    void setColonPlaces(const QList<int>& gapMiddles, int fieldTop, int fieldHeight)
    {
        m_gapMiddles = gapMiddles;
        m_fieldTop = fieldTop;
        m_fieldHeight = fieldHeight;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event); // the border; the background is filled already
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const int colonWidth = fontMetrics().horizontalAdvance(u':');
        const int colons = int(text().count(u':'));
        for (int i = 0; i < colons && i < m_gapMiddles.size(); ++i) {
            const QRect place(m_gapMiddles.at(i) - colonWidth, m_fieldTop, 2 * colonWidth + 1, m_fieldHeight);
            painter.drawText(place, Qt::AlignCenter, QStringLiteral(":"));
        }
    }

private:
    QList<int> m_gapMiddles;
    int m_fieldTop = 0;
    int m_fieldHeight = 0;
};

// Two digits and the caret after them fit a field 156 twips wide: the face is made just small
// enough for them by its own measures. The line edit keeps 2 pixels each side (given back here,
// the field is too small for them) and scrolls a text it finds too wide to show the caret: with
// the face a size too large, that cut the first digit of each field on scaled screens.
// The six fields share their face and width, and each step down opens the face at a new size:
// the size found is kept for the next field like it.
void fitTwoDigits(QLineEdit* edit)
{
    QFont font = edit->font();
    const double dpi = edit->logicalDpiY() > 0 ? edit->logicalDpiY() : 96.0;
    double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / dpi;
    static QHash<QString, double> fitted; // face, dpi and width -> points
    const QString key = QStringLiteral("%1/%2/%3").arg(font.key()).arg(dpi).arg(edit->width());
    if (const auto it = fitted.constFind(key); it != fitted.constEnd()) {
        points = *it;
        font.setPointSizeF(points);
    } else {
        font.setPointSizeF(points);
        while (points > 4 && QFontMetricsF(font).horizontalAdvance(QStringLiteral("00")) + 1 > edit->width()) {
            points -= 0.05;
            font.setPointSizeF(points);
        }
        fitted.insert(key, points);
    }
    edit->setFont(font);
    edit->setTextMargins(-2, 0, -2, 0);
}

RowBackdrop* backdrop(QWidget* panel, const QString& name, const QString& blanks, int top, const QFont& font)
{
    auto* l = new RowBackdrop(blanks, panel);
    Controls::place(l, name, 204, top, 948, 252);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setIndent(0);
    Controls::setBackground(l, Colors::LightGrey);
    Controls::setForeground(l, Qt::black);
    l->setFont(font);
    return l;
}

// Each colon goes midway between the two digits of the field before it and those of the field
// after it, level with them.
void placeColons(RowBackdrop* backdrop, QLineEdit* const* fields)
{
    const auto digitsEnd = [backdrop](const QLineEdit* field) {
        // The caret sits after the digits.
        const QPoint end(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), 0);
        return field->mapTo(backdrop->parentWidget(), end).x() - backdrop->x();
    };
    QList<int> middles;
    for (int i = 0; i < 2; ++i) {
        const int before = digitsEnd(fields[i]);
        const int after = digitsEnd(fields[i + 1])
                          - fields[i + 1]->fontMetrics().horizontalAdvance(QStringLiteral("00"));
        middles << (before + after) / 2;
    }
    backdrop->setColonPlaces(middles, fields[0]->y() - backdrop->y(), fields[0]->height());
}
} // namespace

TimeSettingsFrame::TimeSettingsFrame(const Platform& platform, QWidget* parent)
    : QGroupBox(parent)
    , m_platform(platform)
    , m_entry(new TimeEntry(platform, this))
{
    Controls::setUpFrame(this, QStringLiteral("Frame4"), QStringLiteral("Impostazioni orario"), 168, 396, 2676, 2040);
    m_entry->setDialogParent(this);

    QFrame* panel = Controls::panel(this, QStringLiteral("SSPanel1"), 132, 276, 1668, 1596);
    Controls::label(panel, QStringLiteral("Label1(0)"), QStringLiteral("Ora di sistema"), 348, 120, 924, 156)
        ->setAlignment(Qt::AlignCenter);
    m_clock = Controls::label(panel, QStringLiteral("Label2"), QStringLiteral("00:00:00"), 288, 276, 1080, 156);
    m_clock->setFont(Fonts::small(6.6, true));
    m_clock->setAlignment(Qt::AlignCenter);
    Controls::setForeground(m_clock, Colors::Red);

    Controls::label(panel, QStringLiteral("Label1(1)"), QStringLiteral("Imposta ora"), 216, 516, 720, 156);
    RowBackdrop* newTimeRow = backdrop(panel, QStringLiteral("Label3"), QStringLiteral("         :     :    "), 684,
                                       Fonts::small());
    buildRow(panel, 0, QStringLiteral("Impostaora"), 684);
    placeColons(newTimeRow, &m_fields[0]);

    Controls::label(panel, QStringLiteral("Label1(2)"), QStringLiteral("Imposta allarme"), 204, 936, 984, 156);
    RowBackdrop* alarmRow = backdrop(panel, QStringLiteral("Label4"), QStringLiteral("         :     :"), 1104,
                                     Fonts::serif(7.8));
    buildRow(panel, 3, QStringLiteral("Impostallarme"), 1104);
    placeColons(alarmRow, &m_fields[3]);

    m_cambia = Controls::button(this, QStringLiteral("cmdCambiaOra"), QStringLiteral("Cambia"), 1836, 1188, 648, 648);
    Controls::setBackground(m_cambia, Colors::Grey);
    // A click takes the focus, so the field being edited loses it (and gets its leading zero) first.
    m_cambia->setFocusPolicy(Qt::StrongFocus);
    connect(m_cambia, &QPushButton::clicked, this, &TimeSettingsFrame::cmdCambiaOra_Click);

    auto* icon = new QLabel(this);
    Controls::place(icon, QStringLiteral("imgOrologio"), 1956, 540, 384, 384);
    // The 32 x 32 icon's box is 384 twips: 32 pixels at 12 twips a pixel; at other scales the
    // picture is drawn to fill the box rather than clipped.
    Pictures::showSharp(icon, IconPicture);

    connect(m_entry, &TimeEntry::textChanged, this, [this](int field, const QString& text) {
        // Rewriting a field puts the caret at the end of its text.
        if (m_fields[field]->text() != text)
            m_fields[field]->setText(text);
    });
    connect(m_entry, &TimeEntry::spinnerChanged, this,
            [this](int row, int value, int top) { m_spinners[row]->mirror(value, top); });
}

// One row: three borderless fields on the backdrop (at the row's top + 48) and the spinner.
void TimeSettingsFrame::buildRow(QWidget* panel, int firstField, const QString& name, int top)
{
    const TimeEntry::Row row = TimeEntry::rowOf(firstField);
    for (int i = 0; i < 3; ++i) {
        const int field = firstField + i;
        QLineEdit* edit = Controls::textBox(panel, QStringLiteral("txt%1(%2)").arg(name).arg(i), 384 + 216 * i,
                                            top + 48, 156, 156);
        edit->setFrame(false);
        fitTwoDigits(edit);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setMaxLength(2);
        edit->setText(m_entry->text(field));
        Controls::setBackground(edit, Colors::LightGrey);
        edit->setFocusPolicy(Qt::ClickFocus); // entered only by clicking: not a tab stop
        edit->installEventFilter(this);
        // Every change of the text that did not come from the model (typing, deleting, the context
        // menu's paste and undo) is the field's Change.
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            if (text != m_entry->text(field))
                m_entry->edit(field, text);
        });
        m_fields[field] = edit;
    }
    auto* spinner = new TimeSpinner(panel);
    Controls::place(spinner, QStringLiteral("vsc%1").arg(name), 1224, top, 216, 252);
    spinner->mirror(m_entry->spinnerValue(row), m_entry->spinnerTop(row));
    spinner->setToolTip(QStringLiteral("Aumenta o diminuisce il campo selezionato"));
    connect(spinner, &TimeSpinner::up, this, [this, row] { m_entry->arrowUp(row); });
    connect(spinner, &TimeSpinner::down, this, [this, row] { m_entry->arrowDown(row); });
    m_spinners[row] = spinner;
}

int TimeSettingsFrame::fieldOf(QObject* object) const
{
    for (int f = 0; f < TimeEntry::FieldCount; ++f)
        if (m_fields[f] == object)
            return f;
    return -1;
}

bool TimeSettingsFrame::eventFilter(QObject* watched, QEvent* event)
{
    const int field = fieldOf(watched);
    if (field < 0)
        return QGroupBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const QChar typed = typedCharacter(static_cast<QKeyEvent*>(event));
        return !typed.isNull() && !m_entry->keyPress(field, typed);
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_pressedField = field;
        break;
    case QEvent::MouseButtonRelease: {
        // A click is a press and a release both on the field: a press dragged out of it gives
        // the field the focus and selects its text, but makes no field active.
        const auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::LeftButton && m_pressedField == field) {
            m_pressedField = -1;
            if (m_fields[field]->rect().contains(release->position().toPoint()))
                m_entry->click(field);
        }
        break;
    }
    case QEvent::FocusOut: {
        // Another window coming to the front, or the field's own context menu, is no focus change
        // within the window.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_entry->lostFocus(field);
        break;
    }
    default: break;
    }
    return QGroupBox::eventFilter(watched, event);
}

void TimeSettingsFrame::showClock(const QTime& time)
{
    m_clock->setText(time.toString(QStringLiteral("hh:mm:ss")));
}

QTime TimeSettingsFrame::alarmTime() const
{
    return m_entry->alarmTime();
}

void TimeSettingsFrame::resetAlarmFields()
{
    for (int field = 3; field < 6; ++field)
        m_entry->setText(field, QStringLiteral("00"));
}

void TimeSettingsFrame::cmdCambiaOra_Click()
{
    m_cambia->setFocus(Qt::MouseFocusReason);
    // Where no focus event came (the window was not the active one), the field still gives up its edit.
    if (m_entry->activeField() != 0)
        m_entry->lostFocus(m_entry->activeField() - 1);

    m_platform.beeper->beep();
    const int answer = m_platform.dialogs->messageBox(this,
                                                      QStringLiteral("Si vuole veramente cambiare l'ora di sistema ?"),
                                                      MsgStyle::YesNoQuestion, Texts::ProductTitle);
    if (answer != MsgAnswer::Yes)
        return;
    const ClockResult result = m_platform.clock->setTimeOfDay(m_entry->newTime());
    // Silence here would let the user believe the clock was set. Told as a refused date is told.
    if (!result.ok) {
        QString text = QStringLiteral("L'ora di sistema non è stata cambiata.");
        if (!result.reason.isEmpty())
            text += u'\n' + result.reason;
        m_platform.dialogs->messageBox(this, text, MsgStyle::Critical, Texts::ProductTitle);
    }
}
