#include "listener.h"

#include "client_session.h"
#include "command_line.h"
#include "credentials_dialog.h"
#include "host_port.h"
#include "main_thread_tasks.h"
#include "proxy_discovery.h"
#include "relay_debug.h"
#include "socket_io.h"
#include "thread.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {
// A key generation that fails is tried again after this pause; no session starts without a key.
constexpr auto kKeyRetryPause = std::chrono::milliseconds(200);
// Pause after an accept error other than "try again", so a lasting one (no descriptors
// left) does not spin.
constexpr auto kAcceptErrorPause = std::chrono::milliseconds(50);
} // namespace

Listener::Listener(RelayConfig config) : config_(std::make_shared<const RelayConfig>(std::move(config))) {}

Listener::~Listener() {
    CloseSocket(fd_);
}

bool Listener::Open() {
    if (config_->listenPort < 1 || config_->listenPort > 65535)
        return false;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    // Lets a restarted relay bind while old connections linger; a running listener still
    // keeps the port to itself.
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = LoopbackAddress(static_cast<std::uint16_t>(config_->listenPort));
    if (bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || listen(fd_, 5) != 0) {
        CloseSocket(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

std::shared_ptr<const KeyPair> Listener::MakeKeyPair() {
    for (;;) {
        if (auto keyPair = KeyPair::Generate())
            return keyPair;
        RelayDebug("key generation failed; trying again");
        std::this_thread::sleep_for(kKeyRetryPause);
        if (stopping_)
            return nullptr;
    }
}

void Listener::AcceptLoop() {
    std::shared_ptr<const KeyPair> keyPair;
    while (!stopping_) {
        if (!keyPair)
            keyPair = MakeKeyPair();
        if (!keyPair)
            return;
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                std::this_thread::sleep_for(kAcceptErrorPause);
            continue;
        }
        if (stopping_) {
            CloseSocket(client);
            return;
        }
        EnableKeepAlive(client);
        auto session = std::make_shared<ClientSession>();
        session->clientFd = client;
        session->keyPair = std::move(keyPair);
        session->config = config_;
        Thread<ClientSession>::Start(std::make_unique<ClientThread>(), session);
    }
}

// The flag is set first, so the loop finds it when the shutdown wakes accept4. The descriptor is
// shut down but not closed, which keeps its number from being reused while the loop may still be
// using it.
void Listener::Stop() {
    stopping_ = true;
    if (fd_ >= 0)
        shutdown(fd_, SHUT_RDWR);
}

int RunRelayProgram(const std::vector<std::string> &arguments) {
    const auto line = ParseCommandLine(arguments);
    if (!line) {
        std::fputs("No host address specified\n", stdout);
        std::fflush(stdout);
        return -1;
    }
    RelayConfig config;
    // "example.org:8443" gives port 8443, a bare "example.org" gives 443.
    const HostPort server = SplitHostPort(line->serverHost, 443);
    config.serverHost = server.host;
    config.serverPort = server.port;
    config.listenPort = line->listenPort;
    DiscoverProxies(config.serverHost);

    // The listener gets a copy of the configuration, so later changes to the local one would not
    // reach it.
    auto listener = std::make_unique<Listener>(config);
    if (!listener->Open()) {
        std::fprintf(stderr, "Can't connect to port %d\n", config.listenPort);
        std::fflush(stderr);
        return 0;
    }
    // Installed before the accept loop starts, so that no session can run ahead of the prompt.
    SetCredentialsPrompt(MakeDialogCredentialsPrompt());
    // The main thread stays free for the credentials dialog.
    std::thread([listener = std::move(listener)] { listener->AcceptLoop(); }).detach();
    MainThreadTasks::ServeForever();
}
