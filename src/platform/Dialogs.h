#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

class QWidget;

// Message box styles, by their numeric value.
namespace MsgStyle {
constexpr int Ok = 0;
constexpr int Critical = 16;            // OK with the critical icon
constexpr int YesNoQuestion = 36;       // Yes/No with the question icon
constexpr int Exclamation = 48;         // OK with the exclamation icon
constexpr int OkCancelExclamation = 49; // OK/Cancel with the exclamation icon
constexpr int Information = 64;         // OK with the information icon
} // namespace MsgStyle

// Answers of a message box.
namespace MsgAnswer {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace MsgAnswer

struct OpenFileRequest
{
    QString title;
    // Filter in the form "Description|pattern|Description|pattern", patterns separated by ';'.
    QString filter;
    QString initialName; // file name proposed (may be a full path)
    QString initialDir;  // folder to start in; empty: the current directory
    int flags = 0;
    // The program's own file dialogs (the address book's exchange files) leave the process's
    // current directory where it was; the classic ones move it to the chosen file's folder.
    bool keepCurrentDirectory = false;
};

struct OpenFileResult
{
    OpenFileResult() = default;
    OpenFileResult(bool cancelled, QString path, QByteArray nativePath = {})
        : cancelled(cancelled)
        , path(std::move(path))
        , nativePath(std::move(nativePath))
    {
    }

    bool cancelled = true;
    QString path; // full path of the chosen file, as text to show
    // The same path as the file system spells it, byte for byte: a name that is not
    // valid text (or that a text box would change) still names the chosen file.
    // Empty when the path's text says it exactly.
    QByteArray nativePath;

    QByteArray native() const { return nativePath.isEmpty() ? QFile::encodeName(path) : nativePath; }
};

// Modal boxes: message box, input box, open-file dialog.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Shows a modal message box; returns the answer (MsgAnswer).
    virtual int messageBox(QWidget* parent, const QString& text, int style, const QString& title) = 0;
    // Asks for one line of text; returns false when the user cancelled.
    virtual bool inputBox(QWidget* parent, const QString& prompt, const QString& title, QString& text) = 0;
    virtual OpenFileResult openFile(QWidget* parent, const OpenFileRequest& request) = 0;
    // Asks where to save a file: the filter's first pattern gives a name without an extension
    // its extension, and replacing an existing file is confirmed in the dialog.
    virtual OpenFileResult saveFile(QWidget* parent, const OpenFileRequest& request) = 0;
};
