// The storage mailbox: the new-mail flag (CHKMAIL) and mail links (MAILALINK), which go
// into the Inbox of local accounts with a matching address and, as files, into
// DIR/.outbox (this server sends no mail over the network).
#include "ftp_session.h"
#include "html_text.h"

#include "atomic_file.h"
#include "password_hash.h"
#include "storage_names.h"

#include <algorithm>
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

bool LooksLikeAddress(const std::string &address) {
    const auto at = address.find('@');
    return at != std::string::npos && at > 0 && at + 1 < address.size() && address.size() <= 254 &&
           std::none_of(address.begin(), address.end(),
                        [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string PercentEncoded(const std::string &text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        }
    }
    return out;
}

// The client's message uses "<br>" for its line breaks; everything else is text.
std::string MessageHtml(const std::string &message) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const auto br = message.find("<br>", start);
        out += HtmlEscape(message.substr(start, br == std::string::npos ? std::string::npos : br - start));
        if (br == std::string::npos)
            return out;
        out += "<br>";
        start = br + 4;
    }
}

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
    if (buddy_) {
        Reply(200, "0");
        return;
    }
    std::lock_guard lock(account_->mutex);
    Reply(200, account_->metadata.newMail ? "1" : "0");
}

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
    bool credentialsOk = fields["username"] == account_->config.name;
    if (credentialsOk && buddy_) {
        std::lock_guard lock(account_->mutex);
        const auto folder = jail_->AccountRelative(jail_->root()).value_or("");
        const std::string &secret = folder == kSharedFolderName ? account_->metadata.sharePassword
                                                                : account_->metadata.folders[folder].password;
        credentialsOk = !secret.empty() && secret.size() == password.size() &&
                        CRYPTO_memcmp(secret.data(), password.data(), secret.size()) == 0;
    } else if (credentialsOk) {
        credentialsOk = VerifyPassword(password, account_->config.passwordHash);
    }
    if (!credentialsOk) {
        Reply(530, "User name or password does not match this session.");
        return;
    }
    const auto path = VirtualPath(fields["filename"]);
    const auto file = path ? jail_->Target(*path) : std::nullopt;
    std::error_code ec;
    std::vector<std::string> recipients;
    std::stringstream list(fields["recepient"]);
    for (std::string address; std::getline(list, address, ',');)
        if (!address.empty())
            recipients.push_back(address);
    if (!file || !fs::is_regular_file(*file, ec) || recipients.empty() ||
        recipients.size() > kMaxRecipients ||
        !std::all_of(recipients.begin(), recipients.end(), LooksLikeAddress) ||
        url.find_first_of("\"<>") != std::string::npos) {
        Reply(550, "Could not send the link.");
        return;
    }

    std::string message;
    {
        std::ifstream in(jail_->realRoot() / ".mail_message", std::ios::binary);
        message.resize(kMaxMessage);
        in.read(message.data(), static_cast<std::streamsize>(message.size()));
        message.resize(static_cast<std::size_t>(in.gcount()));
    }
    const std::string fileName = path->substr(path->rfind('/') + 1);
    const std::string link =
        url + "?account=" + PercentEncoded(account_->config.name) + "&file=" + PercentEncoded(*path);
    const std::string sender = account_->config.mail.empty() ? account_->config.name : account_->config.mail;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);

    fs::create_directories(context_.root / ".outbox", ec);
    bool delivered = true;
    int counter = 0;
    for (const auto &recipient : recipients) {
        const std::string mail =
            "From: " + sender + "\r\nTo: " + recipient + "\r\nSubject: " + account_->config.name +
            " sent you a link: " + fileName + "\r\nDate: " + date +
            "\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>" + MessageHtml(message) +
            "</p>\r\n<p><a href=\"" + HtmlEscape(link) + "\">" + HtmlEscape(fileName) + "</a></p>\r\n";
        const std::string stamp = Stamp() + "-" + std::to_string(++counter);
        delivered =
            WriteFileAtomically(context_.root / ".outbox" / (stamp + ".eml"), mail, 0600) && delivered;
        for (const auto &local : context_.accounts.All()) {
            if (local->config.mail.empty() || Lower(local->config.mail) != Lower(recipient))
                continue;
            fs::create_directories(local->home / "Inbox", ec);
            const fs::path inboxFile =
                local->home / "Inbox" / ("Link from " + account_->config.name + " " + stamp + ".html");
            if (!WriteFileAtomically(inboxFile, mail, 0644)) {
                delivered = false;
                continue;
            }
            std::lock_guard lock(local->mutex);
            local->metadata.newMail = true;
            delivered = local->SaveMetadataLocked() && delivered;
        }
    }
    delivered ? Reply(200, "Mail sent.") : Reply(550, "Could not deliver every mail.");
}
