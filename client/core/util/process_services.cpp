#include "core/util/process_services.h"

#include "core/util/config.h"
#include "core/util/log.h"
#include "relay/sessions/relay_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QVersionNumber>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString programFolderOverride;

// The kernel keeps this link to the running file, so it works without an application object and
// whatever the working directory.
QString OwnExecutablePath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// The executable of a process, from its /proc entry; empty when it cannot be read.
QString ExecutableOf(const QString &procDir) {
    QString target = QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget();
    // Linux adds this 10-character suffix once the file of a running process is unlinked, for
    // example replaced by an update; without the cut such a process would no longer match by name.
    if (target.endsWith(QStringLiteral(" (deleted)")))
        target.chop(10);
    if (!target.isEmpty())
        return target;
    // Fallback for an unreadable link: the arguments are separated by null bytes and the first is
    // the command as it was started, which need not be a full path.
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QByteArray args = cmdline.read(4096);
    return QString::fromLocal8Bit(args.left(args.indexOf('\0')));
}

} // namespace

QString ProgramFolder() {
    QString folder = programFolderOverride;
    // applicationDirPath needs an application object, so before one exists the folder comes from
    // the /proc link.
    if (folder.isEmpty())
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                              : QFileInfo(OwnExecutablePath()).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void SetProgramFolderOverride(const QString &folder) {
    programFolderOverride = folder;
}

bool LaunchRelay(int listenPort, qint64 *pid) {
    const QString relay = ProgramFolder() + QLatin1String(kRelayProgramName);
    const QString server = ReadRelayServer();
    Log(relay + QLatin1Char(' ') + server);
    QStringList arguments = QProcess::splitCommand(server);
    if (listenPort != kUsersRelayPort)
        arguments << QStringLiteral("-p") << QString::number(listenPort);
    if (QProcess::startDetached(relay, arguments, ProgramFolder(), pid))
        return true;
    Log(QStringLiteral("Could not start ") + relay);
    return false;
}

QString RelayProgramPath() {
    return ProgramFolder() + QLatin1String(kRelayProgramName);
}

QList<qint64> FindProcesses(const QString &fileName) {
    QList<qint64> found;
    const QString wanted = fileName.toUpper();
    const uid_t me = getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        // Only the numeric entries of /proc are processes.
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString procDir = QStringLiteral("/proc/") + entry;
        struct stat info {};
        // The entry's owner stands for the process's user. A process that ended since the listing
        // fails here and is skipped.
        if (stat(QFile::encodeName(procDir).constData(), &info) != 0 || info.st_uid != me)
            continue;
        const QString exe = ExecutableOf(procDir);
        if (exe.isEmpty())
            continue;
        if (exe.toUpper() == wanted || QFileInfo(exe).fileName().toUpper() == wanted)
            found.append(pid);
    }
    return found;
}

int CountProcesses(const QString &fileName) {
    return FindProcesses(fileName).size();
}

// Only sends the signal and doesn't wait, so a matched process may still be running on return.
bool StopProcesses(const QString &fileName) {
    bool result = false;
    const qint64 self = getpid();
    for (qint64 pid : FindProcesses(fileName)) {
        if (pid == self)
            continue;
        result = ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
    }
    return result;
}

// The search includes this process, so a count of 1 means it is alone.
bool IsLastInstance() {
    // By the whole path: copies installed elsewhere are other programs with their own relays.
    return CountProcesses(OwnExecutablePath()) < 2;
}

bool IsLastInstanceInThisNetwork() {
    const std::string own = NetworkNamespaceOf();
    int here = 0;
    for (qint64 pid : FindProcesses(OwnExecutablePath()))
        here += NetworkNamespaceOf(std::to_string(pid)) == own ? 1 : 0;
    return here < 2;
}

// Collects paths in a set because one file is usually mapped in several segments: four lines with
// the same path count as 1, while a second path with the same file name makes 2.
int InstanceNumber() {
    const QString own = QFileInfo(OwnExecutablePath()).fileName().toUpper();
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 1;
    QSet<QString> modules;
    // Each line: address, permissions, offset, device, inode, then the path of a mapped file.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // Anonymous mappings and entries such as "[heap]" have no slash and are passed over.
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash)).trimmed();
        if (QFileInfo(path).fileName().toUpper() == own)
            modules.insert(path);
    }
    return qMax(1, int(modules.size()));
}

QString GetVersionString() {
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(QUORIX_VERSION));
    return QStringLiteral("%1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion());
}

bool StartProgramAgain() {
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    return QProcess::startDetached(OwnExecutablePath(), arguments, ProgramFolder());
}
