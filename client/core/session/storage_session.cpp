#include "core/session/storage_session.h"

#include "core/ftp/window_messages.h"
#include "core/session/command_replies.h"
#include "core/session/request_channel.h"
#include "core/session/session_window.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/settings_store.h"
#include "core/util/system_proxy.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "core/util/text_utils.h"
#include "core/util/user_relay.h"

#include <QMutexLocker>
#include <QNetworkInformation>

namespace {

// Holds only from construction on; Login and EnsureConnected both put the longer value below in
// its place.
constexpr int kFirstTimeoutSeconds = 15;
constexpr int kSignedInTimeoutSeconds = 60;
// A server that answers every ENCF with 200 must not keep the listing going forever.
constexpr int kMaxCompanyFolders = 10000;

using Locker = QMutexLocker<QRecursiveMutex>;

} // namespace

StorageSession::StorageSession(int relayPort, QObject *parent)
    : QObject(parent), channel_(std::make_unique<RequestChannel>()), ftp_(channel_->Ftp()),
      lock_(channel_->Lock()), listing_(this), model_(listing_, this), idleQueue_([this] { return Idle(); }),
      relayPort_(relayPort), portInUse_(relayPort) {
    ftp_.Settings().host = QLatin1String(kRelayHost);
    ftp_.Settings().port = QString::number(relayPort);
    ftp_.Settings().timeoutSeconds = kFirstTimeoutSeconds;
    ftp_.Settings().passive = true;
    connect(&ftp_, &TFtpClient::displayFile, this,
            [this](const QString &line) { (walking_ ? walkListing_ : listing_).OnListingLine(line); });
    connect(&ftp_, &TFtpClient::display, this, [this](const QString &line) {
        if (capturingPwd_)
            currentFolder_ = FolderFromPwdReply(line);
    });
    connect(&ftp_, &TFtpClient::command, this, [](const QString &line) {
        if (line.contains(QStringLiteral("RN")))
            Log(MaskSecrets(line));
    });
    connect(channel_.get(), &RequestChannel::requestDone, this, &StorageSession::OnRequestDone);
    connect(channel_.get(), &RequestChannel::requestDone, this, &StorageSession::requestFinished);
    connect(channel_.get(), &RequestChannel::requestDone, this, &StorageSession::AnnounceIfIdle);
    connect(this, &StorageSession::becameIdle, &idleQueue_, &IdleWorkQueue::RunPending, Qt::QueuedConnection);
    connect(&ftp_, &TFtpClient::progress, this, [this](qint64 bytes) {
        transferCount_ = bytes;
        emit transferProgress(transferCount_, transferTotal_);
    });
    connect(&ftp_, &TFtpClient::sessionClosed, this, [this] { ftp_.Close(); });
    connect(&listing_, &FolderListing::statusText, this, &StorageSession::statusText);

    connect(&upkeep_, &SessionUpkeep::keepAliveTick, this, &StorageSession::KeepAliveTick);
    connect(&upkeep_, &SessionUpkeep::statusTick, this, &StorageSession::StatusTimerTick);
}

// ---- the window and the edit monitors ----------------------------------------------------

void StorageSession::SelectPage(SessionPage page) {
    page_ = page;
    emit pageSelected(page);
}

bool StorageSession::IdleFolderCheckWanted() const {
    return !window_ || window_->IdleFolderCheckWanted();
}

int StorageSession::ActiveMonitorCount() const {
    return editMonitors_.activeMonitorCount ? editMonitors_.activeMonitorCount() : 0;
}

bool StorageSession::HasPendingSaves() const {
    return editMonitors_.hasPendingSaves && editMonitors_.hasPendingSaves();
}

// ---- requests -------------------------------------------------------------------------

StorageSession::~StorageSession() = default;

StorageSession::RequestLock StorageSession::LockRequests() {
    return RequestLock(&lock_);
}

bool StorageSession::Idle() const {
    return ftp_.Ready() && operations_ == 0;
}

bool StorageSession::Connected() const {
    return ftp_.Connected();
}

void StorageSession::AbortRequest() {
    ftp_.Abort();
}

void StorageSession::CancelRequest() {
    ftp_.Cancel();
}

void StorageSession::CloseDataConnection() {
    ftp_.CloseDataConnection();
}

QString StorageSession::RequestFolder() const {
    return ftp_.Settings().remoteFolder;
}

