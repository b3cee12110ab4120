#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>

class StorageSession;
class TransferQueue;
struct TransferRecord;

// The window's side of its transfers: what the user picked becomes jobs of the queue once
// the questions are answered here (replace a local file, replace a remote one, a file that
// another program still writes), on the window's session and before anything is queued.
// It keeps the window's progress bar on the running transfers and lists the shown folder
// again when an upload into it ended.
class TransferRequests : public QObject {
    Q_OBJECT
public:
    TransferRequests(StorageSession &session, TransferQueue &queue, QObject *parent = nullptr);

    // Entries of the current remote folder (folders with their trees) into `folder`.
    // False when the user stopped at a question.
    bool QueueDownloads(const QStringList &names, const QString &folder);
    // Local files and folders into the remote folder. False when the user stopped.
    bool QueueUploads(QStringList localPaths, const QString &remoteFolder);
    // Files dropped from another program: uploads as above. When the last of them has
    // arrived, none failed and it all took longer than kSoundAfterSeconds, the attention
    // sound plays, so a user who turned away hears that it is done.
    bool QueueDrop(const QStringList &localPaths, const QString &remoteFolder);
    void SetAttentionSound(std::function<void()> sound) { sound_ = std::move(sound); }
    // Files may be dropped or pasted into the current folder now (it is writable).
    bool AcceptsUploads() const;
    // A queued or running transfer works on this entry of the current folder (or inside it):
    // says so ("transfer.entrybusy") and answers true, so the change is not made.
    bool RefuseWhileTransferred(const QStringList &names);
    // The same for full remote paths a move or a paste would change; the message names the
    // entry the transfer works on, as the user reads its path.
    bool RefusePathsWhileTransferred(const QStringList &remotePaths);

    TransferQueue &Queue() { return queue_; }

private:
    struct Drop {
        QSet<quint64> waiting;
        int startedAt = 0; // seconds of the day
        bool failed = false;
    };
    bool Queue(QStringList localPaths, const QString &remoteFolder, QSet<quint64> &queued);
    void OnEnded(const TransferRecord &record);
    // Lists the shown folder again for an upload that ended in it, now or, while the session
    // is busy, once it is idle: the listing that kept it busy may have been read before the
    // upload's file arrived.
    void ListUploadedFolder();

    StorageSession &session_;
    TransferQueue &queue_;
    std::function<void()> sound_;
    QList<Drop> drops_;
    QString uploadedFolder_; // to be listed again once the session is idle
};
