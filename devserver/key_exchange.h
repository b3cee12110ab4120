#pragma once

#include "link_channel.h"

#include <chrono>
#include <memory>
#include <string>

// The server side of the link set-up, after the opening blocks: read the length field
// and the relay's public key text, choose a random link key in two parts, send each part
// RSA-OAEP (SHA-1) encrypted under that key with its length fields (each length byte in
// a send of its own), and key the one RC4 state of the link. Nothing on bad input or
// when the peer is silent past the deadline; `error` says why.
std::unique_ptr<LinkChannel>
AcceptLinkKeyExchange(NetSocket socket, std::chrono::steady_clock::time_point deadline, std::string &error);
