// libFuzzer target: the web portal's own reading of request text (form fields, cookies and
// percent escapes), from bytes of any content.
#include "http_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (const auto fields = ParseFormFields(bytes)) {
        // Decoding only shrinks: names and values together are never longer than the body.
        std::size_t total = 0;
        for (const auto &[name, value] : *fields)
            total += name.size() + value.size();
        if (total > bytes.size())
            __builtin_trap();
    }
    if (CookieValue(bytes, "portal").size() > bytes.size())
        __builtin_trap();
    for (const bool plusIsSpace : {false, true})
        if (const auto decoded = PercentDecode(bytes, plusIsSpace); decoded && decoded->size() > bytes.size())
            __builtin_trap();
    // Every path survives its escaping.
    if (PercentDecode(PercentEncodePath(bytes), false) != std::string(bytes))
        __builtin_trap();
    return 0;
}
