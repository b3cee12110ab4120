#pragma once

#include <string>

// One diagnostic line about proxy discovery. Discovery never shows anything to the
// user; like the relay's other diagnostics, the lines go to standard error only when
// QUORIX_RELAY_DEBUG=1, without the user and password of any address in them.
void LogPacProblem(const std::string &line);
