#include "password_input.h"

#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

bool ReadLine(std::string &line) {
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// One line typed at the terminal with its echo off; the echo is back before it returns.
bool AskWithoutEcho(const char *prompt, std::string &line) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved{};
    const bool canHide = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    const bool read = ReadLine(line);
    if (canHide)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    return read;
}

} // namespace

std::optional<std::string> ReadNewPassword(const std::string &account, std::string &error) {
    std::string password;
    if (isatty(STDIN_FILENO)) {
        std::string again;
        const std::string prompt = "Password for " + account + ": ";
        if (!AskWithoutEcho(prompt.c_str(), password) || !AskWithoutEcho("Again: ", again)) {
            error = "no password was typed";
            return std::nullopt;
        }
        if (password != again) {
            error = "the two passwords differ";
            return std::nullopt;
        }
    } else if (!ReadLine(password)) {
        error = "no password on standard input (give it as the first line)";
        return std::nullopt;
    }
    if (password.empty()) {
        error = "the password must not be empty";
        return std::nullopt;
    }
    return password;
}
