#pragma once

#include "date_time.h"
#include "entry_list_model.h"
#include "folder_listing.h"
#include "ftp_client.h"
#include "process_services.h"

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
class TStorageSession : public QObject {
    Q_OBJECT
public:
    enum ConnectionState { NotConnected = 0, Connecting = 1, SignedIn = 2 };
    static constexpr int kNoNumber = -1000; // getsp gave no number
    static constexpr int kTickMs = 5000;

    TStorageSession(SessionWindow &window, int relayPort = kDefaultRelayPort, QObject *parent = nullptr);

    // Sign-in; true when signed in with the home folder listed.
    bool Login(const QString &userName, const QString &password);
    void SetConnectionState(int state);
    int ConnectionStateValue() const { return state_; }
    bool IsSignedIn() const { return state_ == SignedIn; }

    bool CheckConnection();
    void EnsureConnected();
    void WaitForRequest();
    void SetBusy(bool on);
    bool Busy() const { return busy_; }
    void CancelOperation();
    bool Cancelled() const { return cancel_; }
    void SetCancel(bool on) { cancel_ = on; }

    QString GetCurrentFolder();
    bool ProtectedCD(const QString &path);
    qint64 RemoteSize(const QString &path);
    void UpdatePermissions();

    QString GetQuotaString(int freeSpace);
    int ReadFreeSpace();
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

    void RefreshListing();
    bool ListingComplete() const { return listingComplete_; }
    bool ListingInProgress() const { return listingInProgress_; }

    SiteReply SendSiteCommand(const QString &name, const QString &argument = {});
    SiteReply SendRawCommand(const QString &line);

    // The keep-alive tick and the status timer's tick (run by their timers; callable).
    void KeepAliveTick();
    void StatusTimerTick();

    TFtpClient &Ftp() { return ftp_; }
    TFolderListing &Listing() { return listing_; }
    EntryListModel &Model() { return model_; }
    QRecursiveMutex &SessionLock() { return lock_; }
    QTimer &AliveTimer() { return tmAlive_; }
    QTimer &StatusTimer() { return tmStatusLabel_; }

    QString UserName() const { return userName_; }
    QString HomeFolder() const { return homeFolder_; }
    QString CurrentFolder() const { return currentFolder_; }
    bool BuddyAccount() const { return buddyAccount_; }
    TDateTime TimeDifference() const { return timeDifference_; }
    bool WriteAllowed() const { return writeAllowed_; }
    bool StreamOnly() const { return streamOnly_; }
    int FreeSpace() const { return freeSpace_; }
    int Quota() const { return quota_; }
    QString ProxyText() const { return proxyText_; }

    // Where the relay's host is taken from for the FTP connection.
    static constexpr const char *kRelayHost = "127.0.0.1";

private:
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
    int freeSpace_ = kNoNumber;
    int quota_ = kNoNumber;
    QString proxyText_;
    qint64 elapsedMs_ = 0;
    int tickDepth_ = 0;
    int statusCounter_ = 0;
    bool capturingPwd_ = false;
    bool listingComplete_ = true;
    bool listingInProgress_ = false;
};
