// The answer parser over arbitrary script answers: entries stay within the limits and
// every kept entry has a host and a usable port.

#include "relay/discovery/pac_answer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(const std::vector<PacProxyEntry> &entries) {
    if (entries.size() > kPacMaxEntries)
        std::abort();
    for (const PacProxyEntry &entry : entries) {
        if (entry.host.empty() || entry.host.size() > kPacMaxEntryHostLength || entry.port < 1 ||
            entry.port > 65535 || entry.host.find_first_of(": \t\r\n;") != std::string::npos)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const PacAnswer answer = ParsePacAnswer(std::string_view(reinterpret_cast<const char *>(data), size));
    Check(answer.proxies);
    Check(answer.socks);
    return 0;
}
