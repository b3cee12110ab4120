#pragma once

#include <string>

// One diagnostic line about proxy discovery. Discovery never shows anything to the
// user; like the relay's other diagnostics, the lines go to standard error only when
// QUORIX_RELAY_DEBUG=1.
void LogPacProblem(const std::string &line);
