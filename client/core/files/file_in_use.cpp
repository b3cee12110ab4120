#include "core/files/file_in_use.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum class LeaseAnswer { Free, Written, NotOffered };

LeaseAnswer TryReadLease(const QString &path) {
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

bool WriterAmongProcesses(const QString &path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString self = QString::number(::getpid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processes) {
        if (pid == self || !pid.front().isDigit())
            continue;
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        // Other users' processes are not readable; their files are not ours to judge.
        for (const QString &fd : QDir(fdFolder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fdFolder + QLatin1Char('/') + fd) == target &&
                OpenedForWriting(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid, fd)))
                return true;
        }
    }
    return false;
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