void StorageSession::ClearRequestFolder() {
    ftp_.Settings().remoteFolder.clear();
}

void StorageSession::ClearRequestFileName() {
    ftp_.Settings().remoteFileName.clear();
}

void StorageSession::OnRequestDone() {
    transferCount_ = 0;
    transferTotal_ = 0;
}

void StorageSession::ClearOperands() {
    ftp_.Settings().localFileName.clear();
    ftp_.Settings().remoteFolder.clear();
    ftp_.Settings().remoteFileName.clear();
}

SiteReply StorageSession::SendRawCommand(const QString &line) {
    Log(MaskSecrets(line));
    if (!ftp_.Ready()) {
        // Another request is still running (this one came from inside its wait).
        Log(QStringLiteral("ftp.LastResponse = (not sent: a request is running)"));
        return {0, {}, QStringLiteral("Another request is running")};
    }
    const bool answered = ftp_.Quote(line) || ftp_.StatusCode() != 0;
    SiteReply reply;
    if (answered) {
        reply.code = ftp_.StatusCode();
        reply.text = ftp_.LastResponse().section(QLatin1Char('\n'), -1);
    } else {
        reply.localError = ftp_.LastError();
    }
    // The folder password comes back in the reply text.
    const bool secretReply = line.startsWith(QStringLiteral("SITE GETFOLDERPASS"), Qt::CaseInsensitive);
    Log(QStringLiteral("ftp.LastResponse = ") +
        (secretReply && reply.code == 200 ? QStringLiteral("200 ****") : MaskSecrets(reply.text)));
    return reply;
}

template <typename Call> RequestResult StorageSession::RunRequest(Call call) {
    OperationScope operation(*this);
    Locker lock(&lock_);
    if (!ftp_.Ready()) {
        Log(QStringLiteral("Request not sent: another request is running"));
        return {false, 0, {}, QStringLiteral("Another request is running")};
    }
    return channel_->Run(call);
}

RequestResult StorageSession::Get(const QString &remotePath, const QString &localPath, qint64 expectedSize) {
    return RunRequest([&] {
        ftp_.Settings().remoteFolder.clear();
        ftp_.Settings().remoteFileName = CollapseSlashes(remotePath);
        ftp_.Settings().localFileName = localPath;
        ftp_.Settings().expectedSize = expectedSize;
        return ftp_.Get();
    });
}

RequestResult StorageSession::Put(const QString &localPath, const QString &remotePath) {
    return RunRequest([&] {
        ftp_.Settings().remoteFileName = CollapseSlashes(remotePath);
        ftp_.Settings().localFileName = localPath;
        return ftp_.Put();
    });
}

RequestResult StorageSession::Dele(const QString &remotePath) {
    return RunRequest([&] {
        ftp_.Settings().remoteFileName = CollapseSlashes(remotePath);
        return ftp_.Delete();
    });
}

RequestResult StorageSession::Mkd(const QString &remotePath) {
    return RunRequest([&] {
        ftp_.Settings().remoteFileName = CollapseSlashes(remotePath);
        return ftp_.MakeDir();
    });
}

RequestResult StorageSession::Rmd(const QString &remotePath) {
    return RunRequest([&] {
        ftp_.Settings().remoteFileName = CollapseSlashes(remotePath);
        return ftp_.RemoveDir();
    });
}

RequestResult StorageSession::Rename(const QString &fromPath, const QString &toPath) {
    return RunRequest([&] {
        ftp_.Settings().remoteFileName = CollapseSlashes(fromPath);
        return ftp_.Rename(CollapseSlashes(toPath));
    });
}

SiteReply StorageSession::SendSiteCommand(const QString &name, const QString &argument) {
    QString line = QStringLiteral("SITE ") + name;
    if (!argument.isEmpty())
        line += QLatin1Char(' ') + argument;
    return SendRawCommand(line);
}

// ---- connection -------------------------------------------------------------------------

void StorageSession::SetConnectionState(int state) {
    state_ = state;
    activity_.SetConnection(SessionActivity::Connection(state));
    if (state == NotConnected) {
        activity_.SetBusy(false);
        ShowPathLabel(QString());
        // The page first: selecting a page clears the status line, which must keep saying so.
        SelectPage(SessionPage::None);
        ShowStatusText(GetText(QStringLiteral("notconnected")));
    } else if (state == Connecting) {
        ShowStatusText(GetText(QStringLiteral("connecting")));
        activity_.SetBusy(true);
    }
    UpdatePages();
}

