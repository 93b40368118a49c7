/*
 * Works out the detailed overview from raw platform text: the os-release, cpuinfo and meminfo
 * texts are parsed into plain values, and build joins them with the kernel identity, screens,
 * volumes and Qt version into six sections in a fixed order. The size, uptime and count rules give
 * numbers their Italian wording. toText flattens the same sections for the clipboard, so the
 * window and the copy show the same values.
 */
#include "sysinfo/SystemReport.h"

#include "platform/MachineInfo.h"
#include "platform/OsInfo.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace SystemReport {

namespace {

const QLocale italian(QLocale::Italian, QLocale::Italy);

QString unquote(QString value)
{
    // Quotes are stripped only when both ends carry the same mark; a lone or mismatched quote
    // stays. Inside, each backslash is dropped and the character after it kept, so an escaped
    // quote becomes a plain one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
        static const QRegularExpression escaped(QStringLiteral(R"(\\(.))"));
        value.replace(escaped, QStringLiteral("\\1"));
    }
    return value;
}

QString counted(std::int64_t n, const char* one, const char* many)
{
    // Singular only for exactly 1: 0 and 2 take the plural, as in "2 ore".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString osName(const QMap<QString, QString>& release, const KernelIdentity& kernel)
{
    // PRETTY_NAME first, then NAME with VERSION (trimmed when VERSION is missing), then the
    // kernel's system name.
    if (!release.value("PRETTY_NAME").isEmpty())
        return release.value("PRETTY_NAME");
    if (!release.value("NAME").isEmpty())
        return (release.value("NAME") + ' ' + release.value("VERSION")).trimmed();
    return kernel.systemName;
}

QString screenText(const ScreenFacts& s)
{
    QStringList parts{QStringLiteral("%1 x %2 pixel").arg(s.pixels.width()).arg(s.pixels.height()),
                      QStringLiteral("%1 bit").arg(s.depth)};
    // Rate, dpi and physical size are added only when known: a zero or negative rate or dpi and an
    // empty size are left out.
    if (s.refreshHz > 0)
        parts << QStringLiteral("%1 Hz").arg(qRound(s.refreshHz));
    if (s.logicalDpi > 0)
        parts << QStringLiteral("%1 dpi").arg(qRound(s.logicalDpi));
    if (!s.millimetres.isEmpty())
        parts << QStringLiteral("%1 x %2 mm").arg(s.millimetres.width()).arg(s.millimetres.height());
    return parts.join(", ");
}

QString volumeText(const VolumeSpace& space)
{
    // A zero total is shown as unreadable, which also keeps the percentage below from dividing by
    // zero.
    if (space.totalBytes == 0)
        return QStringLiteral("non leggibile");
    // Rounded to the nearest whole per cent: 1 byte free of 3 gives 33.
    const int percent = int(std::lround(100.0 * double(space.freeBytes) / double(space.totalBytes)));
    return QStringLiteral("%1 totali, %2 liberi (%3%)")
        .arg(sizeText(space.totalBytes), sizeText(space.freeBytes))
        .arg(percent);
}

} // namespace

QMap<QString, QString> parseOsRelease(const QString& text)
{
    QMap<QString, QString> values;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        // eq <= 0 drops lines without '=' and lines starting with it, so every key is non-empty; a
        // repeated key keeps its last value.
        if (line.startsWith('#') || eq <= 0)
            continue;
        values.insert(line.left(eq), unquote(line.mid(eq + 1)));
    }
    return values;
}

Processor parseCpuInfo(const QString& text)
{
    Processor cpu;
    for (const QString& line : text.split('\n')) {
        // section(':', 1) keeps everything after the first colon, so a value containing colons
        // stays whole.
        const QString key = line.section(':', 0, 0).trimmed();
        const QString value = line.section(':', 1).trimmed();
        // Each "processor" line counts one logical processor; model and cores keep their first
        // occurrence.
        if (key == "processor")
            ++cpu.logical;
        else if (cpu.model.isEmpty() && (key == "model name" || key == "Hardware" || key == "cpu model"))
            cpu.model = value; // x86 names its model; ARM and MIPS boards name theirs
        else if (key == "cpu cores" && cpu.cores == 0)
            cpu.cores = value.toInt();
    }
    return cpu;
}

Memory parseMemInfo(const QString& text)
{
    Memory mem;
    for (const QString& line : text.split('\n')) {
        const QString key = line.section(':', 0, 0).trimmed();
        // Only the first word is read: "MemTotal:  16318808 kB" gives 16318808. A word that is not
        // a number reads as 0, and a key that never appears leaves its field at 0.
        const std::uint64_t kib = line.section(':', 1).trimmed().section(' ', 0, 0).toULongLong();
        if (key == "MemTotal")
            mem.totalKiB = kib;
        else if (key == "MemAvailable")
            mem.availableKiB = kib;
        else if (key == "SwapTotal")
            mem.swapTotalKiB = kib;
        else if (key == "SwapFree")
            mem.swapFreeKiB = kib;
    }
    return mem;
}

