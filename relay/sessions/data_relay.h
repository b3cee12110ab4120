#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Binds a new socket to 127.0.0.1 on a randomly chosen port in 1024..65533 (lingering
// off, not yet listening). Returns the port and the socket in `listenerFd`, or -1.
int OpenPassiveListener(int &listenerFd);

// A decrypted listing cut into the pieces the client receives one by one: each run of
// printable characters with the control characters that follow it (a line and its end).
std::vector<std::string_view> ListingSegments(std::string_view listing);