bool StorageSession::CheckConnection() {
    {
        Locker lock(&lock_);
        // A file error (550, 552, ...) leaves the session as it was; only the server's own
        // word that it is going (421) or that the session is not signed in (530) ends it.
        const QString reply = ftp_.LastResponse();
        const int code = reply.left(3).toInt();
        if (reply.isEmpty() || !IsDigit(reply.at(0)))
            ftp_.Close();
        else if (ftp_.Connected() && (code == 421 || code == 530))
            ftp_.Close();
    }
    ftp_.Settings().passive = true;
    return ftp_.Connected();
}

void StorageSession::EnsureConnected() {
    {
        Locker lock(&lock_);
        ftp_.Settings().timeoutSeconds = kSignedInTimeoutSeconds;
        if (!ftp_.Connected() && !cancel_ && !busy_ && !ending_) {
            // A relay that died is started again first; the component tries a refused
            // connection again for a few seconds, while the relay begins to listen. The
            // user's relay may come back on another port.
            bool relayStarted = false;
            if (relayPort_ == kUsersRelayPort)
                PrepareRelay();
            else
                relayStarted = CountProcesses(RelayProgramPath()) == 0 && LaunchRelay(relayPort_);
            // Silent reconnect with the stored credentials; the server starts in the home folder.
            Log(QStringLiteral("Reconnecting"));
            activity_.SetConnection(SessionActivity::Connection::Reconnecting);
            const auto reconnect = [this] { ftp_.Connect(); };
            reconnect();
            // Nothing listens although a relay seems to run: the user's relay ended since its
            // record was read, or, on a port of its own, a relay of that name hangs or listens
            // in another network. One is started all the same; beside a relay that does
            // listen on that port it would end at once.
            if (!ftp_.Connected() && !relayStarted && !ending_ &&
                ftp_.LastError().contains(QStringLiteral("refused"), Qt::CaseInsensitive) &&
                (relayPort_ == kUsersRelayPort ? PrepareRelay() : LaunchRelay(relayPort_)))
                reconnect();
            ftp_.Settings().remoteFolder.clear();
        }
    }
    if (CheckConnection()) {
        SetConnectionState(SignedIn);
        UpdatePages();
    } else {
        activity_.SetConnection(SessionActivity::Connection(state_));
    }
}

bool StorageSession::PrepareRelay() {
    if (relayPort_ != kUsersRelayPort) {
        if (CountProcesses(RelayProgramPath()) == 0)
            LaunchRelay(relayPort_);
        return true;
    }
    // The relay's start is waited for as a request is, without the user's input meanwhile.
    const std::optional<int> port = EnsureUserRelay([this](int ms) { return ftp_.Pause(ms, true); });
    if (!port)
        return false;
    portInUse_ = *port;
    ftp_.Settings().port = QString::number(portInUse_);
    return true;
}

void StorageSession::SayRelayUnreachable(const QString &why) {
    Log(QStringLiteral("Sign-in: no relay could be reached: ") + why);
    SetConnectionState(NotConnected);
    ShowMessageByKey(QStringLiteral("relayunreachable"), MessageKind::Error, MessageButtons::Ok);
}

