#include "core/files/file_in_use.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

enum class LeaseAnswer { Free, Written, NotOffered };

// A writer that opens the file while the lease is held breaks it, and the kernel tells the
// holder with SIGIO, whose default action ends the program. Nothing here waits for that
// notice (the lease goes at once), so the signal is ignored unless someone handles it.
void IgnoreLeaseBreakSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current = {};
        if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGIO, SIG_IGN);
    });
}

LeaseAnswer TryReadLease(const QString &path) {
    IgnoreLeaseBreakSignal();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return LeaseAnswer::NotOffered;
    LeaseAnswer answer = LeaseAnswer::Free;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        answer = errno == EAGAIN ? LeaseAnswer::Written : LeaseAnswer::NotOffered;
    ::close(fd);
    return answer;
}

// The access mode of an open file from /proc/<pid>/fdinfo/<fd> ("flags:\t0100002", octal).
bool OpenedForWriting(const QString &fdInfoPath) {
    QFile info(fdInfoPath);
    if (!info.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (line.startsWith("flags:")) {
            bool ok = false;
            const int flags = line.mid(6).trimmed().toInt(&ok, 8);
            return ok && (flags & O_ACCMODE) != O_RDONLY;
        }
    }
    return false;
}

// Whether some other process of the user's has `path` open with a descriptor that `accept`
// takes (given the process and the descriptor number).
template <typename Accept> bool OpenAmongProcesses(const QString &path, Accept accept) {
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QString self = QString::number(::getpid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processes) {
        if (pid == self || !pid.front().isDigit())
            continue;
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        // Other users' processes are not readable; their files are not ours to judge. A
        // descriptor of a file is a link to it, of a socket or pipe a dangling one.
        for (const QString &fd :
             QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fdFolder + QLatin1Char('/') + fd) == target && accept(pid, fd))
                return true;
        }
    }
    return false;
}

bool WriterAmongProcesses(const QString &path) {
    return OpenAmongProcesses(path, [](const QString &pid, const QString &fd) {
        return OpenedForWriting(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid, fd));
    });
}

} // namespace

bool OpenForWritingElsewhere(const QString &path) {
    switch (TryReadLease(path)) {
    case LeaseAnswer::Free:
        return false;
    case LeaseAnswer::Written:
        return true;
    case LeaseAnswer::NotOffered:
        break;
    }
    return WriterAmongProcesses(path);
}

bool OpenByAnyProcess(const QString &path) {
    return OpenAmongProcesses(path, [](const QString &, const QString &) { return true; });
}
