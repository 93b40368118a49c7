#pragma once

#include "platform/Dialogs.h"

// Qt's own modal boxes, with Italian button texts.
class LinuxDialogs : public Dialogs
{
public:
    int messageBox(QWidget* parent, const QString& text, int style, const QString& title) override;
    bool inputBox(QWidget* parent, const QString& prompt, const QString& title, QString& text) override;
    OpenFileResult openFile(QWidget* parent, const OpenFileRequest& request) override;
    OpenFileResult saveFile(QWidget* parent, const OpenFileRequest& request) override;

    // "Desc|*.a;*.b|Desc2|*.c" to Qt's "Desc (*.[aA] *.[bB]);;Desc2 (*.[cC])": every pattern finds
    // its names in any letter case, as on the classic desktop, also in the desktop's own dialog
    // (GTK's patterns heed the case). The dialogs show the descriptions as they stand.
    static QString toQtFilter(const QString& filter);
    // "*.bmp" to "*.[bB][mM][pP]".
    static QString anyCasePattern(const QString& pattern);

    // The bytes of the file that a path shown as text stands for: each part of the path
    // is matched against its folder's own listing, so that a name that is not valid
    // text, shown with replacement characters, is found again. Empty when no file or
    // more than one matches.
    static QByteArray nativePathOf(const QString& path);
};
