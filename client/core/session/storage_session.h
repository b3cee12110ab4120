#pragma once

#include "core/ftp/ftp_client.h"
#include "core/listing/entry_list_model.h"
#include "core/listing/folder_listing.h"
#include "core/session/idle_work_queue.h"
#include "core/util/date_time.h"
#include "core/util/process_services.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QTimer>

class SessionWindow;

struct SiteReply {
    int code = 0; // 0 when no reply came
    QString text; // the whole reply line, code included
};

// One main window's FTP session with the storage service, always through the relay on
// the loopback interface: sign-in and its failures, connection checks and the silent
// reconnect, the busy and cancel flags and the session lock every storage operation
// shares, the keep-alive tick, the quota text, sign-out, the folder listing and the
// server's extension commands.
//
// Every request goes through a call of this class, which takes the session lock, collapses
// "//" in remote paths, names the request it expects and waits for it; window code never
// drives the FTP component itself. The timers send nothing while any request is in flight.
class TStorageSession : public QObject {
    Q_OBJECT
public:
    enum ConnectionState { NotConnected = 0, Connecting = 1, SignedIn = 2 };
    static constexpr qint64 kNoNumber = -1000; // getsp gave no number
    static constexpr int kTickMs = 5000;

    TStorageSession(SessionWindow &window, int relayPort = kDefaultRelayPort, QObject *parent = nullptr);

    // Sign-in; true when signed in with the home folder listed.
    bool Login(const QString &userName, const QString &password);
    void SetConnectionState(int state);
    int ConnectionStateValue() const { return state_; }
    bool IsSignedIn() const { return state_ == SignedIn; }

    // Only a closed socket, an empty reply, 421 or 530 count as a lost connection.
    bool CheckConnection();
    void EnsureConnected();
    void WaitForRequest();
    void SetBusy(bool on);
    bool Busy() const { return busy_; }
    void CancelOperation();
    bool Cancelled() const { return cancel_; }
    void SetCancel(bool on) { cancel_ = on; }
    // No request is in flight and no session operation is running: the timers and the idle
    // queue may talk to the server.
    bool Idle() const { return ftp_.Ready() && operations_ == 0; }

    // Single requests. Each returns whether the server accepted it; LastStatusCode and
    // LastResponse tell why not.
    bool Get(const QString &remotePath, const QString &localPath);
    bool Put(const QString &localPath, const QString &remotePath);
    bool Dele(const QString &remotePath);
    bool Mkd(const QString &remotePath);
    bool Rmd(const QString &remotePath);
    bool Rename(const QString &fromPath, const QString &toPath);
    int LastStatusCode() const { return ftp_.StatusCode(); }
    QString LastResponse() const { return ftp_.LastResponse(); }

    // Progress of the running transfer: the total is set by the transfer's owner, the count
    // follows the component; both go back to 0 when a request ends and on SetBusy(false).
    void SetTransferTotal(qint64 total) { transferTotal_ = total; }
    qint64 TransferTotal() const { return transferTotal_; }
    qint64 TransferCount() const { return transferCount_; }

    QString GetCurrentFolder();
    bool ProtectedCD(const QString &path);
    qint64 RemoteSize(const QString &path);
    void UpdatePermissions();

    QString GetQuotaString(qint64 freeSpace);
    qint64 ReadFreeSpace();
    bool QuotaCheck();
    bool FreeSpaceCheck();
    bool CheckNewMail();
    TDateTime MeasureTimeDifference();

    void Logout();
    void ConfirmDisconnect();
    void Disconnect();
    // Writes the window's position for the next window and starts this program again.
    bool ActionNewWindow(int left, int top);

    // The current remote folder + "/" + name.
    QString RemotePathOf(const QString &name);
    // A path below the home folder as the user reads it (special names replaced).
    QString HomeRelativePath(const QString &path) const;
    // The current folder as the path label shows it: relative to the home folder.
    QString PathLabelText() const;
    void UpdatePathLabel();

