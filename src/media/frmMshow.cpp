/*
 * Runs the media viewer, a loop of file selections: each chosen file is either shown as a picture
 * in this window or played by an offscreen device while random dots are drawn on the frame's
 * picture box. Form_Load and unload bracket a loaded state, and every entry point first calls
 * ensureLoaded, so the device exists whenever it is used. switchOnSelection starts tmrOne, whose
 * tick opens the file dialog; a choice goes to ApriMedia, and the end of a picture or of playback
 * switches selection back on.
 */
#include "media/frmMshow.h"

#include "media/MediaKind.h"
#include "media/PictureLoader.h"
#include "media/RandomDots.h"
#include "platform/Dialogs.h"
#include "platform/ExactFile.h"
#include "platform/MMControl.h"
#include "platform/MetafileRenderer.h"
#include "platform/ScreenMetrics.h"
#include "platform/Texts.h"
#include "platform/Timers.h"
#include "platform/WholeNumbers.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QProgressDialog>
#include <QTimer>

const QString frmMshow::DialogTitle = QStringLiteral("Pravento 1.0 - Seleziona file");
const QString frmMshow::DialogFilter = QStringLiteral("Files(*.bmp;*.ico;*.wmf;*.wav)|*.bmp;*.ico;*.wmf;*.wav");
const QString frmMshow::NotFound = QStringLiteral("File non trovato: ");
const QString frmMshow::PictureFailureTitle = QStringLiteral("Orlavi 1.0");

// Only widgets and timers are made here; the device and the window's placement wait for Form_Load.
frmMshow::frmMshow(const Platform& platform, PictureBox* pctDisegno, RandomDots& dots, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , m_platform(platform)
    , m_pctDisegno(pctDisegno)
    , m_dots(dots)
{
    setObjectName(QStringLiteral("frmMshow"));
    setWindowTitle(Texts::ProductTitle);
    setWindowIcon(Pictures::windowIcon());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    setSizeGripEnabled(false);

    m_imgOne = new ImageBox(this);
    m_imgOne->setObjectName(QStringLiteral("imgOne"));
    m_imgOne->setStretch(false);

    m_tmrOne = new QTimer(this);
    m_tmrOne->setObjectName(QStringLiteral("tmrOne"));
    // A tick every millisecond brings the dialog up almost as soon as selection is switched on.
    m_tmrOne->setInterval(1);
    connect(m_tmrOne, &QTimer::timeout, this, &frmMshow::tmrOne_Timer);
    m_tmrDisegnoCas = new QTimer(this);
    m_tmrDisegnoCas->setObjectName(QStringLiteral("tmrDisegnoCas"));
    m_tmrDisegnoCas->setInterval(100);
    connect(m_tmrDisegnoCas, &QTimer::timeout, this, &frmMshow::tmrDisegnoCas_Timer);
}

frmMshow::~frmMshow()
{
    unload();
}

void frmMshow::ensureLoaded()
{
    if (!m_loaded)
        Form_Load();
}

void frmMshow::Form_Load()
{
    m_loaded = true;
    // Form_Load runs again after each unload, so it clears the timers, the last picture and its
    // size.
    m_tmrOne->stop();
    m_tmrDisegnoCas->stop();
    m_imgOne->setPicture(QPixmap());
    m_imgOne->resize(0, 0);
    m_pictureTwips = {};

    m_mciOne = new MMControl(m_platform.media, this);
    // The viewer plays sounds: its engine meets the sound server while the window opens.
    m_mciOne->prepare();
    m_mciOne->setObjectName(QStringLiteral("mciOne"));
    connect(m_mciOne, &MMControl::done, this, &frmMshow::mciOne_Done);

    const ScreenMetrics& screen = *m_platform.screen;
    // The device control is never seen: it sits beyond the screen's right edge.
    m_mciOne->setLeft(int(Whole::round(screen.widthTwips() * 2)));
    // The real size comes when a picture is shown.
    const auto left = Whole::div(screen.widthTwips(), 5);
    const auto top = Whole::div(screen.heightTwips(), 5);
    // By its outer corner, and back there each time it is shown again.
    const QPoint corner(Twips::toPixels(double(left)), Twips::toPixels(double(top)));
    WindowPlacement::keepPlaced(this, *m_platform.timers, [corner] { return corner; });
    // One twip, at least one pixel: the window stays tiny until Form_Activate sizes it to a
    // picture.
    resize(qMax(1, Twips::toPixels(1)), qMax(1, Twips::toPixels(1)));
}

void frmMshow::unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    m_tmrOne->stop();
    m_tmrDisegnoCas->stop();
    if (m_mciOne) {
        // Disconnected first, so a done raised while closing cannot reach mciOne_Done and switch
        // selection back on.
        m_mciOne->disconnect(this);
        m_mciOne->setCommand(QStringLiteral("Close"));
        m_mciOne->deleteLater();
        m_mciOne = nullptr;
    }
    hide();
}

