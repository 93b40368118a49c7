/*
 * Builds the fixed-size modal About dialog from controls placed in twips and runs its
 * three-picture animation. The pictures Image1 to Image3 are loaded hidden and serve only as a
 * store, while the label Main shows one of them at a time. A 650 ms timer, started on every
 * showing and stopped on every hiding, advances the frame 1, 2, 3, 1 and so on. The close box is
 * left out of the window flags and closeEvent and reject do nothing, so the dialog ends through
 * the Chiudi button's accept.
 */
#include "app/frmAbout.h"
#include "platform/Texts.h"

#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// A wrapped, top-left aligned label, for the notes whose text runs over several lines inside a
// fixed box.
QLabel* note(QWidget* parent, const QString& name, const QString& text, int left, int top, int width, int height)
{
    auto* label = Controls::label(parent, name, text, left, top, width, height);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

frmAbout::frmAbout(const Platform&, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("frmAbout");
    setWindowTitle("About ");
    // The size is given in twips and converted through the scale set for the screen.
    setFixedSize(Twips::toPixels(5856), Twips::toPixels(4500));
    setModal(true);

    auto* chiudi = Controls::button(this, "CmdChiudi", "Chiudi", 4896, 3900, 804, 252);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);

    auto* frame = Controls::frame(this, "SSFrame1", Texts::ProductTitle, 156, 72, 5544, 3684, Qt::black);
    frame->setFont(Fonts::sansSerif(13.8, true, true));

    m_main = new QLabel(frame);
    Controls::place(m_main, "Main", 3516, 696, 744, 744);
    // Position of each stored picture; entry i is loaded from about{i+1}.svg.
    const struct
    {
        const char* name;
        int left, top;
    } images[] = {{"Image1", 4728, 912}, {"Image2", 4752, 588}, {"Image3", 4728, 696}};
    for (int i = 0; i < 3; ++i) {
        const QString path = QString(":/pictures/about%1.svg").arg(i + 1);
        m_images[i] = Pictures::image(frame, images[i].name, path, images[i].left, images[i].top, 744, 744);
        m_images[i]->hide(); // the frames' store; Main shows them
    }
    Pictures::image(frame, "imgLogo", ":/pictures/logo.svg", 1284, 2196, 1056, 924);

    auto* perWindows = Controls::label(frame, "Label5", "Per Windows 95", 3156, 408);
    perWindows->setFont(Fonts::sansSerif(7.8, true, true));
    // The label is placed without a size, so it is fitted to its text after the font is set.
    perWindows->adjustSize();

    // The runs of blanks are what put each item on a line of its own.
    note(frame, "Label1", "Sistema: Windows 95   Genere:   Utility              Anno:      1997", 228, 588, 1416, 696);
    note(frame, "Label8",
         "Per una migliore visualizzazione del programma si consiglia di settare la scheda grafica alla "
         "risoluzione di :             800x600                        Large Font. ",
         228, 1464, 1392, 1548);

    auto* disclaimer = Controls::label(
        frame, "Label3",
        "Si declina ogni responsabilità per eventuali danni causati da un uso improprio del programma. ", 216, 3432);
    disclaimer->setFont(Fonts::small(6));
    disclaimer->adjustSize();
    disclaimer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_timer = new QTimer(this);
    m_timer->setObjectName("TimerAvvio");
    m_timer->setInterval(650);
    connect(m_timer, &QTimer::timeout, this, &frmAbout::nextFrame);
    // Main gets its first picture before the dialog is ever shown; this needs m_images filled
    // above.
    showFrame(1);
}

void frmAbout::showEvent(QShowEvent* event)
{
    // Every showing starts the animation again from the first picture.
    showFrame(1);
    m_timer->start();
    QDialog::showEvent(event);
}

void frmAbout::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QDialog::hideEvent(event);
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void frmAbout::showFrame(int frame)
{
    m_frame = frame;
    // frame is 1 to 3 and picks m_images[frame - 1].
    m_main->setPixmap(m_images[frame - 1]->pixmap());
}

void frmAbout::nextFrame()
{
    // Cycles 1 → 2 → 3 → 1: for frame 3, 3 % 3 + 1 = 1.
    showFrame(m_frame % 3 + 1);
}
