// The lines that carry copied and cut entries between windows, and the names a copy into
// its own folder gets.
#include "core/files/clipboard_lines.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<ClipboardEntry>)

class ClipboardLinesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
    }

    void formats_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QList<ClipboardEntry>>("entries");
        QTest::addColumn<QStringList>("copy");
        QTest::addColumn<QStringList>("cut");
        QTest::newRow("two files and a folder, mixed case") // all lines sorted together for a copy
            << "/home/demo/Work"
            << QList<ClipboardEntry>{{"zeta.txt", false}, {"Alpha", true}, {"beta.doc", false}}
            << QStringList{"/home/demo/Work/Alpha=D", "/home/demo/Work/beta.doc=F",
                           "/home/demo/Work/zeta.txt=F", "basedir=/home/demo/Work"}
            << QStringList{"basedir=/home/demo/Work", "/home/demo/Work/zeta.txt=F", "/home/demo/Work/Alpha=F",
                           "/home/demo/Work/beta.doc=F"};
        QTest::newRow("a base the server spells with //") // kept for a copy, collapsed for a cut
            << "//home/demo" << QList<ClipboardEntry>{{"a", false}}
            << QStringList{"//home/demo/a=F", "basedir=//home/demo"}
            << QStringList{"basedir=//home/demo", "/home/demo/a=F"};
        QTest::newRow("the parent and . never travel")
            << "/home/demo/W" << QList<ClipboardEntry>{{"..", true}, {".", true}, {"x", true}}
            << QStringList{"/home/demo/W/x=D", "basedir=/home/demo/W"}
            << QStringList{"basedir=/home/demo/W", "/home/demo/W/x=F"};
        QTest::newRow("nothing selected")
            << "/home/demo" << QList<ClipboardEntry>{} << QStringList{"basedir=/home/demo"}
            << QStringList{"basedir=/home/demo"};
    }
    void formats() {
        QFETCH(QString, base);
        QFETCH(QList<ClipboardEntry>, entries);
        QFETCH(QStringList, copy);
        QFETCH(QStringList, cut);
        QCOMPARE(CopyFormatLines(base, entries), copy);
        QCOMPARE(CutFormatLines(base, entries), cut);
        // Both travel as CR LF lines and come back unchanged.
        QCOMPARE(DecodeClipboardLines(EncodeClipboardLines(copy)), copy);
        QVERIFY(EncodeClipboardLines(cut).endsWith("\r\n"));
        QCOMPARE(EncodeClipboardLines(cut).count("\r\n"), cut.size());
        QCOMPARE(ClipboardBase(copy), base);
        QCOMPARE(ClipboardBase(cut), base);
    }

    void decoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("a=F\r\nbasedir=/x\r\n") << QStringList{"a=F", "basedir=/x"};
        QTest::newRow("LF only, no last end") << QByteArray("a=F\nb=D") << QStringList{"a=F", "b=D"};
        QTest::newRow("ends at a zero byte") << QByteArray("a=F\r\n\0junk", 10) << QStringList{"a=F"};
        QTest::newRow("empty lines dropped") << QByteArray("\r\n\r\na=F\r\n") << QStringList{"a=F"};
        QTest::newRow("names in UTF-8") << QByteArray("/h/\xc3\xa5r.txt=F\r\n") << QStringList{"/h/år.txt=F"};
    }
    void decoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(DecodeClipboardLines(bytes), lines);
    }

    void entryLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << "/h/a.txt=F" << true << "/h/a.txt" << false;
        QTest::newRow("folder") << "/h/Docs=D" << true << "/h/Docs" << true;
        QTest::newRow("name with =") << "/h/a=b=F" << true << "/h/a=b" << false;
        QTest::newRow("base line") << "basedir=/h" << false << "" << false;
        QTest::newRow("no kind") << "/h/a.txt" << false << "" << false;
        QTest::newRow("unknown kind") << "/h/a.txt=X" << false << "" << false;
    }
    void entryLines() {
        QFETCH(QString, line);
        QFETCH(bool, entry);
        QFETCH(QString, path);
        QFETCH(bool, folder);
        const std::optional<ClipboardEntryLine> parsed = ParseEntryLine(line);
        QCOMPARE(bool(parsed), entry);
        if (parsed) {
            QCOMPARE(parsed->path, path);
            QCOMPARE(parsed->folder, folder);
        }
    }

    void targets_data() {
        QTest::addColumn<QString>("paste");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("copyTarget");
        QTest::addColumn<QString>("cutTarget");
        QTest::newRow("another folder") << "/h/Dst"
                                        << "/h/Src"
                                        << "/h/Src/a.txt"
                                        << "/h/Dst/a.txt"
                                        << "/h/Dst/a.txt";
        QTest::newRow("doubled slashes collapse") << "/h/Dst"
                                                  << "//h/Src"
                                                  << "//h/Src/a.txt"
                                                  << "/h/Dst/a.txt"
                                                  << "/h/Dst/a.txt";
        // A cut keeps only the entry's own name.
        QTest::newRow("the same folder") << "/h/Src"
                                         << "/h/Src"
                                         << "/h/Src/Docs"
                                         << "/h/Src/Docs"
                                         << "/h/Src/Docs";
    }
    void targets() {
        QFETCH(QString, paste);
        QFETCH(QString, base);
        QFETCH(QString, entry);
        QFETCH(QString, copyTarget);
        QFETCH(QString, cutTarget);
        QCOMPARE(CopyTarget(paste, base, entry), copyTarget);
        QCOMPARE(CutTarget(paste, entry), cutTarget);
    }

    void copyNames_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 1 << "Copy of plan.txt";
        QTest::newRow("second") << 2 << "Copy (2) of plan.txt";
        QTest::newRow("third") << 3 << "Copy (3) of plan.txt";
    }
    void copyNames() {
        QFETCH(int, n);
        QFETCH(QString, name);
        QCOMPARE(CopyOfName("plan.txt", n), name);
    }

    void fileManagerFiles_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("uri list")
            << kUriListMimeType
            << QByteArray("# comment\r\nfile:///tmp/a%20b.txt\r\nhttp://h/x\r\nfile:///tmp/c\r\n")
            << QStringList{"/tmp/a b.txt", "/tmp/c"};
        QTest::newRow("copied files")
            << kCopiedFilesMimeType << QByteArray("copy\nfile:///tmp/a.txt\nfile:///tmp/d")
            << QStringList{"/tmp/a.txt", "/tmp/d"};
        QTest::newRow("cut files are files too")
            << kCopiedFilesMimeType << QByteArray("cut\nfile:///tmp/a.txt") << QStringList{"/tmp/a.txt"};
        QTest::newRow("nothing local") << kUriListMimeType << QByteArray("https://h/x\r\n") << QStringList{};
    }
    void fileManagerFiles() {
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, paths);
        QCOMPARE(format == kUriListMimeType ? LocalPathsFromUriList(bytes) : LocalPathsFromCopiedFiles(bytes),
                 paths);
    }
};

QTEST_GUILESS_MAIN(ClipboardLinesTest)
#include "test_clipboard_lines.moc"
