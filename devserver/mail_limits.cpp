#include "mail_limits.h"

#include "upload_quota.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

bool TakeMailsIntoOthers(Account &sender, std::size_t count, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(sender.mutex);
    auto &recent = sender.mailsIntoOthers;
    while (!recent.empty() && now - recent.front() >= std::chrono::minutes(1))
        recent.pop_front();
    if (recent.size() + count > kMailsIntoOthersPerMinute)
        return false;
    recent.insert(recent.end(), count, now);
    return true;
}

bool MailFitsLocked(const Account &account, std::uint64_t bytes) {
    const std::uint64_t quota = account.config.quotaKb * 1024;
    return quota == 0 || StoredBytesLocked(account) + bytes <= quota;
}

void TrimOutbox(const fs::path &outbox, std::size_t keep) {
    struct Sent {
        fs::file_time_type written;
        fs::path path;
    };
    std::vector<Sent> sent;
    std::error_code ec;
    for (fs::directory_iterator it(outbox, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (it->path().extension() == ".eml" && it->is_regular_file(entryError))
            sent.push_back({it->last_write_time(entryError), it->path()});
    }
    if (sent.size() <= keep)
        return;
    std::sort(sent.begin(), sent.end(), [](const Sent &a, const Sent &b) {
        return a.written != b.written ? a.written < b.written : a.path < b.path;
    });
    for (std::size_t i = 0; i + keep < sent.size(); ++i)
        fs::remove(sent[i].path, ec);
}
