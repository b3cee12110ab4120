// What the end of the program does to the cache folder: copies opened from the storage and
// changed since go on living there; everything else goes.
#include "core/files/opened_copies.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

namespace {

// Builds a small cache folder in a temporary directory, notes a copy as opened, alters it and
// checks what the clean-up keeps and what a later sign-in is offered. The copy must be written
// before NoteOpenedCopy runs, because later changes are judged against the state noted then. The
// note is the hidden file .opened-copy beside the copy, which some rows damage or delete.
void Write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // QVERIFY returns from this helper only: a failed open marks the test as failed, but the
    // calling slot carries on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Moves the file's modification time on without changing its size or content.
void Touch(const QString &path) {
    const std::filesystem::path file = path.toStdString();
    // The step is a single nanosecond, so a comparison rounded to milliseconds or seconds would
    // nearly always miss it.
    std::filesystem::last_write_time(file,
                                     std::filesystem::last_write_time(file) + std::chrono::nanoseconds(1));
}

} // namespace

class OpenedCopiesTest : public QObject {
    Q_OBJECT

private slots:
    void changedCopiesOutliveTheCache_data() {
        QTest::addColumn<QString>("afterOpen");
        QTest::addColumn<bool>("kept");
        QTest::newRow("unchanged") << "" << false;
        QTest::newRow("saved in place, same size") << "touch" << true;
        QTest::newRow("saved longer") << "append" << true;
        QTest::newRow("replaced by a rename") << "rename" << true;
        QTest::newRow("copy removed") << "remove" << false;
        // A note that cannot be read counts as a change: keeping a copy too many costs less than
        // losing an edit.
        QTest::newRow("note damaged") << "damage" << true;
        QTest::newRow("no note: not an opened copy") << "unnote" << false;
        // An editor still shows it: deleting it would lose what the editor saves next.
        QTest::newRow("unchanged, a program has it open") << "hold" << true;
    }
    void changedCopiesOutliveTheCache() {
        QFETCH(QString, afterOpen);
        QFETCH(bool, kept);
        QTemporaryDir root;
        const QString cache = root.path() + "/cache";
        const QString open = cache + "/4711_1";
        QVERIFY(QDir().mkpath(open));
        QVERIFY(QDir().mkpath(cache + "/1_4711_2/sub")); // a download folder beside it
        Write(cache + "/1_4711_2/sub/a.txt", "a");
        Write(cache + "/stray.txt", "s");
        const QString copy = open + "/report.txt";
        Write(copy, "as it arrived");
        NoteOpenedCopy(copy);

        // The unchanged and hold rows match no branch, so their copy stays exactly as noted.
        if (afterOpen == "touch") {
            Touch(copy);
        } else if (afterOpen == "append") {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::Append));
            file.write(" and more");
        } else if (afterOpen == "rename") {
            Write(open + "/.report.txt.new", "as it arrived");
            // On POSIX systems std::rename replaces an existing target, whereas QFile::rename
            // refuses to. The new file has the same bytes and size as the old one.
            QVERIFY(std::rename(qPrintable(open + "/.report.txt.new"), qPrintable(copy)) == 0);
        } else if (afterOpen == "remove") {
            QVERIFY(QFile::remove(copy));
        } else if (afterOpen == "damage") {
            Write(open + "/.opened-copy", "{ not json");
        } else if (afterOpen == "unnote") {
            QVERIFY(QFile::remove(open + "/.opened-copy"));
            // The copy is changed as well, which shows that a change without a note does not save
            // the folder.
            Touch(copy);
        }
        QProcess holder;
        if (afterOpen == "hold") {
            // The path is passed as $0, so it needs no quoting inside the script. The shell holds
            // the file open on descriptor 3 and prints a word only after that, so waiting for
            // output guarantees the file is open before the clean-up starts.
            holder.start("/bin/sh", {"-c", "exec 3<\"$0\"; echo open; sleep 30", copy});
            QVERIFY(holder.waitForReadyRead(10'000));
        }

        // In the hold row the copy itself is unchanged, so this answers false although the folder
        // is kept. It is the clean-up that takes account of the program holding the file.
        QCOMPARE(OpenedCopyChanged(open), kept && afterOpen != "hold");
        const QStringList keptFolders = DeleteCacheFolderKeepingChangedCopies(cache);
        QCOMPARE(keptFolders, kept ? QStringList{open} : QStringList{});
        // The cache folder itself goes too when no copy inside it is kept.
        QCOMPARE(QFileInfo::exists(cache), kept);
        QCOMPARE(QFileInfo::exists(copy), kept && afterOpen != "remove");
        QVERIFY(!QFileInfo::exists(cache + "/1_4711_2"));
        QVERIFY(!QFileInfo::exists(cache + "/stray.txt"));
        // In the other rows no process was started, and both calls return at once.
        holder.kill();
        holder.waitForFinished();
    }

    // The next sign-in is offered the changed copies of its own account only.
    void keptCopiesOfOneAccount() {
        QTemporaryDir cache;
        const auto open = [&](const QString &folder, const QString &account, bool change) {
            QVERIFY(QDir().mkpath(cache.path() + "/" + folder));
            const QString copy = cache.path() + "/" + folder + "/notes.txt";
            Write(copy, "as it arrived");
            NoteOpenedCopy(copy, account, "/home/" + account + "/notes.txt");
            NoteOpenedCopy(copy); // a save back keeps where it came from
            // The new text has 7 bytes instead of 13, so the change shows in the size and does not
            // depend on the clock.
            if (change)
                Write(copy, "changed");
        };
        // Of the three folders only the first meets both conditions: the second is unchanged and
        // the third belongs to another account.
        open("10_1", "frank", true);
        open("10_2", "frank", false);
        open("10_3", "alice", true);
        const QList<KeptCopy> kept = KeptCopiesOf(cache.path(), "frank");
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().localPath, cache.path() + "/10_1/notes.txt");
        QCOMPARE(kept.first().remotePath, QString("/home/frank/notes.txt"));
    }
};

QTEST_GUILESS_MAIN(OpenedCopiesTest)
#include "test_opened_copies.moc"
