#pragma once

#include <string>

// One diagnostic line about proxy discovery on standard error. Discovery never shows
// anything to the user.
void LogPacProblem(const std::string &line);
