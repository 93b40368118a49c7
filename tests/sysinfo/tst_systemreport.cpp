/*
 * Checks SystemReport's parsers, its text formatting of sizes and uptimes, and the Italian report
 * it builds from a FakeMachineInfo. Single-input cases call parseOsRelease, parseCpuInfo, sizeText
 * and uptimeText directly, mostly through data-driven rows. build then toText is checked twice:
 * whole against the full fake machine, and in part against a stripped one to show how missing
 * facts are left out or replaced.
 */
#include "FakeMachineInfo.h"

#include "platform/OsInfo.h"
#include "sysinfo/SystemReport.h"

#include <QTest>

class TestSystemReport : public QObject
{
    Q_OBJECT

private slots:
    void osRelease()
    {
        // The comment line and "not a pair" are dropped, which is why the count is four. Single
        // and double quotes are removed, escaped quotes are unescaped, and whitespace around the
        // pair is trimmed.
        const auto values = SystemReport::parseOsRelease("# Fedora\n"
                                                         "NAME='Fedora Linux'\n"
                                                         "PRETTY_NAME=\"Fedora \\\"Workstation\\\" 40\"\n"
                                                         "ID=fedora\n"
                                                         "  VERSION_ID=40  \n"
                                                         "not a pair\n");
        QCOMPARE(values.value("NAME"), "Fedora Linux");
        QCOMPARE(values.value("PRETTY_NAME"), "Fedora \"Workstation\" 40");
        QCOMPARE(values.value("VERSION_ID"), "40");
        QCOMPARE(values.size(), 4);
    }

    void processor_data()
    {
        QTest::addColumn<QString>("cpuinfo");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("logical");
        QTest::addColumn<int>("cores");
        // The fake x86 cpuinfo must give 2 logical processors and 4 physical cores.
        QTest::newRow("x86") << FakeMachineInfo().cpu << "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz" << 2 << 4;
        // This text has no model-name or core-count line, so the expected model comes from the
        // Hardware line. The cores stay 0, and logical counts the two processor blocks.
        QTest::newRow("ARM board") << "processor\t: 0\nBogoMIPS\t: 108.00\n\nprocessor\t: 1\nBogoMIPS\t: 108.00\n\n"
                                      "Hardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B\n"
                                   << "BCM2835" << 2 << 0;
        // Empty input yields an empty model and zeros rather than failing.
        QTest::newRow("unreadable") << ""
                                    << "" << 0 << 0;
    }
    void processor()
    {
        QFETCH(QString, cpuinfo);
        QFETCH(QString, model);
        QFETCH(int, logical);
        QFETCH(int, cores);
        const SystemReport::Processor cpu = SystemReport::parseCpuInfo(cpuinfo);
        QCOMPARE(cpu.model, model);
        QCOMPARE(cpu.logical, logical);
        QCOMPARE(cpu.cores, cores);
    }

