/*
 * Opens a local file or folder in the program registered for it and logs each attempt and failure.
 * Both entry points check the path first, then ask FindRegisteredProgram for an argument list
 * whose first item is the program. A file's program is started through LaunchedProgram, and the
 * caller receives that object; a folder's is started detached, leaving only a success flag.
 * xdg-open is the fallback for folders with no registered program and for files registered to a
 * library runner.
 */
#include "core/launch/launch.h"

#include "core/launch/mime_associations.h"
#include "core/util/log.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Enough for a program that hands the file to its running instance and ends.
constexpr std::chrono::milliseconds kHandOverWait(3000);

// Serves the log text only; the program gets its arguments as a list, where blanks need no
// quoting.
QString QuotedIfBlank(const QString &text) {
    return text.contains(u' ') ? u'"' + text + u'"' : text;
}

// These programs return at once unless told to stay until their document is closed.
bool WantsWaitSwitch(const QString &program) {
    // Lower-casing plus a substring test lets "C:\Office\WINWORD.EXE" match "word.exe".
    const QString lower = program.toLower();
    return lower.contains(QLatin1String("word.exe")) || lower.contains(QLatin1String("msaccess.exe")) ||
           lower.contains(QLatin1String("powerpnt.exe"));
}

// A library runner is no program of its own to wait on; the desktop opens the file instead.
bool IsLibraryRunner(const QString &program) {
    return program.contains(QLatin1String(".dll")) || program.contains(QLatin1String("rundll"));
}

bool OpenWithDesktop(const QString &localPath) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        Log(QStringLiteral("LaunchEditor: no xdg-open on PATH to open \"%1\"").arg(localPath));
        return false;
    }
    if (!QProcess::startDetached(opener, {localPath})) {
        Log(QStringLiteral("LaunchEditor: %1 did not start for \"%2\"").arg(opener, localPath));
        return false;
    }
    // True means that xdg-open started, not that it found a program for the path.
    return true;
}

QString NoProgramMessage(const QString &localPath, const ProgramLookup &lookup) {
    const QString lists = lookup.associationLists.isEmpty()
                              ? QStringLiteral("no mimeapps.list")
                              : lookup.associationLists.join(QStringLiteral(", "));
    // One arg call with all five values fills the places in a single pass, so a "%2" inside a file
    // name stays as it is.
    return QStringLiteral(
               "LaunchEditor: no program registered for \"%1\" (type %2; looked for %3 in %4 and in the "
               "desktop entries under %5)")
        .arg(localPath, lookup.mimeType, lookup.typesTried.join(QStringLiteral(", ")), lists,
             lookup.applicationFolders.join(QStringLiteral(", ")));
}

} // namespace

std::unique_ptr<LaunchedProgram> LaunchEditor(const QString &localPath) {
    if (!QFileInfo(localPath).isFile()) {
        Log(QStringLiteral("LaunchEditor: \"%1\" is not a file").arg(localPath));
        return nullptr;
    }
    const ProgramLookup lookup = FindRegisteredProgram(localPath);
    if (!lookup.Found()) {
        Log(NoProgramMessage(localPath, lookup));
        return nullptr;
    }
    QStringList argv = lookup.command;
    const QString program = argv.first();
    const bool waitSwitch = WantsWaitSwitch(program);
    if (waitSwitch)
        argv << QStringLiteral("/w");
    Log(QStringLiteral("LaunchEditor: ") + QuotedIfBlank(program) + u' ' + QuotedIfBlank(localPath) +
        (waitSwitch ? QStringLiteral(" /w") : QString()));
    // Null is returned even when the desktop opens the file, because there is no LaunchedProgram
    // to hand over.
    if (IsLibraryRunner(program)) {
        OpenWithDesktop(localPath);
        return nullptr;
    }
    QString error;
    std::unique_ptr<LaunchedProgram> launched = LaunchedProgram::Start(argv, &error);
    if (!launched) {
        Log(QStringLiteral("LaunchEditor: %1 did not start: %2").arg(program, error));
        return nullptr;
    }
    // The wait's result is ignored: the caller gets the object whether or not the program has
    // ended.
    if (program.toLower().contains(QLatin1String("excel.exe")))
        launched->WaitForEnd(kHandOverWait);
    return launched;
}

bool LaunchFolder(const QString &localFolder) {
    if (!QFileInfo(localFolder).isDir()) {
        Log(QStringLiteral("LaunchFolder: \"%1\" is not a folder").arg(localFolder));
        return false;
    }
    const ProgramLookup lookup = FindRegisteredProgram(localFolder);
    if (!lookup.Found())
        return OpenWithDesktop(localFolder);
    const QStringList argv = lookup.command;
    Log(QStringLiteral("LaunchFolder: ") + argv.join(u' '));
    // The first item is the program and the rest its arguments; with one item, mid(1) is an empty
    // list.
    if (!QProcess::startDetached(argv.first(), argv.mid(1))) {
        Log(QStringLiteral("LaunchFolder: %1 did not start").arg(argv.first()));
        return false;
    }
    return true;
}
