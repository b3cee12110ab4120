#pragma once

#include "core/listing/entry_list_model.h"
#include "core/listing/folder_listing.h"
#include "core/session/edit_monitor_hooks.h"
#include "core/session/idle_work_queue.h"
#include "core/session/request_result.h"
#include "core/session/session_activity.h"
#include "core/session/session_page.h"
#include "core/session/session_upkeep.h"
#include "core/session/sign_in_route.h"
#include "core/util/date_time.h"
#include "core/util/process_services.h"

#include <QMutexLocker>
#include <QObject>
#include <QRecursiveMutex>
#include <QTimer>
#include <functional>
#include <memory>

class RequestChannel;
class SessionWindow;
class TFtpClient;

// One main window's FTP session with the storage service, always through the relay on
// the loopback interface: sign-in and its failures, connection checks and the silent
// reconnect, the busy and cancel flags and the session lock every storage operation
// shares, the keep-alive tick, the quota text, sign-out, the folder listing and the
// server's extension commands.
//
// Every request goes through a call of this class, which takes the session lock, collapses
// "//" in remote paths and runs it on the session's RequestChannel; nothing else drives the
// FTP component or the timers. The timers send nothing while any request is in flight.
//
// The session knows no window: it holds what it is doing as states (SessionActivity; the
// file work of core/files sets them too) and announces texts through its signals; the
// windows decide what to draw. It asks the one question it has through SessionWindow.
class StorageSession : public QObject {
    Q_OBJECT
public:
    enum ConnectionState { NotConnected = 0, Connecting = 1, SignedIn = 2 };
    static constexpr qint64 kNoNumber = -1000; // getsp gave no number

    // `relayPort` kUsersRelayPort: the user's relay, found through its record and started
    // when none runs; another port: the relay on that port (a test's own).
    explicit StorageSession(int relayPort = kUsersRelayPort, QObject *parent = nullptr);
    ~StorageSession() override;
    // The port the session connects to (the player's streams go there too).
    int RelayPort() const { return portInUse_; }

    // The window that answers the session's question; none answers with the defaults.
    void SetWindow(SessionWindow *window) { window_ = window; }
    // The edit monitor's hooks for the keep-alive and the sign-out.
    void SetEditMonitorHooks(EditMonitorHooks hooks) { editMonitors_ = std::move(hooks); }
    int ActiveMonitorCount() const;
    // A process started to open one file: the failures that end the sign-in end it too.
    void SetOpenMode(bool on) { openMode_ = on; }
    bool IsOpenMode() const { return openMode_; }

    // Sign-in; true when signed in with the home folder listed.
    bool Login(const QString &userName, const QString &password);
    void SetConnectionState(int state);
    int ConnectionStateValue() const { return state_; }
    bool IsSignedIn() const { return state_ == SignedIn; }

    // Only a closed socket, an empty reply, 421 or 530 count as a lost connection.
    bool CheckConnection();
    void EnsureConnected();
    void SetBusy(bool on);
    bool Busy() const { return busy_; }
    void CancelOperation();
    bool Cancelled() const { return cancel_; }
    void SetCancel(bool on) { cancel_ = on; }
    // A sign-out or the end of the program has begun: nothing reconnects, and the cancel
    // flag stays set for what an interrupted operation still does, until the next sign-in.
    bool Ending() const { return ending_; }
    // No request is in flight and no session operation is running: the timers and the idle
    // queue may talk to the server.
    bool Idle() const;
    // A track is being opened or played. The player's next request comes when the track
    // ends, at a moment nobody foresees, and a stalled server holds any request for up to
    // the timeout: meanwhile the timers leave out their optional requests (folder check,
    // quota text, new-mail check), and pending saves still go up.
    void SetStreaming(bool on) { streaming_ = on; }

    // Whether an operation the user asked for (an open, a transfer, a change, a drop) may
    // start: now; later, when only background work runs (the keep-alive tick, the status
    // timer's quota request, a thumbnail fetch), whose end it should wait for; or not at all
    // while another of the user's operations or a listing runs, or while signed out. Every
    // entry point asks, so none starts inside another's wait.
    enum class OperationGate { Now, Later, Refused };
    OperationGate MayStartOperation() const;
    // Marks work the user did not ask for, for as long as it lives.
    class BackgroundWork {
    public:
        explicit BackgroundWork(StorageSession &session) : session_(session) {
            if (++session_.background_ == 1)
                session_.activity_.SetBackground(true);
        }
        ~BackgroundWork() {
            if (--session_.background_ == 0) {
                session_.activity_.SetBackground(false);
                session_.BackgroundWorkEnded();
            }
        }
        BackgroundWork(const BackgroundWork &) = delete;
        BackgroundWork &operator=(const BackgroundWork &) = delete;

