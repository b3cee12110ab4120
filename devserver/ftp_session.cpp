#include "ftp_session.h"

#include "server_log.h"
#include "upload_file.h"
#include "upload_quota.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kIdleLimit = 15min;
// A link that has not signed in by then ends: its place is for clients that do.
constexpr auto kSignInLimit = 30s;

// The lambda takes unsigned char because std::toupper is undefined for negative values, which
// bytes above 0x7F would be where char is signed.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

const FtpSession::Command FtpSession::kCommands[] = {
    {"USER", &FtpSession::OnUser, false},
    {"PASS", &FtpSession::OnPass, false},
    {"QUIT", &FtpSession::OnQuit, false},
    {"NOOP", &FtpSession::OnNoop, false},
    {"SYST", &FtpSession::OnSyst, false},
    {"FEAT", &FtpSession::OnFeat, false},
    {"OPTS", &FtpSession::OnOpts, false},
    {"TYPE", &FtpSession::OnType, true},
    {"STRU", &FtpSession::OnStru, true},
    {"MODE", &FtpSession::OnMode, true},
    {"ALLO", &FtpSession::OnAllo, true},
    {"PWD", &FtpSession::OnPwd, true},
    {"XPWD", &FtpSession::OnPwd, true},
    {"CWD", &FtpSession::OnCwd, true},
    {"CDUP", &FtpSession::OnCdup, true},
    {"XCUP", &FtpSession::OnCdup, true},
    {"SIZE", &FtpSession::OnSize, true},
    {"MDTM", &FtpSession::OnMdtm, true},
    {"DELE", &FtpSession::OnDele, true},
    {"MKD", &FtpSession::OnMkd, true},
    {"XMKD", &FtpSession::OnMkd, true},
    {"RMD", &FtpSession::OnRmd, true},
    {"XRMD", &FtpSession::OnRmd, true},
    {"RNFR", &FtpSession::OnRnfr, true},
    {"RNTO", &FtpSession::OnRnto, true},
    {"PASV", &FtpSession::OnPasv, true},
    {"REST", &FtpSession::OnRest, true},
    {"LIST", &FtpSession::OnList, true},
    {"NLST", &FtpSession::OnNlst, true},
    {"RETR", &FtpSession::OnRetr, true},
    {"STOR", &FtpSession::OnStor, true},
    {"APPE", &FtpSession::OnAppe, true},
    {"ABOR", &FtpSession::OnAbor, true},
    {"SITE", &FtpSession::OnSite, true},
    {"EPSV", &FtpSession::OnNotImplemented, true},
    {"PORT", &FtpSession::OnNotImplemented, true},
    {"EPRT", &FtpSession::OnNotImplemented, true},
};

FtpSession::FtpSession(ServerContext &context, std::unique_ptr<LinkChannel> control,
                       std::function<void()> signedIn)
    : context_(context), control_(std::move(control)), id_(context.nextSessionId++),
      signedIn_(std::move(signedIn)), signInDeadline_(std::chrono::steady_clock::now() + kSignInLimit) {}

std::chrono::milliseconds FtpSession::ReadLimit() const {
    if (SignedIn())
        return kIdleLimit;
    return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                             signInDeadline_ - std::chrono::steady_clock::now()));
}

FtpSession::~FtpSession() {
    context_.passive.RemoveSession(id_);
    context_.streams.RemoveSession(id_);
    if (account_)
        context_.accounts.EndSession(*account_, id_, buddy_);
}

void FtpSession::Run() {
    if (!Reply(220, "Quorix storage server ready."))
        return;
    while (!quit_ && !controlLost_) {
        std::string line;
        if (!deferred_.empty()) {
            line = std::move(deferred_.front());
            deferred_.pop_front();
        } else {
            const auto status = control_->ReadLine(line, ReadLimit());
            if (status == LinkChannel::LineStatus::TimedOut) {
                Reply(421, SignedIn() ? "Idle too long; closing the connection."
                                      : "No sign-in in time; closing the connection.");
                return;
            }
            if (status == LinkChannel::LineStatus::TooLong) {
                Reply(500, "Line too long.");
                return;
            }
            if (status != LinkChannel::LineStatus::Ok)
                return;
        }
        Dispatch(line);
    }
}

