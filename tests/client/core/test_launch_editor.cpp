// Opening a local file in its registered program: associations, desktop entries, Exec lines and the
// launch rules, each test in private XDG folders and a private PATH holding recording scripts.
#include "core/launch/desktop_entry.h"
#include "core/launch/launch.h"
#include "core/util/log.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using Files = QMap<QString, QString>; // path under the sandbox -> content

namespace {

// Drives LaunchEditor, LaunchFolder, ReadDesktopEntry and ExpandExec with hand-written desktop
// entries and small shell scripts in place of real programs. The launching tests first build a
// Sandbox, which points the environment at its own folder, then add entries, lists and a document,
// and launch. The started script leaves its own path and arguments in a record file, and the test
// compares that list with the one it expects. Where no program should start, the log and the
// absence of a record are checked instead. The MIME database is linked once, before the first
// Sandbox changes the environment.
constexpr std::chrono::seconds kProgramLimit(10);
const QString kNoProgram = "no program registered for";

// Makes the parent folders first, so callers can name any depth of path, and replaces a file that
// is already there. QVERIFY2 returns only from this helper: a failed open marks the test as
// failed, but the caller goes on.
void WriteFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// A script that writes its $0 and arguments, NUL-separated, to `record` and ends.
QByteArray RecordingScript(const QString &record) {
    // The record is written under another name and then renamed, so a test that polls for it never
    // reads half a record. The script sets its own PATH because the one it inherits holds only the
    // sandbox's bin, where mv is not found. printf repeats its format for each argument, so
    // "record a /x/f" gives three items, each closed by a NUL, and blanks or line breaks inside an
    // argument survive.
    return "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\0' \"$0\" \"$@\" > '" + record.toUtf8() +
           ".part'\nmv '" + record.toUtf8() + ".part' '" + record.toUtf8() + "'\n";
}

// A script that ends once `release` exists (or after ten seconds), never sooner than a fifth of a
// second, so a launch that did not wait for it returns before it ends.
QByteArray WaitingScript(const QString &release) {
    // The loop makes at most 100 rounds of 0.1 seconds, so a test that fails before releasing the
    // script leaves no process behind for long. As in the recording script, PATH is set because
    // sleep is not in the sandbox's bin.
    return "#!/bin/sh\nPATH=/usr/bin:/bin\nsleep 0.2\ni=0\nwhile [ ! -e '" + release.toUtf8() +
           "' ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n";
}

// The Exec text goes in unchanged, so a caller has to write it with the escapes the file format
// wants. With empty mimeTypes the entry claims no type and can only be reached through a
// mimeapps.list. Lines in `extra` need their own line ends.
QString Entry(const QString &exec, const QString &mimeTypes, const QString &extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec + "\nMimeType=" + mimeTypes + "\n" +
           extra;
}

// An entry whose program records a tag, so a test can tell which entry ran.
QString TaggedEntry(const QString &tag, const QString &mimeTypes = {}, const QString &extra = {}) {
    // Exec names "record" without a folder, so it is looked up on PATH. A run for tag "a" leaves
    // three items: the path of bin/record, "a" and the document.
    return Entry("record " + tag + " %f", mimeTypes, extra);
}

// Private XDG folders and PATH for one test: config-home, config-dir, data-home and data-dir (the
// applications folders are below the data ones), bin (on PATH, holding "record") and files.
class Sandbox {
public:
    // The variables belong to the whole process, so a Sandbox must exist before the launch it is
    // meant for, and two alive at once would both use the settings of the later one. An empty
    // mimeRoot means no MIME database was found to link, and an empty `desktops` means no desktop
    // is named.
    explicit Sandbox(const QString &mimeRoot, const QString &desktops = {}) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path("config-home")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(Path("config-dir")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Path("data-home")));
        // mimeRoot holds nothing but the link to the MIME folder, so putting it first adds type
        // detection without adding applications or lists that could compete with those in
        // data-dir.
        const QString dataDirs = mimeRoot.isEmpty() ? Path("data-dir") : mimeRoot + ":" + Path("data-dir");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dataDirs));
        qputenv("XDG_CURRENT_DESKTOP", desktops.toUtf8());
        // With bin as the only folder, a program a test did not add cannot be found. The rows with
        // no-such-program and those without xdg-open rely on this, whatever the machine has
        // installed.
        qputenv("PATH", QFile::encodeName(Path("bin")));
        AddScript("bin/record", RecordingScript(RecordPath()));
    }

    // The parts are joined as plain text and not normalized, so the same call gives the exact
    // string that later shows up in records and log lines.
    QString Path(const QString &relative) const {
        return QString::fromStdString(dir_.path().string()) + "/" + relative;
    }
    QString RecordPath() const { return Path("record.out"); }

    // Files under bin/ are made executable.
    void Add(const Files &files) {
        for (auto file = files.begin(); file != files.end(); ++file) {
            // Only keys that start with "bin/" become executable. A program elsewhere, such as "my
            // programs/viewer", has to go through AddScript.
            if (file.key().startsWith("bin/"))
                AddScript(file.key(), file.value().toUtf8());
            else
                WriteFile(Path(file.key()), file.value().toUtf8());
        }
    }
    // Returns the full path, which tests put into Exec and expect back as the first recorded item.
    QString AddScript(const QString &relative, const QByteArray &script) {
        WriteFile(Path(relative), script);
        QFile::setPermissions(Path(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return Path(relative);
    }
    // The content is ordinary text, so it does not contradict the text types that the names
    // notes.txt and main.c stand for.
    QString AddDocument(const QString &relative) {
        WriteFile(Path(relative), "plain words\n");
        return Path(relative);
    }

    // What the program that recorded into `record` was given; empty when it never ran.
    static QStringList Recorded(const QString &record) {
        // A missing record is an ordinary result here, not an error: it means the program has not
        // run, or has not yet finished writing.
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList items;
        // Splitting "a\0b\0" gives "a", "b" and an empty piece after the last NUL. Only that piece
        // is removed below, so an empty argument in the middle would still be seen. split returns
        // at least one piece, so even an empty file leaves something to remove.
        for (const QByteArray &item : file.readAll().split('\0'))
            items << QFile::decodeName(item);
        items.removeLast(); // after the last terminator
        return items;
    }
    QStringList Recorded() const { return Recorded(RecordPath()); }

private:
    testsupport::TempDir dir_;
};

} // namespace

