#pragma once

#include "core/transfers/transfer_job.h"

#include <QList>

// A remote file, or a folder with its tree (walked on the transfer connection), fetched into
// a local folder. Each file arrives in a partial file of the job's own in the transfers
// folder of the cache (private to the user) and is moved into the target folder only whole,
// with the server's size; a cut transfer goes on from the partial file's end (REST).
class DownloadJob : public TransferJob {
    Q_OBJECT
public:
    static constexpr int kMaxFolderDepth = 64;

    // `remotePath` is the entry's full path; `localFolder` the folder it goes into, where it
    // keeps its name; `size` the listing's size of a file (-1 for a folder or unknown).
    DownloadJob(TransferRecord record, const QString &remotePath, bool folder, const QString &partialFolder,
                TransferConnection &connection, QObject *parent = nullptr);

    void Discard() override;
    QString RemotePath() const override { return remotePath_; }

protected:
    void Next() override;

private:
    struct File {
        QString remotePath;
        QString localPath;
        qint64 size = -1;
        bool done = false;
    };
    struct Folder {
        QString remotePath;
        QString localPath;
        int depth = 0;
    };
    void ListNextFolder();
    void TakeListing(const Folder &folder, const QStringList &lines);
    void FetchNextFile();
    void FileArrived(File &file, const QString &partial, qint64 serverSize);
    QString PartialPath(int index) const;
    void ShowDone(qint64 currentFile);

    QString remotePath_;
    QString partialFolder_;
    QList<Folder> toWalk_;
    QList<File> files_;
    qint64 arrivedBytes_ = 0; // of the files already moved to the target folder
};
