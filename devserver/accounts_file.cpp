/*
 * Reads accounts.ini into AccountConfig values and edits one account's section in it. Loading and
 * adding use the same name check, so a name that can be added is also accepted on the next load.
 * AddOrUpdateAccount makes all its checks and hashes the password before it writes, so a refused
 * request leaves the file as it was.
 */
#include "accounts_file.h"

#include "atomic_file.h"
#include "ini_file.h"
#include "password_hash.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Leaving out "/" and "." keeps a home folder directly under the root, and its name distinct from
// accounts.ini and the .meta files beside it.
bool IsValidAccountName(std::string_view name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

fs::path AccountsFilePath(const fs::path &root) {
    return root / "accounts.ini";
}

// The whole text has to be one number that fits 64 bits: "12" gives 12, while "", "12x", "-1" and
// an overflowing number give nothing.
static std::optional<std::uint64_t> ParseNumber(const std::string &text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool AccountsFileReadable(const fs::path &file, std::string &error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // No file yet is fine: the first account added creates it.
    if (fd < 0 && errno == ENOENT)
        return true;
    char byte = 0;
    // A read, not only the open: a folder in the file's place opens and then fails.
    const bool readable = fd >= 0 && ::read(fd, &byte, 1) >= 0;
    // Saved at once, because close can overwrite errno before the message is built.
    const int reason = errno;
    if (fd >= 0)
        ::close(fd);
    if (!readable)
        error = "cannot read " + file.string() + ": " + std::strerror(reason);
    return readable;
}

std::vector<AccountConfig> LoadAccounts(const fs::path &file, std::string &warnings) {
    std::vector<AccountConfig> accounts;
    const auto ini = IniFile::Load(file);
    if (!ini)
        return accounts;
    for (const auto &[name, entries] : ini->sections()) {
        if (!IsValidAccountName(name)) {
            warnings += "accounts.ini: skipping section [" + name + "]: not a valid account name\n";
            continue;
        }
        AccountConfig account;
        account.name = name;
        // Keys that are absent keep AccountConfig's defaults. max_sessions is capped while still
        // 64 bits wide, before the cast to int: "5000" becomes 1000, and "abc" falls back to 4.
        for (const auto &[key, value] : entries) {
            if (key == "password")
                account.passwordHash = value;
            else if (key == "mail")
                account.mail = value;
            else if (key == "quota_kb")
                account.quotaKb = ParseNumber(value).value_or(0);
            else if (key == "max_sessions")
                account.maxSessions =
                    static_cast<int>(std::min<std::uint64_t>(ParseNumber(value).value_or(4), 1000));
            else if (key == "locked")
                account.locked = value == "1" || value == "true" || value == "yes";
        }
        // Tested after the loop, since the keys can come in any order.
        if (account.passwordHash.empty()) {
            warnings += "accounts.ini: skipping account " + name + ": no password hash\n";
            continue;
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

bool AddOrUpdateAccount(const fs::path &file, const std::string &name, const std::string &password,
                        std::optional<std::uint64_t> quotaKb, std::optional<std::string> mail,
                        std::string &error) {
    if (!IsValidAccountName(name)) {
        error = "account names use letters, digits, \"_\" and \"-\" only (at most 64)";
        return false;
    }
    if (password.empty()) {
        error = "the password must not be empty";
        return false;
    }
    // The address is stored unescaped, so characters with a meaning in INI text are refused; a
    // line break, for instance, would begin a new line in the file.
    if (mail && mail->find_first_of(" \t\r\n[]=;#") != std::string::npos) {
        error = "not a mail address: " + *mail;
        return false;
    }
    // Has to come before the load, whose fallback is an empty table: writing that back would lose
    // the other accounts.
    if (!AccountsFileReadable(file, error))
        return false;
    IniFile ini = fs::exists(file) ? IniFile::Load(file).value_or(IniFile{}) : IniFile{};
    const std::string hash = HashPassword(password);
    // An empty hash must not be stored, as LoadAccounts would then skip the account.
    if (hash.empty()) {
        error = "could not hash the password";
        return false;
    }
    ini.set(name, "password", hash);
    // A password change without a quota keeps the stored one, say 500; only an account that has
    // none yet gets "0".
    if (quotaKb)
        ini.set(name, "quota_kb", std::to_string(*quotaKb));
    else if (!ini.value(name, "quota_kb"))
        ini.set(name, "quota_kb", "0");
    if (mail)
        ini.set(name, "mail", *mail);
    // Written only when absent, so a limit set by hand survives a password change.
    if (!ini.value(name, "max_sessions"))
        ini.set(name, "max_sessions", "4");
    if (!WriteFileAtomically(file, ini.Serialize(), 0600)) {
        error = "could not write " + file.string();
        return false;
    }
    return true;
}
