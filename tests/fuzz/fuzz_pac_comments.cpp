// Comment removal over arbitrary script text: never reads out of bounds, never grows
// the text, and a text without "/" comes back unchanged.

#include "relay/discovery/pac_script_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view script(reinterpret_cast<const char *>(data), size);
    const PacCommentScan scan = RemovePacComments(script);
    if (scan.text.size() > script.size() || scan.functionCount < 0)
        std::abort();
    if (script.find('/') == std::string_view::npos && scan.text != script)
        std::abort();
    return 0;
}