void FtpSession::Dispatch(const std::string &line) {
    // Returning here, before the table is searched, also leaves renameFrom_ alone, so a keep-alive
    // between RNFR and RNTO does not break the pair.
    if (line.empty() || line == "STAYUP")
        return; // the relay's keep-alive travels in the command stream and gets no answer
    // Only the first blank separates: "RNTO my file.txt" gives the verb "RNTO" and the argument
    // "my file.txt". Without a blank the whole line is the verb.
    const auto blank = line.find(' ');
    const std::string verb = Upper(line.substr(0, blank));
    const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // Not in the table, so it needs its own sign-in test.
    if (verb == "MAILALINK") {
        if (!SignedIn())
            Reply(530, "Please sign in with USER and PASS.");
        else
            OnMailALink(argument);
        return;
    }
    for (const Command &command : kCommands) {
        if (verb != command.name)
            continue;
        if (command.needsSignIn && !SignedIn()) {
            Reply(530, "Please sign in with USER and PASS.");
            return;
        }
        // Cleared before the handler runs, so that OnRnfr can store a new name that lasts until
        // the next command.
        if (verb != "RNTO")
            renameFrom_.reset(); // RNTO must follow RNFR directly
        (this->*command.handler)(argument);
        return;
    }
    Reply(500, "Unknown command.");
}

// A failed send sets controlLost_, which ends the loop in Run; later replies return false without
// touching the channel.
bool FtpSession::Reply(int code, const std::string &text) {
    if (controlLost_)
        return false;
    if (!control_->Send(std::to_string(code) + " " + text + "\r\n")) {
        controlLost_ = true;
        return false;
    }
    return true;
}

bool FtpSession::ReplyLine(const std::string &line) {
    if (controlLost_)
        return false;
    if (!control_->Send(line + "\r\n")) {
        controlLost_ = true;
        return false;
    }
    return true;
}

// The name is kept as sent and is not looked up until PASS, so the 331 answer does not tell
// whether the account exists. It is echoed only when it is a valid account name.
void FtpSession::OnUser(const std::string &argument) {
    if (SignedIn()) {
        Reply(530, "Already signed in.");
        return;
    }
    userName_ = argument;
    Reply(331,
          "Password required for " + (IsValidAccountName(argument) ? argument : std::string("user")) + ".");
}

void FtpSession::OnPass(const std::string &argument) {
    if (SignedIn()) {
        Reply(503, "Already signed in.");
        return;
    }
    if (userName_.empty()) {
        Reply(503, "Send USER first.");
        return;
    }
    const SignInResult result = context_.accounts.SignIn(userName_, argument);
    LogLine("sign-in of " + LoggableName(userName_) + " from " + PeerAddressOf(control_->socket().fd()) + ": " +
            SignInOutcome(result.status));
    switch (result.status) {
    case SignInStatus::WrongPassword:
        Reply(530, "Sign-in incorrect.");
        return;
    case SignInStatus::RepeatedFailures:
        Reply(531, "Too many failed sign-ins; try again later.");
        return;
    case SignInStatus::AdministratorLock:
        Reply(532, "This account is locked.");
        return;
    case SignInStatus::TooManySessions:
        Reply(533, "Too many sessions for this account.");
        return;
    case SignInStatus::Owner:
    case SignInStatus::Buddy:
        break;
    }
    account_ = result.account;
    buddy_ = result.status == SignInStatus::Buddy;
    std::error_code ec;
    fs::create_directories(account_->home, ec);
    jail_.emplace(account_->config.name, result.homeFolder, account_->home);
    currentFolder_ = jail_->root();
    if (signedIn_)
        std::exchange(signedIn_, nullptr)();
    if (buddy_)
        Reply(230, "User " + account_->config.name + " signed in as kompis (shared folder " +
                       result.homeFolder + ").");
    else
        Reply(230, "User " + account_->config.name + " signed in.");
}

void FtpSession::OnQuit(const std::string &) {
    Reply(221, "Goodbye.");
    quit_ = true;
}

void FtpSession::OnNoop(const std::string &) {
    Reply(200, "NOOP ok.");
}

void FtpSession::OnSyst(const std::string &) {
    Reply(215, "UNIX Type: L8");
}

// The whole multi-line answer goes out in one send; ReplyLine adds the last line end.
void FtpSession::OnFeat(const std::string &) {
    ReplyLine("211-Features:\r\n SIZE\r\n MDTM\r\n REST STREAM\r\n211 End");
}

void FtpSession::OnOpts(const std::string &argument) {
    // A prefix test, so "utf8 on" and plain "UTF8" are both accepted.
    if (Upper(argument).rfind("UTF8", 0) == 0)
        Reply(200, "Always in UTF8 mode.");
    else
        Reply(501, "Option not understood.");
}