QString sizeText(std::uint64_t bytes)
{
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Below 1024 the count is shown whole, in bytes, with no decimal.
    if (bytes < 1024)
        return counted(std::int64_t(bytes), "byte", "byte");
    double value = double(bytes) / 1024;
    int unit = 0;
    // Divides until under 1024 or at EB: 8589934592 bytes go 8388608 KB, 8192 MB, 8 GB and print
    // "8,0 GB".
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    return italian.toString(value, 'f', 1) + ' ' + QLatin1String(units[unit]);
}

QString uptimeText(double seconds)
{
    // Minutes are truncated: 59 seconds give "meno di un minuto".
    const auto minutes = std::int64_t(seconds / 60);
    if (minutes < 1)
        return QStringLiteral("meno di un minuto");
    QStringList parts;
    // Zero parts are left out. 93784 s is 1563 minutes: 1 day, 26 % 24 = 2 hours and 3 minutes;
    // exactly 1440 minutes give only "1 giorno".
    if (minutes / 1440 > 0)
        parts << counted(minutes / 1440, "giorno", "giorni");
    if (minutes / 60 % 24 > 0)
        parts << counted(minutes / 60 % 24, "ora", "ore");
    if (minutes % 60 > 0)
        parts << counted(minutes % 60, "minuto", "minuti");
    return parts.join(", ");
}

QList<Section> build(const KernelIdentity& kernel, const MachineInfo& machine, const QList<VolumeReport>& volumes,
                     const QString& qtVersion)
{
    const QMap<QString, QString> release = parseOsRelease(machine.osRelease());
    QList<Section> sections;

    Section os{"Sistema operativo", {{"Nome", osName(release, kernel)}}};
    // VERSION_ID is used only when VERSION is absent; the row is skipped when the result is empty.
    const QString version = release.value("VERSION", release.value("VERSION_ID"));
    if (!version.isEmpty())
        os.rows.append({"Versione", version});
    os.rows.append({"Kernel", (kernel.systemName + ' ' + kernel.release).trimmed()});
    os.rows.append({"Architettura", kernel.machine});
    os.rows.append({"Nome computer", machine.hostName()});
    os.rows.append({"Acceso da", uptimeText(machine.uptimeSeconds())});
    sections << os;

    const Processor cpu = parseCpuInfo(machine.cpuInfo());
    Section processor{"Processore", {{"Modello", cpu.model.isEmpty() ? QStringLiteral("sconosciuto") : cpu.model}}};
    processor.rows.append({"Processori logici", QString::number(cpu.logical)});
    if (cpu.cores > 0)
        processor.rows.append({"Core fisici", QString::number(cpu.cores)});
    sections << processor;

    const Memory mem = parseMemInfo(machine.memInfo());
    Section memory{"Memoria",
                   {{"Totale", sizeText(mem.totalKiB * 1024)}, {"Disponibile", sizeText(mem.availableKiB * 1024)}}};
    memory.rows.append({"Area di scambio", mem.swapTotalKiB == 0 ? QStringLiteral("nessuna")
                                                                 : QStringLiteral("%1, libera %2")
                                                                       .arg(sizeText(mem.swapTotalKiB * 1024),
                                                                            sizeText(mem.swapFreeKiB * 1024))});
    sections << memory;

    Section screens{"Schermi", {}};
    const QList<ScreenFacts> screenList = machine.screens();
    for (qsizetype i = 0; i < screenList.size(); ++i) {
        const ScreenFacts& s = screenList[i];
        QStringList notes;
        if (!s.name.isEmpty())
            notes << s.name;
        if (s.primary)
            notes << QStringLiteral("principale");
        QString label = QStringLiteral("Schermo %1").arg(i + 1);
        if (!notes.isEmpty())
            label += " (" + notes.join(", ") + ")";
        screens.rows.append({label, screenText(s)});
    }
    // An empty section gets one row with an empty value, so it shows a label instead of nothing;
    // toText prints such a row without a colon.
    if (screens.rows.isEmpty())
        screens.rows.append(Row{"Nessuno schermo", {}});
    sections << screens;

    Section disks{"Volumi", {}};
    for (const VolumeReport& v : volumes)
        disks.rows.append({v.mountPoint, volumeText(v.space)});
    if (disks.rows.isEmpty())
        disks.rows.append(Row{"Nessun volume", {}});
    sections << disks;

    sections << Section{"Librerie", {{"Qt", qtVersion}}};
    return sections;
}

QString toText(const QList<Section>& sections)
{
    QStringList lines;
    for (const Section& section : sections) {
        // A blank line separates sections, with none before the first; rows are indented two
        // spaces, and the whole text ends with a newline.
        if (!lines.isEmpty())
            lines << QString();
        lines << section.title;
        for (const Row& row : section.rows)
            lines << (row.value.isEmpty() ? "  " + row.label : "  " + row.label + ": " + row.value);
    }
    return lines.join('\n') + '\n';
}

} // namespace SystemReport