    void sizeText_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("expected");
        // Below 1024 the count stays in bytes with no decimal, so 0 and 1023 print as whole
        // numbers.
        QTest::newRow("nothing") << quint64(0) << "0 byte";
        QTest::newRow("below a kilobyte") << quint64(1023) << "1023 byte";
        // Units step by 1024 with one decimal and a comma: 1536 / 1024 = 1,5.
        QTest::newRow("decimal comma") << quint64(1536) << "1,5 KB";
        // 8052216 KiB * 1024 = 8245469184 bytes, and / 1024^3 = 7,68, which rounds to 7,7 GB.
        QTest::newRow("memory") << quint64(8052216) * 1024 << "7,7 GB";
        // 4000787030016 / 1024^4 = 3,64, which prints as 3,6 TB.
        QTest::newRow("big disk") << quint64(4'000'787'030'016) << "3,6 TB";
    }
    void sizeText()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(SystemReport::sizeText(bytes), expected);
    }

    void uptimeText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // Anything under 60 seconds reads as less than a minute.
        QTest::newRow("just started") << 59.9 << "meno di un minuto";
        // 90060 = 86400 + 3600 + 60 gives one of each unit, in singular form.
        QTest::newRow("singulars") << 90060.0 << "1 giorno, 1 ora, 1 minuto";
        // 172800 + 300 seconds has zero hours, so the hours part is omitted.
        QTest::newRow("plurals, zero parts left out") << 2.0 * 86400 + 5 * 60 << "2 giorni, 5 minuti";
    }
    void uptimeText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(SystemReport::uptimeText(seconds), expected);
    }

    void wholeOverview()
    {
        FakeMachineInfo machine;
        const QList<SystemReport::VolumeReport> volumes{{"/", {0x1b2c3d4e, 250'000'000'000ull, 62'500'000'000ull}},
                                                        {"/mnt/nas", {}}};
        // Volume "/" gives 250e9 / 1024^3 = 232,8 GB total and 62,5e9 / 1024^3 = 58,2 GB free, 25
        // %. The default-constructed value for "/mnt/nas" prints as "non leggibile".
        const auto sections = SystemReport::build({"Linux", "6.1.0-28-amd64", "x86_64"}, machine, volumes, "6.4.2");
        QCOMPARE(SystemReport::toText(sections),
                 "Sistema operativo\n"
                 "  Nome: Debian GNU/Linux 12 (bookworm)\n"
                 "  Versione: 12 (bookworm)\n"
                 "  Kernel: Linux 6.1.0-28-amd64\n"
                 "  Architettura: x86_64\n"
                 "  Nome computer: scrivania\n"
                 "  Acceso da: 1 giorno, 2 ore, 3 minuti\n"
                 "\n"
                 "Processore\n"
                 "  Modello: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
                 "  Processori logici: 2\n"
                 "  Core fisici: 4\n"
                 "\n"
                 "Memoria\n"
                 "  Totale: 7,7 GB\n"
                 "  Disponibile: 3,8 GB\n"
                 "  Area di scambio: 2,0 GB, libera 2,0 GB\n"
                 "\n"
                 "Schermi\n"
                 "  Schermo 1 (HDMI-1, principale): 1920 x 1080 pixel, 24 bit, 60 Hz, 96 dpi, 527 x 296 mm\n"
                 "  Schermo 2 (DP-2): 1280 x 1024 pixel, 24 bit, 75 Hz, 96 dpi, 376 x 301 mm\n"
                 "\n"
                 "Volumi\n"
                 "  /: 232,8 GB totali, 58,2 GB liberi (25%)\n"
                 "  /mnt/nas: non leggibile\n"
                 "\n"
                 "Librerie\n"
                 "  Qt: 6.4.2\n");
    }

    // A machine that tells little: no os-release, no swap, screens without names or sizes, no volume.
    void sparseMachine()
    {
        FakeMachineInfo machine;
        // Without os-release data, the name falls back to the kernel's system name and no Versione
        // line appears.
        machine.release.clear();
        // A SwapTotal of 0 turns the swap line into "nessuna".
        machine.mem = "MemTotal: 1024 kB\nSwapTotal: 0 kB\n";
        // With empty names and zero values, only the primary flag stays in parentheses, and the
        // refresh, dpi and millimetre parts are omitted.
        machine.screenList = {{"", {800, 600}, {}, 0, 0, 16, true}, {"", {1024, 768}, {}, 0, 0, 24, false}};
        const QString text = SystemReport::toText(
            SystemReport::build({"Linux", "6.1.0", "x86_64"}, machine, {}, "6.4.2"));
        QVERIFY2(text.startsWith("Sistema operativo\n  Nome: Linux\n  Kernel: Linux 6.1.0\n"), qPrintable(text));
        QVERIFY2(text.contains("  Area di scambio: nessuna\n"), qPrintable(text));
        QVERIFY2(
            text.contains(
                "Schermi\n  Schermo 1 (principale): 800 x 600 pixel, 16 bit\n  Schermo 2: 1024 x 768 pixel, 24 bit\n"),
            qPrintable(text));
        // An empty volume list still prints its section, with "Nessun volume".
        QVERIFY2(text.contains("Volumi\n  Nessun volume\n"), qPrintable(text));
    }
};

// The test runs with a QCoreApplication, so nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestSystemReport)
#include "tst_systemreport.moc"
