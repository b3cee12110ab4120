#pragma once

#include <string>

// The media type a download is served with, from the file name's extension (any case);
// "application/octet-stream" for anything not known.
std::string ContentTypeOf(const std::string &fileName);
