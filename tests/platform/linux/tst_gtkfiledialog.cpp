// GTK's headers use "signals" as a name: they come before Qt's.
#include <gtk/gtk.h>

#include "FileDialogCases.h"

#include "platform/linux/LinuxDialogs.h"
#include "ui/ClassicStyle.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <functional>

using namespace FileDialogCases;

namespace {

// The desktop's file chooser that is on screen, if any.
GtkFileChooser* shownChooser()
{
    GtkFileChooser* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !found; w = w->next)
        if (GTK_IS_FILE_CHOOSER(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            found = GTK_FILE_CHOOSER(w->data);
    g_list_free(windows);
    return found;
}

void treeViews(GtkWidget* widget, QList<GtkTreeView*>& views)
{
    if (GTK_IS_TREE_VIEW(widget))
        views << GTK_TREE_VIEW(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next)
            treeViews(GTK_WIDGET(c->data), views);
        g_list_free(children);
    }
}

// The names the chooser's file list shows: the first text column of its list of files.
QStringList listed(GtkFileChooser* chooser)
{
    QList<GtkTreeView*> views;
    treeViews(GTK_WIDGET(chooser), views);
    QStringList names;
    for (GtkTreeView* view : views) {
        GtkTreeModel* model = gtk_tree_view_get_model(view);
        if (!model)
            continue;
        int column = 0;
        while (column < gtk_tree_model_get_n_columns(model)
               && gtk_tree_model_get_column_type(model, column) != G_TYPE_STRING)
            ++column;
        if (column == gtk_tree_model_get_n_columns(model))
            continue;
        GtkTreeIter row;
        for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
             more = gtk_tree_model_iter_next(model, &row)) {
            gchar* text = nullptr;
            gtk_tree_model_get(model, &row, column, &text, -1);
            names << QString::fromUtf8(text);
            g_free(text);
        }
    }
    return sorted(names);
}

bool admits(GtkFileFilter* filter, const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = utf8.constData();
    return gtk_file_filter_filter(filter, &info);
}

// Runs `act` on the desktop's chooser once it is on screen.
void whenChooserShown(std::function<void(GtkFileChooser*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        GtkFileChooser* chooser = shownChooser();
        if (!chooser)
            return;
        timer->stop();
        timer->deleteLater();
        act(chooser);
        if (QTest::currentTestFailed() && shownChooser())
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    timer->start();
}

} // namespace

// The desktop's own file dialog, as Qt shows it on GNOME, Xfce, Cinnamon and MATE when the GTK
// platform theme is installed (Debian's Qt recommends it). Its patterns heed the letter case.
class TestGtkFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ClassicStyle::install();
    }

    // The desktop's theme is there, and the program's own windows keep their classic look.
    void classicLookKept()
    {
        QVERIFY2(gdk_display_get_default(), "GTK is not running in this process");
        QVERIFY(qobject_cast<ClassicStyle*>(QApplication::style()));
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 ClassicStyle::classicPalette().color(QPalette::Window));
    }

    // The chooser lists the three names and the folder, not the stranger; its filter admits each
    // name and is named by the description alone; the name in mixed case is chosen.
    void desktopDialog_data() { addRows(); }
    void desktopDialog()
    {
        QFETCH(QString, filter);
        QFETCH(QString, extension);
        QFETCH(QString, label);
        QFETCH(bool, save);
        QTemporaryDir dir;
        QVERIFY(fill(dir.path(), extension));
        const QString chosen = namesFor(extension).at(2);

        bool seen = false;
        whenChooserShown([&](GtkFileChooser* chooser) {
            GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
            QVERIFY(current);
            for (const QString& name : namesFor(extension))
                QVERIFY2(admits(current, name), qPrintable(name));
            QVERIFY(!admits(current, Stranger));
            const QString name = QString::fromUtf8(gtk_file_filter_get_name(current)).trimmed();
            QVERIFY2(label.startsWith(name) && !name.contains(u'[') && !name.isEmpty(), qPrintable(name));
            QTRY_COMPARE_WITH_TIMEOUT(listed(chooser), sorted(namesFor(extension) << SubFolder), 30000);
            seen = true;
            if (save) {
                // Saving under a new name is GTK's own business: the filter is what is tried here.
                gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
                return;
            }
            const QByteArray path = QFile::encodeName(QDir(dir.path()).filePath(chosen));
            QVERIFY(gtk_file_chooser_select_filename(chooser, path.constData()));
            // The accept button, as the user presses it.
            gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_OK)));
        });
        LinuxDialogs dialogs;
        const OpenFileRequest request = FileDialogCases::request(dir.path(), filter);
        const OpenFileResult result = save ? dialogs.saveFile(nullptr, request) : dialogs.openFile(nullptr, request);
        QVERIFY(seen);
        QCOMPARE(result.cancelled, save);
        if (!save)
            QCOMPARE(result.path, QDir(dir.path()).filePath(chosen));
    }
};

int main(int argc, char* argv[])
{
    // The desktop's dialog, as on a GNOME session with Debian's recommended packages; what GTK
    // would remember (settings, recent files) goes to a folder of the test's own.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(name)));
    qputenv("GSETTINGS_BACKEND", "memory");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_QPA_PLATFORMTHEME", "gtk3");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    qputenv("GDK_BACKEND", "x11");
    qputenv("NO_AT_BRIDGE", "1");
    QApplication app(argc, argv);
    TestGtkFileDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gtkfiledialog.moc"
