// GIO first: its headers use the word Qt defines as a keyword.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include "ExactNames.h"
#include "FakePlatform.h"
#include "platform/linux/GSettingsWallpaper.h"
#include "wallpaper/WallpaperFrame.h"

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

Q_DECLARE_METATYPE(GSettingsWallpaper::Schema)

namespace {

// The frame on one of the real backends; choose() answers its dialog with an exact name.
struct FrameOn
{
    FakePlatform fake;
    GSettingsWallpaper wallpaper;
    QWidget host;
    WallpaperFrame* frame = nullptr;

    explicit FrameOn(GSettingsWallpaper::Schema schema)
        : wallpaper(schema)
    {
        Platform platform = fake.context();
        platform.wallpaper = &wallpaper;
        frame = new WallpaperFrame(platform, &host);
    }
    void choose(const QByteArray& exact)
    {
        fake.dialogs.fileAnswers.append({false, QFile::decodeName(exact), exact});
        QTest::mouseClick(frame->findChild<QPushButton*>("cmdSelezionaWall"), Qt::LeftButton);
    }
    QString shown() const { return frame->findChild<QPlainTextEdit*>("txtFilename")->toPlainText(); }
};

} // namespace

// The GSettings desktops with their real schemas, writing into GSettings' keyfile backend in a
// temporary configuration folder: the machine's own settings are never touched.
class TestGSettingsWallpaper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    QString keyfilePath() const { return m_config.filePath(QStringLiteral("glib-2.0/settings/keyfile")); }

    // The stored value of a string key as the keyfile holds it; a null string when unset.
    QString stored(GSettingsWallpaper::Schema schema, const char* key)
    {
        GKeyFile* file = g_key_file_new();
        QString value;
        if (g_key_file_load_from_file(file, QFile::encodeName(keyfilePath()).constData(), G_KEY_FILE_NONE, nullptr)) {
            // The keyfile's group is the schema's path without its outer slashes.
            const QByteArray id = GSettingsWallpaper::schemaId(schema).toUtf8();
            GSettingsSchema* found = g_settings_schema_source_lookup(g_settings_schema_source_get_default(),
                                                                     id.constData(), TRUE);
            QByteArray group = found ? QByteArray(g_settings_schema_get_path(found)) : QByteArray();
            if (found)
                g_settings_schema_unref(found);
            while (group.startsWith('/'))
                group.remove(0, 1);
            while (group.endsWith('/'))
                group.chop(1);
            gchar* text = g_key_file_get_value(file, group.constData(), key, nullptr);
            if (text) {
                GVariant* v = g_variant_parse(G_VARIANT_TYPE_STRING, text, nullptr, nullptr, nullptr);
                if (v) {
                    value = QString::fromUtf8(g_variant_get_string(v, nullptr));
                    g_variant_unref(v);
                }
                g_free(text);
            }
        }
        g_key_file_free(file);
        return value;
    }

    // The picture a schema holds, as a path: MATE keeps a path, the others a file URI.
    QString storedPicture(GSettingsWallpaper::Schema schema)
    {
        if (schema == GSettingsWallpaper::Schema::Mate)
            return stored(schema, "picture-filename");
        const QString uri = stored(schema, "picture-uri");
        if (uri.isEmpty())
            return uri;
        // An escaped URI: nothing in it that a reader would cut at.
        for (const QChar c : uri)
            if (c.unicode() <= ' ' || c.unicode() > 0x7e || c == QLatin1Char('"'))
                return QStringLiteral("<raw character in %1>").arg(uri);
        if (schema == GSettingsWallpaper::Schema::Gnome && stored(schema, "picture-uri-dark") != uri)
            return QStringLiteral("<picture-uri-dark differs: %1>").arg(stored(schema, "picture-uri-dark"));
        const QUrl url(uri, QUrl::StrictMode);
        return url.isLocalFile() ? url.toLocalFile() : QStringLiteral("<not a file URI: %1>").arg(uri);
    }