bool StorageSession::NetworkAvailable() const {
    // Where no backend reports reachability the network counts as available.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation *info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

bool StorageSession::ProxyFallbackFound() {
    proxyText_ = SystemFtpProxyText();
    return !proxyText_.isEmpty();
}

bool StorageSession::Login(const QString &userName, const QString &password) {
    OperationScope operation(*this);
    busy_ = false;
    cancel_ = false;
    ending_ = false;
    SetConnectionState(Connecting);
    if (!PrepareRelay()) {
        SayRelayUnreachable(QStringLiteral("none runs and none could be started"));
        if (openMode_)
            emit exitRequested();
        return false;
    }

    // Only a hint: a server on this machine or the local network answers without a default
    // route, and the connection attempt below says whether anybody does.
    if (!NetworkAvailable())
        Log(QStringLiteral("The system reports no network; trying the connection anyway"));

    FtpSettings &settings = ftp_.Settings();
    SignInRoute{portInUse_, userName, password, proxyText_}.ApplyTo(settings);
    settings.passive = true;
    settings.timeoutSeconds = kSignedInTimeoutSeconds;

    const bool connected = ftp_.Connect();
    // Only a sign-in the server accepted counts: a refusal (531, 532, 533) can leave the
    // connection open, and an open connection alone is no sign-in.
    const bool accepted =
        connected && (ftp_.LastResponse().contains(QStringLiteral("230")) || CheckConnection());

    if (!accepted) {
        const int code = ftp_.StatusCode();
        ftp_.Close();
        if (code == 531 || code == 532) {
            SetConnectionState(NotConnected);
            emit passwordRejected();
            ShowMessageByKey(code == 531 ? QStringLiteral("repeatedlybad") : QStringLiteral("alreadybad"),
                             MessageKind::Error, MessageButtons::Ok);
        } else if (code == 533) {
            Log(ftp_.LastResponse());
            SetConnectionState(NotConnected);
            ShowMessageByKey(QStringLiteral("toomanyconnections"), MessageKind::Error, MessageButtons::Ok);
        } else if (code == 0 && ProxyFallbackFound()) {
            // No server answered: the next sign-in goes through the system's proxy.
            activity_.SetBusy(false);
            UpdatePages();
        } else if (code == 0 && settings.connectionType == FtpConnectionType::Direct &&
                   ftp_.LastError().contains(QStringLiteral("refused"), Qt::CaseInsensitive)) {
            // Nothing listens on the relay's port: the relay is gone, not the service.
            SayRelayUnreachable(ftp_.LastError());
        } else if (code == 0) {
            // Nobody answered (the relay found no server): the name and the password were
            // never judged, so they stay.
            Log(QStringLiteral("Sign-in: the storage service could not be reached: ") + ftp_.LastError());
            SetConnectionState(NotConnected);
            ShowMessageByKey(QStringLiteral("serviceunreachable"), MessageKind::Error, MessageButtons::Ok);
        } else {
            emit passwordRejected();
            ftp_.Settings().password.clear();
            SetConnectionState(NotConnected);
            ShowMessageByKey(QStringLiteral("connectfail"), MessageKind::Error, MessageButtons::Ok);
        }
        if (openMode_)
            emit exitRequested();
        return false;
    }

    Log(ftp_.LastResponse());
    buddyAccount_ = IsBuddyReply(ftp_.LastResponse());
    userName_ = userName;
    password_ = password;
    emit signInAccepted();
    SelectPage(SessionPage::Files);
    ftp_.TypeImage();
    homeFolder_ = GetCurrentFolder();
    timeDifference_ = MeasureTimeDifference();
    listing_.SetTimeDifference(timeDifference_);
    SetConnectionState(SignedIn);
    UpdatePermissions();
    if (!buddyAccount_)
        emit mailIndicator(CheckNewMail());
    RefreshListing();
    emit signedIn();
    upkeep_.Start();
    return true;
}

void StorageSession::SetBusy(bool on) {
    if (on) {
        busy_ = true;
        activity_.SetBusy(true);
        return;
    }
    busy_ = false;
    // With files open for editing a lost connection is waited out on the file page (the
    // keep-alive reconnects): the sign-in page would look as if the edits were gone.
    const bool editsWait = state_ == SignedIn && (HasPendingSaves() || ActiveMonitorCount() > 0);
    SetConnectionState(CheckConnection() || editsWait ? SignedIn : NotConnected);
    activity_.SetBusy(false);
    activity_.EndActivity();
    // Once the program or the session is ending, what comes after the operation stops too.
    cancel_ = ending_;
    transferCount_ = 0;
    transferTotal_ = 0;
    ClearOperands();
    AnnounceIfIdle();
}

StorageSession::OperationGate StorageSession::MayStartOperation() const {
    if (!IsSignedIn() || ending_)
        return OperationGate::Refused;
    if (background_ > 0)
        return OperationGate::Later;
    if (busy_ || listingInProgress_ || !listingComplete_ || !Idle())
        return OperationGate::Refused;
    return OperationGate::Now;
}

bool StorageSession::PauseUntil(const std::function<bool()> &done) {
    return ftp_.PauseUntil(done);
}

void StorageSession::EndPause() {
    ftp_.EndPause();
}

void StorageSession::CancelOperation() {
    cancel_ = true;
    ftp_.CloseDataConnection();
    activity_.EndActivity();
    ShowStatusText(GetQuotaString(-1));
    UpdatePathLabel();
}

// ---- folders ----------------------------------------------------------------------------

QString StorageSession::GetCurrentFolder() {
    OperationScope operation(*this);
    EnsureConnected();
    Locker lock(&lock_);
    capturingPwd_ = true;
    const bool ok = ftp_.Pwd();
    capturingPwd_ = false;
    if (!ok)
        Log(QStringLiteral("PWD failed"));
    else if (currentFolder_.isEmpty())
        Log(QStringLiteral("PWD failed."));
    return currentFolder_;
}

RequestResult StorageSession::Size(const QString &path) {
    if (!CheckConnection())
        return channel_->LastResult(false);
    ftp_.Settings().remoteFileName = path;
    const bool ok = ftp_.Size();
    RequestResult result = channel_->LastResult(ok);
    if (ok)
        result.size = ftp_.SizeResult();
    return result;
}

RequestResult StorageSession::ProtectedCD(const QString &path) {
    Log(QStringLiteral("ProtectedCD('%1')").arg(path));
    if (cancel_)
        return {};
    if (ftp_.Settings().remoteFolder == path) {
        Log(QStringLiteral("No CWD needed."));
        return {};
    }
    if (path.isEmpty())
        return {};
    OperationScope operation(*this);
    EnsureConnected();
    Locker lock(&lock_);
    if (const RequestResult size = Size(path); size.size <= 0) {
        RequestResult refused = size;
        refused.ok = false;
        return refused;
    }
    ftp_.Settings().localFileName.clear();
    ftp_.Settings().remoteFileName.clear();
    ftp_.Settings().remoteFolder = CollapseSlashes(path);
    const bool ok = ftp_.Cwd();
    return channel_->LastResult(ok);
}

void StorageSession::UpdatePermissions() {
    OperationScope operation(*this);
    EnsureConnected();
    Locker lock(&lock_);
    ftp_.Pwd();
    const int first = SendSiteCommand(QStringLiteral("GETPERMS")).code;
    writeAllowed_ = first != 201 && first != 205;
    streamOnly_ = SendSiteCommand(QStringLiteral("GETPERMS")).code == 205;
}

QString StorageSession::RemotePathOf(const QString &name) {
    return GetCurrentFolder() + QLatin1Char('/') + name;
}

QString StorageSession::HomeRelativePath(const QString &path) const {
    return listing_.DisplayName(TextAfter(homeFolder_ + QLatin1Char('/'), path), false);
}

QString StorageSession::PathLabelText() const {
    // The label names the folder the list shows: a walk through a tree moves the connection's
    // current folder, not the list.
    const QString shown = listing_.RemoteFolder().isEmpty() ? currentFolder_ : listing_.RemoteFolder();
    QString path = shown;
    const qsizetype home = homeFolder_.isEmpty() ? -1 : path.indexOf(homeFolder_);
    if (home >= 0)
        path.replace(home, homeFolder_.size(), QStringLiteral("/"));
    const qsizetype doubled = path.indexOf(QStringLiteral("//"));
    if (doubled >= 0)
        path.remove(doubled, 1);
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        path.remove(slash, 1);
    // At home the label names the home folder: an empty label looks like nothing was listed.
    if (path.isEmpty() && !shown.isEmpty())
        return listing_.DisplayName(homeFolder_.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty),
                                    true);
    return listing_.DisplayName(path, true);
}

