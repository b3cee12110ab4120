// Arbitrary server chunks through the passive-reply parser and rewrite.
#include "relay/sessions/passive_reply.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char *>(data), size);
    if (auto parsed = ParsePassiveReply(reply)) {
        if (parsed->serverPort < 0 || parsed->serverPort > 65535 || parsed->openParen >= reply.size())
            std::abort();
        // Port 50001 goes into the reply as two bytes, high then low: 195 * 256 + 81 = 50001. The
        // search below therefore expects 195,81 after the loopback address, with the closing
        // parenthesis directly before the line end.
        const std::string rewritten = RewritePassiveReply(reply, *parsed, 50001);
        if (rewritten.empty() || rewritten.back() != '\n' ||
            rewritten.find("(127,0,0,1,195,81)\r\n") == std::string::npos)
            std::abort();
    }
    return 0;
}