// Qt Test runs each private slot as a test, and calls a slot named like it with _data first to
// fill the rows. Helpers therefore stand above the slots section, where the runner does not take
// them for tests.
class LaunchEditorTest : public QObject {
    Q_OBJECT

    // The machine's MIME type database, linked into a folder of its own so that no test sees the
    // machine's applications or associations.
    testsupport::TempDir mimeDir_;
    // Stays empty when no folder has a mime.cache; Sandbox then leaves it out of XDG_DATA_DIRS.
    QString mimeRoot_;

    // Launches the document and waits for the program to end; what it recorded.
    QStringList LaunchAndRecord(const Sandbox &sandbox, const QString &document) {
        // An empty result means LaunchEditor returned no program, so it cannot be mistaken for a
        // run, which records at least the script's path.
        std::unique_ptr<LaunchedProgram> program = LaunchEditor(document);
        if (!program)
            return {};
        // The record is complete only once the script has ended, so the wait comes before reading.
        // After a timeout the placeholder matches no expected list, and the failed comparison
        // prints it as the reason.
        if (!program->WaitForEnd(kProgramLimit))
            return {"(still running)"};
        return sandbox.Recorded();
    }

private slots:
    // Runs once before the other tests, which matters: standardLocations reads the XDG variables,
    // and these still describe the machine only until the first Sandbox replaces them.
    void initTestCase() {
        for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            // Takes the first folder with a built cache and links just its mime subfolder. Linking
            // the whole data folder would bring the machine's applications into each test.
            if (QFileInfo::exists(folder + "/mime/mime.cache")) {
                mimeRoot_ = QString::fromStdString(mimeDir_.path().string());
                QVERIFY(QFile::link(folder + "/mime", mimeRoot_ + "/mime"));
                break;
            }
        }
    }

    // A row gives the files to create, the value for XDG_CURRENT_DESKTOP, the document's name and
    // the tag of the entry that must win. Most losing entries could run as well, so a wrong
    // ranking shows up as another tag and not as a failed launch.
    void chosenProgram_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("desktops");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("expectedTag");

        const QString home = "config-home/mimeapps.list";
        const QString system = "config-dir/mimeapps.list";
        const QString dataList = "data-dir/applications/mimeapps.list";
        const QString apps = "data-dir/applications/";
        const QString plain = "text/plain;";
        // Builds one group with a single line for text/plain. Results can be joined with + to put
        // several groups into one file, and `ids` may hold several ids separated by semicolons,
        // with or without a final one.
        auto list = [](const QString &group, const QString &ids) {
            return "[" + group + "]\ntext/plain=" + ids + "\n";
        };

        QTest::newRow("an entry listing the type")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain)}} << ""
            << "notes.txt"
            << "a";
        // Each of the three entries is backed by a different source: a by its own MimeType, b by
        // an added association, c by a default. The default group stands last in the file, so its
        // win does not come from its position.
        QTest::newRow("default before added and listed")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain)},
                     {apps + "b.desktop", TaggedEntry("b")},
                     {apps + "c.desktop", TaggedEntry("c")},
                     {home,
                      list("Added Associations", "b.desktop") + list("Default Applications", "c.desktop")}}
            << ""
            << "notes.txt"
            << "c";
        // b claims no type itself, so only the added association makes it a candidate, and it
        // still goes before a, which lists the type.
        QTest::newRow("added before listed") << Files{{apps + "a.desktop", TaggedEntry("a", plain)},
                                                      {apps + "b.desktop", TaggedEntry("b")},
                                                      {home, list("Added Associations", "b.desktop")}}
                                             << ""
                                             << "notes.txt"
                                             << "b";
        // An id with no entry behind it is skipped and the next one is tried.
        QTest::newRow("first installed default")
            << Files{{apps + "b.desktop", TaggedEntry("b")},
                     {home, list("Default Applications", "missing.desktop;b.desktop;")}}
            << ""
            << "notes.txt"
            << "b";
        // Here b is installed, but its program is not on PATH. The search has to go on to c, not
        // stop with an error at the first default.
        QTest::newRow("default that cannot run is passed over")
            << Files{{apps + "b.desktop", Entry("no-such-program %f", "")},
                     {apps + "c.desktop", TaggedEntry("c")},
                     {home, list("Default Applications", "b.desktop;c.desktop")}}
            << ""
            << "notes.txt"
            << "c";
        QTest::newRow("removed hides a listing entry")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain)},
                     {apps + "b.desktop", TaggedEntry("b", plain)},
                     {home, list("Removed Associations", "a.desktop")}}
            << ""
            << "notes.txt"
            << "b";
        // The user's list is read first, so its removal blocks b in both groups of the later data
        // list. What is left is a, through its own MimeType.
        QTest::newRow("removal hides what later lists add")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain)},
                     {apps + "b.desktop", TaggedEntry("b")},
                     {home, list("Removed Associations", "b.desktop")},
                     {dataList,
                      list("Default Applications", "b.desktop") + list("Added Associations", "b.desktop")}}
            << ""
            << "notes.txt"
            << "a";
        // The mirror case: the removal stands in a later list than the default. It does not reach
        // back, so b still wins over a.
        QTest::newRow("removal leaves earlier lists' defaults")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain)},
                     {apps + "b.desktop", TaggedEntry("b")},
                     {home, list("Default Applications", "b.desktop")},
                     {system, list("Removed Associations", "b.desktop")}}
            << ""
            << "notes.txt"
            << "b";
        // c wins although b comes first by name, so the order of the lists decides and not the
        // order of the ids.
        QTest::newRow("user list before system list")
            << Files{{apps + "b.desktop", TaggedEntry("b")},
                     {apps + "c.desktop", TaggedEntry("c")},
                     {home, list("Default Applications", "c.desktop")},
                     {system, list("Default Applications", "b.desktop")}}
            << ""
            << "notes.txt"
            << "c";
        QTest::newRow("config lists before data lists")
            << Files{{apps + "b.desktop", TaggedEntry("b")},
                     {apps + "c.desktop", TaggedEntry("c")},
                     {system, list("Default Applications", "b.desktop")},
                     {dataList, list("Default Applications", "c.desktop")}}
            << ""
            << "notes.txt"
            << "b";
        // "BAR" finds bar-mimeapps.list, so desktop names are lowered to form the file name. Foo
        // has no list of its own, and the search passes on to the second desktop before it reads
        // the plain list.
        QTest::newRow("desktop list before plain list")
            << Files{{apps + "b.desktop", TaggedEntry("b")},
                     {apps + "c.desktop", TaggedEntry("c")},
                     {"config-home/bar-mimeapps.list", list("Default Applications", "c.desktop")},
                     {home, list("Default Applications", "b.desktop")}}
            << "Foo:BAR"
            << "notes.txt"
            << "c";
        // Both desktops have a list in the same folder, so only their order in "Foo:Bar" can
        // decide.
        QTest::newRow("first desktop's list first")
            << Files{{apps + "b.desktop", TaggedEntry("b")},
                     {apps + "c.desktop", TaggedEntry("c")},
                     {"config-home/foo-mimeapps.list", list("Default Applications", "b.desktop")},
                     {"config-home/bar-mimeapps.list", list("Default Applications", "c.desktop")}}
            << "Foo:Bar"
            << "notes.txt"
            << "b";
        QTest::newRow("other desktops' lists unread")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain)},
                     {apps + "c.desktop", TaggedEntry("c")},
                     {"config-home/bar-mimeapps.list", list("Default Applications", "c.desktop")}}
            << "Foo"
            << "notes.txt"
            << "a";
        // In a desktop's own list only defaults count. The added association for c is ignored, and
        // a runs because it lists the type.
        QTest::newRow("desktop list adds nothing")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain)},
                     {apps + "c.desktop", TaggedEntry("c")},
                     {"config-home/bar-mimeapps.list", list("Added Associations", "c.desktop")}}
            << "Bar"
            << "notes.txt"
            << "a";
        // An entry's id is its path below the applications folder with slashes turned into dashes,
        // so vendor/tool.desktop is named as vendor-tool.desktop.
        QTest::newRow("subfolder id") << Files{{apps + "vendor/tool.desktop", TaggedEntry("v")},
                                               {home, list("Default Applications", "vendor-tool.desktop")}}
                                      << ""
                                      << "notes.txt"
                                      << "v";
        QTest::newRow("user entry replaces the system one")
            << Files{{"data-home/applications/a.desktop", TaggedEntry("user", plain)},
                     {apps + "a.desktop", TaggedEntry("a", plain)}}
            << ""
            << "notes.txt"
            << "user";
        // The hidden entry still occupies the id a.desktop. The search must not fall through to
        // the system entry of the same id, so b is the one left.
        QTest::newRow("hidden user entry hides the system one")
            << Files{{"data-home/applications/a.desktop", "[Desktop Entry]\nHidden=true\n"},
                     {apps + "a.desktop", TaggedEntry("a", plain)},
                     {apps + "b.desktop", TaggedEntry("b", plain)}}
            << ""
            << "notes.txt"
            << "b";
        // The Exec line of a would work, so only its TryExec rules it out. The one in b names a
        // program that is on PATH and lets it through.
        QTest::newRow("missing TryExec program")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain, "TryExec=no-such-program\n")},
                     {apps + "b.desktop", TaggedEntry("b", plain, "TryExec=record\n")}}
            << ""
            << "notes.txt"
            << "b";
        QTest::newRow("not an application")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain).replace("Type=Application", "Type=Link")},
                     {apps + "b.desktop", TaggedEntry("b", plain)}}
            << ""
            << "notes.txt"
            << "b";
        // main.c has the type text/x-csrc, a kind of text/plain. Nothing is registered for the
        // narrower type, so the entry for the wider one is used.
        QTest::newRow("parent type when nothing is registered for the type")
            << Files{{apps + "a.desktop", TaggedEntry("a", plain)}} << ""
            << "main.c"
            << "a";
        // Merely listing text/x-csrc is enough for c to beat the default set for text/plain: the
        // candidates for a type are used up before its parent is looked at.
        QTest::newRow("the type itself before its parent's default")
            << Files{{apps + "b.desktop", TaggedEntry("b")},
                     {apps + "c.desktop", TaggedEntry("c", "text/x-csrc;")},
                     {home, list("Default Applications", "b.desktop")}}
            << ""
            << "main.c"
            << "c";
    }

    // The first expected item is the full path of bin/record although Exec gives only the name,
    // which proves that the sandbox's own script ran.
    void chosenProgram() {
        QFETCH(Files, files);
        QFETCH(QString, desktops);
        QFETCH(QString, document);
        QFETCH(QString, expectedTag);
        Sandbox sandbox(mimeRoot_, desktops);
        sandbox.Add(files);
        const QString path = sandbox.AddDocument("files/" + document);
        QCOMPARE(LaunchAndRecord(sandbox, path),
                 QStringList({sandbox.Path("bin/record"), expectedTag, path}));
    }

    void execLine_data() {
        QTest::addColumn<QString>("exec"); // as written in the desktop entry file
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("valid");
        // The blank is deliberate: any step that splits the line after putting the path in would
        // yield two arguments and fail the row.
        const QString p = "/data/my file.txt";

        QTest::newRow("%f") << "app %f" << QStringList{"app", p} << true;
        // Even for a URL code the file is passed as a path, with no scheme in front and the blank
        // not encoded.
        QTest::newRow("%u as a plain path") << "app %u" << QStringList{"app", p} << true;
        QTest::newRow("%F") << "app %F" << QStringList{"app", p} << true;
        QTest::newRow("%U") << "app %U" << QStringList{"app", p} << true;
        QTest::newRow("no file code: appended") << "app --new" << QStringList{"app", "--new", p} << true;
        // The code is replaced within its word, giving the single argument "--open=/data/my
        // file.txt".
        QTest::newRow("inside a word") << "app --open=%f" << QStringList{"app", "--open=" + p} << true;
        QTest::newRow("quoted program with a blank")
            << "\"/opt/my app/run\" %f" << QStringList{"/opt/my app/run", p} << true;
        // In the file each of the three characters stands after one backslash inside double
        // quotes, and the backslash goes away. There is no file code, so the path is added at the
        // end.
        QTest::newRow("quote escapes")
            << "app \"a\\\"b\" \"c\\$d\" \"e\\`f\"" << QStringList{"app", "a\"b", "c$d", "e`f", p} << true;
        // The file holds four backslashes between x and y. Reading the value as a string halves
        // them to two, and undoing the Exec quoting halves them again, which leaves x\y. Skipping
        // either step would leave two.
        QTest::newRow("backslash under both escapings")
            << "app \"x\\\\\\\\y\"" << QStringList{"app", "x\\y", p} << true;
        // The \s turns into a blank when the value is read, before the line is split. Inside
        // quotes it stays part of one argument.
        QTest::newRow("string escape \\s") << "app \"a\\sb\"" << QStringList{"app", "a b", p} << true;
        QTest::newRow("percent") << "app 100%% %f" << QStringList{"app", "100%", p} << true;
        QTest::newRow("icon, name and location dropped")
            << "app %i %c %k %f" << QStringList{"app", p} << true;
        // A word made only of a dropped code disappears altogether and leaves no empty argument
        // behind, unlike the quoted empty one in the next row.
        QTest::newRow("deprecated codes dropped")
            << "app %d %D %n %N %v %m %f" << QStringList{"app", p} << true;
        QTest::newRow("empty quoted argument kept") << "app \"\" %f" << QStringList{"app", "", p} << true;
        QTest::newRow("runs of blanks and tabs")
            << "app \t  -x   %f  " << QStringList{"app", "-x", p} << true;
        QTest::newRow("missing") << "" << QStringList() << false;
        QTest::newRow("blanks only") << "   " << QStringList() << false;
        QTest::newRow("only field codes") << "%f %u" << QStringList() << false;
        // With %k dropped the document would move into the program's place and be run itself, so
        // the line is refused.
        QTest::newRow("field code as program") << "%k %f" << QStringList() << false;
        QTest::newRow("empty quoted program") << "\"\" %f" << QStringList() << false;
        QTest::newRow("unterminated quote") << "app \"abc %f" << QStringList() << false;
        // An unknown code makes the whole line invalid and is not simply skipped.
        QTest::newRow("unknown field code") << "app %z" << QStringList() << false;
        QTest::newRow("lone percent at the end") << "app %" << QStringList() << false;
    }

    // The text passes through a real file and ReadDesktopEntry, because part of the unescaping
    // belongs to reading the entry. The document path need not exist: ExpandExec only puts it into
    // the list.
    void execLine() {
        QFETCH(QString, exec);
        QFETCH(QStringList, expected);
        QFETCH(bool, valid);
        testsupport::TempDir dir;
        const QString path = QString::fromStdString((dir / "app.desktop").string());
        WriteFile(path, ("[Desktop Entry]\nExec=" + exec + "\n").toUtf8());
        const std::optional<DesktopEntry> entry = ReadDesktopEntry(path, "app.desktop");
        // The entry must be readable in the refused rows too, so the refusal comes from ExpandExec
        // and not from reading the file.
        QVERIFY(entry);
        const std::optional<QStringList> arguments = ExpandExec(entry->exec, "/data/my file.txt");
        // Has to come before the contents are compared: if an expected list is missing, the test
        // ends here and the empty optional is not dereferenced.
        QCOMPARE(arguments.has_value(), valid);
        if (valid)
            QCOMPARE(*arguments, expected);
    }

    void fileIsOneArgument_data() {
        QTest::addColumn<QString>("program"); // under the sandbox
        QTest::addColumn<QString>("document");
        // Both flags describe the log line only: a path with a blank in it is shown in double
        // quotes there. What the program receives has no added quotes in any row.
        QTest::addColumn<bool>("programQuoted");
        QTest::addColumn<bool>("documentQuoted");

        QTest::newRow("no blanks") << "bin/viewer"
                                   << "files/notes.txt" << false << false;
        QTest::newRow("blank in the folder") << "bin/viewer"
                                             << "files/my documents/notes.txt" << false << true;
        QTest::newRow("blank in the name") << "bin/viewer"
                                           << "files/my notes.txt" << false << true;
        QTest::newRow("blank in the program's folder") << "my programs/viewer"
                                                       << "files/notes.txt" << true << false;
        // A shell would expand or split this name. It must arrive unchanged as one argument, and
        // the log puts quotes around it without escaping those it contains.
        QTest::newRow("shell characters") << "bin/viewer"
                                          << "files/$(touch x);a|b 'c' \"d\" *.txt" << false << true;
    }

    // The rows that expect no quotes need a temporary folder whose own path has no blank, because
    // the full path is what gets logged.
    void fileIsOneArgument() {
        QFETCH(QString, program);
        QFETCH(QString, document);
        QFETCH(bool, programQuoted);
        QFETCH(bool, documentQuoted);
        Sandbox sandbox(mimeRoot_);
        const QString programPath = sandbox.AddScript(program, RecordingScript(sandbox.RecordPath()));
        // The program is quoted in Exec so that the blank in "my programs" does not split it into
        // two words.
        sandbox.Add(
            {{"data-dir/applications/viewer.desktop", Entry("\"" + programPath + "\" %f", "text/plain;")}});
        const QString path = sandbox.AddDocument(document);
        LogCapture log;
        QCOMPARE(LaunchAndRecord(sandbox, path), QStringList({programPath, path}));
        const auto quoted = [](const QString &text, bool quote) { return quote ? '"' + text + '"' : text; };
        const QString line =
            "LaunchEditor: " + quoted(programPath, programQuoted) + ' ' + quoted(path, documentQuoted);
        // Compares a whole log line, not a part of one, so extra text or a missing quote fails.
        // The complete log is printed on failure.
        QVERIFY2(log.Lines().contains(line), qPrintable(log.Lines().join('\n')));
    }

    // The names match in any mix of upper and lower case. "Word.Exe" also counts as a folder, so
    // the whole path is searched and not just the file name, while "wordpad" lacks the ending and
    // gets no switch.
    void waitSwitch_data() {
        QTest::addColumn<QString>("program"); // under the sandbox
        QTest::addColumn<bool>("switched");

        QTest::newRow("word in capitals") << "bin/WINWORD.EXE" << true;
        QTest::newRow("database in capitals") << "bin/MSACCESS.EXE" << true;
        QTest::newRow("slides in mixed case") << "bin/PowerPnt.exe" << true;
        QTest::newRow("the name in a folder") << "apps/Word.Exe/run" << true;
        QTest::newRow("other program") << "bin/notepad.exe" << false;
        QTest::newRow("near miss") << "bin/wordpad" << false;
    }

    void waitSwitch() {
        QFETCH(QString, program);
        QFETCH(bool, switched);
        Sandbox sandbox(mimeRoot_);
        const QString programPath = sandbox.AddScript(program, RecordingScript(sandbox.RecordPath()));
        // The program is written without quotes, so its path must not contain blanks.
        sandbox.Add({{"data-dir/applications/office.desktop", Entry(programPath + " %f", "text/plain;")}});
        const QString path = sandbox.AddDocument("files/notes.txt");
        LogCapture log;
        QStringList expected{programPath, path};
        // The switch comes after the document, as the last argument.
        if (switched)
            expected << "/w";
        QCOMPARE(LaunchAndRecord(sandbox, path), expected);
        // Checks both directions: the logged command must show the switch when it was passed, and
        // must not when it was not.
        QCOMPARE(log.Contains("LaunchEditor: " + programPath + ' ' + path + " /w"), switched);
    }

    // With toDesktop set, the registered program must not be started and the file goes to
    // xdg-open. Unlike the names in waitSwitch, these match only in lower case, so RUNDLL32 and
    // VIEWER.DLL are run as ordinary programs.
    void libraryRunner_data() {
        QTest::addColumn<QString>("program"); // under the sandbox
        QTest::addColumn<bool>("openerInstalled");
        QTest::addColumn<bool>("toDesktop");

        QTest::newRow("runner folder") << "rundll32/viewer" << true << true;
        QTest::newRow("library name") << "bin/viewer.dll" << true << true;
        QTest::newRow("runner folder, no opener") << "rundll32/viewer" << false << true;
        QTest::newRow("runner in capitals is a program") << "RUNDLL32/viewer" << true << false;
        QTest::newRow("library in capitals is a program") << "bin/VIEWER.DLL" << true << false;
    }

    void libraryRunner() {
        QFETCH(QString, program);
        QFETCH(bool, openerInstalled);
        QFETCH(bool, toDesktop);
        Sandbox sandbox(mimeRoot_);
        const QString programPath = sandbox.AddScript(program, RecordingScript(sandbox.RecordPath()));
        // The opener gets its own record file, so the test can tell which of the two scripts ran.
        const QString openerRecord = sandbox.Path("opener.out");
        if (openerInstalled)
            sandbox.AddScript("bin/xdg-open", RecordingScript(openerRecord));
        sandbox.Add({{"data-dir/applications/viewer.desktop", Entry(programPath + " %f", "text/plain;")}});
        const QString path = sandbox.AddDocument("files/notes.txt");
        LogCapture log;
        std::unique_ptr<LaunchedProgram> launched = LaunchEditor(path);
        // A null result covers both rows with an opener and the row without one, so the branches
        // below look at the records and the log to tell them apart.
        QCOMPARE(launched == nullptr, toDesktop);
        if (!toDesktop) {
            QVERIFY(launched->WaitForEnd(kProgramLimit));
            QCOMPARE(sandbox.Recorded(), QStringList({programPath, path}));
            QVERIFY(!QFile::exists(openerRecord));
        } else if (openerInstalled) {
            // A hand-over gives nothing to wait on, so the test polls. The script creates this
            // file by renaming it, so once it exists it is complete.
            QVERIFY(testsupport::WaitUntil([&] { return QFile::exists(openerRecord); }, kProgramLimit));
            QCOMPARE(Sandbox::Recorded(openerRecord), QStringList({sandbox.Path("bin/xdg-open"), path}));
            QVERIFY(!QFile::exists(sandbox.RecordPath()));
        } else {
            QVERIFY(log.Contains("no xdg-open"));
        }
    }

    void handOverWait_data() {
        QTest::addColumn<QString>("program"); // under bin
        QTest::addColumn<bool>("waited");

        QTest::newRow("spreadsheet") << "excel.exe" << true;
        QTest::newRow("spreadsheet in capitals") << "EXCEL.EXE" << true;
        QTest::newRow("other program") << "calc.exe" << false;
    }

    // The program ends once released: released before the launch, it has ended when a waiting launch
    // returns; unreleased, a launch that does not wait returns while it runs.
    void handOverWait() {
        QFETCH(QString, program);
        QFETCH(bool, waited);
        Sandbox sandbox(mimeRoot_);
        const QString release = sandbox.Path("release");
        sandbox.AddScript("bin/" + program, WaitingScript(release));
        sandbox.Add({{"data-dir/applications/sheet.desktop", Entry(program + " %f", "text/plain;")}});
        const QString path = sandbox.AddDocument("files/notes.txt");
        // A waiting launch does not return before the script ends, so without an early release it
        // would sit through the script's ten seconds.
        if (waited)
            WriteFile(release, {});
        std::unique_ptr<LaunchedProgram> launched = LaunchEditor(path);
        QVERIFY(launched);
        // A zero limit only asks whether the program has ended. If a launch that should wait
        // returned at once, the script would still be in its first 0.2 seconds, the answer would
        // be false and the row would fail.
        QCOMPARE(launched->WaitForEnd(std::chrono::milliseconds(0)), waited);
        // Lets the script of the row that does not wait end; for the others the file is already
        // there.
        WriteFile(release, {});
        QVERIFY(launched->WaitForEnd(kProgramLimit));
    }

    // A folder (the transfer list's "open folder") goes to the program registered for folders,
    // else to the desktop's opener; anything else than a folder starts nothing.
    void folderOpensInItsProgram_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<QString>("expected"); // "tag" for the registered program, "xdg-open", or none
        const QString apps = "data-dir/applications/";
        // This xdg-open records nothing. If the folder went to it by mistake, no record would
        // appear and the wait would time out.
        QTest::newRow("the program for folders")
            << Files{{apps + "browser.desktop", TaggedEntry("browser", "inode/directory;")},
                     {"bin/xdg-open", "#!/bin/sh\nexit 0\n"}}
            << true << "browser";
        QTest::newRow("none registered: the desktop's opener")
            << Files{} << true << "xdg-open";
        // The entry lists text/plain too, so a program for the file exists, and only the check for
        // a folder can make the launch fail.
        QTest::newRow("a file is no folder")
            << Files{{apps + "browser.desktop", TaggedEntry("browser", "inode/directory;text/plain;")}} << false
            << "";
    }
    void folderOpensInItsProgram() {
        QFETCH(Files, files);
        QFETCH(bool, isFolder);
        QFETCH(QString, expected);
        Sandbox sandbox(mimeRoot_);
        sandbox.Add(files);
        if (expected == "xdg-open")
            sandbox.AddScript("bin/xdg-open", RecordingScript(sandbox.RecordPath()));
        // For a folder this only forms the path; the folder itself is made on the next line, and
        // must be there before LaunchFolder is called.
        const QString target = isFolder ? sandbox.Path("files/Downloads") : sandbox.AddDocument("files/notes.txt");
        QDir().mkpath(sandbox.Path("files/Downloads"));
        QCOMPARE(LaunchFolder(target), !expected.isEmpty());
        if (expected.isEmpty())
            return;
        // LaunchFolder reports only whether it started something, so the record is polled. It
        // reads as empty until the script has renamed it into place.
        QVERIFY(testsupport::WaitUntil([&] { return !sandbox.Recorded().isEmpty(); }, kProgramLimit));
        const QStringList wanted = expected == "xdg-open"
                                       ? QStringList{sandbox.Path("bin/xdg-open"), target}
                                       : QStringList{sandbox.Path("bin/record"), expected, target};
        QCOMPARE(sandbox.Recorded(), wanted);
    }

    void droppedProgramKeepsRunning() {
        Sandbox sandbox(mimeRoot_);
        const QString release = sandbox.Path("release");
        sandbox.AddScript("bin/editor", WaitingScript(release));
        sandbox.Add({{"data-dir/applications/editor.desktop", Entry("editor %f", "text/plain;")}});
        std::unique_ptr<LaunchedProgram> launched = LaunchEditor(sandbox.AddDocument("files/notes.txt"));
        QVERIFY(launched);
        // Has to be read before the reset, since the handle is gone afterwards and the process can
        // then be followed only by its id.
        const pid_t pid = launched->ProcessId();
        launched.reset();
        // Signal 0 delivers nothing and only asks whether the process exists. The script cannot
        // have finished by itself, because its release file is not there yet. An ended process
        // that nobody has collected still counts as existing, which is what gives the last check
        // its meaning.
        QCOMPARE(kill(pid, 0), 0);
        WriteFile(release, {});
        // Gone entirely once it ends: collected, not left as a zombie.
        QVERIFY(testsupport::WaitUntil([&] { return kill(pid, 0) != 0; }, kProgramLimit));
    }

    void noUsableProgram_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<bool>("documentExists");
        QTest::addColumn<QString>("expectedLog");

        const QString apps = "data-dir/applications/";
        QTest::newRow("nothing installed") << Files{} << true << kNoProgram;
        // The entry could open the document, so the missing file alone must stop the launch, with
        // a message of its own.
        QTest::newRow("document missing")
            << Files{{apps + "a.desktop", TaggedEntry("a", "text/plain;")}} << false << "is not a file";
        QTest::newRow("no Exec") << Files{{apps + "a.desktop",
                                           "[Desktop Entry]\nType=Application\nMimeType=text/plain;\n"}}
                                 << true << kNoProgram;
        QTest::newRow("Exec of field codes only")
            << Files{{apps + "a.desktop", Entry("%f %U", "text/plain;")}} << true << kNoProgram;
        QTest::newRow("unterminated quote")
            << Files{{apps + "a.desktop", Entry("\"record a %f", "text/plain;")}} << true << kNoProgram;
        QTest::newRow("unknown field code")
            << Files{{apps + "a.desktop", Entry("record %z", "text/plain;")}} << true << kNoProgram;
        QTest::newRow("program not on PATH")
            << Files{{apps + "a.desktop", Entry("no-such-program %f", "text/plain;")}} << true << kNoProgram;
        // Writing bin/bin/x creates a folder named bin inside the PATH folder. Folders normally
        // carry the execute permission, so testing for that alone would accept it as a program.
        QTest::newRow("program is a folder")
            << Files{{apps + "a.desktop", Entry("bin %f", "text/plain;")}, {"bin/bin/x", ""}} << true
            << kNoProgram;
        // The script is on PATH and executable, so it passes the search and fails only when the
        // system looks for its interpreter. That is why the message differs from the rows where no
        // program is found.
        QTest::newRow("program fails to start")
            << Files{{apps + "a.desktop", Entry("broken %f", "text/plain;")},
                     {"bin/broken", "#!/no/such/shell\n"}}
            << true << "did not start";
        QTest::newRow("no entry group")
            << Files{{apps + "a.desktop", "[Other]\nExec=record a %f\nMimeType=text/plain;\n"}} << true
            << kNoProgram;
        QTest::newRow("binary garbage")
            << Files{{apps + "a.desktop", QString::fromLatin1("\x01\xff[[[==\n]]=\n\n")}} << true
            << kNoProgram;
        QTest::newRow("hidden") << Files{{apps + "a.desktop",
                                          TaggedEntry("a", "text/plain;", "Hidden=true\n")}}
                                << true << kNoProgram;
        // The removal takes away the only candidate, and nothing else is tried in its place.
        QTest::newRow("removed") << Files{{apps + "a.desktop", TaggedEntry("a", "text/plain;")},
                                          {"config-home/mimeapps.list",
                                           "[Removed Associations]\ntext/plain=a.desktop;\n"}}
                                 << true << kNoProgram;
        QTest::newRow("default not installed")
            << Files{{"config-home/mimeapps.list", "[Default Applications]\ntext/plain=missing.desktop\n"}}
            << true << kNoProgram;
    }

    void noUsableProgram() {
        QFETCH(Files, files);
        QFETCH(bool, documentExists);
        QFETCH(QString, expectedLog);
        Sandbox sandbox(mimeRoot_);
        sandbox.Add(files);
        const QString path =
            documentExists ? sandbox.AddDocument("files/notes.txt") : sandbox.Path("files/notes.txt");
        LogCapture log;
        QVERIFY(!LaunchEditor(path));
        // The message must also name the document, so a user can tell which file failed to open.
        QVERIFY2(log.Contains(expectedLog) && log.Contains(path), qPrintable(log.Lines().join('\n')));
        // These messages also name the detected type, which shows that the search ran for
        // text/plain and not for some fallback type.
        if (expectedLog == kNoProgram)
            QVERIFY2(log.Contains("type text/plain"), qPrintable(log.Lines().join('\n')));
        QVERIFY(!QFile::exists(sandbox.RecordPath()));
    }
};

// Creates an application object without a GUI, so the tests need no display. The moc file is
// included afterwards because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(LaunchEditorTest)
#include "test_launch_editor.moc"