void StorageSession::UpdatePathLabel() {
    ShowPathLabel(PathLabelText());
}

// ---- quota and mail -------------------------------------------------------------------

qint64 StorageSession::ReadFreeSpace() {
    const SiteReply reply = SendSiteCommand(QStringLiteral("getsp"));
    freeSpaceAnswered_ = reply.code != 0;
    if (reply.code == 0)
        return kNoNumber;
    freeSpace_ = ReplyNumber(reply.text, 2, kNoNumber);
    quota_ = ReplyNumber(reply.text, 3, kNoNumber);
    return freeSpace_;
}

QString StorageSession::GetQuotaString(qint64 freeSpace) {
    if (!CheckConnection())
        return GetText(QStringLiteral("notconnected"));
    if (!listingComplete_)
        Log(QStringLiteral("GetQuotaString: not files.ListDone"));
    if (freeSpace == -1)
        freeSpace = ReadFreeSpace();
    // A shared folder's guest is shown the folder, not its owner's storage.
    if (buddyAccount_)
        return FormatText(
            GetText(QStringLiteral("buddyquotastring")),
            {listing_.DisplayName(homeFolder_.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty),
                                  true),
             userName_});
    if (freeSpace_ == kNoNumber && quota_ == kNoNumber)
        return FormatText(GetText(QStringLiteral("unlimitedquotastring")), {userName_});
    // Over the quota the server reports less than nothing free: the use says so, the free
    // space shows none.
    return FormatText(GetText(QStringLiteral("quotastring")),
                      {userName_, double(quota_ - freeSpace) / 1024.0, qlonglong(quota_ / 1024),
                       double(qMax<qint64>(freeSpace, 0)) / 1024.0});
}

