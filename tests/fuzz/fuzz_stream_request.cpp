// Arbitrary first chunks of a player's connection through the stream-token parser.
#include "relay/sessions/stream_request.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view request(reinterpret_cast<const char *>(data), size);
    if (StreamTokenOf(request, 255).size() > 255 || StreamTokenOf(request, 8).size() > 8)
        std::abort();
    return 0;
}
