/*
 * Sends a file or a folder tree as a list of items worked off one by one. The constructor plans
 * the whole list and adds up its size; Next then runs the first item not yet done, and its
 * callback marks the item and calls Next again until none is left. Done marks stay in the list, so
 * a later Next goes on behind the items already sent.
 */
#include "core/transfers/upload_job.h"

#include "core/files/uploads.h"
#include "core/transfers/transfer_connection.h"
#include "core/util/log.h"

#include <QDir>
#include <QFileInfo>

UploadJob::UploadJob(TransferRecord record, const QString &remotePath, TransferConnection &connection,
                     QObject *parent)
    : TransferJob(std::move(record), connection, parent), remotePath_(remotePath) {
    Plan(record_.localPath, remotePath_, 0);
    qint64 total = 0;
    for (const Item &item : std::as_const(items_))
        total += item.size;
    record_.size = total;
}

// The tree as it is when the job is made; links to folders are not followed (they may lead
// back into the tree or out of it).
void UploadJob::Plan(const QString &localPath, const QString &remotePath, int depth) {
    const QFileInfo info(localPath);
    if (info.isFile()) {
        // Files are tested before the depth limit, so those directly inside the deepest folder
        // still go; a folder at depth 64 does not.
        items_.append({false, localPath, remotePath, info.size()});
        return;
    }
    if (!info.isDir() || depth >= kMaxFolderDepth)
        return;
    // Added before its entries, because the server needs the folder before anything can be stored
    // in it.
    items_.append({true, localPath, remotePath, 0});
    const QFileInfoList entries = QDir(localPath).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() && entry.isDir()) {
            Log(QStringLiteral("Upload of \"%1\" skipped: links to folders are not followed")
                    .arg(entry.filePath()));
            continue;
        }
        const QString name = SafeRemoteName(entry.fileName());
        // An entry whose name yields no safe remote name is left out, a folder with everything
        // below it.
        if (!name.isEmpty())
            Plan(entry.filePath(), remotePath + QLatin1Char('/') + name, depth + 1);
    }
}

void UploadJob::Next() {
    int index = 0;
    while (index < items_.size() && items_[index].done)
        ++index;
    if (index == items_.size()) {
        Finish(TransferResult::Outcome::Finished);
        return;
    }
    const Item &item = items_[index];
    TransferStep step;
    step.remotePath = item.remotePath;
    step.localPath = item.localPath;
    QMetaObject::Connection progress;
    if (item.folder) {
        step.kind = TransferStep::Kind::MakeDir;
    } else {
        // The plan may be old by now, so the file is checked again just before it is sent.
        if (!QFileInfo(item.localPath).isFile()) {
            Finish(TransferResult::Outcome::Failed, QStringLiteral("No readable file ") + item.localPath);
            return;
        }
        step.kind = TransferStep::Kind::Upload;
        step.resumePart = retrying_;
        progress = connect(&connection_, &TransferConnection::progress, this, &UploadJob::ShowDone);
    }
    // The callback takes the index, not the item reference, which ends with this call. For a
    // folder the connection is empty and disconnecting it does nothing.
    connection_.Run(step, [this, index, progress](const TransferStepResult &result) {
        disconnect(progress);
        if (!Succeeded(result))
            return;
        items_[index].done = true;
        // Adds the planned size, even if the file has changed since, so the sum matches the total
        // in the record.
        sentBytes_ += items_[index].size;
        ShowDone(0);
        Next();
    });
}

void UploadJob::ShowDone(qint64 currentFile) {
    // With a first file of 300 bytes confirmed and the second at 200, the job shows 500.
    SetDone(sentBytes_ + currentFile);
}