bool StorageSession::QuotaCheck() {
    const qint64 first = ReadFreeSpace();
    const bool firstAnswered = freeSpaceAnswered_;
    const qint64 second = ReadFreeSpace();
    // No answer (a request still running, a lost connection) says nothing about the quota.
    if (!firstAnswered || !freeSpaceAnswered_) {
        Log(QStringLiteral("QuotaCheck: getsp got no answer; the quota is unknown"));
        return false;
    }
    if ((second == kNoNumber && quota_ == kNoNumber) || first >= 0)
        return false;
    ShowMessageByKey(buddyAccount_ ? QStringLiteral("quotaexceeded.buddy") : QStringLiteral("quotaexceeded"),
                     MessageKind::Error, MessageButtons::Ok);
    return true;
}

bool StorageSession::FreeSpaceCheck() {
    const qint64 freeSpace = ReadFreeSpace();
    if (freeSpace == kNoNumber)
        return true;
    const bool room = freeSpace >= 1;
    if (!room)
        ShowMessageByKey(QStringLiteral("nospace"), MessageKind::Warning, MessageButtons::Ok);
    ShowStatusText(GetQuotaString(freeSpace));
    return room;
}

bool StorageSession::CheckNewMail() {
    if (buddyAccount_ || !CheckConnection())
        return false;
    return NewMailFromReply(SendSiteCommand(QStringLiteral("CHKMAIL")).text);
}

TDateTime StorageSession::MeasureTimeDifference() {
    if (!CheckConnection())
        return 0;
    const SiteReply reply = SendRawCommand(QStringLiteral("SITE SYSTIM"));
    if (reply.code == 0)
        return 0;
    return TimeDifferenceFromSystim(reply.text, CurrentClock().Now());
}

// ---- listing ----------------------------------------------------------------------------

void StorageSession::RefreshListing() {
    OperationScope operation(*this);
    listingInProgress_ = true;
    if (!CheckConnection()) {
        listingInProgress_ = false;
        return;
    }
    // The tick comes again once the listing is finished.
    const SessionUpkeep::Pause pause(upkeep_, SessionUpkeep::Ticks::KeepAliveOnly);
    listingComplete_ = false;
    activity_.SetBusy(true);
    activity_.SetListing(true);
    emit listingStarted();

    const QString folder = GetCurrentFolder();
    FtpSettings &settings = ftp_.Settings();
    settings.remoteFileName.clear();
    settings.remoteFolder = folder;
    settings.displayFileMode = true;
    listing_.BeginListing(folder, homeFolder_);

    ftp_.TypeAscii();
    const SiteReply shared = SendSiteCommand(QStringLiteral("GETSHARED"));
    listing_.SetSharedNames(SharedNamesFromReply(shared.code, shared.text));

    QStringList company;
    SiteReply encf = SendSiteCommand(QStringLiteral("ENCF"), QStringLiteral("1"));
    while (encf.text.startsWith(QStringLiteral("200")) && company.size() < kMaxCompanyFolders) {
        company.append(encf.text.section(QLatin1Char(' '), 1));
        encf = SendSiteCommand(QStringLiteral("ENCF"), QString::number(company.size() + 1));
    }
    listing_.SetCompanyNames(company);

    emit dropHighlightReset();
    if (!ftp_.List())
        Log(QStringLiteral("LIST failed: ") + ftp_.LastResponse() + QLatin1Char(' ') + ftp_.LastError());
    ftp_.TypeImage();
    settings.displayFileMode = false;
    listing_.AddParentEntryIfNeeded();
    FinishListing();
}

