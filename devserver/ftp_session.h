#pragma once

#include "home_jail.h"
#include "link_channel.h"
#include "server_context.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class PendingUpload;

// One FTP control link over the encrypted link: sign-in, folders, transfers over data
// links, and the server's SITE extensions. Runs on the connection's own thread.
class FtpSession {
public:
    // `signedIn` runs once, when the account or buddy sign-in succeeds.
    FtpSession(ServerContext &context, std::unique_ptr<LinkChannel> control, std::function<void()> signedIn);
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    void Run();

private:
    using Handler = void (FtpSession::*)(const std::string &argument);
    struct Command {
        const char *name;
        Handler handler;
        bool needsSignIn;
    };
    static const Command kCommands[];
    static const Command kSiteCommands[];

    void Dispatch(const std::string &line);
    bool Reply(int code, const std::string &text);
    bool ReplyLine(const std::string &line); // a reply that is only a code, or several lines
    bool SignedIn() const { return jail_.has_value(); }
    // How long the next command may take to arrive.
    std::chrono::milliseconds ReadLimit() const;

    // Sign-in and session (ftp_session.cpp)
    void OnUser(const std::string &argument);
    void OnPass(const std::string &argument);
    void OnQuit(const std::string &argument);
    void OnNoop(const std::string &argument);
    void OnSyst(const std::string &argument);
    void OnFeat(const std::string &argument);
    void OnOpts(const std::string &argument);
    void OnType(const std::string &argument);
    void OnStru(const std::string &argument);
    void OnMode(const std::string &argument);
    void OnAllo(const std::string &argument);
    void OnNotImplemented(const std::string &argument);

    // Folders and names (ftp_file_commands.cpp)
    void OnPwd(const std::string &argument);
    void OnCwd(const std::string &argument);
    void OnCdup(const std::string &argument);
    void OnSize(const std::string &argument);
    void OnMdtm(const std::string &argument);
    void OnDele(const std::string &argument);
    void OnMkd(const std::string &argument);
    void OnRmd(const std::string &argument);
    void OnRnfr(const std::string &argument);
    void OnRnto(const std::string &argument);

    // Data links (ftp_transfer_commands.cpp)
    void OnPasv(const std::string &argument);
    void OnRest(const std::string &argument);
    void OnList(const std::string &argument);
    void OnNlst(const std::string &argument);
    void OnRetr(const std::string &argument);
    void OnStor(const std::string &argument);
    void OnAppe(const std::string &argument);
    void StoreUpload(const std::string &argument, std::uint64_t offset, bool append);
    void KeepPart(const std::filesystem::path &target, PendingUpload &upload);
    void DropParts(const std::filesystem::path &at); // of a file deleted or replaced, or below a folder
    void OnAbor(const std::string &argument);
    void SendListing(const std::string &argument, bool namesOnly);

    // Extensions (ftp_site_commands.cpp)
    void OnSite(const std::string &argument);
    void OnSiteGetsp(const std::string &argument);
    void OnSiteSystim(const std::string &argument);
    void OnSiteStream(const std::string &argument);
    void OnSitePlkill(const std::string &argument);
    void OnSitePartsize(const std::string &argument);

    // Sharing, protection and company folders (ftp_sharing_commands.cpp)
    void OnSiteGetshared(const std::string &argument);
    void OnSiteEncf(const std::string &argument);
    void OnSiteGetperms(const std::string &argument);
    void OnSiteGetprotected(const std::string &argument);
    void OnSiteGetfolderpass(const std::string &argument);
    void OnSiteSetfolderpass(const std::string &argument);
    void OnSiteRemfolderpass(const std::string &argument);
    void OnSiteProtect(const std::string &argument);
    void OnSiteUnprotect(const std::string &argument);
    void OnSiteSharepass(const std::string &argument);
    void OnSiteCrcff(const std::string &argument);
    void OnSiteCrcfg(const std::string &argument);
    void SetProtection(const std::string &name, bool on);
    // Names of the current folder's direct subfolders whose marks pass `test`.
    template <typename Test> std::string MarkedChildren(Test test) const;

    // Edit locks and server-side copies (ftp_lock_commands.cpp)
    void OnSiteChklock(const std::string &argument);
    void OnSiteAcqlock(const std::string &argument);
    void OnSiteRellock(const std::string &argument);
    void OnSiteCpfr(const std::string &argument);
    void OnSiteCpto(const std::string &argument);
    void MarkCopyStreamOnly(const std::string &fromPath, const std::string &toPath);
    void ForgetCopyMarks(const std::string &toPath);

    // Pictures, music and search (ftp_media_commands.cpp)
    void OnSiteCreatethumb(const std::string &argument);
    void OnSiteMp3list(const std::string &argument);
    void OnSiteGetid3(const std::string &argument);
    void OnSiteSearch(const std::string &argument);

    // Mail (ftp_mail_commands.cpp)
    void OnSiteChkmail(const std::string &argument);
    void OnMailALink(const std::string &argument);

    // Path helpers
    std::optional<std::string> VirtualPath(const std::string &argument) const;
    std::optional<std::filesystem::path> ReadableTarget(const std::string &argument);
    bool MayWrite(const std::string &virtualPath) const;
    bool MayDownload(const std::string &virtualPath) const;
    std::uint64_t UsedBytes() const;
    // The current folder, or one of its entries, relative to the account's home.
    std::string CurrentRelative() const;
    std::optional<std::string> ChildRelative(const std::string &name) const;
    bool IsProtected(const std::string &accountRelative) const;  // caller holds the account mutex
    bool IsStreamOnly(const std::string &accountRelative) const; // caller holds the account mutex
    // The path of a lock: relative to the account's home, for an existing file.
    std::optional<std::string> LockKey(const std::string &argument) const;

    // Transfers
    std::unique_ptr<LinkChannel> AwaitDataLink();
    void RefuseWithoutDataLink(); // 425, and the end of an ABOR that came while waiting
    // Looks at the control link between chunks: true when ABOR came. Other lines wait
    // until the transfer is over; a lost control link counts as an abort.
    bool ControlAborted();
    void FinishTransfer(bool aborted, bool linkLost);

    ServerContext &context_;
    std::unique_ptr<LinkChannel> control_;
    const std::uint64_t id_;
    std::function<void()> signedIn_;
    const std::chrono::steady_clock::time_point signInDeadline_;
    bool quit_ = false;
    bool controlLost_ = false;
    bool abortedWaiting_ = false;
    std::deque<std::string> deferred_;

    std::string userName_;
    std::shared_ptr<Account> account_;
    bool buddy_ = false;
    std::optional<HomeJail> jail_;
    std::string currentFolder_;

    std::shared_ptr<PassiveSlot> slot_;
    std::uint64_t restartAt_ = 0;
    std::optional<std::string> renameFrom_;
    std::optional<std::string> copyFrom_;      // virtual path named by CPFR
    std::optional<std::string> companyFolder_; // account-relative, made by the last CRCFF
};
