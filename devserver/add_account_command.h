#pragma once

#include "server_options.h"

#include <filesystem>

// devserver --add-account: adds the account (or changes its password) in the root's accounts
// file and makes its home folder. Run as root on a storage root that belongs to another user
// (the service's), the files it writes are given to that user, so that the server can read
// them. The exit status of the program: 0, or 1 with the reason on standard error.
int RunAddAccount(const std::filesystem::path &root, const ServerOptions::NewAccount &account);
