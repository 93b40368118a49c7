#pragma once

#include "platform/Volumes.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

class MachineInfo;
struct KernelIdentity;

// The detailed system overview: sections of labelled values in Italian, worked out from what
// the platform reports, so that the window only shows them.
namespace SystemReport {

struct Row
{
    QString label;
    QString value;
};

struct Section
{
    QString title;
    QList<Row> rows;
};

struct VolumeReport
{
    QString mountPoint;
    VolumeSpace space;
};

struct Processor
{
    QString model;
    int logical = 0; // processors the kernel schedules on
    int cores = 0;   // physical cores of one package, 0 when not told
};

struct Memory
{
    std::uint64_t totalKiB = 0;
    std::uint64_t availableKiB = 0;
    std::uint64_t swapTotalKiB = 0;
    std::uint64_t swapFreeKiB = 0;
};

// KEY=value lines, values unquoted; comments and malformed lines skipped.
QMap<QString, QString> parseOsRelease(const QString& text);
Processor parseCpuInfo(const QString& text);
Memory parseMemInfo(const QString& text);

// "7,7 GB": binary multiples, one decimal from KB up, Italian number form.
QString sizeText(std::uint64_t bytes);
// "1 giorno, 2 ore, 3 minuti".
QString uptimeText(double seconds);

QList<Section> build(const KernelIdentity& kernel, const MachineInfo& machine, const QList<VolumeReport>& volumes,
                     const QString& qtVersion);

// Plain text of the whole overview, for the clipboard.
QString toText(const QList<Section>& sections);

} // namespace SystemReport
