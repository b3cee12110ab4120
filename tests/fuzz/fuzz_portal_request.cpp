// libFuzzer target: the web portal's reading of a request head, form fields, cookies and
// percent escapes, from bytes of any content.
#include "http_request.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    HttpRequest request;
    if (ParseHttpHead(bytes, 48, request)) {
        // A parsed head names a method and a path taken from the bytes themselves.
        if (request.method.empty() || request.method.size() + request.path.size() > bytes.size() ||
            request.headers.size() > 48)
            __builtin_trap();
    }
    ParseFormFields(bytes);
    CookieValue(bytes, "portal");
    for (const bool plusIsSpace : {false, true})
        PercentDecode(bytes, plusIsSpace);
    // Every path survives its escaping.
    if (PercentDecode(PercentEncodePath(bytes), false) != std::string(bytes))
        __builtin_trap();
    return 0;
}
