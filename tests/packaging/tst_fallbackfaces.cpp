// The windows' captions fit their boxes whichever faces are installed: with the faces they are
// laid out for (fonts-dejavu-extra, fonts-liberation2), and with only those of fonts-dejavu-core,
// which stand in narrowed. PRAVENTO_TEST_FACES=core limits the font search path to the files of
// fonts-dejavu-core before Qt starts; unset, the system's faces are used.
#include "Controls.h"
#include "FakePlatform.h"

#include "app/frmAbout.h"
#include "app/frmTime1.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const char* const coreFaces[] = {"DejaVuSans.ttf",          "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                 "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf",     "DejaVuSerif-Bold.ttf"};

// A font configuration that knows the faces of fonts-dejavu-core alone, with the system's
// rendering settings. Returns false when those files are missing.
bool limitFacesToCore(const QString& folder)
{
    QDir faces(folder + QStringLiteral("/faces"));
    if (!faces.mkpath(QStringLiteral(".")))
        return false;
    for (const char* name : coreFaces) {
        const QString file = QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QString::fromLatin1(name);
        // QFile::link makes a symbolic link even when its target is absent, so it is the exists()
        // check after it that turns a missing face into false.
        if (!QFile::link(file, faces.filePath(QString::fromLatin1(name))) || !QFile::exists(file))
            return false;
    }
    QFile config(folder + QStringLiteral("/fonts.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // The configuration's only font folder is the linked faces, with its cache kept inside the
    // temporary folder too. The system's conf.d rules are included for rendering and skipped if
    // absent. arg() fills both %1 markers with the same folder.
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                "<fontconfig><dir>%1/faces</dir><cachedir>%1/cache</cachedir>"
                                "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include></fontconfig>\n")
                     .arg(folder)
                     .toUtf8());
    config.close();
    // Fontconfig reads this variable when it is first set up, so it must be set before
    // QApplication exists; main does that.
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
    return true;
}

bool coreOnly()
{
    // Unset, or any value but exactly "core", means the system's own faces.
    return qgetenv("PRAVENTO_TEST_FACES") == "core";
}

} // namespace

class TestFallbackFaces : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<frmTime1> m_main;
    std::unique_ptr<frmAbout> m_about;

private slots:
    // Both windows are built once and shared by every test function. The platform comes first
    // because each window is given its context.
    void initTestCase()
    {
        Twips::setPerPixel(15);
        m_platform = std::make_unique<FakePlatform>();
        m_main = std::make_unique<frmTime1>(m_platform->context());
        m_about = std::make_unique<frmAbout>(m_platform->context());
    }
    // The windows are destroyed in reverse order of creation, before the platform whose context
    // they hold.
    void cleanupTestCase()
    {
        m_about.reset();
        m_main.reset();
        m_platform.reset();
    }

    // The limit took: a pass with it is not a pass with the designed faces.
    void facesAreThoseAsked()
    {
        const QStringList families = QFontDatabase::families();
        // designed means both the laid-out faces are present. The check below asks for it to be
        // false under the core limit and true without it, so a system run without those faces
        // fails too.
        const bool designed = families.contains(QStringLiteral("Liberation Sans"))
                              && families.contains(QStringLiteral("DejaVu Sans Condensed"));
        QVERIFY2(families.contains(QStringLiteral("DejaVu Sans")), qPrintable(families.join(u',')));
        QVERIFY2(designed != coreOnly(), qPrintable(families.join(u',')));
    }

    void namedCaptionsFit_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("text");
        QTest::newRow("farewell") << QStringLiteral("frmTime1") << QStringLiteral("Arrivederci a presto !");
        QTest::newRow("alarm setting") << QStringLiteral("frmTime1") << QStringLiteral("Imposta allarme");
        QTest::newRow("time setting") << QStringLiteral("frmTime1") << QStringLiteral("Imposta ora");
    }

    // The captions seen cut where only fonts-dejavu-core was installed.
    void namedCaptionsFit()
    {
        QFETCH(QString, window);
        QFETCH(QString, text);
        // Only "frmAbout" selects the About window; every other name, as in each current row,
        // selects the main window.
        QWidget* root = window == QStringLiteral("frmAbout") ? static_cast<QWidget*>(m_about.get()) : m_main.get();
        const QList<QLabel*> labels = root->findChildren<QLabel*>();
        // The first label whose text equals the row's caption exactly; when none does, the check
        // below fails and names the caption.
        const auto found = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
        QVERIFY2(found != labels.end(), qPrintable(text));
        QLabel* label = *found;
        const QFontMetrics metrics(label->font());
        // The width of the caption as one line in the label's own font, against the contents
        // rectangle, which leaves out the frame and margins.
        const int needed = metrics.horizontalAdvance(text);
        QVERIFY2(needed <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1: \"%2\" needs %3 px in %4 px, drawn in %5")
                                .arg(describe(label), text)
                                .arg(needed)
                                .arg(label->contentsRect().width())
                                .arg(QFontInfo(label->font()).family())));
        // Two pixels of slack: a 16 px line passes in a 14 px box, and fails in a 13 px one.
        QVERIFY2(metrics.height() <= label->contentsRect().height() + 2,
                 qPrintable(QStringLiteral("%1 is %2 px high for a line of %3 px")
                                .arg(describe(label))
                                .arg(label->contentsRect().height())
                                .arg(metrics.height())));
    }

    // Every one-line caption of the main window and the About window fits its box across.
    void everyCaptionFits()
    {
        QStringList cut;
        for (QWidget* root : {static_cast<QWidget*>(m_main.get()), static_cast<QWidget*>(m_about.get())})
            for (QLabel* label : root->findChildren<QLabel*>()) {
                const QString text = label->text();
                // Blank, wrapping, multi-line and rich-text captions are skipped, since one line's
                // advance does not measure them.
                if (text.trimmed().isEmpty() || label->wordWrap() || text.contains(u'\n')
                    || label->textFormat() == Qt::RichText)
                    continue;
                const int needed = QFontMetrics(label->font()).horizontalAdvance(text);
                if (needed > label->contentsRect().width())
                    cut << QStringLiteral("%1 \"%2\": %3 px in %4")
                               .arg(describe(label), text)
                               .arg(needed)
                               .arg(label->contentsRect().width());
            }
        // Every cut caption is gathered before the single check, so one failure lists them all.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }
};

int main(int argc, char* argv[])
{
    QTemporaryDir folder;
    // folder lives until main returns, keeping the linked faces for the whole run. A folder that
    // cannot be made, or a missing face, ends the run with 1 before any test starts.
    if (coreOnly() && (!folder.isValid() || !limitFacesToCore(folder.path()))) {
        std::fprintf(stderr, "the faces of fonts-dejavu-core are not installed\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestFallbackFaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fallbackfaces.moc"