private slots:
    void cleanupTestCase() { ExactNames::removeNamesNotText(QFile::encodeName(m_config.path())); }

    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("GSETTINGS_BACKEND", "keyfile");

        // Refuse to write anywhere but the temporary keyfile.
        GSettingsBackend* backend = g_settings_backend_get_default();
        QVERIFY(backend);
        const QByteArray type = G_OBJECT_TYPE_NAME(backend);
        g_object_unref(backend);
        QCOMPARE(type, QByteArray("GKeyfileSettingsBackend"));

        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        QVERIFY(source);
        for (auto schema : {GSettingsWallpaper::Schema::Gnome, GSettingsWallpaper::Schema::Cinnamon,
                            GSettingsWallpaper::Schema::Mate}) {
            const QByteArray id = GSettingsWallpaper::schemaId(schema).toUtf8();
            GSettingsSchema* found = g_settings_schema_source_lookup(source, id.constData(), TRUE);
            QVERIFY2(
                found,
                qPrintable(
                    QStringLiteral("schema %1 is not installed (scripts/install-deps.sh)").arg(QString::fromUtf8(id))));
            g_settings_schema_unref(found);
        }
    }

    // The frame driving the real backend through choose, tile, centre and remove; the keys
    // are read back from the store after each command.
    void frameSessions_data()
    {
        QTest::addColumn<GSettingsWallpaper::Schema>("schema");
        QTest::addColumn<QString>("path");
        const QString odd = QStringLiteral("/tmp/le mie foto/\"citt\u00e0\" d'estate\nsera #1 %20 \u6d77.bmp");
        QTest::newRow("GNOME") << GSettingsWallpaper::Schema::Gnome << QStringLiteral("/home/anna/foto.bmp");
        QTest::newRow("GNOME, odd path") << GSettingsWallpaper::Schema::Gnome << odd;
        QTest::newRow("Cinnamon, odd path") << GSettingsWallpaper::Schema::Cinnamon << odd;
        QTest::newRow("MATE, odd path") << GSettingsWallpaper::Schema::Mate << odd;
    }

    void frameSessions()
    {
        QFETCH(GSettingsWallpaper::Schema, schema);
        QFETCH(QString, path);

        FakePlatform fake;
        GSettingsWallpaper wallpaper(schema);
        Platform platform = fake.context();
        platform.wallpaper = &wallpaper;
        QWidget host;
        auto* frame = new WallpaperFrame(platform, &host);
        host.show();
        auto* position = frame->findChild<QCheckBox*>("chkWallPos");
        const auto tick = [&] { QTest::mouseClick(position, Qt::LeftButton, {}, QPoint(4, position->height() / 2)); };

        fake.dialogs.fileAnswers.append({false, path});
        QTest::mouseClick(frame->findChild<QPushButton*>("cmdSelezionaWall"), Qt::LeftButton);
        QCOMPARE(storedPicture(schema), path);

        tick();
        QCOMPARE(stored(schema, "picture-options"), QStringLiteral("wallpaper"));
        QCOMPARE(storedPicture(schema), path);

        tick();
        QCOMPARE(stored(schema, "picture-options"), QStringLiteral("centered"));

        tick();
        QCOMPARE(stored(schema, "picture-options"), QStringLiteral("wallpaper"));
        QTest::mouseClick(frame->findChild<QPushButton*>("cmdNoWall"), Qt::LeftButton);
        QCOMPARE(stored(schema, schema == GSettingsWallpaper::Schema::Mate ? "picture-filename" : "picture-uri"),
                 QString(""));
        if (schema == GSettingsWallpaper::Schema::Gnome)
            QCOMPARE(stored(schema, "picture-uri-dark"), QString(""));
        QCOMPARE(stored(schema, "picture-options"), QStringLiteral("wallpaper")); // removing leaves the placement
        QVERIFY(fake.dialogs.boxes.isEmpty());
    }

    // The desktop gets exactly the file chosen: a name that is not valid text, a name ending
    // in a newline or a space of its own. Only the spaces around a name go, and only when
    // what is left names the file.
    void exactNames_data()
    {
        QTest::addColumn<QByteArray>("file");   // made in a temporary folder
        QTest::addColumn<QByteArray>("chosen"); // what the dialog answers
        QTest::addColumn<QByteArray>("kept");
        const QByteArray dir = QFile::encodeName(m_config.path()) + "/foto";
        QTest::newRow("byte FF") << dir + "/non\xFFutf8.bmp" << dir + "/non\xFFutf8.bmp" << dir + "/non\xFFutf8.bmp";
        QTest::newRow("ends in a newline") << dir + "/sera.bmp\n" << dir + "/sera.bmp\n" << dir + "/sera.bmp\n";
        QTest::newRow("spaces around an existing name") << dir + "/mare.bmp"
                                                        << "  " + dir + "/mare.bmp  " << dir + "/mare.bmp";
        QTest::newRow("a space that belongs to the name")
            << dir + "/coda.bmp " << dir + "/coda.bmp " << dir + "/coda.bmp ";
    }
    void exactNames()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, kept);
        QVERIFY(QDir().mkpath(m_config.filePath("foto")));
        QVERIFY(ExactNames::write(file, "BM"));

        FrameOn on(GSettingsWallpaper::Schema::Gnome);
        on.choose(chosen);
        QVERIFY2(on.fake.dialogs.boxes.isEmpty(), qPrintable(on.fake.dialogs.boxes.value(0).text));

        const QByteArray uri = stored(GSettingsWallpaper::Schema::Gnome, "picture-uri").toUtf8();
        gchar* expected = g_filename_to_uri(kept.constData(), nullptr, nullptr);
        QCOMPARE(uri, QByteArray(expected));
        g_free(expected);
        gchar* back = g_filename_from_uri(uri.constData(), nullptr, nullptr);
        QCOMPARE(QByteArray(back), kept); // the URI names the very file
        g_free(back);
        QCOMPARE(ExactNames::read(kept), QByteArray("BM"));
        QCOMPARE(on.shown(), QFile::decodeName(kept));
    }

    // MATE keeps a path as text: a name that is not text is refused with its reason, and
    // nothing is stored or shown.
    void nameThatIsNotTextOnMate()
    {
        QVERIFY(QDir().mkpath(m_config.filePath("foto")));
        const QByteArray file = QFile::encodeName(m_config.filePath("foto")) + "/non\xFFutf8.bmp";
        QVERIFY(ExactNames::write(file, "BM"));
        FrameOn on(GSettingsWallpaper::Schema::Mate);
        const QString before = stored(GSettingsWallpaper::Schema::Mate, "picture-filename");
        on.choose(file);
        const auto& fake = on.fake;
        QCOMPARE(fake.dialogs.boxes.size(), 1);
        QVERIFY2(fake.dialogs.boxes[0].text.contains("MATE") && fake.dialogs.boxes[0].text.contains("Rinominare"),
                 qPrintable(fake.dialogs.boxes[0].text));
        QCOMPARE(stored(GSettingsWallpaper::Schema::Mate, "picture-filename"), before);
        QCOMPARE(on.shown(), QString());
    }
};

QTEST_MAIN(TestGSettingsWallpaper)
#include "tst_gsettingswallpaper.moc"
