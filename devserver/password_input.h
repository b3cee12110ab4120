#pragma once

#include <optional>
#include <string>

// The password for --add-account, from standard input so that it shows neither in the process
// list nor in a shell's history: on a terminal it is asked for twice without echo, otherwise
// it is the first line of the input (without its line end). Nothing, with the reason in
// `error`, when it is empty, the two entries differ or the input ends first.
std::optional<std::string> ReadNewPassword(const std::string &account, std::string &error);
