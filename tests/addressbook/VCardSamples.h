#pragma once

#include <QDir>
#include <QFile>
#include <QTest>

// The real-world vCard files in data/, one test row each, with the expected results beside them.
namespace VCardSamples {

inline void addRows()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(DATA_DIR));
    const QStringList names = dir.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        qFatal("no samples in %s", DATA_DIR);
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

// The file beside a sample with another extension ("mail-2.1.vcf" -> "mail-2.1.props").
inline QByteArray expected(const QString& sample, const char* extension)
{
    QFile f(sample.chopped(4) + QLatin1Char('.') + QLatin1String(extension));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Shows what was read, to make a new sample's expected file (checked by eye before it is kept).
inline void show(const QByteArray& got)
{
    if (qEnvironmentVariableIsSet("PRAVENTO_SHOW_READ"))
        qInfo().noquote() << got;
}

} // namespace VCardSamples