void frmMshow::switchOnSelection()
{
    ensureLoaded();
    m_tmrOne->start();
}

void frmMshow::sendToDevice(const QString& command)
{
    ensureLoaded();
    m_mciOne->setCommand(command);
}

void frmMshow::tmrOne_Timer()
{
    // One selection per switch-on: the timer keeps running while the dialog is open. While a
    // metafile is drawn the selection waits; the drawing's end brings it.
    if (m_selecting || m_drawing)
        return;
    // Set only for the call: ticks that arrive while openFile is up return at the check above.
    m_selecting = true;
    OpenFileRequest request;
    request.title = DialogTitle;
    request.filter = DialogFilter;
    request.flags = 4;
    // The dialog is owned by the window holding the drawing, not by this viewer, which is not
    // shown while a file is picked.
    QWidget* owner = m_pctDisegno ? m_pctDisegno->window() : nullptr;
    const OpenFileResult chosen = m_platform.dialogs->openFile(owner, request);
    m_selecting = false;
    if (chosen.cancelled) {
        if (m_pctDisegno) {
            m_pctDisegno->cls();
            m_pctDisegno->refresh();
        }
        unload();
        return;
    }
    // Stopped so no second dialog opens while the file is handled; a picture restarts selection
    // below, a played file through mciOne_Done, and any other kind leaves it stopped.
    m_tmrOne->stop();
    ApriMedia(chosen.path, chosen.nativePath);
}

void frmMshow::ApriMedia(const QString& name, const QByteArray& nativeName)
{
    ensureLoaded();
    switch (mediaKind(name)) {
    case MediaKind::Picture: {
        const PictureLoader loader(m_platform.metafiles, m_platform.screen);
        const ExactFile file(nativeName.isEmpty() ? QFile::encodeName(name) : nativeName);
        std::optional<LoadedPicture> picture;
        bool cancelled = false;
        if (PictureLoader::isMetafile(file)) {
            // startMetafile gives null when there is no metafile service; picture then stays empty
            // and the not-found box is shown.
            if (const std::unique_ptr<MetafileDrawing> drawing = loader.startMetafile(file, visibleArea())) {
                // waitForDrawing runs nested event loops in which this window may be deleted; the
                // guard notices, and no member is touched after that.
                const QPointer<frmMshow> self(this);
                cancelled = !waitForDrawing(*drawing);
                if (!self)
                    return;
                picture = PictureLoader::fromDrawing(*drawing);
            }
        } else {
            picture = loader.loadImage(file);
        }
        if (picture) {
            m_imgOne->setPicture(QPixmap::fromImage(picture->image));
            m_pictureTwips = picture->sizeTwips;
        }
        m_tmrDisegnoCas->stop();
        if (m_pctDisegno) {
            m_pctDisegno->cls();
            m_pctDisegno->refresh();
        }
        if (cancelled) {
            // The user stopped it: nothing to report, the dialog comes back.
        } else if (!picture) {
            m_platform.dialogs->messageBox(m_pctDisegno ? m_pctDisegno->window() : nullptr, NotFound + name,
                                           MsgStyle::Exclamation, PictureFailureTitle);
        } else {
            // Modal: showEvent sizes the window to the picture, and exec returns when the user
            // closes it.
            exec();
            // Closing the picture window unloads it.
            unload();
        }
        // Selection comes back in every outcome; after unload, the ensureLoaded inside it loads
        // the window afresh.
        switchOnSelection();
        return;
    }
    case MediaKind::Playable:
        // The dots start before the device opens and plays; the device's done later leads to
        // mciOne_Done.
        m_tmrDisegnoCas->start();
        m_mciOne->setFileName(name, nativeName);
        m_mciOne->setCommand(QStringLiteral("Open"));
        m_mciOne->setCommand(QStringLiteral("Play"));
        return;
    case MediaKind::Other: return;
    }
}

