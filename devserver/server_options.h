#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// devserver --root DIR [--listen HOST:PORT] [--advertise HOST:PORT] [--demo] [--portal HOST:PORT]
//           [--smtp HOST:PORT]
// devserver --root DIR --add-account NAME [--quota-kb N] [--mail ADDR]   (password on standard input)
struct ServerOptions {
    // --help or --version: print that and exit, nothing else is needed or done.
    bool help = false;
    bool version = false;
    std::string root;
    std::string listenHost = "127.0.0.1";
    int listenPort = 4443;
    std::string advertise; // empty: the listen address
    bool demo = false;
    // The web portal's own address; off when not given.
    std::optional<std::pair<std::string, int>> portal;
    // The mail server that mailed links are handed to; none: local delivery only.
    std::optional<std::pair<std::string, int>> smtp;

    struct NewAccount {
        std::string name; // the password comes from standard input, never the command line
        std::optional<std::uint64_t> quotaKb;
        std::optional<std::string> mail;
    };
    std::optional<NewAccount> addAccount;
};

// Nothing and a message in `error` for anything it does not understand.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string> &arguments,
                                                std::string &error);

const char *ServerUsage();