QList<TFileFoundData> StorageSession::ListWalkedFolder() {
    OperationScope operation(*this);
    if (!CheckConnection())
        return {};
    const QString folder = GetCurrentFolder();
    FtpSettings &settings = ftp_.Settings();
    settings.remoteFileName.clear();
    settings.remoteFolder = folder;
    walkListing_.BeginListing(folder, homeFolder_);
    ftp_.TypeAscii();
    walking_ = true;
    settings.displayFileMode = true;
    if (!ftp_.List())
        Log(QStringLiteral("LIST failed: ") + ftp_.LastResponse() + QLatin1Char(' ') + ftp_.LastError());
    settings.displayFileMode = false;
    walking_ = false;
    ftp_.TypeImage();
    return walkListing_.Entries();
}

void StorageSession::FinishListing() {
    listingComplete_ = true;
    activity_.SetListing(false);
    emit listingFinished();
    UpdatePages();
    FreeSpaceCheck(); // warns when the storage is full, and refreshes the quota text
    if (freeSpace_ == kNoNumber)
        ShowStatusText(GetQuotaString(kNoNumber)); // no limit: the check showed nothing
    const QString pathLabel = PathLabelText();
    if (pathLabel == GetText(QStringLiteral("inbox.name")))
        emit mailIndicator(false); // the mailbox is being looked at
    listingInProgress_ = false;
    ShowPathLabel(pathLabel);
    activity_.SetBusy(false);
}

// ---- timers -----------------------------------------------------------------------------

void StorageSession::KeepAliveTick() {
    // A tick that fires inside a request's wait skips its turn: its commands would be
    // refused or answered out of order.
    if (!Idle() || busy_ || !listingComplete_ || background_ > 0) {
        // The status timer's tick comes at the same moments as this one: skipped for it,
        // no tick would ever run while the user is idle.
        if (background_ > 0 && tickDepth_ == 0)
            tickDeferred_ = true;
        return;
    }
    // Files open for editing and saves that wait need the server: a lost connection is
    // tried again silently at every tick rather than given up, so an edit saved meanwhile
    // goes up once it is back. The edit monitors' own steps go first, and the next attempt
    // comes a whole interval later.
    if ((HasPendingSaves() || ActiveMonitorCount() > 0) && !CheckConnection()) {
        if (idleQueue_.PendingCount() > 0)
            return;
        {
            const SessionUpkeep::Pause pause(upkeep_, SessionUpkeep::Ticks::KeepAliveOnly);
            SayEditsWait();
            EnsureConnected();
        }
        if (!CheckConnection())
            return;
        ConnectionBack();
    }
    if (IsSignedIn() && !CheckConnection()) {
        SetConnectionState(NotConnected);
        ShowMessageByKey(QStringLiteral("lostconn"), MessageKind::Error, MessageButtons::Ok);
        emit exitRequested();
        return;
    }
    if (busy_ || !listingComplete_ || tickDepth_ > 0)
        return;
    BackgroundWork background(*this);
    busy_ = true;
    activity_.SetListing(true);
    ++tickDepth_;
    elapsedMs_ += upkeep_.IntervalMs();
    if (elapsedMs_ >= 10000LL * upkeep_.IntervalMs())
        elapsedMs_ = 0;
    {
        const SessionUpkeep::Pause pause(upkeep_, SessionUpkeep::Ticks::KeepAliveOnly);
        Locker lock(&lock_);
        if (ftp_.Connected() && listingComplete_) {
            if (HasPendingSaves())
                editMonitors_.runPendingSavePass();
            else if (page_ == SessionPage::Files && elapsedMs_ % 60000 == 0 && !streaming_)
                ShowStatusText(GetQuotaString(-1));
            if (!HasPendingSaves() && IdleFolderCheckWanted() && !streaming_)
                GetCurrentFolder();
            if (editMonitors_.runFinishedFilesPass)
                editMonitors_.runFinishedFilesPass();
        }
    }
    busy_ = false;
    --tickDepth_;
    activity_.SetListing(false);
    if (page_ == SessionPage::Files && !streaming_) {
        const QString waiting = editMonitors_.waitingText ? editMonitors_.waitingText() : QString();
        ShowStatusText(waiting.isEmpty() ? GetQuotaString(-1) : waiting);
    }
    if (elapsedMs_ % 60000 == 0 && IsSignedIn() && !streaming_)
        emit mailIndicator(CheckNewMail());
}

