// The program's command line, asked of the built program itself.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withoutDisplay");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expectedOut");
        QTest::addColumn<QString>("expectedErr");

        const QString version = QStringLiteral("Pravento " PRAVENTO_VERSION);
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << version << QString();
        QTest::newRow("-v") << QStringList{"-v"} << false << 0 << version << QString();
        QTest::newRow("--version without a display") << QStringList{"--version"} << true << 0 << version << QString();
        QTest::newRow("--help lists the options")
            << QStringList{"--help"} << false << 0 << QStringLiteral("--help-all") << QString();
        QTest::newRow("--help without a display")
            << QStringList{"--help"} << true << 0 << QStringLiteral("--version") << QString();
        QTest::newRow("--help-all lists Qt's options")
            << QStringList{"--help-all"} << false << 0 << QStringLiteral("-platform") << QString();
        QTest::newRow("Qt's own options are taken")
            << QStringList{"-reverse", "-platform", "offscreen", "--version"} << true << 0 << version << QString();
        QTest::newRow("unknown long option")
            << QStringList{"--bogus"} << false << 2 << QString() << QStringLiteral("bogus");
        QTest::newRow("unknown short option") << QStringList{"-x"} << false << 2 << QString() << QStringLiteral("'x'");
        QTest::newRow("unknown option beside --help")
            << QStringList{"--help", "--bogus"} << false << 2 << QString() << QStringLiteral("bogus");
        QTest::newRow("an argument") << QStringList{"rubrica.mdb"} << false << 2 << QString()
                                     << QStringLiteral("\"rubrica.mdb\"");
    }

    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withoutDisplay);
        QFETCH(int, exitCode);
        QFETCH(QString, expectedOut);
        QFETCH(QString, expectedErr);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // A runtime folder of its own, so that Qt has nothing to say about a missing one.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        if (withoutDisplay)
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(name));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(PRAVENTO_BINARY), arguments);
        QVERIFY2(program.waitForFinished(60000), "the program did not end");
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exitCode,
                 qPrintable(QStringLiteral("exit %1\n%2%3").arg(program.exitCode()).arg(out, err)));
        if (exitCode == 0) {
            QVERIFY2(out.contains(expectedOut), qPrintable(out));
        } else {
            // One clear line naming the fault, one saying where the options are listed; nothing else.
            QVERIFY(out.isEmpty());
            const QStringList lines = err.trimmed().split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines[0].startsWith(QStringLiteral("pravento: ")) && lines[0].contains(expectedErr),
                     qPrintable(err));
            QVERIFY2(lines[1].contains(QStringLiteral("pravento --help")), qPrintable(err));
        }
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
