#pragma once

#include "relay/link/key_pair.h"
#include "relay/link/link_cipher.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The opening blocks of a link: text zero-padded to a fixed size (cut to leave at least
// one zero byte).
std::string PaddedBlock(std::string_view text, std::size_t size);

// Bounds of the key exchange: a larger announced ciphertext or key part ends the set-up.
inline constexpr std::size_t kMaxKeyCiphertext = 8192;
inline constexpr std::size_t kMaxKeyPart = 4096;

// Runs the relay's side of the key exchange on a connected socket: sends the opening
// blocks, the length of the public key text and the text, then reads the two encrypted
// key parts and keys the link's cipher. Every byte the server sends is awaited up to
// `byteWaitMs` (negative: no limit). Nothing when a step fails, times out, announces more
// than the bounds, or a part does not decrypt; the caller then closes the connection.
std::unique_ptr<LinkCipher> SetUpLink(int fd, std::string_view openingBlocks, const KeyPair &keyPair,
                                      int byteWaitMs);
