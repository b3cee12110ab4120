// What the end of the program does to the cache folder: copies opened from the storage and
// changed since go on living there; everything else goes.
#include "core/files/opened_copies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

namespace {

// Sets up a cache folder holding one noted copy, a download folder and a stray file, changes the
// copy in one of several ways, and checks what the cleanup leaves. NoteOpenedCopy records the
// copy's state, OpenedCopyChanged compares against it, and DeleteCacheFolderKeepingChangedCopies
// must come to the same verdict. The note has to be taken after the copy is written and before it
// is changed.
void Write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Moves the file's modification time on without changing its size or content.
void Touch(const QString &path) {
    const std::filesystem::path file = path.toStdString();
    // One nanosecond is the smallest step, so a comparison that rounds times to milliseconds or
    // seconds would usually miss the change.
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
        // The new file has the same bytes and length, so neither size nor content can reveal the
        // replacement.
        QTest::newRow("replaced by a rename") << "rename" << true;
        QTest::newRow("copy removed") << "remove" << false;
        // The copy itself is untouched here. A note that cannot be read counts as a change, so
        // that doubt keeps the user's file.
        QTest::newRow("note damaged") << "damage" << true;
        QTest::newRow("no note: not an opened copy") << "unnote" << false;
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

        if (afterOpen == "touch") {
            Touch(copy);
        } else if (afterOpen == "append") {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::Append));
            file.write(" and more");
        } else if (afterOpen == "rename") {
            // The replacement is written in the same folder, because a rename works only within
            // one file system.
            Write(open + "/.report.txt.new", "as it arrived");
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

        // This must be asked before the cleanup, which deletes the folder when the copy is
        // unchanged.
        QCOMPARE(OpenedCopyChanged(open), kept);
        const QStringList keptFolders = DeleteCacheFolderKeepingChangedCopies(cache);
        QCOMPARE(keptFolders, kept ? QStringList{open} : QStringList{});
        // The cache folder itself survives only as the parent of a kept copy.
        QCOMPARE(QFileInfo::exists(cache), kept);
        QCOMPARE(QFileInfo::exists(copy), kept && afterOpen != "remove");
        QVERIFY(!QFileInfo::exists(cache + "/1_4711_2"));
        QVERIFY(!QFileInfo::exists(cache + "/stray.txt"));
    }
};

QTEST_GUILESS_MAIN(OpenedCopiesTest)
#include "test_opened_copies.moc"
