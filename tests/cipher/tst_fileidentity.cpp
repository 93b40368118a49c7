/*
 * Checks that Codifica and Decodifica rewrite the file itself, keeping every name, owner, group,
 * mode, ACL and user attribute, whatever bytes its name has. Checks too that they leave no
 * temporary file or copy behind. Where root is available, initTestCase creates an unprivileged
 * user and a group it belongs to, and runAsUser runs the cipher_child helper as that user through
 * setpriv. The leftover tests build copies with SafeRewrite::copyHeader and check how
 * findLeftovers classifies them, whether they block Codifica, and whether restore accepts them.
 */
#include "EncodedForm.h"
#include "TestFiles.h"
#include "cipher/EncodedFile.h"
#include "platform/SafeRewrite.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Encoding and decoding keep the file itself: every name of it, its owner, group, mode,
// ACL and extended attributes, whatever its name; and leave nothing of ours behind.
class TestFileIdentity : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Also exported as XDG_STATE_HOME, and passed to every child run, so the copies land under
    // m_state/pravento.
    QString m_state; // the program's state folder for these tests
    // Set only when this run created the user or group, so cleanupTestCase removes nothing that
    // already existed.
    bool m_madeUser = false, m_madeGroup = false;
    uid_t m_uid = 0;
    // The test user's primary group is m_gid; m_sharedGid is the group named Shared.
    gid_t m_gid = 0, m_sharedGid = 0;

    static constexpr const char* User = "pvprova";
    static constexpr const char* Shared = "pvcondiviso";

    static QByteArray readBytes(const QByteArray& path)
    {
        QByteArray content;
        // A failed read gives a marker value, so a comparison shows it rather than an empty array.
        return EncodedFile::readWhole(path, content).ok ? content : QByteArray("<unreadable>");
    }
    static struct stat statOf(const QByteArray& path)
    {
        // Zeroed, so a failed stat returns zeros.
        struct stat st = {};
        ::stat(path.constData(), &st);
        return st;
    }
    static QByteArray attribute(const QByteArray& path, const char* name)
    {
        char value[4096];
        const ssize_t n = ::getxattr(path.constData(), name, value, sizeof value);
        return n < 0 ? QByteArray("<none>") : QByteArray(value, n);
    }
    // Every name in a folder, as the file system spells it.
    static QList<QByteArray> entriesOf(const QString& folder)
    {
        // readdir gives each name as raw bytes, unlike QDir, which decodes them to text.
        QList<QByteArray> names;
        if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
            while (const dirent* e = ::readdir(dir))
                if (qstrcmp(e->d_name, ".") && qstrcmp(e->d_name, ".."))
                    names.append(e->d_name);
            ::closedir(dir);
        }
        return names;
    }
    // Files in a folder other than the ones named.
    static QStringList strays(const QString& folder, const QStringList& expected)
    {
        // QDir::System adds special files such as FIFOs and sockets, so no kind of leftover is
        // missed.
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : expected)
            names.removeAll(name);
        return names;
    }
    int m_folders = 0;
    // A new folder for each case.
    QString newFolder(const QString& name) { return folder(QStringLiteral("%1-%2").arg(name).arg(++m_folders)); }
    QString folder(const QString& name, mode_t mode = 0755) const
    {
        const QString f = m_dir.filePath(name);
        QDir().mkpath(f);
        ::chmod(QFile::encodeName(f).constData(), mode);
        return f;
    }
    // Runs cipher_child as the test user; returns its exit status, message in `message`.
    int runAsUser(const QStringList& args, QString* message = nullptr)
    {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_STATE_HOME", m_state);
        run.setProcessEnvironment(env);
        // setpriv sets the real and effective ids to the test user. --init-groups gives it its
        // supplementary groups, so membership in Shared counts. cipher_child is expected beside
        // the test binary.
        run.start("setpriv",
                  QStringList{"--reuid=" + QString::number(m_uid), "--regid=" + QString::number(m_gid), "--init-groups",
                              "--", QCoreApplication::applicationDirPath() + "/cipher_child"}
                      + args);
        // Two minutes at most; a timeout gives -1.
        if (!run.waitForFinished(120000))
            return -1;
        if (message)
            *message = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
        // A crash gives -1 rather than an exit code.
        return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Open for reading and traversal, so the test user can reach the folders inside.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        // The test user must be able to write its copies in the state folder.
        m_state = folder("stato", 0777);
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state));
        // Without root there is no user to make, and the tests that need one skip.
        if (::geteuid() != 0)
            return;
        // An unprivileged user and a group it shares, made for these tests and removed after.
        if (!::getgrnam(Shared))
            m_madeGroup = QProcess::execute("groupadd", {Shared}) == 0;
        // No home (-M), no group of its own (-N), "users" as primary group, Shared as a
        // supplementary one, and no login shell.
        if (!::getpwnam(User))
            m_madeUser = QProcess::execute("useradd",
                                           {"-M", "-N", "-g", "users", "-G", Shared, "-s", "/usr/sbin/nologin", User})
                         == 0;
        // The ids are looked up whether the entries were made now or existed already.
        if (const passwd* pw = ::getpwnam(User)) {
            m_uid = pw->pw_uid;
            m_gid = pw->pw_gid;
        }
        if (const group* gr = ::getgrnam(Shared))
            m_sharedGid = gr->gr_gid;
    }
    void cleanupTestCase()
    {
        if (m_madeUser)
            QProcess::execute("userdel", {User});
        if (m_madeGroup)
            QProcess::execute("groupdel", {Shared});
    }

    void hardAndSymbolicLinks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("hard link") << "hard";
        QTest::newRow("symbolic link") << "symbolic";
    }
    // Every name of the file shows the new content: one inode before and after, and
    // decoding gives back the original bytes under every name.
    void hardAndSymbolicLinks()
    {
        QFETCH(QString, kind);
        const QString f = folder("links-" + kind);
        // The file is built from raw byte paths and given a second name, a hard or a symbolic
        // link.
        const QByteArray a = QFile::encodeName(f + "/a.txt"), b = QFile::encodeName(f + "/b.txt");
        const QByteArray plain = randomBytes(3 * EncodedFile::BlockSize / 2, 11);
        QVERIFY(writeFile(QFile::decodeName(a), plain));
        // The symbolic link is relative, so "a.txt" resolves inside the same folder.
        QCOMPARE(kind == "hard" ? ::link(a.constData(), b.constData()) : ::symlink("a.txt", b.constData()), 0);
        const ino_t inode = statOf(a).st_ino;

        // Encoding goes through the second name, and decoding below goes through the first.
        EncodedFile::Outcome o = EncodedFile::Codifica(b, "segreto");
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(readBytes(a), encodedForm(plain, "segreto"));
        QCOMPARE(readBytes(b), encodedForm(plain, "segreto"));
        // The same inode number shows the file was rewritten, not replaced by a new one.
        QCOMPARE(statOf(a).st_ino, inode);
        if (kind == "hard")
            QCOMPARE(statOf(a).st_nlink, nlink_t(2));
        else
            QCOMPARE(QFileInfo(QFile::decodeName(b)).isSymLink(), true);

        o = EncodedFile::Decodifica(a, "segreto");
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(readBytes(a), plain);
        QCOMPARE(readBytes(b), plain);
        if (kind == "hard")
            QCOMPARE(statOf(a).st_ino, inode);
        else
            QCOMPARE(QFileInfo(QFile::decodeName(b)).isSymLink(), true);
        // Neither command left a temporary file beside the two names.
        QCOMPARE(strays(f, {"a.txt", "b.txt"}), QStringList{});
    }

    void ownerAndGroup_data()
    {
        QTest::addColumn<QString>("who");   // who encodes
        QTest::addColumn<QString>("owner"); // the file's owner and group
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("linked"); // a second name forces writing in place
        // who says who runs Codifica: root in this process, or the test user through cipher_child.
        // owner is "owner:group" with user, shared or root as values.
        QTest::newRow("root, another user's 640 file") << "root"
                                                       << "user:user" << 0640 << 0755 << false;
        QTest::newRow("root, another user's linked file") << "root"
                                                          << "user:user" << 0640 << 0755 << true;
        QTest::newRow("owner, 660 file of a shared group") << "user"
                                                           << "user:shared" << 0660 << 0777 << false;
        QTest::newRow("group member, root's 660 file") << "user"
                                                       << "root:shared" << 0660 << 0777 << false;
        QTest::newRow("another owner's file in a sticky folder") << "user"
                                                                 << "root:root" << 0666 << 01777 << false;
        QTest::newRow("writable file in a read-only folder") << "user"
                                                             << "user:user" << 0600 << 0555 << false;
        QTest::newRow("setgid bit kept") << "user"
                                         << "user:shared" << 02770 << 0777 << false;
    }
    // Owner, group and mode are those of before, and the owner can still decode the file.
    void ownerAndGroup()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, to give the files other owners and to run as another user");
        if (!m_uid || !m_sharedGid)
            QSKIP("could not create the test user and group (useradd/groupadd failed)");
        QFETCH(QString, who);
        QFETCH(QString, owner);
        QFETCH(int, mode);
        QFETCH(int, folderMode);
        QFETCH(bool, linked);
        const QString f = newFolder("owner");
        const QByteArray p = QFile::encodeName(f + "/conto.txt");
        const QByteArray plain("saldo: 1234,56 euro\r\nnote riservate\r\n");
        QVERIFY(writeFile(QFile::decodeName(p), plain));
        const uid_t uid = owner.startsWith("user") ? m_uid : 0;
        // "user:user" gives m_uid and m_gid, "user:shared" gives m_uid and m_sharedGid, and
        // "root:shared" gives 0 and m_sharedGid.
        const gid_t gid = owner.endsWith(":user") ? m_gid : owner.endsWith(":shared") ? m_sharedGid : 0;
        QCOMPARE(::chown(p.constData(), uid, gid), 0);
        QCOMPARE(::chmod(p.constData(), mode_t(mode)), 0);
        if (linked)
            QCOMPARE(::link(p.constData(), QFile::encodeName(f + "/altro.txt").constData()), 0);
        // The folder mode is set last, since 0555 would stop the link from being made.
        QCOMPARE(::chmod(QFile::encodeName(f).constData(), mode_t(folderMode)), 0);

        QString message;
        if (who == "root") {
            const EncodedFile::Outcome o = EncodedFile::Codifica(p, "segreto");
            QVERIFY2(o.ok, qPrintable(o.message));
        } else {
            QVERIFY2(runAsUser({"encode", QFile::decodeName(p), "segreto"}, &message) == 0, qPrintable(message));
        }
        QCOMPARE(readBytes(p), encodedForm(plain, "segreto"));
        struct stat st = statOf(p);
        QCOMPARE(st.st_uid, uid);
        QCOMPARE(st.st_gid, gid);
        // The mask 07777 keeps the setuid, setgid and sticky bits, so the "setgid bit kept" row is
        // checked too.
        QCOMPARE(int(st.st_mode & 07777), mode);

        // The owner (or the group member who encoded it) decodes it again.
        QVERIFY2(runAsUser({"decode", QFile::decodeName(p), "segreto"}, &message) == 0, qPrintable(message));
        QCOMPARE(readBytes(p), plain);
        st = statOf(p);
        QCOMPARE(st.st_uid, uid);
        QCOMPARE(st.st_gid, gid);
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(strays(f, {"conto.txt", "altro.txt"}), QStringList{});
        // The copy of safety in the state folder is gone as well.
        QCOMPARE(strays(m_state + "/pravento", {}), QStringList{});
        ::chmod(QFile::encodeName(f).constData(), 0755);
    }

    void aclAndAttributes_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("replaced") << false;
        QTest::newRow("written in place") << true;
    }
    // ACL entries and user.* attributes are those of before, by either way.
    void aclAndAttributes()
    {
        QFETCH(bool, linked);
        const QString f = folder(linked ? "acl-linked" : "acl");
        const QByteArray p = QFile::encodeName(f + "/condiviso.txt");
        QVERIFY(writeFile(QFile::decodeName(p), "da leggere anche per nobody"));
        // 13 is the length of "da conservare". If the file system refuses user attributes, the
        // test skips.
        if (::setxattr(p.constData(), "user.pravento.nota", "da conservare", 13, 0) != 0)
            QSKIP(qPrintable("this file system takes no user.* attributes: " + SafeRewrite::reasonFor(errno)));
        const QString setfacl = QStandardPaths::findExecutable("setfacl");
        if (setfacl.isEmpty())
            QSKIP("setfacl is not installed (package acl)");
        // Adds read for nobody and read-write for the users group, which makes the ACL extended
        // beyond the mode bits.
        if (QProcess::execute(setfacl, {"-m", "u:nobody:r,g:users:rw", QFile::decodeName(p)}) != 0)
            QSKIP("this file system takes no ACL entries (setfacl failed)");
        if (linked)
            QCOMPARE(::link(p.constData(), QFile::encodeName(f + "/link.txt").constData()), 0);
        // The ACL is compared as the raw value of its system attribute.
        const QByteArray acl = attribute(p, "system.posix_acl_access");
        const mode_t mode = statOf(p).st_mode;
        QVERIFY(acl != "<none>");

        // The checks run after encoding and again after decoding.
        for (bool encode : {true, false}) {
            const EncodedFile::Outcome o = encode ? EncodedFile::Codifica(p, "segreto")
                                                  : EncodedFile::Decodifica(p, "segreto");
            QVERIFY2(o.ok, qPrintable(o.message));
            QCOMPARE(attribute(p, "system.posix_acl_access"), acl);
            QCOMPARE(attribute(p, "user.pravento.nota"), QByteArray("da conservare"));
            QCOMPARE(statOf(p).st_mode, mode);
        }
        QCOMPARE(readBytes(p), QByteArray("da leggere anche per nobody"));
    }

    void oddNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        // 251 + 4 = 255 bytes.
        QTest::newRow("255 bytes") << QByteArray(251, 'n') + ".txt";
        // "è" is 2 bytes in UTF-8, so 125 of them plus "x.txt" make 250 + 5 = 255.
        QTest::newRow("255 bytes, accented") << QByteArray("è").repeated(125) + "x.txt";
        QTest::newRow("no-break space") << QByteArray("scelto\xc2\xa0nbsp.txt");
        QTest::newRow("carriage return") << QByteArray("riga\rdue.txt");
        QTest::newRow("line separator") << QByteArray("riga\xe2\x80\xa8"
                                                      "due.txt");
        QTest::newRow("line feed") << QByteArray("riga\ndue.txt");
        QTest::newRow("invalid UTF-8") << QByteArray("vecchio\xe8\xff.txt");
        QTest::newRow("leading and trailing spaces") << QByteArray(" spazi .txt ");
    }
    // The file of exactly that name is encoded and decoded, nothing else appears.
    void oddNames()
    {
        QFETCH(QByteArray, name);
        const QString f = newFolder("names");
        const QByteArray p = QFile::encodeName(f) + '/' + name;
        const QByteArray plain("contenuto");
        {
            // O_EXCL makes a name that already exists fail rather than be reused.
            const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY2(fd >= 0, qPrintable(SafeRewrite::reasonFor(errno)));
            QCOMPARE(::write(fd, plain.constData(), plain.size()), ssize_t(plain.size()));
            ::close(fd);
        }
        QVERIFY(EncodedFile::readSelection(p).present);
        EncodedFile::Outcome o = EncodedFile::Codifica(p, "segreto");
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(readBytes(p), encodedForm(plain, "segreto"));
        o = EncodedFile::Decodifica(p, "segreto");
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(readBytes(p), plain);
        // Compared as raw bytes: exactly one entry, the file's own name.
        QCOMPARE(entriesOf(f), QList<QByteArray>{name});
        QCOMPARE(::unlink(p.constData()), 0); // a name that is not text defeats the folder's own clean-up
    }

    // A copy of `content` as a run on the file at `p` writes it, header first.
    static QByteArray copyOf(const QByteArray& p, const QByteArray& content)
    {
        // The header is made from an open descriptor on the file at p, so it ties the copy to that
        // file.
        const int fd = ::open(p.constData(), O_RDONLY);
        const QByteArray header = SafeRewrite::copyHeader(fd, content);
        ::close(fd);
        return header + content;
    }

    // A leftover is recognised by the file it belongs to, and only one of ours counts.
    void leftoversFound()
    {
        const QString f = folder("leftovers");
        const QByteArray p = QFile::encodeName(f + "/lettera.txt");
        QVERIFY(writeFile(QFile::decodeName(p), "mezza scrittu"));
        // Leftover names carry the inode number in hexadecimal.
        const QByteArray ino = QByteArray::number(quint64(statOf(p).st_ino), 16);
        const QByteArray copy = QFile::encodeName(f) + "/.pravento-" + ino + ".copia";
        // An extra "0" after the inode number gives a name that must not be taken for this file's.
        const QByteArray other = QFile::encodeName(f) + "/.pravento-" + ino + "0.copia";
        for (const QByteArray& name : {copy, other}) {
            // Both copies are given owner-only permissions, so only the name tells them apart.
            QVERIFY(writeFile(QFile::decodeName(name), copyOf(p, "mezza scrittura completa")));
            QCOMPARE(::chmod(name.constData(), 0600), 0);
        }
        QList<SafeRewrite::Leftover> found = SafeRewrite::findLeftovers(p);
        // Only the exact name is found, and it holds a whole copy of this file.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].kind, SafeRewrite::Leftover::CompleteCopy);
        QCOMPARE(found[0].path, copy);

        // While the copy is there, the file is not touched.
        const EncodedFile::Outcome o = EncodedFile::Codifica(p, "segreto");
        // Codifica refuses and names the copy, so a copy that could be restored is not
        // overwritten.
        QVERIFY(!o.ok);
        QVERIFY2(o.message.contains(QFile::decodeName(copy)), qPrintable(o.message));
        QCOMPARE(readBytes(p), QByteArray("mezza scrittu"));

        // A copy anyone may write is not trusted.
        QCOMPARE(::chmod(copy.constData(), 0666), 0);
        // With write access for everyone, the copy is no longer found at all.
        QCOMPARE(SafeRewrite::findLeftovers(p).size(), 0);
        QCOMPARE(::chmod(copy.constData(), 0600), 0);

        // restore puts the content after the header back into the file and then removes the copy.
        const SafeRewrite::Result r = SafeRewrite::restore(p, found[0]);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(readBytes(p), QByteArray("mezza scrittura completa"));
        QVERIFY(!QFile::exists(QFile::decodeName(copy)));
        QCOMPARE(SafeRewrite::findLeftovers(p).size(), 0);
    }

    void leftoverKinds_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("blocks");     // Codifica refused while it is there
        QTest::addColumn<QString>("refusal"); // of a restore; empty when it restores
        using L = SafeRewrite::Leftover;
        // kind is what findLeftovers should report. refusal is a part of restore's message, or
        // empty when it restores.
        QTest::newRow("this file's old content") << "own" << int(L::CompleteCopy) << true << "";
        QTest::newRow("this file's content as it is") << "same" << int(L::StaleCopy) << false << "";
        QTest::newRow("another file's, same inode number")
            << "foreign" << int(L::ForeignCopy) << false << "non risulta appartenere";
        QTest::newRow("an older program's, no header")
            << "headerless" << int(L::UnprovenCopy) << false << "non risulta appartenere";
        QTest::newRow("damaged after it was written") << "damaged" << int(L::CompleteCopy) << true << "danneggiata";
    }
    // Only a copy that proves it belongs to the file, and is whole, is put back over it;
    // any other neither blocks the commands nor is replaced by a later copy, and one of
    // the content the file still has is removed by the next command.
    void leftoverKinds()
    {
        QFETCH(QString, made);
        QFETCH(int, kind);
        QFETCH(bool, blocks);
        QFETCH(QString, refusal);
        const QString f = newFolder("kinds");
        const QByteArray p = QFile::encodeName(f + "/lettera.txt");
        const QByteArray now = "lettera di adesso";
        QVERIFY(writeFile(QFile::decodeName(p), now));
        const QByteArray copy = QFile::encodeName(f) + "/.pravento-" + QByteArray::number(quint64(statOf(p).st_ino), 16)
                                + ".copia";
        QByteArray bytes;
        if (made == "own")
            bytes = copyOf(p, "lettera di prima");
        else if (made == "same")
            bytes = copyOf(p, now);
        else if (made == "headerless")
            bytes = "lettera di prima";
        else if (made == "damaged")
            bytes = copyOf(p, "lettera di prima").replace("prima", "dopo!");
        else {
            // A file that exists only long enough to give the header, then is unlinked, so the
            // copy points to a file that is not this one.
            const QByteArray elsewhere = QFile::encodeName(f + "/altra.txt");
            QVERIFY(writeFile(QFile::decodeName(elsewhere), "x"));
            bytes = copyOf(elsewhere, "lettera di prima");
            QCOMPARE(::unlink(elsewhere.constData()), 0);
        }
        QVERIFY(writeFile(QFile::decodeName(copy), bytes));
        QCOMPARE(::chmod(copy.constData(), 0600), 0);

        const QList<SafeRewrite::Leftover> found = SafeRewrite::findLeftovers(p);
        QCOMPARE(found.size(), 1);
        QCOMPARE(int(found[0].kind), kind);

        // A second name makes the commands write in place, with a copy of their own.
        QCOMPARE(::link(p.constData(), QFile::encodeName(f + "/secondo.txt").constData()), 0);
        EncodedFile::Outcome o = EncodedFile::Codifica(p, "segreto");
        QCOMPARE(o.ok, !blocks);
        if (o.ok) {
            QCOMPARE(readBytes(p), encodedForm(now, "segreto"));
            o = EncodedFile::Decodifica(p, "segreto");
            QVERIFY2(o.ok, qPrintable(o.message));
        }
        QCOMPARE(readBytes(p), now);
        // A copy matching the file's current content is removed by the command.
        if (kind == SafeRewrite::Leftover::StaleCopy) {
            // Of no use to anyone, and taken for a half rewrite's once the file changed.
            QVERIFY(!QFile::exists(QFile::decodeName(copy)));
            return;
        }
        QCOMPARE(readBytes(copy), bytes);
        // section('/', -1) takes the last component of the path, which is the copy's own name.
        QCOMPARE(strays(f, {"lettera.txt", "secondo.txt", QFile::decodeName(copy).section('/', -1)}), QStringList());

        const SafeRewrite::Result r = SafeRewrite::restore(p, found[0]);
        QVERIFY2(r.ok == refusal.isEmpty() && r.message.contains(refusal), qPrintable(r.message));
        // A restore writes back the copy minus its first SafeRewrite::CopyHeaderSize bytes. A
        // refused one leaves the file as it was.
        QCOMPARE(readBytes(p), r.ok ? bytes.mid(SafeRewrite::CopyHeaderSize) : now);
        // A restored copy is removed, and a refused one stays.
        QCOMPARE(QFile::exists(QFile::decodeName(copy)), !r.ok);
    }
};

// A QCoreApplication without a GUI, which is enough for QCoreApplication::applicationDirPath in
// runAsUser.
QTEST_GUILESS_MAIN(TestFileIdentity)
#include "tst_fileidentity.moc"
