/*
 * Builds the desktop-wallpaper group box: a monitor picture, a placement check box, a path box and
 * two buttons, laid out in twips. Choosing a picture, removing it and clicking the check box each
 * store a setting through the platform's wallpaper object first, and only then re-apply it through
 * aggiornaSfondo. A failed store ends the action, while a failed re-apply still leaves the new
 * state shown. Either failure is reported in a message box titled with the product name. The path
 * box changes only after a successful store.
 */
#include "wallpaper/WallpaperFrame.h"

#include "platform/Dialogs.h"
#include "platform/ExactFile.h"
#include "platform/Texts.h"
#include "platform/Wallpaper.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// Bar-separated pairs of a description and its patterns, with the patterns of one pair separated
// by semicolons.
const QString WallpaperFrame::PictureFilter = QStringLiteral(
    "BMP Files(*.BMP)|*.BMP|Immagini (PNG, JPEG, WebP, SVG)|*.png;*.jpg;*.jpeg;*.webp;*.svg");

WallpaperFrame::WallpaperFrame(const Platform& platform, QWidget* parent)
    : QGroupBox(parent)
    , m_platform(platform)
{
    Controls::setUpFrame(this, "Frame6", " Sfondi desk-top", 168, 396, 2676, 1656);

    Pictures::image(this, "imgSfondi", ":/pictures/monitor.svg", 348, 252, 384, 384);

    // No caption until the first click: the desktop's placement is not read back.
    m_position = new QCheckBox(this);
    Controls::place(m_position, "chkWallPos", 948, 336, 1056, 204);
    m_position->setFont(Fonts::small());
    Controls::setForeground(m_position, Qt::black); // not the frame's caption colour

    m_fileName = Controls::pathBox(this, "txtFilename", 168, 900, 1992, 564);
    QPushButton* choose = Controls::ellipsisButton(this, "cmdSelezionaWall", 2232, 900);
    QPushButton* remove = Controls::ellipsisButton(this, "cmdNoWall", 2232, 1212);

    connect(choose, &QPushButton::clicked, this, &WallpaperFrame::chooseWallpaper);
    connect(remove, &QPushButton::clicked, this, &WallpaperFrame::removeWallpaper);
    connect(m_position, &QCheckBox::clicked, this, &WallpaperFrame::positionClicked);
}

WallpaperResult WallpaperFrame::aggiornaSfondo()
{
    return m_platform.wallpaper->reapply();
}

void WallpaperFrame::tellFailure(const QString& what, const WallpaperResult& result)
{
    // The action's own sentence goes on the first line and the platform's reason on the second.
    m_platform.dialogs->messageBox(window(), what + QLatin1Char('\n') + result.reason, MsgStyle::Exclamation,
                                   Texts::ProductTitle);
}

void WallpaperFrame::chooseWallpaper()
{
    OpenFileRequest request;
    request.title = Texts::ProductTitle + QStringLiteral(" - Seleziona sfondo");
    request.filter = PictureFilter;
    request.flags = DialogFlags;
    request.initialName.clear(); // an empty name every time
    const OpenFileResult chosen = m_platform.dialogs->openFile(window(), request);
    if (chosen.cancelled)
        return;
    // A name made only of spaces comes back empty and ends the choice, so no blank name is stored
    // from here.
    const QByteArray name = chosenName(chosen.native());
    if (name.isEmpty())
        return;

    // The box shows a path only once the desktop has taken it.
    const WallpaperResult stored = m_platform.wallpaper->storePicture(name);
    if (!stored.ok) {
        tellFailure(QStringLiteral("Non è stato possibile impostare lo sfondo del desktop."), stored);
        return;
    }
    m_fileName->setPlainText(QFile::decodeName(name));
    const WallpaperResult shown = aggiornaSfondo();
    if (!shown.ok)
        tellFailure(QStringLiteral("Lo sfondo è stato impostato, ma il desktop non lo mostra ancora."), shown);
}

// Example: for " a.png " the trimmed "a.png" is returned, unless it fails to open while " a.png "
// opens; in that case the exact bytes are kept.
QByteArray WallpaperFrame::chosenName(const QByteArray& exact)
{
    // Spaces alone are dropped, and only while what is left names a file: on Linux a name may
    // end in a space or a newline of its own.
    qsizetype first = 0, last = exact.size();
    while (first < last && exact.at(first) == ' ')
        ++first;
    while (last > first && exact.at(last - 1) == ' ')
        --last;
    const QByteArray trimmed = exact.mid(first, last - first);
    if (trimmed.isEmpty() || trimmed == exact || ExactFile(trimmed).isOpen() || !ExactFile(exact).isOpen())
        return trimmed;
    return exact;
}

void WallpaperFrame::removeWallpaper()
{
    // On failure the path box keeps showing the old name.
    const WallpaperResult stored = m_platform.wallpaper->storePicture(QByteArray());
    if (!stored.ok) {
        tellFailure(QStringLiteral("Non è stato possibile togliere lo sfondo del desktop."), stored);
        return;
    }
    const WallpaperResult shown = aggiornaSfondo();
    // The box is cleared once the store has succeeded, even when the re-apply then fails.
    m_fileName->clear();
    if (!shown.ok)
        tellFailure(QStringLiteral("Lo sfondo è stato tolto, ma il desktop lo mostra ancora."), shown);
}

void WallpaperFrame::positionClicked()
{
    // QCheckBox emits clicked after toggling, so this reads the state just chosen.
    const bool tiled = m_position->isChecked();
    const WallpaperResult stored = m_platform.wallpaper->storeTiled(tiled);
    // Re-applied whether or not the placement could be stored.
    const WallpaperResult shown = aggiornaSfondo();
    // The caption follows the new state whatever the store returned.
    m_position->setText(tiled ? QStringLiteral("Affiancato") : QStringLiteral("Centrato"));
    // At most one message is shown, and a store failure outranks a re-apply failure.
    if (!stored.ok)
        tellFailure(QStringLiteral("Non è stato possibile cambiare la posizione dello sfondo."), stored);
    else if (!shown.ok)
        tellFailure(QStringLiteral("La posizione è stata cambiata, ma il desktop non la mostra ancora."), shown);
}