    private:
        StorageSession &session_;
    };

    // Single requests. Each says whether the server accepted it and why not. A Get of another
    // length than `expectedSize` (the server's SIZE, -1 unknown) or one cut short by
    // CancelOperation fails and leaves the local file as it was.
    RequestResult Get(const QString &remotePath, const QString &localPath, qint64 expectedSize = -1);
    RequestResult Put(const QString &localPath, const QString &remotePath);
    RequestResult Dele(const QString &remotePath);
    RequestResult Mkd(const QString &remotePath);
    RequestResult Rmd(const QString &remotePath);
    RequestResult Rename(const QString &fromPath, const QString &toPath);
    // SIZE of `path`; the number in `size`.
    RequestResult Size(const QString &path);
    bool Connected() const;
    // Ends the running request at once (the transfer's progress does when cancelled).
    void AbortRequest();
    void CancelRequest();
    void CloseDataConnection();
    // The remote folder and file name the last request worked on (a listing sets the folder,
    // a change of folder the folder it reached); cleared so the next request names its own.
    QString RequestFolder() const;
    void ClearRequestFolder();
    void ClearRequestFileName();

    // Progress of the running transfer: the total is set by the transfer's owner, the count
    // follows the component; both go back to 0 when a request ends and on SetBusy(false).
    void SetTransferTotal(qint64 total) { transferTotal_ = total; }
    qint64 TransferTotal() const { return transferTotal_; }
    qint64 TransferCount() const { return transferCount_; }

    QString GetCurrentFolder();
    // CWD to `path` once SIZE found it; not ok without a request when cancelled, already
    // there or empty.
    RequestResult ProtectedCD(const QString &path);
    // The server's size of `path`, -1 when it gave none.
    qint64 RemoteSize(const QString &path) { return Size(path).size; }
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
    // The end of the program: a running request ends at once, QUIT goes out on an idle
    // connection, the timers stop and the idle queue releases its waiters. Callable twice.
    void Shutdown();
    // Writes the window's position for the next window and starts this program again.
    bool ActionNewWindow(int left, int top);

    // The current remote folder + "/" + name.
    QString RemotePathOf(const QString &name);
    // A path below the home folder as the user reads it (special names replaced).
    QString HomeRelativePath(const QString &path) const;
    // The current folder as the path label shows it: relative to the home folder, the home
    // folder itself by its name.
    QString PathLabelText() const;
    void UpdatePathLabel();

    void RefreshListing();
    // The entries of the current remote folder for a walk through a tree (a folder download):
    // listed aside, so the shown listing, the file list and the path label stay as they are.
    QList<TFileFoundData> ListWalkedFolder();
    bool ListingComplete() const { return listingComplete_; }
    bool ListingInProgress() const { return listingInProgress_; }

    SiteReply SendSiteCommand(const QString &name, const QString &argument = {});
    SiteReply SendRawCommand(const QString &line);

    // The keep-alive tick and the status timer's tick (run by their timers; callable).
    void KeepAliveTick();
    void StatusTimerTick();
    // Operations that hold the connection for long hold both ticks while the returned guard
    // lives (pauses nest; the ticks come back with the last one).
    SessionUpkeep::Pause PauseUpkeep() { return SessionUpkeep::Pause(upkeep_); }
    // Lets timers, sockets and window messages run until `done` holds, on the component's
    // wait (requests of the session may run meanwhile); EndPause has it look again. False
    // when the program is quitting.
    bool PauseUntil(const std::function<bool()> &done);
    void EndPause();

    // What the window shows, announced by the session and the file work over it.
    void SelectPage(SessionPage page);
    SessionPage ShownPage() const { return page_; }
    void ShowStatusText(const QString &text) { emit statusText(text); }
    void ShowPathLabel(const QString &text) { emit pathLabel(text); }
    void UpdatePages() { emit pagesChanged(); }
    // What the session is doing (connection, busy, listing, background work, the running
    // activity and its progress), for the windows to draw.
    const SessionActivity &Activity() const { return activity_; }
    // The same states, for the engine's objects that work on the session to set.
    SessionActivity &Announce() { return activity_; }

    // A step of another thread (an edit monitor) that must run on this thread once the
    // session is idle; callable from any thread.
    std::shared_ptr<IdleStep> RunWhenIdle(std::function<void()> step) {
        return idleQueue_.Post(std::move(step));
    }

    FolderListing &Listing() { return listing_; }
    EntryListModel &Model() { return model_; }
    // Holds the session lock for requests in a row that nothing may come between.
    using RequestLock = QMutexLocker<QRecursiveMutex>;
    RequestLock LockRequests();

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
    // How the window's other connections (transfers, the player) sign in as this one did.
    SignInRoute Route() const { return {portInUse_, userName_, password_, proxyText_}; }

