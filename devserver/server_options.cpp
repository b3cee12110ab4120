#include "server_options.h"

#include <charconv>

namespace {

template <typename Number> std::optional<Number> ParseNumber(const std::string &text) {
    Number value{};
    // from_chars ignores the locale and accepts neither leading blanks nor a plus sign. It reports
    // overflow through ec and stops at the first foreign character, so "12kb" is caught by
    // comparing end with the end of the text. For an unsigned Number, "-1" fails as well.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "host:port" with a port of 0 to 65535 (0: any free port).
bool SplitHostPort(const std::string &text, std::string &host, int &port) {
    // The last colon separates the port, so "::1:2525" splits into host "::1" and port 2525. A
    // colon at position 0 would mean an empty host.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const auto number = ParseNumber<int>(text.substr(colon + 1));
    if (!number || *number < 0 || *number > 65535)
        return false;
    // Both outputs are written only after every check has passed, so a failure leaves the caller's
    // values as they were.
    host = text.substr(0, colon);
    port = *number;
    return true;
}

} // namespace

const char *ServerUsage() {
    return "usage: devserver --root DIR [--listen HOST:PORT] [--advertise HOST[:PORT]] [--demo]\n"
           "                 [--portal HOST:PORT] [--smtp HOST:PORT]\n"
           "       devserver --root DIR --add-account NAME [--quota-kb N] [--mail ADDR]\n"
           "                 (the password is read from standard input)\n"
           "       devserver --help | --version\n";
}

std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string> &arguments,
                                                std::string &error) {
    ServerOptions options;
    bool quotaGiven = false;
    bool mailGiven = false;
    std::uint64_t quota = 0;
    std::string mail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        auto value = [&](const char *what) -> const std::string * {
            if (i + 1 >= arguments.size()) {
                error = option + " needs " + what;
                return nullptr;
            }
            return &arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
            return options;
        } else if (option == "--version") {
            options.version = true;
            return options;
        } else if (option == "--root") {
            const auto *v = value("a folder");
            if (!v)
                return std::nullopt;
            options.root = *v;
        } else if (option == "--listen") {
            const auto *v = value("HOST:PORT");
            if (!v)
                return std::nullopt;
            if (!SplitHostPort(*v, options.listenHost, options.listenPort)) {
                error = "--listen needs HOST:PORT, not " + *v;
                return std::nullopt;
            }
        } else if (option == "--advertise") {
            const auto *v = value("HOST[:PORT]");
            if (!v)
                return std::nullopt;
            if (v->empty() || v->find_first_of(" \t\r\n") != std::string::npos) {
                error = "--advertise needs HOST[:PORT]";
                return std::nullopt;
            }
            options.advertise = *v;
        } else if (option == "--portal") {
            const auto *v = value("HOST:PORT");
            if (!v)
                return std::nullopt;
            std::string host;
            int port = 0;
            if (!SplitHostPort(*v, host, port)) {
                error = "--portal needs HOST:PORT, not " + *v;
                return std::nullopt;
            }
            options.portal = std::make_pair(host, port);
        } else if (option == "--smtp") {
            const auto *v = value("HOST:PORT");
            if (!v)
                return std::nullopt;
            std::string host;
            int port = 0;
            if (!SplitHostPort(*v, host, port) || port == 0) {
                error = "--smtp needs HOST:PORT, not " + *v;
                return std::nullopt;
            }
            options.smtp = std::make_pair(host, port);
        } else if (option == "--demo") {
            options.demo = true;
        } else if (option == "--add-account") {
            const auto *v = value("NAME (the password is read from standard input)");
            if (!v)
                return std::nullopt;
            options.addAccount = ServerOptions::NewAccount{*v, {}, {}};
        } else if (option == "--quota-kb") {
            const auto *v = value("a number of kilobytes");
            if (!v)
                return std::nullopt;
            const auto number = ParseNumber<std::uint64_t>(*v);
            if (!number) {
                error = "--quota-kb needs a number, not " + *v;
                return std::nullopt;
            }
            quota = *number;
            quotaGiven = true;
        } else if (option == "--mail") {
            const auto *v = value("an address");
            if (!v)
                return std::nullopt;
            mail = *v;
            mailGiven = true;
        } else {
            error = "unknown option " + option;
            return std::nullopt;
        }
    }
    if (options.root.empty()) {
        error = "--root DIR is required";
        return std::nullopt;
    }
    if ((quotaGiven || mailGiven) && !options.addAccount) {
        error = "--quota-kb and --mail go with --add-account";
        return std::nullopt;
    }
    if (options.addAccount) {
        if (quotaGiven)
            options.addAccount->quotaKb = quota;
        if (mailGiven)
            options.addAccount->mail = mail;
    }
    return options;
}