void FtpSession::OnType(const std::string &argument) {
    const std::string type = Upper(argument);
    if (type == "I" || type == "L 8")
        Reply(200, "Switching to Binary mode.");
    else if (type == "A" || type == "A N")
        Reply(200, "Switching to ASCII mode.");
    else
        Reply(504, "Unsupported type.");
}

void FtpSession::OnStru(const std::string &argument) {
    Upper(argument) == "F" ? Reply(200, "Structure set to F.") : Reply(504, "Unsupported structure.");
}

void FtpSession::OnMode(const std::string &argument) {
    Upper(argument) == "S" ? Reply(200, "Mode set to S.") : Reply(504, "Unsupported mode.");
}

void FtpSession::OnAllo(const std::string &) {
    Reply(202, "No storage allocation necessary.");
}

void FtpSession::OnNotImplemented(const std::string &) {
    Reply(502, "Command not implemented; use PASV.");
}

// An empty argument means the current folder. Handlers that need a named file must therefore
// refuse an empty argument themselves.
std::optional<std::string> FtpSession::VirtualPath(const std::string &argument) const {
    return NormalizeVirtualPath(currentFolder_, argument.empty() ? std::string(".") : argument);
}

std::optional<fs::path> FtpSession::ReadableTarget(const std::string &argument) {
    const auto path = VirtualPath(argument);
    if (!path)
        return std::nullopt;
    return jail_->Target(*path);
}

// Protection and stream-only marks hold for the marked folder and everything below it.
template <typename Test>
static bool AnyLevelMarked(const AccountMetadata &metadata, const std::string &relative, Test test) {
    // Looks up each level from the top down: for "a/b/c" it tries "a", "a/b" and "a/b/c", the last
    // when no further slash is found. For the home itself, "", it tries just the entry "".
    for (std::size_t end = 0;;) {
        end = relative.find('/', end + 1);
        const auto it = metadata.folders.find(relative.substr(0, end));
        if (it != metadata.folders.end() && test(it->second))
            return true;
        if (end == std::string::npos)
            return false;
    }
}

bool FtpSession::IsProtected(const std::string &relative) const {
    return AnyLevelMarked(account_->metadata, relative, [](const FolderMarks &m) { return m.isProtected; });
}

bool FtpSession::IsStreamOnly(const std::string &relative) const {
    return AnyLevelMarked(account_->metadata, relative, [](const FolderMarks &m) { return m.streamOnly; });
}

// Protected folders are read-only for buddy sessions; the owner may always write.
// The temporary names of uploads in progress belong to the server.
bool FtpSession::MayWrite(const std::string &virtualPath) const {
    if (IsUploadTempName(virtualPath.substr(virtualPath.rfind('/') + 1)))
        return false;
    if (!buddy_)
        return true;
    const auto relative = jail_->AccountRelative(virtualPath);
    if (!relative)
        return false;
    std::lock_guard lock(account_->mutex);
    return !IsProtected(*relative);
}

// Files in stream-only folders reach buddy sessions only as streams.
bool FtpSession::MayDownload(const std::string &virtualPath) const {
    if (!buddy_)
        return true;
    const auto relative = jail_->AccountRelative(virtualPath);
    if (!relative)
        return false;
    std::lock_guard lock(account_->mutex);
    return !IsStreamOnly(*relative);
}

// Falls back to "", which stands for the account's home.
std::string FtpSession::CurrentRelative() const {
    return jail_->AccountRelative(currentFolder_).value_or("");
}

// Takes a single entry name, not a path. In "docs" the name "x" gives "docs/x"; in the home it
// gives "x", with no leading slash, to match the keys of metadata.folders.
std::optional<std::string> FtpSession::ChildRelative(const std::string &name) const {
    if (!IsValidEntryName(name))
        return std::nullopt;
    const std::string current = CurrentRelative();
    return current.empty() ? name : current + "/" + name;
}

std::optional<std::string> FtpSession::LockKey(const std::string &argument) const {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Target(*path) : std::nullopt;
    std::error_code ec;
    // A real path exists only if the virtual one does, so this test also covers the use of *path
    // below.
    if (argument.empty() || !real || !fs::is_regular_file(*real, ec))
        return std::nullopt;
    return jail_->AccountRelative(*path);
}

std::uint64_t FtpSession::UsedBytes() const {
    std::lock_guard lock(account_->mutex);
    account_->uploadParts.DropExpired(UploadParts::Clock::now());
    return StoredBytesLocked(*account_);
}
