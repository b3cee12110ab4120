#pragma once

#include "core/transfers/transfer_job.h"

#include <QList>

// A local file, or a folder with its tree, sent into a remote folder: folders are made
// (MKD) and files stored under their safe remote names. A cut upload goes on from the part
// the server kept (SITE PARTSIZE, then REST + STOR); a server that keeps none, or refuses
// REST, gets the file from the start.
class UploadJob : public TransferJob {
    Q_OBJECT
public:
    static constexpr int kMaxFolderDepth = 64;

    // `remotePath`: where the file or folder goes (the remote folder, "/", its safe name).
    UploadJob(TransferRecord record, const QString &remotePath, TransferConnection &connection,
              QObject *parent = nullptr);
    QString RemotePath() const override { return remotePath_; }

protected:
    void Next() override;

private:
    struct Item {
        bool folder = false;
        QString localPath;
        QString remotePath;
        qint64 size = 0;
        bool done = false;
    };
    void Plan(const QString &localPath, const QString &remotePath, int depth);
    void ShowDone(qint64 currentFile);

    QString remotePath_;
    QList<Item> items_;
    qint64 sentBytes_ = 0; // of the files the server confirmed
};
