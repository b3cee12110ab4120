#include "mail_links.h"

#include "atomic_file.h"
#include "server_log.h"

#include <algorithm>
#include <fstream>
#include <openssl/rand.h>

namespace {

constexpr std::size_t kTokenBytes = 16;

// Paths may hold any byte but "/"-separated NULs; in the file, tabs, line ends and "%"
// are written as "%XX" so each link is one line.
std::string Escaped(const std::string &text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> Unescaped(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Unlike plain characters, a broken escape rejects the whole path. The digit test must
        // come before std::stoi, which throws on text such as "zz" and would accept a sign or a
        // leading blank.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

} // namespace

MailLinks::MailLinks(std::filesystem::path file) : file_(std::move(file)) {
    std::ifstream in(file_);
    std::error_code ec;
    if (!in && std::filesystem::exists(file_, ec))
        LogLine("cannot read " + file_.string() + "; links mailed before do not work");
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find('\t');
        const auto second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string token = line.substr(0, first);
        const auto path = Unescaped(line.substr(second + 1));
        if (!IsWellFormedToken(token) || !path)
            continue;
        links_[token] = {line.substr(first + 1, second - first - 1), *path};
        order_[next_++] = token;
    }
}

// Accepts lower-case digits alone, matching the table Add writes with; an upper-case form of a
// known token is refused.
bool MailLinks::IsWellFormedToken(const std::string &token) {
    return token.size() == 2 * kTokenBytes && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string MailLinks::Add(const std::string &account, const std::string &relativePath) {
    unsigned char random[kTokenBytes];
    // Without random bytes nothing has changed yet, and the empty token reports the failure.
    if (RAND_bytes(random, sizeof random) != 1)
        return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char c : random) {
        token += digits[c >> 4];
        token += digits[c & 0x0F];
    }
    std::lock_guard lock(mutex_);
    links_[token] = {account, relativePath};
    order_[next_++] = token;
    while (links_.size() > kMaxLinks) {
        // The lowest number is the oldest link. Its links_ entry goes first, because the token is
        // read from the order_ entry erased next.
        links_.erase(order_.begin()->second);
        order_.erase(order_.begin());
    }
    // A link that could not be written would vanish at a restart, so it is taken back. Its number
    // is the highest, which makes it the last entry of order_.
    if (!SaveLocked()) {
        links_.erase(token);
        order_.erase(std::prev(order_.end()));
        return {};
    }
    return token;
}

std::optional<std::pair<std::string, std::string>> MailLinks::Find(const std::string &token) const {
    if (!IsWellFormedToken(token))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto it = links_.find(token);
    if (it == links_.end())
        return std::nullopt;
    // The pair is copied while the lock is still held, so a later eviction cannot affect the
    // caller's result.
    return it->second;
}

// The caller must hold mutex_. Writing in order_ sequence lets the ages survive a restart. Each
// token in order_ must also be in links_, or at() throws.
bool MailLinks::SaveLocked() const {
    std::string text;
    for (const auto &[order, token] : order_) {
        const auto &[account, path] = links_.at(token);
        text += token + "\t" + account + "\t" + Escaped(path) + "\n";
    }
    return WriteFileAtomically(file_, text, 0600);
}
