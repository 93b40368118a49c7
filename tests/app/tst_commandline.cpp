// The program's command line, asked of the built program itself with no display at all: every
// answer and every refusal comes before anything would need one.
#include "app/CommandLine.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// exitCode stays -1 when the program timed out or did not exit normally, a value no row expects,
// so such a run fails with "exit -1".
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The built program under `locale`, with no display; `shellArguments`, when given, are the
// arguments written as shell words (for bytes that are not text, which QProcess cannot pass).
Run runProgram(const QStringList& arguments, const QString& locale, const QString& shellArguments = {})
{
    // Without display variables the program cannot reach any display, so each answer must come
    // before one would be needed; LC_MESSAGES and LANGUAGE are removed so only the LC_ALL and LANG
    // set below choose the language.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    QProcess program;
    program.setProcessEnvironment(env);
    // With shell words, sh -c takes the word after the script as $0, and exec "$0" replaces the
    // shell with the program, so the exit code and output are the program's own; the shell expands
    // the printf substitutions into bytes in the argument list.
    if (shellArguments.isEmpty())
        program.start(QStringLiteral(PRAVENTO_BINARY), arguments);
    else
        program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + shellArguments,
                                                  QStringLiteral(PRAVENTO_BINARY)});
    Run run;
    // On a timeout or crash the Run keeps -1 and empty output.
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

const QString italian = QStringLiteral("it_IT.UTF-8");
// The C locale, in its UTF-8 form, stands for English.
const QString english = QStringLiteral("C.UTF-8");

