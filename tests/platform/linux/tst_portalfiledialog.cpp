// The desktop's file dialog through the XDG portal, as sandboxed desktops and those whose Qt
// uses the portal show it: Qt's portal platform theme calls org.freedesktop.portal.FileChooser,
// here a portal of the test's own on a private session bus, which writes down what it is sent
// and answers with the file the test chose.
#include "FileDialogCases.h"
#include "PrivateBus.h"

#include "platform/linux/LinuxDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <fnmatch.h>
#include <memory>

using namespace FileDialogCases;

namespace {

QTemporaryDir* g_scratch = nullptr; // the portal's record and answer

QString recordPath()
{
    return g_scratch->filePath(QStringLiteral("record"));
}

QString answerPath()
{
    return g_scratch->filePath(QStringLiteral("answer"));
}

QList<QJsonObject> recorded()
{
    QList<QJsonObject> calls;
    QFile f(recordPath());
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            calls << QJsonDocument::fromJson(line).object();
    return calls;
}

bool answer(const QString& uri)
{
    QFile f(answerPath());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(uri.toUtf8()) == uri.toUtf8().size();
}

// A name that `pattern` stands for, with its letters in the case `upper` asks for.
QString instanceOf(const QString& pattern, bool upper)
{
    QString name = pattern;
    name.replace(u'*', QStringLiteral("nome"));
    return upper ? name.toUpper() : name.toLower();
}

bool globMatches(const QString& glob, const QString& name)
{
    return ::fnmatch(glob.toUtf8().constData(), name.toUtf8().constData(), 0) == 0;
}

// Qt's own dialog, drawn by Qt, would mean the portal was not used: it is closed at once.
class NoWidgetDialog
{
public:
    NoWidgetDialog()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
                if (name && name->isVisible()) {
                    seen = true;
                    dialog->reject();
                }
            }
        });
        m_timer.start(50);
    }
    bool seen = false;

private:
    QTimer m_timer;
};

} // namespace

class TestPortalFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The portal theme asks the portal's version when the application starts and uses the
        // portal once the answer is in.
        QTRY_VERIFY_WITH_TIMEOUT(!recorded().isEmpty(), 30000);
        QTest::qWait(500);
    }

    // Each filter reaches the portal under its own description, with patterns that find a name in
    // any letter case as the desktop's dialog reads them (a case-sensitive glob); the file the
    // portal returns is the one the program gets; the dialog opens in the folder asked for.
    void chooses_data() { addRows(); }
    void chooses()
    {
        QFETCH(QString, filter);
        QFETCH(QString, extension);
        QFETCH(bool, save);
        QTemporaryDir dir;
        QVERIFY(fill(dir.path(), extension));
        const QString chosen = save ? QStringLiteral("nuovo.") + extension.toUpper() : namesFor(extension).at(1);
        const QString path = QDir(dir.path()).filePath(chosen);
        QVERIFY(answer(QUrl::fromLocalFile(path).toString()));
        const qsizetype before = recorded().size();

        NoWidgetDialog guard;
        LinuxDialogs dialogs;
        const OpenFileRequest request = FileDialogCases::request(dir.path(), filter);
        const OpenFileResult result = save ? dialogs.saveFile(nullptr, request) : dialogs.openFile(nullptr, request);
        QVERIFY2(!guard.seen, "Qt's own dialog was shown, not the portal's");
        QVERIFY(!result.cancelled);
        QCOMPARE(result.path, path);

        const QList<QJsonObject> calls = recorded();
        QCOMPARE(calls.size(), before + 1);
        const QJsonObject call = calls.last();
        QCOMPARE(call.value("method").toString(), save ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"));
        QCOMPARE(call.value("title").toString(), request.title);
        const QJsonObject options = call.value("options").toObject();
        if (save) { // the portal's third version takes a folder to open in for saving only
            QByteArray folder;
            for (const QJsonValue& byte : options.value("current_folder").toArray())
                folder += char(byte.toInt());
            QCOMPARE(folder, QFile::encodeName(dir.path()) + '\0');
        }

        // The filters as the program states them: "Desc|*.a;*.b|Desc2|*.c".
        const QStringList parts = filter.split(u'|');
        const QJsonArray sent = options.value("filters").toArray();
        QCOMPARE(sent.size(), parts.size() / 2);
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const QJsonArray entry = sent.at(i).toArray();
            // The description alone (Qt leaves the blank before the patterns it takes away).
            QCOMPARE(entry.at(0).toString().trimmed(), parts.at(2 * i).trimmed());
            QStringList globs;
            for (const QJsonValue& condition : entry.at(1).toArray()) {
                QCOMPARE(condition.toArray().at(0).toInt(), 0); // a glob, not a MIME type
                globs << condition.toArray().at(1).toString();
            }
            const auto offered = [&](const QString& name) {
                return std::any_of(globs.begin(), globs.end(), [&](const QString& g) { return globMatches(g, name); });
            };
            for (const QString& pattern : parts.at(2 * i + 1).split(u';', Qt::SkipEmptyParts))
                for (const bool upper : {false, true})
                    QVERIFY2(offered(instanceOf(pattern, upper)),
                             qPrintable(instanceOf(pattern, upper) + " by " + globs.join(u' ')));
            if (i == 0) {
                for (const QString& name : namesFor(extension))
                    QVERIFY2(offered(name), qPrintable(name + " by " + globs.join(u' ')));
                QVERIFY2(!offered(Stranger), qPrintable(globs.join(u' ')));
            }
        }
    }

    // Closed in the portal's dialog, it is a cancellation.
    void cancelled()
    {
        QTemporaryDir dir;
        QVERIFY(answer(QString()));
        NoWidgetDialog guard;
        LinuxDialogs dialogs;
        const OpenFileResult result = dialogs.openFile(nullptr,
                                                       request(dir.path(), QStringLiteral("Suoni (*.wav)|*.wav")));
        QVERIFY(!guard.seen);
        QVERIFY(result.cancelled);
    }
};

int main(int argc, char* argv[])
{
    // The private bus and its portal come before the application, whose platform theme looks for
    // the portal as it starts.
    QTemporaryDir scratch;
    g_scratch = &scratch;
    PrivateBus bus;
    QString why;
    if (!bus.start(why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    QProcess portal;
    portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    portal.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(PV_PORTAL_SCRIPT), recordPath(), answerPath()});
    if (!portal.waitForReadyRead(30000) || !portal.readAll().startsWith("ready")) {
        std::fprintf(stderr, "the test's portal did not start (python3-dbusmock brings what it needs)\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    int status = 0;
    {
        QApplication app(argc, argv);
        TestPortalFileDialog test;
        status = QTest::qExec(&test, argc, argv);
    }
    portal.kill();
    portal.waitForFinished(10000);
    return status;
}
#include "tst_portalfiledialog.moc"
