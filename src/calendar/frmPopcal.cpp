/*
 * Builds the date window and wires it to a clsComboCal: a panel at the top refreshed with the
 * system date every 500 ms, a frame holding the new-date text box, the image that opens the
 * calendar and "Cambia", and two buttons along the bottom. The window forwards the image's and the
 * calendar picture's pointer events and the picture's keys to the combo, then shows the marked
 * date in words. "Cambia" asks for confirmation, reads the text as a date and asks the clock to
 * set it. Event filters limit the typed characters and return the focus when the calendar hides.
 */
#include "calendar/frmPopcal.h"
#include "platform/Texts.h"

#include "calendar/CalendarDates.h"
#include "calendar/DatePanel.h"
#include "calendar/clsComboCal.h"
#include "platform/Beeper.h"
#include "platform/Dialogs.h"
#include "platform/SystemClock.h"
#include "ui/Controls.h"
#include "ui/HintLine.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kToggleHint = QStringLiteral("Apre o chiude il calendario ");

const QColor kFace(0xBD, 0xBD, 0xBD);
const QColor kLight(0xDE, 0xDE, 0xDE);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kDark(0x7B, 0x7B, 0x7B);
const QColor kBlack(0x00, 0x00, 0x00);

// One ring of a 3D square, rows and columns `from` to `to`: `topLeft` along the top and
// left, `bottomRight` along the bottom and right, and the darker of the two at the
// top-right and bottom-left corners where they meet.
void ring(QImage& image, int from, int to, const QColor& topLeft, const QColor& bottomRight)
{
    // Each step paints one pixel of all four sides, so the two corners where both colours meet end
    // with whichever was written last; the two lines after the loop settle them.
    for (int i = from; i <= to; ++i) {
        image.setPixelColor(i, from, topLeft);
        image.setPixelColor(from, i, topLeft);
        image.setPixelColor(i, to, bottomRight);
        image.setPixelColor(to, i, bottomRight);
    }
    // For a white and black ring those corners turn black; for a light and dark ring, dark.
    const QColor darker = topLeft.lightness() < bottomRight.lightness() ? topLeft : bottomRight;
    image.setPixelColor(to, from, darker);
    image.setPixelColor(from, to, darker);
}

QImage faceSquare()
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(kFace);
    return image;
}

PictureBox* hiddenPicture(QWidget* parent, const QString& name, int left)
{
    auto* picture = new PictureBox(parent);
    // Left edges of 4560 to 5760 twips lie beyond the window's fixed width of 2952, so the
    // pictures start out of sight as well as hidden; clsComboCal moves the one it drives when it
    // opens.
    Controls::place(picture, name, left, 720, 375, 1815);
    picture->setFont(QApplication::font());
    picture->setBackColor(picture->palette().color(QPalette::Base));
    picture->setForeColor(picture->palette().color(QPalette::Text));
    picture->hide();
    return picture;
}

ImageBox* hiddenImage(QWidget* parent, const QString& name, int left, const QImage& picture)
{
    auto* image = new ImageBox(parent);
    Controls::place(image, name, left, 360, 240, 240);
    // The image stays hidden; it only carries a picture for clsComboCal to copy onto the visible
    // button.
    image->setPicture(QPixmap::fromImage(picture));
    image->hide();
    return image;
}

} // namespace

QImage frmPopcal::releasedButtonPicture()
{
    QImage image = faceSquare(); // row 0, column 0 and the inside stay face
    // White above and left and black below and right, with a light and dark ring inside, make the
    // square look raised.
    ring(image, 1, 19, kWhite, kBlack);
    ring(image, 2, 18, kLight, kDark);
    return image;
}

QImage frmPopcal::pressedButtonPicture()
{
    QImage image = faceSquare(); // row 19, column 19 and the inside stay face
    // The same rings with their colours swapped and shifted one pixel up and left make the square
    // look sunken.
    ring(image, 0, 18, kBlack, kWhite);
    ring(image, 1, 17, kDark, kLight);
    return image;
}

