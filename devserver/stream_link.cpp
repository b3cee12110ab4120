/*
 * Answers a single HTTP request for an audio file and sends the file at playing speed. The request
 * is read under a deadline, its token is looked up as a ticket, and the ticket names the file to
 * open. After the headers, one large burst fills the client's buffer and small pieces follow on a
 * fixed clock. The calling thread stays busy for the whole stream.
 */
#include "stream_link.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMaxRequest = 8192;
constexpr int kDefaultKbps = 128;
constexpr auto kBurst = 4s; // of audio sent at once, so playback can start
constexpr auto kTick = 100ms;

// Reads the bit rate from the file's audio properties and falls back to 128 when there are none or
// the rate is not positive.
int BitrateKbps(const std::string &file) {
    TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Fast);
    if (!ref.isNull() && ref.audioProperties() && ref.audioProperties()->bitrate() > 0)
        return std::clamp(ref.audioProperties()->bitrate(), 32, 512); // a file's claim bounds our buffers
    return kDefaultKbps;
}

} // namespace

std::optional<std::string> ParseStreamRequest(std::string_view request) {
    const auto lineEnd = request.find_first_of("\r\n");
    const std::string_view line = request.substr(0, lineEnd);
    if (line.substr(0, 5) != "GET /")
        return std::nullopt;
    // The search starts behind "GET /". In "GET /Ab3dEf9h HTTP/1.0" the blank is at 13, and 13 - 5
    // gives the eight characters of the token.
    const auto blank = line.find(' ', 5);
    if (blank == std::string_view::npos || line.substr(blank + 1, 7) != "HTTP/1.")
        return std::nullopt;
    const std::string_view token = line.substr(5, blank - 5);
    // Length and alphabet match what StreamTokens issues, so a malformed token is answered with
    // 400 and an unknown one with 404.
    if (token.size() != StreamTokens::kTokenLength)
        return std::nullopt;
    for (char c : token)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return std::nullopt;
    return std::string(token);
}

void ServeStreamLink(std::unique_ptr<LinkChannel> link, StreamTokens &tokens) {
    std::string request;
    // One deadline covers the whole request, so a client sending a byte at a time cannot stretch
    // it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Stops at an empty line in either line-end style or at the size limit. Whatever arrived is
    // then parsed, and only its first line matters.
    while (request.find("\r\n\r\n") == std::string::npos && request.find("\n\n") == std::string::npos &&
           request.size() < kMaxRequest) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        std::uint8_t buffer[2048];
        const ssize_t got = link->Receive(buffer, sizeof buffer, left);
        if (got <= 0)
            break;
        request.append(reinterpret_cast<const char *>(buffer), static_cast<std::size_t>(got));
    }
    const auto token = ParseStreamRequest(request);
    // The shared pointer keeps the ticket and its killed flag alive after the token has left the
    // table.
    const auto ticket = token ? tokens.Find(*token) : nullptr;
    const int fd = ticket ? ::open(ticket->file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        link->Send(token ? "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"
                         : "HTTP/1.0 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    if (!link->Send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                    std::to_string(static_cast<long long>(info.st_size)) + "\r\n\r\n")) {
        ::close(fd);
        return;
    }
    // Kilobits per second become bytes per 100 ms: 128 * 1000 / 8 / 10 = 1600.
    const std::size_t bytesPerTick =
        static_cast<std::size_t>(BitrateKbps(ticket->file.string())) * 1000 / 8 / 10;
    // 4 s / 100 ms is 40 ticks, so at 128 kbit/s the burst is 64000 bytes.
    std::size_t burst = bytesPerTick * (kBurst / kTick);
    std::vector<std::uint8_t> buffer(std::max(burst, bytesPerTick));
    auto next = std::chrono::steady_clock::now();
    // The flag is read once per pass, so a kill takes effect at the next piece.
    while (!ticket->killed) {
        const ssize_t got = ::read(fd, buffer.data(), burst > 0 ? burst : bytesPerTick);
        burst = 0;
        if (got <= 0 || !link->SendInPlace(buffer.data(), static_cast<std::size_t>(got)))
            break;
        // Advancing a fixed schedule, not the current time, keeps the time spent reading and
        // sending from adding up; after a delay the sleeps return at once until the stream has
        // caught up.
        next += kTick;
        std::this_thread::sleep_until(next);
    }
    ::close(fd);
}
