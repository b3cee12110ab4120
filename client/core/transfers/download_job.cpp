/*
 * Fetches a file or a folder tree as a chain of steps on the transfer connection. Next chooses the
 * step: while toWalk_ holds folders it lists the first one, and after that it fetches the first
 * file not yet done. Each step that succeeds leads back to Next, until no file is left and the job
 * finishes. The whole tree is therefore listed before the first file is fetched. Entries of files_
 * must keep their places, because the index is part of the partial file's name.
 */
#include "core/transfers/download_job.h"

#include "core/files/local_names.h"
#include "core/ftp/local_file_mode.h"
#include "core/listing/ftp_parse.h"
#include "core/transfers/transfer_connection.h"
#include "core/util/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Moves the complete partial file to the target in one step. Across file systems it is
// copied to a hidden name beside the target first, so the target's name only ever shows a
// whole file.
bool MoveIntoPlace(const QString &partial, const QString &target, QString &error) {
    const QByteArray from = QFile::encodeName(partial);
    const QByteArray to = QFile::encodeName(target);
    // A rename keeps the file's mode, so the private partial file gets its final mode before it
    // moves. QFile::copy carries the permissions over too.
    if (::chmod(from.constData(), LocalFileMode(to)) != 0) {
        error = QStringLiteral("Cannot write %1: %2").arg(partial, qt_error_string(errno));
        return false;
    }
    // Replaces an existing target in one step: its name shows either the old file or the whole new
    // one.
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    // Copying helps only when the two paths lie on different file systems; any other error ends
    // the move.
    if (errno != EXDEV) {
        error = QStringLiteral("Cannot write %1: %2").arg(target, qt_error_string(errno));
        return false;
    }
    const QFileInfo info(target);
    // For a target a.txt this is .a.txt.part in the same folder, so the second rename stays within
    // one file system.
    const QString hidden =
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover of an earlier copy would make it fail.
    QFile::remove(hidden);
    if (!QFile::copy(partial, hidden) ||
        ::rename(QFile::encodeName(hidden).constData(), to.constData()) != 0) {
        error = QStringLiteral("Cannot write %1: %2").arg(target, qt_error_string(errno));
        QFile::remove(hidden);
        return false;
    }
    QFile::remove(partial);
    return true;
}

