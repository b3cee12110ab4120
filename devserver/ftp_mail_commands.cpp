// The storage mailbox: the new-mail flag (CHKMAIL) and mail links (MAILALINK). A link mail
// goes to the SMTP server when one is configured, into the Inbox of every local account
// with the recipient's address (within that account's quota, and at a bounded rate into
// other accounts), and as a copy into the sender's outbox (DIR/.outbox/NAME, outside every
// home, so no FTP session sees it; the newest copies are kept).
#include "ftp_session.h"

#include "atomic_file.h"
#include "link_mail.h"
#include "mail_limits.h"
#include "password_hash.h"
#include "storage_names.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxMessage = 64 * 1024;
constexpr std::size_t kMaxRecipients = 50;

// "key\=value\&key\=value" into a map.
std::map<std::string, std::string> ParsePairs(const std::string &text) {
    // For example a\=1\&b\=2 gives a=1 and b=2. Only the first \= of a pair separates, so a value
    // may contain another one. A piece without \= is dropped, and a repeated key keeps its last
    // value.
    std::map<std::string, std::string> pairs;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find("\\&", start);
        const std::string pair =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto eq = pair.find("\\=");
        if (eq != std::string::npos)
            pairs[pair.substr(0, eq)] = pair.substr(eq + 2);
        if (end == std::string::npos)
            return pairs;
        start = end + 2;
    }
}

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 0x7F would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Gives UTC date and time plus three random bytes in hex, such as 20240131-090507-0a1bff, so that
// mails made in the same second get different names.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    unsigned char random[3];
    RAND_bytes(random, sizeof random);
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%02x%02x%02x", random[0], random[1], random[2]);
    return std::string(text) + "-" + suffix;
}

} // namespace

void FtpSession::OnSiteChkmail(const std::string &) {
    // A buddy session is always told there is no new mail; the flag belongs to the account's
    // owner.
    if (buddy_) {
        Reply(200, "0");
        return;
    }
    std::lock_guard lock(account_->mutex);
    Reply(200, account_->metadata.newMail ? "1" : "0");
}

