#pragma once

#include "http_request.h"

#include <string_view>

// The portal's look at a request head before the HTTP library reads it: the library answers
// a head it cannot parse with replies of its own (no content type, some written twice), so
// such a head is refused here with an answer of the portal's.
struct HeadVerdict {
    enum Kind { Incomplete, Whole, Refused } kind = Incomplete;
    int status = 0; // of a refusal: 400, 413, 431 or 505
};

// `bytes` is what has arrived so far (at least `limits.maxHead + 1` bytes of it when that
// many have). A head ends at its first empty line; lines end in CR LF or LF.
HeadVerdict CheckRequestHead(std::string_view bytes, const HttpLimits &limits);