    // Where the relay's host is taken from for the FTP connection.
    static constexpr const char *kRelayHost = "127.0.0.1";

signals:
    // The server accepted a sign-in: the credentials on the welcome page have served and the
    // thumbnail view starts off. signedIn follows once the home folder is listed.
    void signInAccepted();
    void signedIn();
    // The sign-in was refused or failed: the password field empties.
    void passwordRejected();
    // The connection was closed on purpose: the welcome page's credentials go.
    void disconnected();
    // A sign-out the user asked for ended: the help panel and the player close, and the
    // user name takes the keyboard focus.
    void signedOut();
    // The session cannot go on (a lost connection, a failed sign-in in open mode).
    void exitRequested();

    void pageSelected(SessionPage page);
    void pagesChanged();
    void statusText(const QString &text);
    void pathLabel(const QString &text);
    void mailIndicator(bool shown);
    // A request of the component ended (each file of an operation is one).
    void requestFinished();
    // The last background work ended: an operation that waited for it may start now.
    void backgroundWorkEnded();
    // Idle() may have turned true (a request ended, the last session operation or background
    // work ended, the user's operation let the session go): what waits for the session asks
    // again. Connect queued: it comes from inside the request that ended.
    void becameIdle();

    // Around a listing, for what the file list does then (sort, enable, focus, cut marks,
    // thumbnails). The keep-alive tick's own batch update is not a listing.
    void listingStarted();
    void listingFinished();
    // A new listing starts: a drop highlight of the old one must go.
    void dropHighlightReset();
    void transferProgress(qint64 count, qint64 total);

private:
    // Tests look at the component and the timers through it (tests/client/session_internals.h).
    friend struct SessionInternals;

    // Marks a session operation (several requests in a row) as running.
    class OperationScope {
    public:
        explicit OperationScope(StorageSession &session) : session_(session) { ++session_.operations_; }
        ~OperationScope() {
            if (--session_.operations_ == 0)
                session_.AnnounceIfIdle();
        }
        OperationScope(const OperationScope &) = delete;
        OperationScope &operator=(const OperationScope &) = delete;

    private:
        StorageSession &session_;
    };
    // One single request under the session lock; refused while another request runs.
    template <typename Call> RequestResult RunRequest(Call call);

    // Finds or starts the relay to connect to; false when no relay can be had.
    bool PrepareRelay();
    // Nothing listened where the relay should: the sign-in says so.
    void SayRelayUnreachable(const QString &why);
    bool NetworkAvailable() const;
    bool ProxyFallbackFound();
    void OnRequestDone();
    void ClearOperands();
    void FinishListing();

    // The connection was lost while files are open for editing: the status line says the
    // saves wait, and one message per loss that the program stays.
    void SayEditsWait();
    // A reconnect after SayEditsWait: the file page comes back.
    void ConnectionBack();
    // A keep-alive tick that found background work running runs once that work has ended.
    void BackgroundWorkEnded();
    // Emits becameIdle when Idle() holds; called wherever it may have turned true.
    void AnnounceIfIdle();

    bool IdleFolderCheckWanted() const;
    bool HasPendingSaves() const;

    SessionWindow *window_ = nullptr;
    EditMonitorHooks editMonitors_;
    std::unique_ptr<RequestChannel> channel_;
    TFtpClient &ftp_;       // the channel's
    QRecursiveMutex &lock_; // the channel's
    FolderListing listing_;
    FolderListing walkListing_;
    bool walking_ = false; // the listing lines go to walkListing_
    EntryListModel model_;
    IdleWorkQueue idleQueue_;
    SessionActivity activity_;
    SessionUpkeep upkeep_;

    int relayPort_;
    int portInUse_;
    int state_ = NotConnected;
    SessionPage page_ = SessionPage::None;
    bool openMode_ = false;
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
    bool ending_ = false;
    qint64 freeSpace_ = kNoNumber;
    qint64 quota_ = kNoNumber;
    bool freeSpaceAnswered_ = false; // the last getsp got a reply
    qint64 transferTotal_ = 0;
    qint64 transferCount_ = 0;
    int operations_ = 0;
    int background_ = 0;
    QString proxyText_;
    qint64 elapsedMs_ = 0;
    int tickDepth_ = 0;
    bool tickDeferred_ = false;
    bool streaming_ = false;
    bool editsWaitSaid_ = false;
    int statusCounter_ = 0;
    bool capturingPwd_ = false;
    bool listingComplete_ = true;
    bool listingInProgress_ = false;
};
