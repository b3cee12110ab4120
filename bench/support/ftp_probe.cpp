/*
 * Signs in over one FTP control connection and times whole-file transfers on it. SignIn has to
 * come first, as it takes the greeting and switches to binary. Each transfer then opens a passive
 * data connection, sends its command, moves the bytes and waits for the closing reply. Replies
 * pass through Expect, which leaves the last final one in pending_, where OpenPassive finds the
 * port.
 */
#include "ftp_probe.h"

#include <chrono>
#include <cstdio>
#include <sys/socket.h>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

double Seconds(steady_clock::duration d) {
    return duration<double>(d).count();
}

} // namespace

bool FtpProbe::SignIn(const std::string &user, const std::string &password) {
    return Expect("220") && Command("USER " + user, "331") && Command("PASS " + password, "230") &&
           Command("TYPE I", "200");
}

double FtpProbe::Download(const std::string &name, std::size_t expected) {
    auto data = OpenPassive();
    if (!data)
        return -1;
    // The clock starts with the data connection already open, so the PASV exchange is not in the
    // result. It stops at the last byte, before the closing reply is read.
    const auto start = steady_clock::now();
    control_.Send("RETR " + name + "\r\n");
    std::size_t got = 0;
    char buffer[65536];
    for (ssize_t n; (n = recv(data->fd(), buffer, sizeof buffer, 0)) > 0;)
        got += static_cast<std::size_t>(n);
    const double seconds = Seconds(steady_clock::now() - start);
    return Expect("226") && got == expected ? seconds : -1;
}

double FtpProbe::Upload(const std::string &name, std::size_t bytes) {
    auto data = OpenPassive();
    if (!data)
        return -1;
    const auto start = steady_clock::now();
    control_.Send("STOR " + name + "\r\n");
    std::vector<char> chunk(65536, 'u');
    for (std::size_t sent = 0; sent < bytes;) {
        ssize_t n = send(data->fd(), chunk.data(), std::min(chunk.size(), bytes - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return -1;
        sent += static_cast<std::size_t>(n);
    }
    // Closing the data connection marks the end of the file, so the 226 can only follow it. Unlike
    // a download, the time includes waiting for that reply.
    data->Close();
    const bool done = Expect("226");
    const double seconds = Seconds(steady_clock::now() - start);
    return done ? seconds : -1;
}

// Skips short lines, continuation lines such as 220- and preliminary 1xx replies, so a 150
// followed by a 226 is judged by the 226. It gives up after 8 lines.
bool FtpProbe::Expect(const std::string &code) {
    for (int replies = 0; replies < 8; ++replies) {
        std::string line = NextLine();
        if (line.empty())
            return false;
        if (line.size() < 4 || line[3] == '-' || line[0] == '1')
            continue;
        pending_ = line;
        return line.rfind(code, 0) == 0;
    }
    return false;
}

// Bytes after the line end stay in buffered_ for the next call, as two replies can arrive
// together. An empty result means that no full line came.
std::string FtpProbe::NextLine() {
    while (buffered_.find('\n') == std::string::npos) {
        std::string more = control_.ReadSome(120s);
        if (more.empty())
            return {};
        buffered_ += more;
    }
    const auto end = buffered_.find('\n') + 1;
    std::string line = buffered_.substr(0, end);
    buffered_.erase(0, end);
    return line;
}

bool FtpProbe::Command(const std::string &line, const std::string &code) {
    return control_.Send(line + "\r\n") && Expect(code);
}

std::unique_ptr<testsupport::TcpClient> FtpProbe::OpenPassive() {
    if (!Command("PASV", "227"))
        return nullptr;
    int h1, h2, h3, h4, p1, p2;
    auto open = pending_.find('(');
    if (open == std::string::npos ||
        std::sscanf(pending_.c_str() + open, "(%d,%d,%d,%d,%d,%d)", &h1, &h2, &h3, &h4, &p1, &p2) != 6)
        return nullptr;
    // The last two numbers are the port's high and low byte: 195 and 80 give 195 * 256 + 80 =
    // 50000. The host numbers are parsed but not used.
    auto data = std::make_unique<testsupport::TcpClient>(p1 * 256 + p2);
    return data->connected() ? std::move(data) : nullptr;
}