bool frmMshow::waitForDrawing(MetafileDrawing& drawing)
{
    // A drawing that has already finished needs no loop, no wait cursor and no box.
    if (drawing.isFinished())
        return true;
    // Keeps tmrOne ticks from opening a dialog inside the loops below.
    m_drawing = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool cancelled = false;
    QEventLoop loop;
    connect(&drawing, &MetafileDrawing::finished, &loop, &QEventLoop::quit);
    // A short drawing ends before anything could be clicked: the windows paint and the clock
    // ticks, and what the user types waits for the picture.
    Timer* boxAfter = m_platform.timers->timer(&loop);
    boxAfter->setObjectName(QStringLiteral("drawingBoxAfter"));
    connect(boxAfter, &Timer::timeout, &loop, &QEventLoop::quit);
    boxAfter->start(CancelBoxAfterMs);
    // Ends when the drawing finishes or when boxAfter times out after CancelBoxAfterMs, whichever
    // comes first.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!drawing.isFinished()) {
        // A long one: a box that keeps the other windows from starting anything meanwhile,
        // and that stops the drawing.
        QProgressDialog box(QStringLiteral("Disegno del file in corso..."), QStringLiteral("Annulla"), 0, 0,
                            m_pctDisegno ? m_pctDisegno->window() : nullptr);
        box.setObjectName(QStringLiteral("dlgDisegno"));
        box.setWindowTitle(Texts::ProductTitle);
        box.setWindowModality(Qt::ApplicationModal);
        // Shown at once; with both bounds 0 it shows a busy indicator, and with auto close and
        // reset off it stays until cancelled or destroyed at the end of this block.
        box.setMinimumDuration(0);
        box.setAutoClose(false);
        box.setAutoReset(false);
        // Cancel stops the drawing and the loop, and it is what makes this method return false.
        connect(&box, &QProgressDialog::canceled, &loop, [&] {
            cancelled = true;
            drawing.cancel();
            loop.quit();
        });
        box.show();
        loop.exec();
    }
    QGuiApplication::restoreOverrideCursor();
    m_drawing = false;
    return !cancelled;
}

QSize frmMshow::visibleArea() const
{
    // From where Form_Load puts the window to the screen's right and bottom edges, less the
    // window's frame as it was last shown.
    const ScreenMetrics& screen = *m_platform.screen;
    const double left = double(Whole::div(screen.widthTwips(), 5));
    const double top = double(Whole::div(screen.heightTwips(), 5));
    // The frame's thickness in pixels; the qMax calls below keep a negative difference from adding
    // room.
    const QSize frame = frameGeometry().size() - size();
    // Example: a screen 19200 twips wide at 15 twips a pixel puts left at 3840, giving (19200 -
    // 3840) / 15 = 1024 pixels; less an 8-pixel frame, that is 1016.
    const int width = int((screen.widthTwips() - left) / screen.twipsPerPixelX()) - qMax(0, frame.width());
    const int height = int((screen.heightTwips() - top) / screen.twipsPerPixelY()) - qMax(0, frame.height());
    return {qMax(1, width), qMax(1, height)};
}

QSizeF frmMshow::windowSizeFor(QSizeF pictureTwips, QSizeF frameTwips)
{
    double width = pictureTwips.width() + frameTwips.width();
    // Only the width has a floor: a narrow picture still gets a window MinimumWidthTwips wide,
    // while the height follows the picture.
    if (width < MinimumWidthTwips)
        width = MinimumWidthTwips;
    return {width, pictureTwips.height() + frameTwips.height()};
}

void frmMshow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every show, including the one exec makes, so each picture resizes the window;
    // pictureShown comes after the sizing.
    Form_Activate();
    emit pictureShown();
}

void frmMshow::Form_Activate()
{
    m_imgOne->move(0, 0);
    // The frame goes to twips so it can be added to the picture's size, then it is subtracted
    // again in pixels because resize sets the inner size. The inner area thus matches the picture
    // unless the minimum width widens it.
    const QSize framePixels = frameGeometry().size() - size();
    const QSizeF frame(Twips::fromPixels(framePixels.width()), Twips::fromPixels(framePixels.height()));
    const QSizeF outer = windowSizeFor(m_pictureTwips, frame);
    const int width = Twips::toPixels(outer.width()) - framePixels.width();
    const int height = Twips::toPixels(outer.height()) - framePixels.height();
    resize(qMax(1, width), qMax(1, height));
}

void frmMshow::tmrDisegnoCas_Timer()
{
    if (!m_pctDisegno)
        return;
    const RandomDots::Dot dot = m_dots.nextDot(m_pctDisegno->scaleWidth(), m_pctDisegno->scaleHeight());
    // The draw width is set first, so pset makes a dot of that width.
    m_pctDisegno->setDrawWidth(dot.width);
    m_pctDisegno->pset(dot.x, dot.y, RandomDots::colour(dot.colour));
    m_pctDisegno->refresh();
}

void frmMshow::mciOne_Done(int)
{
    // The dot timer is not stopped here: dots go on until a picture is opened or the window
    // unloads.
    m_mciOne->setCommand(QStringLiteral("Close"));
    switchOnSelection();
}
