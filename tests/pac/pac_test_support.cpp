/*
 * Implements the table resolver, the engine's lifetime within a googletest run, and a small web
 * server on its own thread. ScriptServer listens before its thread starts, handles one connection
 * at a time, and waits in slices of 50 ms so that stop_ is noticed soon. The request list is
 * shared between that thread and the tests under mutex_.
 */
#include "pac_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pactest {

std::optional<std::uint32_t> TableResolver::LookupIPv4(const std::string &name) {
    // Recorded before the search, so names missing from the table are listed too.
    lookups.push_back(name);
    const auto found = names_.find(name);
    if (found == names_.end())
        return std::nullopt;
    return ParseDottedIPv4(found->second);
}

std::optional<std::string> TableResolver::LocalHostName() {
    if (localName_.empty())
        return std::nullopt;
    return localName_;
}

namespace {

class ScriptEngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { guard_ = std::make_unique<PacEngineGuard>(); }
    void TearDown() override { guard_.reset(); }

private:
    std::unique_ptr<PacEngineGuard> guard_;
};

// A timeout (0) and a poll error (-1) both count as not readable.
bool WaitReadable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

} // namespace

// Call before the tests run; googletest takes ownership of the environment and deletes it.
void UseScriptEngine() {
    ::testing::AddGlobalTestEnvironment(new ScriptEngineEnvironment);
}

ScriptServer::ScriptServer(std::string reply, bool silent) : reply_(std::move(reply)), silent_(silent) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

ScriptServer::~ScriptServer() {
    // The thread must have ended before the listener it polls is closed.
    stop_ = true;
    thread_.join();
    close(listener_);
}

std::vector<std::string> ScriptServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptServer::Serve() {
    while (!stop_) {
        if (!WaitReadable(listener_, 50))
            continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::string request;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end &&
               !stop_) {
            if (!WaitReadable(connection, 50))
                continue;
            char buffer[1024];
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        {
            std::lock_guard lock(mutex_);
            // Stored before replying, so a client that has its reply can already find its request
            // here.
            requests_.push_back(request);
        }
        if (silent_) {
            char byte;
            // Holds the connection open, discarding input, until the peer closes or the server is
            // destroyed.
            while (!stop_) {
                if (WaitReadable(connection, 50) && recv(connection, &byte, 1, 0) <= 0)
                    break;
            }
        } else {
            // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that
            // would end the test program.
            send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        }
        close(connection);
    }
}

} // namespace pactest
