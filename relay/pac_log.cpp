#include "pac_log.h"

#include <cstdio>

void LogPacProblem(const std::string &line) { std::fprintf(stderr, "proxy discovery: %s\n", line.c_str()); }
