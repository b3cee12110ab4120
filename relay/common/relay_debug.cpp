#include "relay/common/relay_debug.h"

#include "relay/common/log_redaction.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool DebugEnabled() {
    static const bool enabled = [] {
        const char *value = std::getenv("QUORIX_RELAY_DEBUG");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

void RelayDebug(const char *format, ...) {
    if (!DebugEnabled())
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "Quorix_net: %s\n", WithoutUserInfo(line).c_str());
}