frmPopcal::frmPopcal(const Platform& platform, HintLine* hintLine, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_platform(platform)
    , m_comboCal(std::make_unique<clsComboCal>(platform.clock))
{
    setObjectName(QStringLiteral("frmPopcal"));
    // Closing deletes the window, so SystemDateFrame's QPointer turns null and its next click
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Calendario - Pravento"));
    // The fixed size is given in twips and converted to the screen's pixels.
    setFixedSize(Twips::toPixels(2952), Twips::toPixels(3732));
    setWindowIcon(Pictures::windowIcon());

    // load() hands the controls built here to the combo and starts the timer, so it has to come
    // second.
    buildControls();
    load();

    // Without a hint line the window works with no hints.
    if (hintLine) {
        hintLine->watch(this,
                        {{QStringLiteral("frmPopcal"), HintLine::Clear},
                         {QStringLiteral("Frame1"), HintLine::Clear},
                         {QStringLiteral("cmdCambiaData"), QStringLiteral("Applica la nuova data")},
                         {QStringLiteral("cmdChiudiSez"), QStringLiteral("Chiude la sezione calendario")},
                         {QStringLiteral("picDateShort"), kToggleHint},
                         {QStringLiteral("cmdChiudiCal"), kToggleHint}},
                        {QStringLiteral("txtDateShort"), QStringLiteral("Label1"), QStringLiteral("labDate"),
                         QStringLiteral("sspDataSistemaCal"), QStringLiteral("picCalendarShort")});
    }
}

frmPopcal::~frmPopcal() = default;

void frmPopcal::buildControls()
{
    m_sspDataSistemaCal = datePanel(this, QStringLiteral("sspDataSistemaCal"), 0, 0, 2952, 372);

    m_frame1 = Controls::frame(this, QStringLiteral("Frame1"), QStringLiteral("Impostazioni data "), 144, 456, 2652,
                               2604, Colors::Navy);
    m_cmdChiudiCal = Controls::ellipsisButton(this, QStringLiteral("cmdChiudiCal"), 1080, 3264);
    m_cmdChiudiSez = Controls::button(this, QStringLiteral("cmdChiudiSez"), QStringLiteral("Chiudi Sezione"), 1416,
                                      3264, 1380, 252);

    m_picCalendarShort = hiddenPicture(this, QStringLiteral("picCalendarShort"), 5760);
    m_picCalendarMedium = hiddenPicture(this, QStringLiteral("picCalendarMedium"), 5160);
    m_picCalendarLong = hiddenPicture(this, QStringLiteral("picCalendarLong"), 4560);
    // picUp and picDown keep the released and pressed looks that clsComboCal puts on picDateShort.
    m_picUp = hiddenImage(this, QStringLiteral("picUp"), 6000, releasedButtonPicture());
    m_picDown = hiddenImage(this, QStringLiteral("picDown"), 6360, pressedButtonPicture());

    m_label1 = Controls::label(m_frame1, QStringLiteral("Label1"), QStringLiteral("Nuova selezione"), 1464, 144);
    // The frame's background shows through the label.
    m_label1->setAttribute(Qt::WA_TranslucentBackground);

    m_txtDateShort = Controls::textBox(m_frame1, QStringLiteral("txtDateShort"), 252, 504, 876, 252);
    Controls::setBackground(m_txtDateShort, Colors::LightGrey);
    // Ten characters fit a two-digit day and month, a four-digit year and two separators.
    m_txtDateShort->setMaxLength(10);
    // eventFilter sees the box's keys first and turns away characters that cannot belong to a
    // date.
    m_txtDateShort->installEventFilter(this);
    m_label1->setBuddy(m_txtDateShort); // its name for a screen reader

    m_picDateShort = new ImageBox(m_frame1);
    Controls::place(m_picDateShort, QStringLiteral("picDateShort"), 1188, 504, 252, 228);

    m_cmdCambiaData = Controls::button(m_frame1, QStringLiteral("cmdCambiaData"), QStringLiteral("Cambia"), 252, 840,
                                       648, 648);
    Controls::setBackground(m_cmdCambiaData, Colors::Grey);

    m_labDate = Controls::label(m_frame1, QStringLiteral("labDate"), QStringLiteral("Data"), 900, 2232);
    m_labDate->setFont(Fonts::small(6, true));
    m_labDate->setAlignment(Qt::AlignCenter);
    Controls::setForeground(m_labDate, Colors::DarkGrey);
    // The label takes the width of its text; showPickedDate resizes it again for each date.
    m_labDate->adjustSize();

    m_tmrCalend = new QTimer(this);
    m_tmrCalend->setObjectName(QStringLiteral("tmrCalend"));
    // Started in load(); the top panel stays blank until the first timeout.
    m_tmrCalend->setInterval(500);

    connect(m_tmrCalend, &QTimer::timeout, this, &frmPopcal::tmrCalend_Timer);
    // A click opens or closes the calendar; the press and release below only change the image's
    // pressed look.
    connect(m_picDateShort, &ImageBox::clicked, this, &frmPopcal::toggleCalendar);
    connect(m_picDateShort, &ImageBox::mouseDown, this,
            [this](int b, int s, double x, double y) { m_comboCal->ButtonMouseDown(qint16(b), qint16(s), x, y); });
    connect(m_picDateShort, &ImageBox::mouseUp, this,
            [this](int b, int s, double x, double y) { m_comboCal->ButtonMouseUp(qint16(b), qint16(s), x, y); });
    connect(m_cmdChiudiCal, &QPushButton::clicked, this, &frmPopcal::toggleCalendar);
    connect(m_picCalendarShort, &PictureBox::mouseDown, this,
            [this](int b, int s, double x, double y) { m_comboCal->MouseDown(qint16(b), qint16(s), x, y); });
    connect(m_picCalendarShort, &PictureBox::mouseMove, this,
            [this](int b, int s, double x, double y) { m_comboCal->MouseMove(qint16(b), qint16(s), x, y); });
    // Goes through a method so that the date in words follows every release.
    connect(m_picCalendarShort, &PictureBox::mouseUp, this, &frmPopcal::picCalendarShort_MouseUp);
    connect(m_cmdCambiaData, &QPushButton::clicked, this, &frmPopcal::cmdCambiaData_Click);
    // "Chiudi Sezione" closes the window, which then deletes itself.
    connect(m_cmdChiudiSez, &QPushButton::clicked, this, &QWidget::close);

    // The keyboard goes through the window from top to bottom: the new date, "Cambia", then
    // the two buttons along the bottom.
    setTabOrder(m_txtDateShort, m_cmdCambiaData);
    setTabOrder(m_cmdCambiaData, m_cmdChiudiCal);
    setTabOrder(m_cmdChiudiCal, m_cmdChiudiSez);
    m_txtDateShort->setFocus(); // where the keys go when the window opens
    // Keys meant for the calendar reach eventFilter before the picture itself.
    m_picCalendarShort->installEventFilter(this);
    m_picCalendarShort->setAccessibleName(QStringLiteral("Calendario"));
}

// The open calendar takes the keys; closed, it gives the focus back to the control that had it.
void frmPopcal::toggleCalendar()
{
    // Read before ButtonClick shows the picture, so this is the control in use before the calendar
    // opened.
    QWidget* before = QApplication::focusWidget();
    m_comboCal->ButtonClick();
    if (m_picCalendarShort->isVisible()) {
        // The calendar itself is never recorded as the place to give the focus back to.
        if (before != m_picCalendarShort)
            m_focusBeforeCalendar = before;
        m_picCalendarShort->setFocus(Qt::OtherFocusReason);
    }
}

void frmPopcal::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves the window as "Chiudi Sezione" does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // close() deletes the window, as WA_DeleteOnClose is set.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmPopcal::load()
{
    m_comboCal->setPictureControl(m_picCalendarShort);
    m_comboCal->setButtonControl(m_picDateShort); // the released picture is not known yet
    m_comboCal->setButtonDownPicture(m_picDown);
    // With both references now given, this call copies the released picture onto picDateShort.
    m_comboCal->setButtonUpPicture(m_picUp);
    m_comboCal->setTextControl(m_txtDateShort);
    m_comboCal->setDateStyle(0);
    // The top panel refreshes from here on, every 500 ms.
    m_tmrCalend->start();
}

void frmPopcal::tmrCalend_Timer()
{
    m_sspDataSistemaCal->setText(QStringLiteral("Data Sistema: ")
                                 + CalendarDates::shortDate(m_platform.clock->now().date()));
}

void frmPopcal::picCalendarShort_MouseUp(int button, int shift, double x, double y)
{
    m_comboCal->MouseUp(qint16(button), qint16(shift), x, y);
    // Runs after every release, whether or not a day was taken, so the words follow the marked
    // day.
    showPickedDate();
}

void frmPopcal::showPickedDate()
{
    // The weekday, the two-digit day, the month's name and the four-digit year, in the user's
    // language.
    const QString words = CalendarDates::format(m_comboCal->CurrentDate(), QStringLiteral("dddd dd MMMM yyyy"));
    m_labDate->setText(words);
    m_labDate->adjustSize();
    m_picCalendarShort->setAccessibleDescription(words); // the day marked, for a screen reader
}

void frmPopcal::cmdCambiaData_Click()
{
    // The beep comes before the question is shown.
    m_platform.beeper->beep();
    const int answer = m_platform.dialogs->messageBox(
        this, QStringLiteral("Si vuole veramente cambiare la Data di sistema ?"), MsgStyle::YesNoQuestion,
        Texts::ProductTitle);
    // Any answer but Yes leaves the text box and the system date as they were.
    if (answer != MsgAnswer::Yes)
        return;

    // Read under the user's regional settings; null when the text is no date.
    const QDate date = CalendarDates::fromText(m_txtDateShort->text());
    if (!date.isValid()) {
        m_platform.beeper->beep();
        m_platform.dialogs->messageBox(this, Texts::InvalidFormat, MsgStyle::Critical, Texts::ProductTitle);
        // The box is emptied and takes the focus for a new try.
        m_txtDateShort->clear();
        m_txtDateShort->setFocus();
        return;
    }

    // A valid date that the system refuses is not a format fault: the message says why. The box is
    // then emptied for a new try, as after any failure of the command.
    const ClockResult result = m_platform.clock->setDate(date);
    // On success nothing is shown and the text stays in the box.
    if (!result.ok) {
        m_platform.beeper->beep();
        m_platform.dialogs->messageBox(
            this, QStringLiteral("La data di sistema non è stata cambiata.\n%1").arg(result.reason), MsgStyle::Critical,
            Texts::ProductTitle);
        m_txtDateShort->clear();
        m_txtDateShort->setFocus();
    }
}

bool frmPopcal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picCalendarShort) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Tab leaves the calendar as a click elsewhere does: closed.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // Returning false lets the Tab key go on and move the focus as usual.
                m_picCalendarShort->hide();
                return false;
            }
            // True means the combo used the key: the event is eaten, and the marked day may have
            // changed.
            if (m_comboCal->KeyDown(key->key(), key->modifiers())) {
                // The picked date in words, as after a release on the calendar.
                showPickedDate();
                return true;
            }
        } else if (event->type() == QEvent::Hide && m_picCalendarShort->hasFocus()) {
            // The recorded control may be gone, which the QPointer turns into null, or hidden; the
            // text box is then where the focus returns.
            QWidget* back = m_focusBeforeCalendar && m_focusBeforeCalendar->isVisible() ? m_focusBeforeCalendar.data()
                                                                                        : m_txtDateShort;
            back->setFocus(Qt::OtherFocusReason);
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_txtDateShort && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Keys that type nothing pass; of the typed characters only digits, "/" and "-".
        // Escape types nothing either: it goes on to close the window.
        const bool typesNothing = key->key() != Qt::Key_Backspace
                                  && (typed.isEmpty() || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Tab
                                      || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape);
        if (typesNothing)
            return false;
        // Exactly one character, and only a digit, a slash or a hyphen.
        const bool allowed = typed.size() == 1
                             && ((typed.at(0) >= QLatin1Char('0') && typed.at(0) <= QLatin1Char('9'))
                                 || typed.at(0) == QLatin1Char('/') || typed.at(0) == QLatin1Char('-'));
        if (!allowed) {
            // A refused key beeps and never reaches the text box.
            m_platform.beeper->beep();
            return true;
        }
    }
    // Events of other objects, and the text box's other events, pass on unchanged.
    return QWidget::eventFilter(watched, event);
}
