/*
 * Drives the cipher frame the way a user would and checks what it leaves behind: the enabled state
 * of its four buttons, the bytes of the chosen file, the message boxes and dialog requests
 * recorded by m_fake, and the password and viewer windows. init builds a fresh main window,
 * CipherFrame and FakePlatform for every test, and cleanup deletes them. m_dir lives for the whole
 * run, so each test works on a file name of its own. A file is chosen by queuing an answer in
 * m_fake->dialogs.fileAnswers and then clicking cmdDialogo. A modal window is answered by a
 * callback given to whenModal before the click that opens it.
 */
#include "Controls.h"
#include "EncodedForm.h"
#include "FakePlatform.h"
#include "TestFiles.h"
#include "cipher/CipherFrame.h"
#include "cipher/EncodedFile.h"
#include "cipher/TextCipher.h"
#include "cipher/TextView.h"
#include "cipher/frmPassword.h"
#include "platform/SafeRewrite.h"
#include "ui/ClassicStyle.h"
#include "ui/Twips.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where a window of its outer size goes on the fake 12000 x 9000 twips screen:
// whole(screen - window) \\ 2 in twips, at 15 twips to the pixel.
QPoint centredPixels(const QWidget* window)
{
    // frameGeometry includes the window frame, so the centring is computed on the outer size and
    // not on the client area.
    const QSize outer = window->frameGeometry().size();
    // The subtraction and the halving are integer operations, and only the division to pixels is
    // done in floating point. For an outer size of 315 x 149: (12000 - 4725) / 2 = 3637 and 3637 /
    // 15.0 = 242.47, which rounds to 242; (9000 - 2235) / 2 = 3382 and 3382 / 15.0 = 225.47, which
    // rounds to 225; the result is (242, 225).
    return QPoint(qRound((12000 - outer.width() * 15) / 2 / 15.0), qRound((9000 - outer.height() * 15) / 2 / 15.0));
}

// What gets typed into the two password boxes. The window accepts only when both are equal, and
// encodeAndDecode relies on a case difference ("Segreto" against "segreto") to be rejected.
struct PasswordAnswer
{
    QString password;
    QString check;
    bool close = false; // close box instead of "&Ok"
};

