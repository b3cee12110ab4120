#include "relay/discovery/pac_log.h"

#include "relay/common/log_redaction.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void LogPacProblem(const std::string &line) {
    static const bool enabled = [] {
        const char *value = std::getenv("QUORIX_RELAY_DEBUG");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    if (enabled)
        std::fprintf(stderr, "Quorix_net: proxy discovery: %s\n", WithoutUserInfo(line).c_str());
}
