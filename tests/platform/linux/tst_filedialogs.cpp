#include "Controls.h"
#include "FileDialogCases.h"

#include "platform/linux/LinuxDialogs.h"
#include "ui/QtTranslations.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>

#include <fnmatch.h>

using namespace FileDialogCases;

namespace {

// The names the dialog's detail view lists in its folder.
QStringList listed(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QStringList names;
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    return sorted(names);
}

// The dialog's "Apri" or "Salva".
QPushButton* acceptButton(QFileDialog* dialog)
{
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!box)
        return nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

} // namespace

// Qt's own file dialog, as the program shows it where the desktop offers none of its own.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true); // the dialog's remembered state stays out of the user's
        QVERIFY(QtTranslations::install(QLocale(QLocale::Italian, QLocale::Italy)));
    }

    // The patterns given to every dialog match a name in any letter case, as a case-sensitive
    // glob (the desktop's dialog, the portal) reads them.
    void patternsFindAnyCase_data() { addRows(); }
    void patternsFindAnyCase()
    {
        QFETCH(QString, filter);
        QFETCH(QString, extension);
        const QString qtFilter = LinuxDialogs::toQtFilter(filter).section(QStringLiteral(";;"), 0, 0);
        const QString inside = qtFilter.mid(qtFilter.lastIndexOf(u'(') + 1).chopped(1);
        const QStringList patterns = inside.split(u' ', Qt::SkipEmptyParts);
        QVERIFY(!patterns.isEmpty());
        const auto offered = [&](const QString& name) {
            return std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) {
                return ::fnmatch(p.toUtf8().constData(), name.toUtf8().constData(), 0) == 0;
            });
        };
        for (const QString& name : namesFor(extension))
            QVERIFY2(offered(name), qPrintable(name + " by " + inside));
        QVERIFY2(!offered(Stranger), qPrintable(inside));
    }

    void qtFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("letters in both cases") << "Files di testo (*.txt)|*.txt"
                                               << "Files di testo (*.txt) (*.[tT][xX][tT])";
        QTest::newRow("several patterns and pairs") << "Immagini|*.bmp;*.ico|Tutti|*.*"
                                                    << "Immagini (*.[bB][mM][pP] *.[iI][cC][oO]);;Tutti (*.*)";
        QTest::newRow("patterns alike in any case given once") << "vCard|*.vcf;*.VCF"
                                                               << "vCard (*.[vV][cC][fF])";
        QTest::newRow("digits and sets kept") << "Brani|*.mp3;*.[ab]x"
                                              << "Brani (*.[mM][pP]3 *.[ab]x)";
    }
    void qtFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(LinuxDialogs::toQtFilter(filter), expected);
    }

    // The dialog lists the three names and the folder, shows the description alone, calls the
    // folder "Cartella" and gives every column room for its heading and its contents; the name in
    // mixed case is chosen.
    void qtDialog_data() { addRows(); }
    void qtDialog()
    {
        QFETCH(QString, filter);
        QFETCH(QString, extension);
        QFETCH(QString, label);
        QFETCH(bool, save);
        QTemporaryDir dir;
        QVERIFY(fill(dir.path(), extension));
        // A new name to save to: an existing one would be confirmed first.
        const QString chosen = save ? QStringLiteral("nuovo.") + namesFor(extension).at(2).section(u'.', 1)
                                    : namesFor(extension).at(2);

        bool seen = false;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            QTRY_COMPARE_WITH_TIMEOUT(listed(dialog), sorted(namesFor(extension) << SubFolder), 30000);
            QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->itemText(0), label);

            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QModelIndex name = view->model()->index(row, 0, root);
                if (name.data().toString() == SubFolder)
                    QCOMPARE(view->model()->index(row, 2, root).data().toString(), QStringLiteral("Cartella"));
            }
            QHeaderView* header = view->header();
            QCOMPARE(header->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Dimensione"));
            for (int column = 0; column < header->count() - 1; ++column) // the last one stretches
                QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                         qPrintable(header->model()->headerData(column, Qt::Horizontal).toString()));
            // Once listed, every column shows the whole of what it holds ("Immagine BMP", the date),
            // the last up to the view's edge.
            const auto cut = [view] {
                const QAbstractItemView* items = view; // its size hints are public there
                QStringList columns;
                QHeaderView* header = view->header();
                const int last = header->count() - 1;
                for (int column = 0; column <= last; ++column) {
                    const int shown = column < last
                                          ? header->sectionSize(column)
                                          : view->viewport()->width() - header->sectionViewportPosition(column);
                    if (shown < items->sizeHintForColumn(column))
                        columns << QStringLiteral("%1 (%2 of %3 pixels)")
                                       .arg(header->model()->headerData(column, Qt::Horizontal).toString())
                                       .arg(shown)
                                       .arg(items->sizeHintForColumn(column));
                }
                return columns;
            };
            QTRY_COMPARE_WITH_TIMEOUT(cut(), QStringList(), 10000);
            seen = true;
            // The name is written into the name field and "Apri" (or "Salva") is pressed, as a user
            // does. selectFile() would leave the field empty once the dialog's window is active and
            // the field has the focus, and the press would then do nothing.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(chosen);
            QTRY_COMPARE_WITH_TIMEOUT(dialog->selectedFiles(), QStringList{QDir(dir.path()).filePath(chosen)}, 30000);
            QPushButton* accept = acceptButton(dialog);
            QVERIFY(accept);
            QTRY_VERIFY_WITH_TIMEOUT(accept->isEnabled(), 30000);
            QTest::mouseClick(accept, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 30000);
        });
        LinuxDialogs dialogs;
        const OpenFileRequest request = FileDialogCases::request(dir.path(), filter);
        const OpenFileResult result = save ? dialogs.saveFile(nullptr, request) : dialogs.openFile(nullptr, request);
        QVERIFY(seen);
        QVERIFY(!result.cancelled);
        QCOMPARE(result.path, QDir(dir.path()).filePath(chosen));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
