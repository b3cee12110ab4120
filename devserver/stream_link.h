#pragma once

#include "link_channel.h"
#include "stream_tokens.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The token of a stream request "GET /<token> HTTP/1.x"; nothing for anything else.
std::optional<std::string> ParseStreamRequest(std::string_view request);

// Serves one stream link after its key exchange: reads the request, answers
// "HTTP/1.0 200 OK" with "Content-Type: audio/mpeg" and sends the file, a first burst
// and then at about the pace it plays, until the end, the client closes or PLKILL.
void ServeStreamLink(std::unique_ptr<LinkChannel> link, StreamTokens &tokens);
