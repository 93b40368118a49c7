/*
 * Message, input and file dialogs on Qt widgets. A message box's style number picks its buttons
 * from its low four bits and its icon from the next four. A "description|patterns|…" filter
 * becomes Qt's filter text with patterns that ignore case. Both file dialogs go through prepare()
 * for Italian folder types and wider columns. openFile also returns the chosen file's name as
 * bytes on disk, found by nativePathOf even when those bytes do not decode back to the same text.
 */
#include "platform/linux/LinuxDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

int LinuxDialogs::messageBox(QWidget* parent, const QString& text, int style, const QString& title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    // For example style 36 = 32 + 4 gives the question icon with Yes and No; any button value but
    // 1 and 4 gives OK alone.
    const int buttons = style & 0x0F;
    const int icon = style & 0xF0;
    switch (icon) {
    case 16: box.setIcon(QMessageBox::Critical); break;
    case 32: box.setIcon(QMessageBox::Question); break;
    case 48: box.setIcon(QMessageBox::Warning); break;
    case 64: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QAbstractButton* ok = nullptr;
    QAbstractButton* cancel = nullptr;
    QAbstractButton* yes = nullptr;
    QAbstractButton* no = nullptr;
    switch (buttons) {
    case 1:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
        // addButton with a text creates a QPushButton, so the cast for setDefaultButton holds.
        box.setDefaultButton(static_cast<QPushButton*>(ok));
        box.setEscapeButton(cancel);
        break;
    case 4:
        yes = box.addButton(QStringLiteral("Sì"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box.setDefaultButton(static_cast<QPushButton*>(yes));
        box.setEscapeButton(no);
        break;
    default:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
        break;
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Each comparison also needs the button to exist, so a null clicked button never matches a
    // button the box lacks.
    if (clicked == yes && yes)
        return MsgAnswer::Yes;
    if (clicked == no && no)
        return MsgAnswer::No;
    if (clicked == cancel && cancel)
        return MsgAnswer::Cancel;
    // A Yes/No box closed any other way answers No.
    if (buttons == 4)
        return MsgAnswer::No;
    // Closing a box that has Cancel without choosing a button answers Cancel; every other case
    // answers Ok.
    return clicked == nullptr && cancel ? MsgAnswer::Cancel : MsgAnswer::Ok;
}

bool LinuxDialogs::inputBox(QWidget* parent, const QString& prompt, const QString& title, QString& text)
{
    bool ok = false;
    // text is both the starting value and the result, and it stays unchanged when the user
    // cancels.
    const QString answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

// Each letter becomes a set of its two cases, so "*.bmp" becomes "*.[bB][mM][pP]"; characters
// without case stay as they are.
QString LinuxDialogs::anyCasePattern(const QString& pattern)
{
    // A pattern that already holds a set of characters says what it means.
    if (pattern.contains(QLatin1Char('[')))
        return pattern;
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower == upper)
            out += c;
        else
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
    }
    return out;
}

QString LinuxDialogs::toQtFilter(const QString& filter)
{
    // Parts are taken in description/patterns pairs, and a trailing odd part is dropped. For
    // example "Immagini|*.bmp;*.gif" becomes "Immagini (*.[bB][mM][pP] *.[gG][iI][fF])".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << anyCasePattern(pattern.trimmed());
        // Patterns that differed only in case become the same set, and only one is kept.
        patterns.removeDuplicates();
        // Qt reads the patterns from the last parentheses; the dialogs show the description
        // before them (the desktop's dialog up to its first parenthesis).
        out << QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns.join(QLatin1Char(' ')));
    }
    // Qt separates filters with ";;".
    return out.join(QStringLiteral(";;"));
}

namespace {

// Qt's Italian texts name a folder in the file dialog's own words; the icon provider's would
// stay in English.
class FileTypes : public QFileIconProvider
{
public:
    // Only folders change; every other type is left to the icon provider.
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QCoreApplication::translate("QFileDialog", "Folder");
        return QFileIconProvider::type(info);
    }
};

// What every file dialog shares: the descriptions without their patterns and, where Qt draws the
// dialog itself, Italian types and columns wide enough for their headings.
void prepare(QFileDialog& dialog, QFileIconProvider& types)
{
    // The filter list shows only the descriptions, not the patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The dialog keeps only a pointer to the provider, so the caller's FileTypes must outlive the
    // dialog; the callers declare it before the dialog.
    dialog.setIconProvider(&types);
    // The tree view exists only when Qt draws the dialog itself; with the desktop's dialog there
    // is nothing to size.
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView* header = details->header();
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    // Once the folder is listed, each column takes the room its contents need too (a type such as
    // "Immagine BMP", the whole date), and the dialog grows to show them all where the screen allows.
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model)
        return;
    // Connected with the dialog as context, so the lambda, which holds the dialog by reference,
    // cannot run after the dialog is gone.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog, details] {
        QHeaderView* header = details->header();
        const int last = header->count() - 1;
        int needed = 0;
        for (int column = 0; column <= last; ++column) {
            const int wanted = std::max(header->sectionSizeHint(column),
                                        static_cast<const QAbstractItemView*>(details)->sizeHintForColumn(column));
            if (column < last)
                header->resizeSection(column, std::max(header->sectionSize(column), wanted));
            // The last column is not resized, but its wanted width still counts toward the room
            // needed.
            needed += column < last ? header->sectionSize(column) : wanted;
        }
        const int missing = needed - details->viewport()->width();
        const QScreen* screen = dialog.screen();
        // The dialog only grows, and never beyond the screen's available width.
        if (missing > 0 && screen)
            dialog.resize(std::min(dialog.width() + missing, screen->availableGeometry().width()), dialog.height());
    });
}

} // namespace