    void RefreshListing();
    bool ListingComplete() const { return listingComplete_; }
    bool ListingInProgress() const { return listingInProgress_; }

    SiteReply SendSiteCommand(const QString &name, const QString &argument = {});
    SiteReply SendRawCommand(const QString &line);

    // The keep-alive tick and the status timer's tick (run by their timers; callable).
    void KeepAliveTick();
    void StatusTimerTick();

    // Steps of other threads (edit monitors) that must run on this thread while idle.
    TIdleWorkQueue &IdleQueue() { return idleQueue_; }

    TFtpClient &Ftp() { return ftp_; }
    TFolderListing &Listing() { return listing_; }
    EntryListModel &Model() { return model_; }
    QRecursiveMutex &SessionLock() { return lock_; }
    QTimer &AliveTimer() { return tmAlive_; }
    QTimer &StatusTimer() { return tmStatusLabel_; }

    QString UserName() const { return userName_; }
    // The password of the last sign-in (the portal sign-in of the help panel sends it).
    QString Password() const { return password_; }
    QString HomeFolder() const { return homeFolder_; }
    QString CurrentFolder() const { return currentFolder_; }
    void SetCurrentFolder(const QString &folder) { currentFolder_ = folder; }
    bool BuddyAccount() const { return buddyAccount_; }
    TDateTime TimeDifference() const { return timeDifference_; }
    bool WriteAllowed() const { return writeAllowed_; }
    bool StreamOnly() const { return streamOnly_; }
    qint64 FreeSpace() const { return freeSpace_; }
    qint64 Quota() const { return quota_; }
    QString ProxyText() const { return proxyText_; }

    // Where the relay's host is taken from for the FTP connection.
    static constexpr const char *kRelayHost = "127.0.0.1";

signals:
    // Around a listing, for what the file list does then (sort, enable, focus, cut marks,
    // thumbnails). The keep-alive tick's own batch update is not a listing.
    void listingStarted();
    void listingFinished();
    // A new listing starts: a drop highlight of the old one must go.
    void dropHighlightReset();
    void transferProgress(qint64 count, qint64 total);

private:
    // Marks a session operation (several requests in a row) as running.
    class OperationScope {
    public:
        explicit OperationScope(TStorageSession &session) : session_(session) { ++session_.operations_; }
        ~OperationScope() { --session_.operations_; }
        OperationScope(const OperationScope &) = delete;
        OperationScope &operator=(const OperationScope &) = delete;

    private:
        TStorageSession &session_;
    };
    template <typename Call> bool RunRequest(FtpRequest request, Call call);

    bool NetworkAvailable() const;
    bool ProxyFallbackFound();
    void OnRequestDone(FtpRequest request, bool ok);
    void ExpectRequest(FtpRequest request);
    void ClearOperands();
    void FinishListing();

    SessionWindow &window_;
    TFtpClient ftp_;
    TFolderListing listing_;
    EntryListModel model_;
    TIdleWorkQueue idleQueue_;
    QRecursiveMutex lock_;
    QTimer tmAlive_;
    QTimer tmStatusLabel_;

    int relayPort_;
    int state_ = NotConnected;
    QString userName_;
    QString password_;
    QString homeFolder_;
    QString currentFolder_;
    bool buddyAccount_ = false;
    TDateTime timeDifference_ = 0;
    bool writeAllowed_ = true;
    bool streamOnly_ = false;
    bool busy_ = false;
    bool cancel_ = false;
    bool waiting_ = true;
    FtpRequest expected_ = FtpRequest::None;
    qint64 freeSpace_ = kNoNumber;
    qint64 quota_ = kNoNumber;
    qint64 transferTotal_ = 0;
    qint64 transferCount_ = 0;
    int operations_ = 0;
    QString proxyText_;
    qint64 elapsedMs_ = 0;
    int tickDepth_ = 0;
    int statusCounter_ = 0;
    bool capturingPwd_ = false;
    bool listingComplete_ = true;
    bool listingInProgress_ = false;
};