void StorageSession::SayEditsWait() {
    ShowStatusText(GetText(QStringLiteral("editswait")));
    if (editsWaitSaid_)
        return;
    editsWaitSaid_ = true;
    ShowMessageByKey(QStringLiteral("lostconn.editing"), MessageKind::Warning, MessageButtons::Ok);
}

void StorageSession::ConnectionBack() {
    if (!editsWaitSaid_)
        return;
    editsWaitSaid_ = false;
    Log(QStringLiteral("The connection is back; waiting saves go up"));
    if (page_ == SessionPage::None) {
        SelectPage(SessionPage::Files);
        RefreshListing();
    }
}

void StorageSession::AnnounceIfIdle() {
    if (Idle())
        emit becameIdle();
}

void StorageSession::BackgroundWorkEnded() {
    emit backgroundWorkEnded();
    AnnounceIfIdle();
    if (!tickDeferred_ || ending_)
        return;
    tickDeferred_ = false;
    QTimer::singleShot(0, this, &StorageSession::KeepAliveTick);
}

void StorageSession::StatusTimerTick() {
    if (!Idle() || busy_ || !listingComplete_ || tickDepth_ > 0 || background_ > 0 || streaming_)
        return;
    BackgroundWork background(*this);
    {
        Locker lock(&lock_);
        if (ftp_.Connected() && Idle() && !busy_ && listingComplete_ && statusCounter_ % 12 == 0 &&
            page_ == SessionPage::Files)
            ShowStatusText(GetQuotaString(-1));
    }
    ++statusCounter_;
}

// ---- sign-out ---------------------------------------------------------------------------

void StorageSession::Disconnect() {
    ending_ = true;
    cancel_ = true;
    SetConnectionState(NotConnected);
    // A sign-out in the middle of a transfer ends the transfer and with it the connection;
    // QUIT would be refused while the request runs.
    if (!ftp_.Ready())
        ftp_.Abort();
    Locker lock(&lock_);
    if (ftp_.Connected()) {
        ftp_.Quit();
    }
    listing_.EmptyList();
    emit disconnected();
    ftp_.Settings().password.clear();
}

void StorageSession::ConfirmDisconnect() {
    if (ActiveMonitorCount() > 0) {
        const MessageResult answer =
            ShowMessageByKey(QStringLiteral("fileopenwarning"), MessageKind::Warning, MessageButtons::YesNo);
        if (answer == MessageResult::Cancel) {
            SetConnectionState(NotConnected);
            return;
        }
    }
    SetConnectionState(SignedIn);
    const MessageResult answer =
        ShowMessageByKey(QStringLiteral("disconnect"), MessageKind::Warning, MessageButtons::YesNo);
    if (answer == MessageResult::Yes) {
        if (busy_) {
            cancel_ = true;
            // Queued steps of the running work see the flag before the connection goes.
            LetWindowMessagesRun();
        }
        Disconnect();
        SetConnectionState(NotConnected);
        UpdatePages();
    } else {
        SetConnectionState(SignedIn);
    }
    UpdatePages();
}

void StorageSession::Logout() {
    if (listingInProgress_ || !IsSignedIn())
        return;
    if (CheckConnection() && ftp_.Settings().userName != userName_ && ftp_.Settings().password != password_) {
        // Other credentials were put into the component meanwhile.
        if (busy_) {
            cancel_ = true;
            // Queued steps of the running work see the flag before the connection goes.
            LetWindowMessagesRun();
        }
        Disconnect();
        UpdatePages();
        emit signedOut();
        return;
    }
    if (CheckConnection()) {
        ConfirmDisconnect();
        if (IsSignedIn())
            return;
    }
    emit signedOut();
}

void StorageSession::Shutdown() {
    ending_ = true;
    cancel_ = true;
    upkeep_.Stop();
    idleQueue_.Close();
    // A running transfer ends at once; QUIT only on a connection that is still idle.
    if (!ftp_.Ready())
        ftp_.Abort();
    if (ftp_.Connected() && ftp_.Ready())
        ftp_.Quit();
    ftp_.Close();
}

bool StorageSession::ActionNewWindow(int left, int top) {
    WriteLastPosition(left, top);
    return StartProgramAgain();
}