// Words that give a text's language away: an answer holds some of its own and none of the other's.
const QRegularExpression italianWords(QStringLiteral("\\b(Uso|Opzioni|opzioni|mostra|argomento|Per l'elenco)\\b"));
// Matched with word boundaries over the whole output; each list also holds a word from its
// language's line pointing to --help.
const QRegularExpression englishWords(QStringLiteral("\\b(Usage|Options|options|show|argument|For the list)\\b"));

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected"); // a line the answer holds

        // The version line is the same in both languages; literal concatenation with
        // PRAVENTO_VERSION builds it at compile time.
        const QString version = QStringLiteral("Pravento " PRAVENTO_VERSION);
        // Every row is made in both locales, its name ending in "it" or "en".
        for (const QString& locale : {italian, english}) {
            const char* lang = locale == italian ? "it" : "en";
            const QString help = locale == italian ? QStringLiteral("  -v, --version  mostra la versione ed esce")
                                                   : QStringLiteral("  -v, --version  show the version and exit");
            const QString qtLine = locale == italian ? QStringLiteral("Opzioni di ogni programma Qt:")
                                                     : QStringLiteral("Options every Qt program takes:");
            QTest::addRow("--version %s", lang) << QStringList{"--version"} << locale << version;
            QTest::addRow("-v %s", lang) << QStringList{"-v"} << locale << version;
            QTest::addRow("--help %s", lang) << QStringList{"--help"} << locale << help;
            QTest::addRow("-h %s", lang) << QStringList{"-h"} << locale << help;
            QTest::addRow("--help-all %s", lang) << QStringList{"--help-all"} << locale << qtLine;
            // Qt's own options, with their values, must neither be refused nor keep the answer
            // from coming.
            QTest::addRow("-display with --version %s", lang)
                << QStringList{"-display", ":1", "--version"} << locale << version;
            QTest::addRow("-platform with --help %s", lang)
                << QStringList{"-platform", "offscreen", "--help"} << locale << help;
            // Single and double dash, a value joined by "=" and values given separately, all in
            // one line.
            QTest::addRow("Qt options in both spellings %s", lang)
                << QStringList{"--reverse", "-style=fusion", "--display", ":7", "-name", "x", "--version"} << locale
                << version;
        }
    }

    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, locale);
        QFETCH(QString, expected);

        const Run run = runProgram(arguments, locale);
        // On failure the exit code and both outputs are shown.
        QVERIFY2(run.exitCode == 0,
                 qPrintable(QStringLiteral("exit %1\n%2%3").arg(run.exitCode).arg(run.out, run.err)));
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        // The expected text must be a whole line of the output, not part of one.
        QVERIFY2(run.out.split(QLatin1Char('\n')).contains(expected), qPrintable(run.out));
        // --help-all must list Qt's own options as well.
        if (arguments.contains(QStringLiteral("--help-all")))
            for (const char* option : {"-platform", "-display", "-reverse", "-style"})
                QVERIFY2(run.out.contains(QString::fromLatin1(option)), option);
        // Version rows skip the language check, since the version line has words of neither
        // language.
        if (!expected.startsWith(QStringLiteral("Pravento "))) {
            const QRegularExpression& other = locale == italian ? englishWords : italianWords;
            const QRegularExpression& own = locale == italian ? italianWords : englishWords;
            QVERIFY2(!other.match(run.out).hasMatch(), qPrintable(run.out));
            QVERIFY2(own.match(run.out).hasMatch(), qPrintable(run.out));
        }
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("shellArguments");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("fault"); // the first line, whole

        // An empty shellArguments makes runProgram pass the list directly.
        const QString none;
        QTest::newRow("--bogus it") << QStringList{"--bogus"} << none << italian
                                    << QStringLiteral("pravento: opzione sconosciuta \"--bogus\"");
        QTest::newRow("--bogus en") << QStringList{"--bogus"} << none << english
                                    << QStringLiteral("pravento: unknown option \"--bogus\"");
        QTest::newRow("-x it") << QStringList{"-x"} << none << italian
                               << QStringLiteral("pravento: opzione sconosciuta \"-x\"");
        QTest::newRow("--versione en") << QStringList{"--versione"} << none << english
                                       << QStringLiteral("pravento: unknown option \"--versione\"");
        // An unknown option next to --help is still refused: a refusal comes before any answer.
        QTest::newRow("beside --help it") << QStringList{"--help", "--bogus"} << none << italian
                                          << QStringLiteral("pravento: opzione sconosciuta \"--bogus\"");
        QTest::newRow("a file name it") << QStringList{"rubrica.mdb"} << none << italian
                                        << QStringLiteral("pravento: argomento non previsto \"rubrica.mdb\"");
        QTest::newRow("a file name en") << QStringList{"rubrica.mdb"} << none << english
                                        << QStringLiteral("pravento: unexpected argument \"rubrica.mdb\"");
        // "-display" as the last word has no value, and that is refused although --version alone
        // would be answered.
        QTest::newRow("a value missing en") << QStringList{"--version", "-display"} << none << english
                                            << QStringLiteral("pravento: the option \"-display\" needs a value");
        QTest::newRow("a value missing it") << QStringList{"-platform"} << none << italian
                                            << QStringLiteral("pravento: l'opzione \"-platform\" vuole un valore");
        // These rows pass an empty list and give their arguments as shell words; arguments count
        // from 1 after the program's name, so the word after --help is argument 2.
        QTest::newRow("not UTF-8 it") << QStringList() << QStringLiteral("--help \"$(printf '\\377x')\"") << italian
                                      << QStringLiteral("pravento: l'argomento 2 non è testo UTF-8 valido");
        QTest::newRow("not UTF-8 en") << QStringList() << QStringLiteral("\"$(printf 'a\\303')\"") << english
                                      << QStringLiteral("pravento: argument 1 is not valid UTF-8 text");
        // The value of a Qt option is checked as text too.
        QTest::newRow("a Qt option's value not UTF-8")
            << QStringList() << QStringLiteral("-name \"$(printf '\\355\\240\\200')\"") << english
            << QStringLiteral("pravento: argument 2 is not valid UTF-8 text");
        // A lone dash is taken as an argument, not an option.
        QTest::newRow("a lone dash en") << QStringList{"-"} << none << english
                                        << QStringLiteral("pravento: unexpected argument \"-\"");
    }

    void refuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, shellArguments);
        QFETCH(QString, locale);
        QFETCH(QString, fault);

        const Run run = runProgram(arguments, locale, shellArguments);
        // A refusal must end with CommandLine::BadUsage and write nothing to standard output.
        QVERIFY2(run.exitCode == CommandLine::BadUsage,
                 qPrintable(QStringLiteral("exit %1\n%2%3").arg(run.exitCode).arg(run.out, run.err)));
        QVERIFY(run.out.isEmpty());
        // One line naming the fault, one saying where the options are listed, both in one language.
        const QString seeHelp = locale == italian ? QStringLiteral("Per l'elenco delle opzioni: pravento --help")
                                                  : QStringLiteral("For the list of options: pravento --help");
        // The whole error output is compared, so exactly these two lines, each ending in a
        // newline, are allowed.
        QCOMPARE(run.err, fault + QLatin1Char('\n') + seeHelp + QLatin1Char('\n'));
    }

    void language_data()
    {
        // Passed by position to CommandLine::language; an empty string stands for an unset
        // variable, as the "nothing set" row shows.
        QTest::addColumn<QByteArrayList>("variables"); // LC_ALL, LC_MESSAGES, LANG
        QTest::addColumn<bool>("italian");

        // As the rows have it, LC_ALL outranks LC_MESSAGES, which outranks LANG, and a bare "it"
        // counts as Italian while "ita" does not.
        QTest::newRow("LANG Italian") << QByteArrayList{"", "", "it_IT.UTF-8"} << true;
        QTest::newRow("Swiss Italian") << QByteArrayList{"", "", "it_CH.UTF-8"} << true;
        QTest::newRow("bare it") << QByteArrayList{"", "", "it"} << true;
        QTest::newRow("LC_ALL wins") << QByteArrayList{"C.UTF-8", "", "it_IT.UTF-8"} << false;
        QTest::newRow("LC_MESSAGES before LANG") << QByteArrayList{"", "it_IT.UTF-8", "en_GB.UTF-8"} << true;
        QTest::newRow("nothing set") << QByteArrayList{"", "", ""} << false;
        QTest::newRow("German") << QByteArrayList{"", "", "de_DE.UTF-8"} << false;
        QTest::newRow("not a prefix") << QByteArrayList{"", "", "ita"} << false;
    }

    // The language choice is called directly in this process, without running the program.
    void language()
    {
        QFETCH(QByteArrayList, variables);
        QFETCH(bool, italian);

        // constData on these arrays gives pointers to empty strings, never null.
        const CommandLine::Language found = CommandLine::language(variables[0].constData(), variables[1].constData(),
                                                                  variables[2].constData());
        QCOMPARE(found == CommandLine::Language::Italian, italian);
    }
};

// No display is opened here either: a core application is enough, since the program itself runs as
// a separate process.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