// Answers the password window once it is open.
void answerPassword(const PasswordAnswer& answer)
{
    // answer is captured by value because the callback runs later, once the window opens after
    // answerPassword has already returned.
    whenModal([answer](QWidget* window) {
        if (answer.close) {
            window->close();
            return;
        }
        // The boxes and the button are found by object name, so these names are part of what the
        // tests hold the window to.
        QTest::keyClicks(window->findChild<QLineEdit*>("txtPassword"), answer.password);
        QTest::keyClicks(window->findChild<QLineEdit*>("txtPassCheck"), answer.check);
        QTest::mouseClick(window->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
}

} // namespace

class TestCipherFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakePlatform* m_fake = nullptr;
    QWidget* m_main = nullptr;
    CipherFrame* m_frame = nullptr;

    // Buttons are looked up by object name among the frame's children.
    QPushButton* button(const char* name) const { return m_frame->findChild<QPushButton*>(name); }
    QPlainTextEdit* txtFile() const { return m_frame->findChild<QPlainTextEdit*>("txtFile"); }
    // cmdCodifica, cmdDecodifica, cmdView, cmdDialogo enabled, as a string "1010".
    QString buttons() const
    {
        // One character per button, in the fixed order cmdCodifica, cmdDecodifica, cmdView,
        // cmdDialogo. A plain file gives "1011" and an encoded one gives "0111".
        QString states;
        for (const char* name : {"cmdCodifica", "cmdDecodifica", "cmdView", "cmdDialogo"})
            states += button(name)->isEnabled() ? '1' : '0';
        return states;
    }
    void select(const QString& path)
    {
        // The answer is queued before the click so that the dialog opened by cmdDialogo takes it.
        // With nothing queued, the next opening counts as cancelled, which is what selection
        // relies on.
        m_fake->dialogs.fileAnswers.append({false, path});
        QTest::mouseClick(button("cmdDialogo"), Qt::LeftButton);
    }
    void click(const char* name, const PasswordAnswer& answer)
    {
        // The window's answer has to be registered before the click that opens it.
        answerPassword(answer);
        QTest::mouseClick(button(name), Qt::LeftButton);
    }

private slots:
    // The program's style: among others it gives the password boxes their "*".
    void initTestCase() { ClassicStyle::install(); }

    void init()
    {
        // Set before any window is built, so sizes given in twips convert at the 15-to-1 ratio
        // that centredPixels assumes.
        Twips::setPerPixel(15);
        m_fake = new FakePlatform;
        m_main = new QWidget;
        // This title is the prefix of the dialog titles and is the title of the message boxes, and
        // several comparisons depend on it.
        m_main->setWindowTitle("Pravento 1.0");
        // The frame is a child of m_main, so deleting m_main in cleanup also deletes the frame.
        // That happens before m_fake, whose context the frame was built with, is deleted.
        m_frame = new CipherFrame(m_fake->context(), m_main);
        m_main->resize(600, 400);
        m_main->show();
    }
    void cleanup()
    {
        delete m_main;
        delete m_fake;
    }

    // At load only the choice of a file is offered; the file's name is shown, never typed.
    void atLoad()
    {
        // With nothing chosen, only "Visualizza" and the file choice are enabled.
        QCOMPARE(buttons(), "0011");
        QVERIFY(txtFile()->isEnabled());
        QVERIFY(txtFile()->isReadOnly());
    }

    void resetSelection()
    {
        const QString p = m_dir.filePath("reset.txt");
        // writeFile comes from TestFiles.h, and its result is checked so that a failed write stops
        // the test.
        QVERIFY(writeFile(p, "testo"));
        select(p);
        QCOMPARE(buttons(), "1011");
        // After a reset the viewer is disabled as well ("0001"), unlike at load ("0011").
        m_frame->resetSelection();
        QCOMPARE(txtFile()->toPlainText(), QString());
        QCOMPARE(buttons(), "0001");
    }

    // The dialog's settings, the file name kept from one opening to the next, and
    // Cancel changing nothing.
    void selection()
    {
        const QString p = m_dir.filePath("scelto.txt");
        QVERIFY(writeFile(p, "testo"));
        select(p);
        QTest::mouseClick(button("cmdDialogo"), Qt::LeftButton); // cancelled
        // Each opening of the dialog is recorded, including the cancelled one, so there are two
        // requests.
        QCOMPARE(m_fake->dialogs.fileRequests.size(), 2);
        const OpenFileRequest first = m_fake->dialogs.fileRequests[0];
        QCOMPARE(first.title, "Pravento 1.0 - Seleziona file");
        QCOMPARE(first.filter, "Files di testo (*.txt)|*.txt");
        QCOMPARE(first.flags, 4);
        QCOMPARE(first.initialName, QString());
        // The second opening starts from the name chosen the first time.
        QCOMPARE(m_fake->dialogs.fileRequests[1].initialName, p);
        // The cancelled opening left the earlier selection and button states as they were.
        QCOMPARE(txtFile()->toPlainText(), p);
        QCOMPARE(buttons(), "1011");
    }

    void readerTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("states");
        // A file whose header is not the marker can be encoded, and one with the marker can be
        // decoded.
        QTest::newRow("plain file") << "piano.txt" << QByteArray("testo") << "1011";
        QTest::newRow("encoded file") << "cod.txt" << QByteArray("[Secret]0607222E\r\nabc") << "0111";
        // The marker is matched with its case, so "[secret]" is taken for plain text.
        QTest::newRow("marker in small letters") << "min.txt" << QByteArray("[secret]0607222E\r\n") << "1011";
        // A hidden file and a folder are not accepted as a selection: only the file choice stays
        // enabled.
        QTest::newRow("hidden file") << ".nascosto.txt" << QByteArray("testo") << "0001";
        QTest::newRow("folder") << "cartella" << QByteArray() << "0001";
    }
    void readerTable()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, states);
        const QString p = m_dir.filePath(name);
        // The folder row has no content; a directory is made in place of a file.
        if (name == "cartella")
            QVERIFY(QDir().mkpath(p));
        else
            QVERIFY(writeFile(p, content));
        select(p);
        QCOMPARE(buttons(), states);
    }

    // Encode, a wrong password, then decode: the file back byte for byte, the buttons
    // following the file, the password forgotten after each command.
    void encodeAndDecode()
    {
        const QString p = m_dir.filePath("lettera.txt");
        // The length 26 is given explicitly, so the embedded NUL does not cut the literal short.
        // The bytes mix CR LF, a NUL, UTF-8 accents and 0xff, which the file must survive
        // unchanged.
        const QByteArray plain("Caro Mario,\r\n\0perché no?\xff", 26);
        QVERIFY(writeFile(p, plain));
        select(p);

        click("cmdCodifica", {"segreto", "segreto"});
        // 16 bytes of header plus CR LF make 18. This is the header the test expects for
        // "segreto".
        QCOMPARE(readFile(p).left(18), QByteArray("[Secret]0607222E\r\n"));
        // The file grows by exactly the 18 header bytes, so the content is enciphered byte for
        // byte with no change in length.
        QCOMPARE(readFile(p).size(), plain.size() + 18);
        QCOMPARE(buttons(), "0111");
        // The password is not kept once the command ends.
        QCOMPARE(m_frame->passwordCorrente(), QString());
        // The header kept by the frame is the 16 bytes without the line end.
        QCOMPARE(m_frame->intestazioneFile(), QByteArray("[Secret]0607222E"));

        // The password check is case-sensitive. The wrong one gives a single box and leaves the
        // file encoded.
        click("cmdDecodifica", {"Segreto", "Segreto"});
        QCOMPARE(m_fake->dialogs.boxes.size(), 1);
        QCOMPARE(m_fake->dialogs.boxes[0].text, "Spiacente - la password non è corretta.");
        QCOMPARE(m_fake->dialogs.boxes[0].style, 48);
        QCOMPARE(m_fake->dialogs.boxes[0].title, "Pravento 1.0");
        QCOMPARE(readFile(p).left(18), QByteArray("[Secret]0607222E\r\n"));
        QCOMPARE(buttons(), "0111");
        QCOMPARE(m_frame->passwordCorrente(), QString());

        click("cmdDecodifica", {"segreto", "segreto"});
        QCOMPARE(readFile(p), plain);
        QCOMPARE(buttons(), "1011");
        QCOMPARE(m_frame->passwordCorrente(), QString());
        // The successful decode adds no box of its own, so the count is still the one from the
        // refusal.
        QCOMPARE(m_fake->dialogs.boxes.size(), 1);
    }

    void noPasswordChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("close");
        // Each command is tried with the window closed and with an empty password. Neither may
        // touch the file, change the buttons or show a box.
        QTest::newRow("encode, window closed") << "cmdCodifica" << QByteArray("testo") << true;
        QTest::newRow("encode, empty password") << "cmdCodifica" << QByteArray("testo") << false;
        QTest::newRow("decode, window closed") << "cmdDecodifica" << QByteArray("[Secret]7E77927D\r\nx") << true;
        QTest::newRow("decode, empty password") << "cmdDecodifica" << QByteArray("[Secret]7E77927D\r\nx") << false;
    }
    void noPasswordChangesNothing()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, content);
        QFETCH(bool, close);
        const QString p = m_dir.filePath("nopass.txt");
        QVERIFY(writeFile(p, content));
        select(p);
        const QString before = buttons();
        bool asked = false;
        // Captured by reference, which holds because the callback runs while the click below is
        // still in progress.
        whenModal([&](QWidget* w) {
            asked = true;
            if (close)
                w->close();
            else
                QTest::mouseClick(w->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        });
        // The QByteArray from toLatin1 lives until the end of the statement, which is long enough
        // for button's lookup.
        QTest::mouseClick(button(command.toLatin1()), Qt::LeftButton);
        QVERIFY(asked);
        QCOMPARE(readFile(p), content);
        QCOMPARE(buttons(), before);
        QVERIFY(m_fake->dialogs.boxes.isEmpty());
    }

    // A 16- or 17-byte file whose digest matches is refused with a message.
    void shortEncodedFileRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The digest is right, but the file is shorter than the 18 bytes of header and line end,
        // so it has to be refused.
        QTest::newRow("16 bytes") << QByteArray("[Secret]0607222E");
        QTest::newRow("17 bytes") << QByteArray("[Secret]0607222E\r");
    }
    void shortEncodedFileRefused()
    {
        QFETCH(QByteArray, content);
        const QString p = m_dir.filePath("corto.txt");
        QVERIFY(writeFile(p, content));
        select(p);
        click("cmdDecodifica", {"segreto", "segreto"});
        QCOMPARE(m_fake->dialogs.boxes.size(), 1);
        // The message names the file.
        QVERIFY(m_fake->dialogs.boxes[0].text.contains(p));
        QCOMPARE(m_fake->dialogs.boxes[0].title, "Pravento 1.0");
        QCOMPARE(readFile(p), content);
        // After the refusal the file still counts as encoded.
        QCOMPARE(buttons(), "0111");
    }

    // No write permission on the folder, a writable file: encoded in place, its copy of
    // safety kept in the program's state folder meanwhile and removed after.
    void readOnlyFolder()
    {
        QTemporaryDir parent;
        // The parent is made 0755 so that nobody can reach the folders inside when the command
        // runs under that user.
        QVERIFY(::chmod(QFile::encodeName(parent.path()).constData(), 0755) == 0);
        const QString folder = parent.filePath("protetta");
        const QString state = parent.filePath("stato");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(state));
        // The state folder is open to everyone, so the command can write its copy there whoever it
        // runs as.
        QCOMPARE(::chmod(QFile::encodeName(state).constData(), 0777), 0);
        // Points the program's state folder here; the copy of safety is looked for under
        // state/pravento further down.
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        const QString p = folder + "/dati.txt";
        QVERIFY(writeFile(p, "dati importanti"));
        // A root user writes into a 0555 folder anyway, which would not exercise the refusal. When
        // running as root, the file is therefore handed to nobody and the command is run as that
        // user.
        const bool root = ::geteuid() == 0;
        // Root writes anywhere: the command then runs as an ordinary user who owns the file.
        constexpr uid_t nobody = 65534;
        if (root)
            QCOMPARE(::chown(QFile::encodeName(p).constData(), nobody, nobody), 0);
        // The write bit is taken from the folder only after the file exists.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        // The choice is made before dropping privileges, and only the command runs as nobody.
        select(p);
        if (root)
            QCOMPARE(::seteuid(nobody), 0);
        click("cmdCodifica", {"segreto", "segreto"});
        if (root)
            QCOMPARE(::seteuid(0), 0);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        qunsetenv("XDG_STATE_HOME");
        QVERIFY2(m_fake->dialogs.boxes.isEmpty(), qPrintable(m_fake->dialogs.boxes.value(0).text));
        QCOMPARE(readFile(p).left(18), QByteArray("[Secret]0607222E\r\n"));
        // 18 bytes of header plus the 15 bytes of "dati importanti".
        QCOMPARE(readFile(p).size(), 18 + 15);
        // Nothing was left beside the file, hidden or not.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"dati.txt"});
        QCOMPARE(QDir(state + "/pravento").entryList(QDir::Files | QDir::Hidden), QStringList{});
        QCOMPARE(buttons(), "0111");
    }

    void exactPath_data()
    {
        QTest::addColumn<QByteArray>("name");
        // The two names in each row are different files on disk that the text box might show
        // alike.
        QTest::addColumn<QByteArray>("lookalike"); // what the box would turn it into
        QTest::newRow("no-break space") << QByteArray("scelto\xc2\xa0nbsp.txt") << QByteArray("scelto nbsp.txt");
        QTest::newRow("carriage return") << QByteArray("a\rb.txt") << QByteArray("a\nb.txt");
        QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8"
                                                      "b.txt")
                                        << QByteArray("a\nb.txt");
        // 0xe8 on its own is not valid UTF-8, so decoding the name gives U+FFFD (bytes ef bf bd).
        QTest::newRow("invalid UTF-8") << QByteArray("caff\xe8.txt") << QByteArray("caff\xef\xbf\xbd.txt");
    }
    // The file encoded is the one the dialog gave, byte for byte, whatever txtFile shows.
    void exactPath()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, lookalike);
        // The path is built as raw bytes, not through QString, so a name that is not valid UTF-8
        // keeps its bytes.
        const QByteArray p = QFile::encodeName(m_dir.path()) + '/' + name;
        const QByteArray other = QFile::encodeName(m_dir.path()) + '/' + lookalike;
        for (const QByteArray& file : {p, other}) {
            QFile f;
            // fopen takes the bytes as they are. AutoCloseHandle makes f close the FILE when it
            // goes out of scope at the end of each iteration.
            QVERIFY(f.open(::fopen(file.constData(), "w"), QIODevice::WriteOnly, QFile::AutoCloseHandle));
            f.write("chiaro");
        }
        // The answer carries both the decoded name shown in txtFile and the raw bytes of the path,
        // which the commands are expected to use.
        m_fake->dialogs.fileAnswers.append({false, QFile::decodeName(p), p});
        QTest::mouseClick(button("cmdDialogo"), Qt::LeftButton);
        QCOMPARE(buttons(), "1011");
        click("cmdCodifica", {"segreto", "segreto"});
        QVERIFY2(m_fake->dialogs.boxes.isEmpty(), qPrintable(m_fake->dialogs.boxes.value(0).text));
        QByteArray encoded, untouched;
        QVERIFY(EncodedFile::readWhole(p, encoded).ok);
        QVERIFY(EncodedFile::readWhole(other, untouched).ok);
        QVERIFY(encoded.startsWith("[Secret]"));
        // The lookalike keeps its plain content, so the command did not act on the name as
        // displayed.
        QCOMPARE(untouched, QByteArray("chiaro"));
        QCOMPARE(buttons(), "0111");
        ::unlink(p.constData());
        ::unlink(other.constData());
    }

    void leftoverOffered_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QByteArray>("content"); // of the file afterwards
        QTest::addColumn<bool>("kept");          // the leftover afterwards
        // The rows come in pairs, one for each of the two answers. content is what the file holds
        // afterwards, and only a restored complete copy turns it into "intero".
        QTest::newRow("complete copy, restored")
            << "copy" << 6 << "Ripristinare il file" << QByteArray("intero") << false;
        QTest::newRow("complete copy, kept") << "copy" << 7 << "Ripristinare il file" << QByteArray("a met") << true;
        QTest::newRow("unfinished new file, removed")
            << "new" << 6 << "Eliminare il file temporaneo" << QByteArray("a met") << false;
        QTest::newRow("unfinished new file, kept")
            << "new" << 7 << "Eliminare il file temporaneo" << QByteArray("a met") << true;
        QTest::newRow("another file's copy, removed")
            << "foreign" << 6 << "non appartiene al file" << QByteArray("a met") << false;
        QTest::newRow("another file's copy, kept")
            << "foreign" << 7 << "non appartiene al file" << QByteArray("a met") << true;
        QTest::newRow("older program's copy, kept")
            << "headerless" << 7 << "non è possibile verificare" << QByteArray("a met") << true;
    }
    // A leftover of an interrupted command beside the chosen file is offered back (a
    // complete copy of this file) or for removal (anything else); nothing goes unasked,
    // and a copy that is not this file's never keeps the file from being encoded.
    void leftoverOffered()
    {
        QFETCH(QString, made);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        const QString p = m_dir.filePath("interrotto.txt");
        QVERIFY(writeFile(p, "a met"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(p).constData(), &st), 0);
        // The leftover is named after the file's inode in hexadecimal: inode 1234 gives
        // ".pravento-4d2.copia", or ".pravento-4d2.nuovo" for an unfinished new file.
        const QString leftover = m_dir.filePath(".pravento-" + QString::number(quint64(st.st_ino), 16)
                                                + (made == "new" ? ".nuovo" : ".copia"));
        // A copy written by a run on this file, or on another that had its inode number.
        const QString owner = made == "foreign" ? m_dir.filePath("altro.txt") : p;
        if (made == "foreign")
            QVERIFY(writeFile(owner, "altro"));
        const int fd = ::open(QFile::encodeName(owner).constData(), O_RDONLY);
        // Only the "copy" and "foreign" rows get a header from SafeRewrite::copyHeader. The "new"
        // and "headerless" ones are the bare content.
        const QByteArray header = made == "copy" || made == "foreign" ? SafeRewrite::copyHeader(fd, "intero") : "";
        ::close(fd);
        QFile::remove(m_dir.filePath("altro.txt"));
        QVERIFY(writeFile(leftover, header + "intero"));
        // Owner-only permissions, since a copy that anyone may write is not taken for one of the
        // program's own (see tst_fileidentity).
        QCOMPARE(::chmod(QFile::encodeName(leftover).constData(), 0600), 0);
        // A single queued answer, for the single box the selection is expected to raise.
        m_fake->dialogs.answers = {answer};
        select(p);
        QCOMPARE(m_fake->dialogs.boxes.size(), 1);
        QVERIFY2(m_fake->dialogs.boxes[0].text.contains(question) && m_fake->dialogs.boxes[0].text.contains(leftover),
                 qPrintable(m_fake->dialogs.boxes[0].text));
        QCOMPARE(m_fake->dialogs.boxes[0].style, 36);
        // Choosing the file is what asked the question and acted on the answer, before any
        // command.
        QCOMPARE(readFile(p), content);
        QCOMPARE(QFile::exists(leftover), kept);
        QCOMPARE(buttons(), "1011");
        // A complete copy of this file that was kept blocks Codifica, so only the other cases go
        // on to encode.
        if (made != "copy" || !kept) {
            // Nothing of this file's is at stake: "Codifica" encodes it.
            click("cmdCodifica", {"segreto", "segreto"});
            // Encoding adds no box, so the count stays at the one question.
            QVERIFY2(m_fake->dialogs.boxes.size() == 1, qPrintable(m_fake->dialogs.boxes.last().text));
            // encodedForm gives the bytes Codifica is expected to write for this content and
            // password.
            QCOMPARE(readFile(p), encodedForm(content, "segreto"));
        }
        QFile::remove(leftover);
        QFile::remove(p);
    }

    void passwordWindow()
    {
        // The window is built on its own, without the frame, so exec can be checked directly.
        frmPassword w(m_fake->context(), m_main);
        bool checked = false;
        whenModal([&](QWidget* window) {
            // The title has two spaces before the dash, as the window sets it.
            QCOMPARE(window->windowTitle(), "Pravento 1.0  - Password");
            // 4728 / 15 = 315.2 and 2232 / 15 = 148.8, so twips are rounded to the nearest pixel.
            QCOMPARE(window->size(), QSize(315, 149)); // 4728 x 2232 twips
            QCOMPARE(window->pos(), centredPixels(window));
            auto* first = window->findChild<QLineEdit*>("txtPassword");
            auto* second = window->findChild<QLineEdit*>("txtPassCheck");
            auto* ok = window->findChild<QPushButton*>("cmdOK");
            // Focus starts in the first box and Tab cycles from the first box to the second, then
            // to OK, then back to the first.
            QCOMPARE(QApplication::focusWidget(), first);
            QTest::keyClick(first, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), second);
            QTest::keyClick(second, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), ok);
            QTest::keyClick(ok, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), first);
            QCOMPARE(window->findChild<QLabel*>("lblPassword")->text(), "Digitare la password...");
            QCOMPARE(window->findChild<QLabel*>("lblPassCheck")->text(), "Ripetere la password per la verifica...");
            QCOMPARE(ok->text(), "&Ok");

            QTest::keyClicks(first, "Segreto");
            // The asterisks come from ClassicStyle, installed in initTestCase.
            QCOMPARE(first->displayText(), "*******");
            QTest::keyClicks(second, "segreto");
            // The two entries differ only in case. The check reports the mismatch, keeps the
            // window open and leaves both entries as typed.
            QTest::keyClick(second, Qt::Key_Return); // Enter is "&Ok": a mismatch
            QCOMPARE(m_fake->dialogs.boxes.size(), 1);
            QCOMPARE(m_fake->dialogs.boxes[0].text, "Il controllo delle Password non risulta esatto!");
            QCOMPARE(m_fake->dialogs.boxes[0].title, "Pravento 1.0  - Password");
            QCOMPARE(m_fake->dialogs.boxes[0].style, 48);
            QVERIFY(window->isVisible());
            QCOMPARE(first->text(), "Segreto");
            QCOMPARE(second->text(), "segreto");

            second->clear();
            QTest::keyClicks(second, "Segreto");
            // Enter in the first box accepts as well, now that both entries match.
            QTest::keyClick(first, Qt::Key_Enter); // from the first box too
            checked = true;
        });
        QCOMPARE(w.exec(), int(QDialog::Accepted));
        QVERIFY(checked);
        // password() returns the text as typed, with its case.
        QCOMPARE(w.password(), "Segreto");
    }

    void viewer_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("lines");
        // lines is the viewer's line count. An empty file still counts one line.
        QTest::newRow("text shown whole")
            << QByteArray("riga uno\nriga due\n\nfine") << "riga uno\nriga due\n\nfine" << 4;
        QTest::newRow("empty file") << QByteArray() << "" << 1;
        // The row's title gives the rule: the NUL at the 5000th byte is shown as QChar(1), and the
        // NUL at the 5001st ends the text, so "coda" is not shown.
        QTest::newRow("NUL at 5000 shown, at 5001 ends the text")
            << QByteArray(4999, 'a') + QByteArray(1, '\0') + QByteArray(1, '\0') + "coda"
            << QString(4999, 'a') + QChar(1) << 1;
        // An encoded file is shown as stored, header and all, across two lines.
        QTest::newRow("encoded file as stored")
            << QByteArray("[Secret]0607222E\r\nMPb@") << "[Secret]0607222E\r\nMPb@" << 2;
    }
    // The viewer: the file's text, its caption, centred, its box filling it, and back in
    // the middle after a change of size.
    void viewer()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        QFETCH(int, lines);
        const QString p = m_dir.filePath("vista.txt");
        QVERIFY(writeFile(p, content));
        select(p);
        bool checked = false;
        whenModal([&](QWidget* view) {
            // The text box is found by type and object name.
            auto* box = view->findChild<TextView*>("rtfView");
            QCOMPARE(view->objectName(), "frmView");
            QCOMPARE(view->windowTitle(), "Pravento - " + p);
            QCOMPARE(box->toPlainText(), shown);
            QCOMPARE(box->lineCount(), lines);
            QCOMPARE(view->size(), QSize(425, 249)); // 6372 x 3732 twips
            QCOMPARE(view->pos(), centredPixels(view));
            // The box covers the whole client area.
            QCOMPARE(box->geometry(), view->rect());
            view->resize(600, 300);
            // After a resize the window is centred again on its new outer size.
            QCOMPARE(view->pos(), centredPixels(view));
            QCOMPARE(box->geometry(), view->rect());
            checked = true;
            // Closing the viewer ends its modal run, so the click below returns.
            view->close();
        });
        QTest::mouseClick(button("cmdView"), Qt::LeftButton);
        QVERIFY(checked);
    }

    void viewerOfARemovedFile()
    {
        const QString p = m_dir.filePath("sparito.txt");
        QVERIFY(writeFile(p, "testo"));
        select(p);
        // The file goes away between the selection and the command, and the viewer reports it by
        // name.
        QVERIFY(QFile::remove(p));
        QTest::mouseClick(button("cmdView"), Qt::LeftButton);
        QCOMPARE(m_fake->dialogs.boxes.size(), 1);
        QVERIFY(m_fake->dialogs.boxes[0].text.contains(p));
        QVERIFY(m_fake->dialogs.boxes[0].text.contains("il file non esiste"));
    }
};

QTEST_MAIN(TestCipherFrame)
#include "tst_cipherframe.moc"