// The partial file is made private before any byte arrives in it.
bool CreatePrivate(const QString &path) {
    // Without O_TRUNC an existing partial file keeps its bytes, which FetchNextFile needs to go on
    // from its end. The mode applies only when the file is created.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

DownloadJob::DownloadJob(TransferRecord record, const QString &remotePath, bool folder,
                         const QString &partialFolder, TransferConnection &connection, QObject *parent)
    : TransferJob(std::move(record), connection, parent), remotePath_(remotePath),
      partialFolder_(partialFolder) {
    // Read from record_, because the parameter has already been moved into the base class.
    const QString localPath = record_.localPath;
    if (folder)
        toWalk_.append({remotePath, localPath, 0});
    else
        files_.append({remotePath, localPath, record_.size});
}

// The third file of job 7 is 7-2.part: the same name at every try of this job, and another one for
// any other job id.
QString DownloadJob::PartialPath(int index) const {
    return QStringLiteral("%1/%2-%3.part").arg(partialFolder_).arg(record_.id).arg(index);
}

void DownloadJob::Next() {
    if (!toWalk_.isEmpty())
        ListNextFolder();
    else
        FetchNextFile();
}

void DownloadJob::ListNextFolder() {
    // A copy, because the callback still needs the folder after taking it off the list. It is
    // taken off only on success, so after a failed step it is still the first to list.
    const Folder folder = toWalk_.first();
    if (!QDir().mkpath(folder.localPath)) {
        Finish(TransferResult::Outcome::Failed,
               QStringLiteral("Cannot create the folder ") + folder.localPath);
        return;
    }
    TransferStep step;
    step.kind = TransferStep::Kind::List;
    step.remotePath = folder.remotePath;
    connection_.Run(step, [this, folder](const TransferStepResult &result) {
        if (!Succeeded(result))
            return;
        toWalk_.removeFirst();
        TakeListing(folder, result.lines);
        Next();
    });
}

void DownloadJob::TakeListing(const Folder &folder, const QStringList &lines) {
    // An unknown size counts as 0, so files of 100 and 50 bytes make a total of 150.
    qint64 total = record_.size < 0 ? 0 : record_.size;
    for (const QString &line : lines) {
        TFtpParse entry;
        if (!ParseListingLine(line, entry) || entry.name == QStringLiteral(".") ||
            entry.name == QStringLiteral(".."))
            continue;
        // The name becomes part of a local path. A refused entry is left out, and a refused folder
        // with everything below it.
        if (!IsDownloadableName(entry.name))
            continue;
        const QString remote = folder.remotePath + QLatin1Char('/') + entry.name;
        const QString local = folder.localPath + QLatin1Char('/') + entry.name;
        if (entry.folder) {
            // The first folder has depth 0, so depths 0 to 63 are walked. A folder found inside
            // one of depth 63 is logged and left out, while the rest of the tree goes on.
            if (folder.depth + 1 < kMaxFolderDepth)
                toWalk_.append({remote, local, folder.depth + 1});
            else
                Log(QStringLiteral("Download of \"%1\" stopped: folders nested deeper than %2")
                        .arg(remote)
                        .arg(kMaxFolderDepth));
        } else if (entry.file) {
            files_.append({remote, local, entry.size});
            total += entry.size;
        }
    }
    SetSize(total);
}

void DownloadJob::FetchNextFile() {
    int index = 0;
    while (index < files_.size() && files_[index].done)
        ++index;
    // Also true at once for a tree without files; its local folders were made while it was listed.
    if (index == files_.size()) {
        Finish(TransferResult::Outcome::Finished);
        return;
    }
    if (!QDir().mkpath(partialFolder_)) {
        Finish(TransferResult::Outcome::Failed, QStringLiteral("Cannot create the folder ") + partialFolder_);
        return;
    }
    // Set every time, since mkpath leaves the permissions of an existing folder as they are.
    QFile::setPermissions(partialFolder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString partial = PartialPath(index);
    if (!CreatePrivate(partial)) {
        Finish(TransferResult::Outcome::Failed, QStringLiteral("Cannot write ") + partial);
        return;
    }
    TransferStep step;
    step.kind = TransferStep::Kind::Download;
    step.remotePath = files_[index].remotePath;
    step.localPath = partial;
    // 0 for a new partial file; one that already holds 4096 bytes goes on from byte 4096.
    step.offset = QFileInfo(partial).size();
    // Connected for this step only: ShowDone gets a mere byte count and would add another step's
    // progress to this job.
    auto progress = connect(&connection_, &TransferConnection::progress, this, &DownloadJob::ShowDone);
    connection_.Run(step, [this, index, partial, progress](const TransferStepResult &result) {
        disconnect(progress);
        if (!Succeeded(result))
            return;
        FileArrived(files_[index], partial, result.size);
    });
}

void DownloadJob::FileArrived(File &file, const QString &partial, qint64 serverSize) {
    // Only a whole file with the server's size leaves the cache.
    if (QFileInfo(partial).size() != serverSize) {
        // With 900 bytes here and 1000 on the server the partial file goes, so another fetch of
        // this file would start from 0.
        QFile::remove(partial);
        Finish(TransferResult::Outcome::Failed,
               QStringLiteral("The download of %1 was cut short").arg(file.remotePath));
        return;
    }
    QString error;
    if (!QDir().mkpath(QFileInfo(file.localPath).absolutePath()) ||
        !MoveIntoPlace(partial, file.localPath, error)) {
        Finish(TransferResult::Outcome::Failed,
               error.isEmpty() ? QStringLiteral("Cannot write ") + file.localPath : error);
        return;
    }
    // Replaces the listing's size by the real one in the total: with a total of 500, a file listed
    // as 100 that turns out to be 120 gives 520.
    if (record_.size < 0)
        SetSize(serverSize);
    else if (file.size != serverSize)
        SetSize(record_.size - qMax<qint64>(file.size, 0) + serverSize);
    file.size = serverSize;
    // Must be set before Next, which would otherwise pick this file again.
    file.done = true;
    arrivedBytes_ += serverSize;
    ShowDone(0);
    Next();
}

void DownloadJob::ShowDone(qint64 currentFile) {
    SetDone(arrivedBytes_ + currentFile);
}

// Files already moved into the target folder stay; only partial files of the others are removed.
void DownloadJob::Discard() {
    for (int i = 0; i < files_.size(); ++i)
        if (!files_[i].done)
            QFile::remove(PartialPath(i));
}