OpenFileResult LinuxDialogs::openFile(QWidget* parent, const OpenFileRequest& request)
{
    // A relative initial name is joined to the starting folder, and an absolute one replaces it.
    QString start = request.initialDir.isEmpty() ? QDir::currentPath() : request.initialDir;
    if (!request.initialName.isEmpty())
        start = QFileInfo(request.initialName).isAbsolute() ? request.initialName
                                                            : QDir(start).filePath(request.initialName);
    FileTypes types;
    QFileDialog dialog(parent, request.title, start, toQtFilter(request.filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepare(dialog, types);
    // A cancel or an empty selection returns the cancelled flag with no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {true, {}};
    const QString path = dialog.selectedFiles().first();
    // A file dialog moves the process into the chosen file's folder.
    if (!request.keepCurrentDirectory)
        QDir::setCurrent(QFileInfo(path).absolutePath());
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The third field is empty when no name on disk matches the chosen path.
    return {false, absolute, nativePathOf(absolute)};
}

QByteArray LinuxDialogs::nativePathOf(const QString& path)
{
    // When the name encoded the usual way exists (lstat, so a dangling link still counts), it is
    // the answer.
    const QByteArray direct = QFile::encodeName(path);
    struct stat st;
    if (::lstat(direct.constData(), &st) == 0)
        return direct;
    // Only absolute paths can be walked from the root, so a relative one that is not found gives
    // an empty name.
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    QByteArray resolved;
    // Each part missing under its encoded name is looked up in its folder's listing. The single
    // entry whose decoded name equals the part is taken; no match or several matches give an empty
    // result, since distinct byte names can decode to the same text.
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The first part is looked up in the root folder.
        const QByteArray folder = resolved.isEmpty() ? QByteArray("/") : resolved;
        QByteArray candidate = resolved + '/' + QFile::encodeName(part);
        if (::lstat(candidate.constData(), &st) != 0) {
            // Look for the one entry whose name reads as this part.
            DIR* dir = ::opendir(folder.constData());
            if (!dir)
                return {};
            int matches = 0;
            while (const dirent* entry = ::readdir(dir)) {
                if (QFile::decodeName(entry->d_name) == part) {
                    candidate = resolved + '/' + QByteArray(entry->d_name);
                    ++matches;
                }
            }
            ::closedir(dir);
            if (matches != 1)
                return {};
        }
        resolved = candidate;
    }
    return resolved;
}

OpenFileResult LinuxDialogs::saveFile(QWidget* parent, const OpenFileRequest& request)
{
    QString start = request.initialDir.isEmpty() ? QDir::currentPath() : request.initialDir;
    FileTypes types;
    QFileDialog dialog(parent, request.title, start, toQtFilter(request.filter));
    prepare(dialog, types);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The first pattern of the first filter, for example "*.bmp", gives the default suffix "bmp";
    // a pattern with a second '*', such as "*.*", gives none.
    const QString firstPattern = request.filter.section(QLatin1Char('|'), 1, 1).section(QLatin1Char(';'), 0, 0);
    if (firstPattern.startsWith(QLatin1String("*.")) && firstPattern.indexOf(QLatin1Char('*'), 2) < 0)
        dialog.setDefaultSuffix(firstPattern.mid(2));
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {true, {}};
    const QString path = dialog.selectedFiles().first();
    if (!request.keepCurrentDirectory)
        QDir::setCurrent(QFileInfo(path).absolutePath());
    // Unlike openFile, no name as bytes on disk is returned, since the file may not exist yet.
    return {false, QFileInfo(path).absoluteFilePath()};
}
