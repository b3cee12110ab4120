#include "connection_dispatch.h"

#include "ftp_session.h"
#include "key_exchange.h"
#include "stream_link.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t kOpeningBlock = 128;
constexpr std::size_t kPortBlock = 10;
constexpr std::size_t kMaxLookupName = 255;
// A connection that says nothing is dropped soon, unless a PASV waits for its data link:
// the relay connects a data link when the PASV reply passes, but sends the opening block
// only once the client connects to it, up to 30 s later.
constexpr auto kSilenceLimit = 5s;
constexpr auto kSilenceLimitForDataLinks = 45s;
// Once the first bytes are there, the rest of the opening block follows at once.
constexpr auto kOpeningBlockLimit = 5s;
constexpr auto kKeyExchangeLimit = 10s;

bool Debug() {
    // The environment is read once; later changes have no effect.
    static const bool on = std::getenv("QUORIX_DEVSERVER_DEBUG") != nullptr;
    return on;
}

void Diagnose(const std::string &text) {
    if (Debug())
        std::fprintf(stderr, "devserver: %s\n", text.c_str());
}

bool Printable(std::string_view text) {
    // As unsigned char, bytes from 0x80 up pass, so UTF-8 names are accepted; spaces and control
    // characters are not.
    for (unsigned char c : text)
        if (c < 0x21 || c == 0x7F)
            return false;
    return !text.empty();
}

std::string_view UntilNul(std::string_view block) {
    // Without a NUL, find gives npos and the whole block is returned.
    return block.substr(0, block.find('\0'));
}

void ServeLookup(NetSocket &socket, const FirstBytes &request, ServerContext &context) {
    // Every well-formed name is answered with this server, known account or not: the
    // lookup must not tell which accounts exist, and the prefix of a stream token
    // (the relay's lookup key for streams) must find us too.
    if (request.kind == FirstBytes::Kind::Lookup)
        socket.SendAll("SRVNM " + context.advertised + "\r\n");
    // Ending the write side tells the client that the answer is complete; a malformed lookup gets
    // this and no text.
    socket.ShutdownWrite();
}

std::unique_ptr<LinkChannel> KeyExchange(NetSocket socket) {
    std::string error;
    auto link =
        AcceptLinkKeyExchange(std::move(socket), std::chrono::steady_clock::now() + kKeyExchangeLimit, error);
    if (!link)
        Diagnose("key exchange failed: " + error);
    return link;
}

} // namespace

FirstBytes ClassifyLookupLine(std::string_view line) {
    FirstBytes result;
    if (line.substr(0, 6) != "USRNM ")
        return result;
    std::string_view name = line.substr(6);
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
        name.remove_suffix(1);
    if (name.size() > kMaxLookupName || !Printable(name))
        return result;
    result.kind = FirstBytes::Kind::Lookup;
    result.name = std::string(name);
    return result;
}

FirstBytes ClassifyOpeningBlock(std::string_view block) {
    FirstBytes result;
    const std::string_view text = UntilNul(block);
    if (text == "4.4") {
        result.kind = FirstBytes::Kind::Control;
    } else if (text == "STREAM") {
        result.kind = FirstBytes::Kind::Stream;
    } else if (text.substr(0, 8) == "DC USER ") {
        const std::string_view name = text.substr(8);
        // An empty account name passes here; whether it fits is left to the passive slot lookup.
        if (name.empty() || Printable(name)) {
            result.kind = FirstBytes::Kind::Data;
            result.name = std::string(name);
        }
    }
    return result;
}

std::optional<int> ParsePortBlock(std::string_view block) {
    const std::string_view digits = UntilNul(block);
    int port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // "5021" followed by NULs gives 5021; "0", "65536" and "50x" give nothing.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 1 ||
        port > 65535)
        return std::nullopt;
    return port;
}

// False when the peer stays silent past its limit (or closes).
static bool AwaitFirstBytes(NetSocket &socket, ServerContext &context) {
    if (socket.WaitReadable(kSilenceLimit))
        return true;
    return context.passive.AnyOpen() && socket.WaitReadable(kSilenceLimitForDataLinks - kSilenceLimit);
}

void ServeConnection(NetSocket socket, ServerContext &context, PendingConnections::Ticket &ticket) {
    if (!AwaitFirstBytes(socket, context))
        return;
    // Read up to the opening block's size; a lookup line is shorter and ends in "\n".
    std::string first;
    const auto deadline = std::chrono::steady_clock::now() + kOpeningBlockLimit;
    while (first.size() < kOpeningBlock) {
        if (first.rfind("USRNM ", 0) == 0 && first.find('\n') != std::string::npos)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        char buffer[kOpeningBlock];
        const ssize_t got = socket.ReadSome(buffer, kOpeningBlock - first.size(), left);
        if (got <= 0)
            return;
        first.append(buffer, static_cast<std::size_t>(got));
    }
    if (first.rfind("USRNM ", 0) == 0) {
        ServeLookup(socket, ClassifyLookupLine(first), context);
        return;
    }
    const FirstBytes opening = ClassifyOpeningBlock(first);
    switch (opening.kind) {
    case FirstBytes::Kind::Control:
        if (auto link = KeyExchange(std::move(socket))) {
            FtpSession session(context, std::move(link), [&ticket] { ticket.Settle(); });
            session.Run();
        }
        return;
    case FirstBytes::Kind::Stream:
        if (auto link = KeyExchange(std::move(socket)))
            ServeStreamLink(std::move(link), context.streams);
        return;
    case FirstBytes::Kind::Data: {
        char block[kPortBlock];
        if (!socket.ReadExact(block, kPortBlock, std::chrono::steady_clock::now() + kOpeningBlockLimit))
            return;
        const auto port = ParsePortBlock(std::string_view(block, kPortBlock));
        const auto slot = port ? context.passive.Find(*port, opening.name) : nullptr;
        if (!slot) {
            Diagnose("data link for an unknown passive port");
            return;
        }
        if (auto link = KeyExchange(std::move(socket)); link && !slot->Deliver(std::move(link)))
            Diagnose("data link arrived after its passive port was dropped");
        return;
    }
    case FirstBytes::Kind::Lookup:
    case FirstBytes::Kind::Unknown:
        Diagnose("unknown opening block");
        return;
    }
}
