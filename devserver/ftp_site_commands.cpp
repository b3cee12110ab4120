// "SITE name argument": the server's extension commands. Names are matched without
// regard to case (the client sends "getsp" and "chklock" in lower case).
#include "ftp_session.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace fs = std::filesystem;

const FtpSession::Command FtpSession::kSiteCommands[] = {
    {"GETSP", &FtpSession::OnSiteGetsp, true},
    {"SYSTIM", &FtpSession::OnSiteSystim, true},
    {"STREAM", &FtpSession::OnSiteStream, true},
    {"PLKILL", &FtpSession::OnSitePlkill, true},
    {"PARTSIZE", &FtpSession::OnSitePartsize, true},
    {"GETSHARED", &FtpSession::OnSiteGetshared, true},
    {"ENCF", &FtpSession::OnSiteEncf, true},
    {"GETPERMS", &FtpSession::OnSiteGetperms, true},
    {"GETPROTECTED", &FtpSession::OnSiteGetprotected, true},
    {"GETFOLDERPASS", &FtpSession::OnSiteGetfolderpass, true},
    {"SETFOLDERPASS", &FtpSession::OnSiteSetfolderpass, true},
    {"REMFOLDERPASS", &FtpSession::OnSiteRemfolderpass, true},
    {"PROTECT", &FtpSession::OnSiteProtect, true},
    {"UNPROTECT", &FtpSession::OnSiteUnprotect, true},
    {"SHAREPASS", &FtpSession::OnSiteSharepass, true},
    {"CRCFF", &FtpSession::OnSiteCrcff, true},
    {"CRCFG", &FtpSession::OnSiteCrcfg, true},
    {"CHKLOCK", &FtpSession::OnSiteChklock, true},
    {"ACQLOCK", &FtpSession::OnSiteAcqlock, true},
    {"RELLOCK", &FtpSession::OnSiteRellock, true},
    {"CPFR", &FtpSession::OnSiteCpfr, true},
    {"CPTO", &FtpSession::OnSiteCpto, true},
    {"CREATETHUMB", &FtpSession::OnSiteCreatethumb, true},
    {"MP3LIST", &FtpSession::OnSiteMp3list, true},
    {"GETID3", &FtpSession::OnSiteGetid3, true},
    {"SEARCH", &FtpSession::OnSiteSearch, true},
    {"CHKMAIL", &FtpSession::OnSiteChkmail, true},
};

void FtpSession::OnSite(const std::string &argument) {
    const auto blank = argument.find(' ');
    std::string name = argument.substr(0, blank);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    // Only the name changes case; the rest keeps its case and blanks, which passwords and file
    // names depend on.
    const std::string rest = blank == std::string::npos ? std::string() : argument.substr(blank + 1);
    for (const Command &command : kSiteCommands)
        if (name == command.name) {
            (this->*command.handler)(rest);
            return;
        }
    Reply(500, "Unknown SITE command.");
}

void FtpSession::OnSiteGetsp(const std::string &) {
    const std::uint64_t quotaKb = account_->config.quotaKb;
    if (quotaKb == 0) {
        // Sent through ReplyLine because Reply would put a blank after the code.
        ReplyLine("200"); // no quota: no numbers
        return;
    }
    // Rounds up, so a started kilobyte counts as used: 2049 bytes make 3 KB, and with a quota of
    // 100 the answer is "97 100".
    const std::uint64_t usedKb = (UsedBytes() + 1023) / 1024;
    // The values are unsigned, so a home above its quota must give 0 here; plain subtraction would
    // wrap to a huge number.
    const std::uint64_t freeKb = quotaKb > usedKb ? quotaKb - usedKb : 0;
    Reply(200, std::to_string(freeKb) + " " + std::to_string(quotaKb));
}

// The size of the kept part of a cut-off upload: where REST and STOR may continue it.
void FtpSession::OnSitePartsize(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Target(*path) : std::nullopt;
    std::optional<UploadParts::Part> part;
    if (real) {
        std::lock_guard lock(account_->mutex);
        part = account_->uploadParts.Find(*real, UploadParts::Clock::now());
    }
    if (!part) {
        Reply(550, "No part of " + argument + " is kept.");
        return;
    }
    Reply(213, std::to_string(part->size));
}

// Sends UTC as the raw tm fields, without padding: the year counts from 1900 and the month from 0,
// so 5 March 2024, 14:07 becomes "124 2 5 14 7".
void FtpSession::OnSiteSystim(const std::string &) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Fills the local tm, whereas gmtime would use a buffer shared with other sessions' threads.
    gmtime_r(&now, &tm);
    Reply(200, std::to_string(tm.tm_year) + " " + std::to_string(tm.tm_mon) + " " +
                   std::to_string(tm.tm_mday) + " " + std::to_string(tm.tm_hour) + " " +
                   std::to_string(tm.tm_min));
}

void FtpSession::OnSiteStream(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Target(*path) : std::nullopt;
    std::error_code ec;
    // An empty argument would otherwise resolve to the current folder.
    if (argument.empty() || !real || !fs::is_regular_file(*real, ec)) {
        Reply(550, "No such file.");
        return;
    }
    // MayDownload is not asked, because streams are how buddy sessions get files from stream-only
    // folders. The session id ties the token to this session, for PLKILL and for the clean-up in
    // the destructor.
    const std::string token = context_.streams.Issue(account_->config.name, *real, id_);
    if (token.empty()) {
        Reply(550, "No stream token available.");
        return;
    }
    Reply(200, token);
}

// Lets the client end one stream early; the destructor's RemoveSession call covers the session as
// a whole.
void FtpSession::OnSitePlkill(const std::string &argument) {
    // A token this session never got (made up, another session's, already ended) is refused.
    if (!context_.streams.Kill(argument, id_)) {
        Reply(550, "No such stream.");
        return;
    }
    Reply(200, "Stream stopped.");
}
