#pragma once

#include <cstdint>
#include <string>

// Account passwords are stored only as salted PBKDF2-SHA256 hashes in the form
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
std::string HashPassword(const std::string &password);

// Constant-time comparison against a stored hash; false for malformed hashes.
bool VerifyPassword(const std::string &password, const std::string &stored);

// The PBKDF2 rounds this process has run so far: what a sign-in path costs, so that paths
// which must not be told apart by their time can be shown to do the same work.
std::uint64_t PasswordHashRoundsRun();
