#pragma once

#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

// The program's file-dialog filters, each with the extension its first entry stands for. Each case
// is tried on a folder that holds that extension in three letter cases, a name the filter must
// not offer and a sub-folder.
namespace FileDialogCases {

inline void addColumns()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("label"); // the first entry's description as the dialog shows it
    QTest::addColumn<bool>("save");
}

inline void addRows()
{
    addColumns();
    QTest::newRow("wallpaper")
        << "BMP Files(*.BMP)|*.BMP|Immagini (PNG, JPEG, WebP, SVG)|*.png;*.jpg;*.jpeg;*.webp;*.svg"
        << "bmp"
        << "BMP Files(*.BMP)" << false;
    QTest::newRow("media viewer") << "Files(*.bmp;*.ico;*.wmf;*.wav)|*.bmp;*.ico;*.wmf;*.wav"
                                  << "wmf"
                                  << "Files(*.bmp;*.ico;*.wmf;*.wav)" << false;
    QTest::newRow("alarm sound") << "Suoni (*.wav)|*.wav"
                                 << "wav"
                                 << "Suoni (*.wav)" << false;
    QTest::newRow("file to encode") << "Files di testo (*.txt)|*.txt"
                                    << "txt"
                                    << "Files di testo (*.txt)" << false;
    QTest::newRow("vCard import") << "vCard (*.vcf)|*.vcf;*.vcard|Tutti i file (*)|*"
                                  << "vcf"
                                  << "vCard (*.vcf)" << false;
    QTest::newRow("vCard export") << "vCard (*.vcf)|*.vcf"
                                  << "vcf"
                                  << "vCard (*.vcf)" << true;
}

// "x.bmp", "X.BMP", "x.Bmp".
inline QStringList namesFor(const QString& extension)
{
    const QString capital = extension.left(1).toUpper() + extension.mid(1);
    return {QStringLiteral("x.") + extension, QStringLiteral("X.") + extension.toUpper(),
            QStringLiteral("x.") + capital};
}

inline const QString Stranger = QStringLiteral("altro.dat");
inline const QString SubFolder = QStringLiteral("cartella");

inline bool fill(const QString& folder, const QString& extension)
{
    const QStringList names = namesFor(extension) << Stranger;
    for (const QString& name : names) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
            return false;
    }
    return QDir(folder).mkdir(SubFolder);
}

inline QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

inline OpenFileRequest request(const QString& folder, const QString& filter)
{
    OpenFileRequest r;
    r.title = QStringLiteral("Pravento 1.0 - Seleziona file");
    r.filter = filter;
    r.initialDir = folder;
    r.keepCurrentDirectory = true;
    return r;
}

} // namespace FileDialogCases
