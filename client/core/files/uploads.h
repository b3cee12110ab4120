#pragma once

#include "core/files/transfer_failures.h"

#include <QObject>
#include <QStringList>

class StorageSession;

// The remote name of an uploaded file: every ".. " becomes ".._" and every " .." becomes
// "_..", so no name a user picks can read as a step up on the server.
QString SafeRemoteName(const QString &name);

// Sending local files and folders to the current remote folder: the one-file primitive
// (quota, a file another program still writes, the replace question, progress, the
// unfinished-upload question) and the folder walk that drops, the upload dialog and the
// mail text use.
class FileUploads : public QObject {
    Q_OBJECT
public:
    // Local folder trees are followed this deep (a link that points to its own folder).
    static constexpr int kMaxFolderDepth = 64;

    explicit FileUploads(StorageSession &session, QObject *parent = nullptr);

    void SetCacheFolder(const QString &folder) { cacheFolder_ = folder; }

    // Uploads `localPath` to the full `remotePath`. Unattended calls (save-back, mail text)
    // ask nothing; quiet ones show no path text or progress. True only when the server
    // confirmed the transfer. The busy flag is taken for the call unless the caller
    // already holds it for a whole list.
    bool UploadFile(const QString &localPath, const QString &remotePath, bool unattended, bool quiet);

    // A folder goes to UploadFolder (and the folder before it is entered again); a file is
    // uploaded into the last listed folder under its safe remote name.
    void UploadPath(const QString &localPath);
    void UploadFolder(const QString &localPath);
    // The upload dialog's choice, sorted without regard to case.
    void UploadList(QStringList localPaths);
    // Writes `text` to the cache folder as `fileName` and uploads it to the home folder.
    bool UploadText(const QString &text, const QString &fileName);
    bool MakeRemoteFolder(const QString &name);

    // One upload operation (a drop, a list) shares these. The files that did not arrive are
    // counted for the operation's one report.
    void BeginOperation(const QString &lastListedFolder);
    int FailureCount() const { return failures_.Count(); }
    void ReportFailures() const { failures_.Report(); }
    void SetLastListedFolder(const QString &folder) { lastListed_ = folder; }
    QString LastListedFolder() const { return lastListed_; }
    bool StopAll() const { return stopAll_; }
    void SetStopAll(bool on) { stopAll_ = on; }
    bool ReplaceAll() const { return replaceAll_; }
    void SetReplaceAll(bool on) { replaceAll_ = on; }
    // A file too large for the free space is refused with "filetoolarge", unless that was
    // said already (a save that waits for room is tried again at every tick).
    void SetTooLargeSaid(bool said) { tooLargeSaid_ = said; }
    // The last UploadFile was refused because the file does not fit.
    bool RefusedForSpace() const { return refusedForSpace_; }

private:
    enum class Question { Go, Skip };
    Question AskBeforeUpload(const QString &localPath, const QString &remotePath, bool unattended);
    bool Send(const QString &localPath, const QString &remotePath, bool showProgress);

    StorageSession &session_;
    QString cacheFolder_;
    QString lastListed_;
    bool replaceAll_ = false;
    bool stopAll_ = false;
    bool tooLargeSaid_ = false;
    bool refusedForSpace_ = false;
    TransferFailures failures_{TransferFailures::Direction::Upload};
    int folderDepth_ = 0;
};