// Works in two stages. First the credentials, recipients, file, message, link address and local
// mailboxes are checked, and a refusal there sends nothing. Then each recipient in turn gets a
// token, the SMTP delivery, the outbox copy and the local Inbox copies. An error in that second
// stage ends the command at once, and the mails already sent to earlier recipients stay sent.
void FtpSession::OnMailALink(const std::string &argument) {
    const auto blank = argument.find(' ');
    if (blank == std::string::npos) {
        Reply(501, "MAILALINK needs a link address and the mail fields.");
        return;
    }
    const std::string url = argument.substr(0, blank);
    auto fields = ParsePairs(argument.substr(blank + 1));

    // The line repeats the session's credentials; they must be the ones it signed in with.
    const std::string &password = fields["password"];
    // A missing field reads as an empty string, because operator[] inserts it. Such insertions do
    // not move other map entries, so the reference to the password stays valid.
    bool credentialsOk = fields["username"] == account_->config.name;
    if (credentialsOk && buddy_) {
        std::lock_guard lock(account_->mutex);
        // A buddy signed in with a folder's password, not the account's, and the root of its jail
        // tells which folder that is. The secret is a reference into the metadata, so the lock
        // must be held until the comparison is done.
        const auto folder = jail_->AccountRelative(jail_->root()).value_or("");
        const std::string &secret = folder == kSharedFolderName ? account_->metadata.sharePassword
                                                                : account_->metadata.folders[folder].password;
        // An empty secret never matches, so a folder without a password cannot be confirmed by an
        // empty field. The sizes must agree before CRYPTO_memcmp, which reads the same length from
        // both sides and takes the same time wherever they differ.
        credentialsOk = !secret.empty() && secret.size() == password.size() &&
                        CRYPTO_memcmp(secret.data(), password.data(), secret.size()) == 0;
    } else if (credentialsOk) {
        credentialsOk = VerifyPassword(password, account_->config.passwordHash);
    }
    if (!credentialsOk) {
        Reply(530, "User name or password does not match this session.");
        return;
    }

    // The control link's line limit bounds the text; the count is bounded here.
    std::vector<std::string> recipients;
    // The list ann,,Ann,bob yields ann and bob: empty pieces are skipped and the first spelling of
    // an address is kept.
    std::stringstream list(fields["recepient"]);
    for (std::string address; std::getline(list, address, ',');)
        if (!address.empty() && std::none_of(recipients.begin(), recipients.end(), [&](const std::string &known) {
                return Lower(known) == Lower(address); // one mailbox, however it is written
            }))
            recipients.push_back(address);
    if (recipients.empty()) {
        Reply(501, "No recipient.");
        return;
    }
    // Duplicates are already gone, so only distinct addresses count towards the limit.
    if (recipients.size() > kMaxRecipients) {
        Reply(501, "Too many recipients (at most " + std::to_string(kMaxRecipients) + ").");
        return;
    }
    for (const auto &recipient : recipients) {
        if (!IsSafeMailAddress(recipient)) {
            // The reply quotes at most 64 bytes and replaces control characters, since a CR or LF
            // in the address would break the reply into extra lines.
            std::string shown = recipient.substr(0, 64);
            std::replace_if(
                shown.begin(), shown.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, '?');
            Reply(501, "Not a mail address: " + shown);
            return;
        }
    }

    const auto path = VirtualPath(fields["filename"]);
    const auto file = path ? jail_->Target(*path) : std::nullopt;
    const auto relative = path ? jail_->AccountRelative(*path) : std::nullopt;
    std::error_code ec;
    // Only a regular file can be linked, and it needs an account-relative path because that is
    // what the token is stored with.
    if (!file || !relative || !fs::is_regular_file(*file, ec)) {
        Reply(550, "No such file.");
        return;
    }

    std::string message;
    {
        // The message text does not come with the command: it is read from this file in the root
        // of the session's home. A missing file gives an empty message, not an error.
        const fs::path messageFile = jail_->realRoot() / ".mail_message";
        if (fs::is_regular_file(messageFile, ec) && fs::file_size(messageFile, ec) > kMaxMessage) {
            Reply(552, "The message is too long (at most 64 KiB).");
            return;
        }
        std::ifstream in(messageFile, std::ios::binary);
        // The read is capped by the buffer and the string is then cut to the bytes that arrived,
        // so the limit holds even if the file grows after the size check.
        message.resize(kMaxMessage);
        in.read(message.data(), static_cast<std::streamsize>(message.size()));
        message.resize(static_cast<std::size_t>(in.gcount()));
    }

    // The portal serves the link; without a portal the client's own address stands in.
    std::string base = context_.portalAddress;
    // The address sent by the client is examined only in this case; with a portal configured it is
    // not used at all.
    if (base.empty()) {
        const bool web = url.starts_with("http://") || url.starts_with("https://");
        if (!web || url.find_first_of("\"<>\\") != std::string::npos) {
            Reply(501, "Not a link address.");
            return;
        }
        base = url;
    }
    // Links are built as base + "/link/", so trailing slashes would be doubled.
    while (base.ends_with("/"))
        base.pop_back();

    const std::string &own = account_->config.mail;
    // An account without a usable mail address sends as its name at localhost, so there is always
    // an @ for the Message-ID domain to be cut from.
    const std::string from = IsSafeMailAddress(own) ? own : account_->config.name + "@localhost";
    LinkMail mail;
    mail.from = from;
    mail.sender = account_->config.name;
    mail.fileName = path->substr(path->rfind('/') + 1);
    mail.message = message;
    mail.messageIdDomain = from.substr(from.find('@') + 1);

    // Local Inboxes are checked before anything goes out: each must have room for its
    // mails, and the sender may fill other accounts' Inboxes only at a bounded rate.
    std::map<std::string, std::vector<std::shared_ptr<Account>>> localRecipients;
    // Counts deliveries, not recipients: an address shared by the sender's account and two others
    // adds 2, as the sender's own Inbox is left out.
    std::size_t intoOthers = 0;
    for (const auto &recipient : recipients)
        for (const auto &local : context_.accounts.All())
            if (!local->config.mail.empty() && Lower(local->config.mail) == Lower(recipient)) {
                localRecipients[recipient].push_back(local);
                intoOthers += local != account_;
            }
    if (!localRecipients.empty()) {
        // The expected bytes are added up per account from mails composed just for measuring, so
        // the check sees the real size.
        std::map<Account *, std::uint64_t> inboxBytes;
        for (const auto &[recipient, locals] : localRecipients) {
            mail.link = base + "/link/" + std::string(32, '0'); // a real link is as long
            mail.to = recipient;
            for (const auto &local : locals)
                inboxBytes[local.get()] += ComposeLinkMail(mail).size();
        }
        for (const auto &[recipient, locals] : localRecipients)
            for (const auto &local : locals) {
                // Each account is locked only for its own check and no room is reserved, which is
                // why delivery checks again.
                std::lock_guard lock(local->mutex);
                if (!MailFitsLocked(*local, inboxBytes[local.get()])) {
                    Reply(552, "The mailbox of " + recipient + " is full.");
                    return;
                }
            }
    }
    // Comes after the room check, so a command refused for a full mailbox does not get as far as
    // the rate limit.
    if (intoOthers > 0 && !TakeMailsIntoOthers(*account_, intoOthers)) {
        Reply(450, "Too many mails into other mailboxes; try again in a minute.");
        return;
    }

    const fs::path outbox = context_.root / ".outbox" / account_->config.name;
    fs::create_directories(outbox, ec);
    // Only the owner may open the folder that holds all outboxes. Errors of these calls are not
    // reported here; an outbox that cannot be used shows up when the copy is written.
    fs::permissions(context_.root / ".outbox", fs::perms::owner_all, fs::perm_options::replace, ec);
    int counter = 0;
    for (const auto &recipient : recipients) {
        // Each recipient gets a link of its own, so no two people share one.
        const std::string token = context_.mailLinks.Add(account_->config.name, *relative);
        if (token.empty()) {
            Reply(451, "Could not store the link.");
            return;
        }
        mail.link = base + "/link/" + token;
        mail.to = recipient;
        const std::string text = ComposeLinkMail(mail);
        // The counter keeps the names of one command apart even if time and random part were
        // equal: the first mail ends in -1, the second in -2.
        const std::string stamp = Stamp() + "-" + std::to_string(++counter);
        // SMTP goes first, so a mail that the server refuses leaves neither an outbox copy nor an
        // Inbox file. An empty string from SendMail means success.
        if (context_.smtp) {
            const std::string failure = SendMail(*context_.smtp, from, recipient, text);
            if (!failure.empty()) {
                std::fprintf(stderr, "devserver: mail from %s to %s failed: %s\n",
                             account_->config.name.c_str(), recipient.c_str(), failure.c_str());
                Reply(451, "The mail server did not take the mail to " + recipient + ": " + failure);
                return;
            }
        }
        if (!WriteFileAtomically(outbox / (stamp + ".eml"), text, 0600)) {
            Reply(451, "Could not keep a copy of the mail.");
            return;
        }
        TrimOutbox(outbox);
        // For a recipient without a local account operator[] yields an empty list and the loop
        // does nothing.
        for (const auto &local : localRecipients[recipient]) {
            fs::create_directories(local->home / "Inbox", ec);
            const fs::path inboxFile =
                local->home / "Inbox" / ("Link from " + account_->config.name + " " + stamp + ".eml");
            // One lock covers the room check, the write and the flag, so two deliveries through
            // this code cannot both take the last free space.
            std::lock_guard lock(local->mutex);
            if (!MailFitsLocked(*local, text.size())) {
                Reply(552, "The mailbox of " + recipient + " is full.");
                return;
            }
            if (!WriteFileAtomically(inboxFile, text, 0644)) {
                Reply(451, "Could not deliver the mail to " + recipient + ".");
                return;
            }
            // This flag is what CHKMAIL reports to the recipient; it is set only once the file is
            // in place.
            local->metadata.newMail = true;
            local->SaveMetadataLocked();
        }
    }
    Reply(200, "Mail sent.");
}
