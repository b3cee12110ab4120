#include "relay/sessions/listener.h"

#include "relay/common/main_thread_tasks.h"
#include "relay/common/relay_debug.h"
#include "relay/discovery/proxy_discovery.h"
#include "relay/network/host_port.h"
#include "relay/network/peer_owner.h"
#include "relay/network/socket_io.h"
#include "relay/sessions/client_session.h"
#include "relay/sessions/command_line.h"
#include "relay/sessions/record_removal.h"
#include "relay/sessions/relay_record.h"
#include "relay/sessions/thread.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

namespace {
// Bursts of connections wait here while sessions start; a backlog of 5 drops the
// connection attempts of a burst and leaves their clients waiting for retransmissions.
constexpr int kBacklog = 128;
constexpr std::string_view kTooManySessions = "421 Too many connections, try again later\r\n";
constexpr std::string_view kNotOurUser = "421 This relay serves only the user who started it\r\n";
// Pause after an accept error other than "try again", so a lasting one (no descriptors
// left) does not spin.
constexpr auto kAcceptErrorPause = std::chrono::milliseconds(50);
// The user's relay: unless another relay of this user already serves this network namespace
// (its record names it; then that one is the answer and nothing is opened), the listener
// opens on 1501 or else on a free port, and the record says which. The check and the
// writing happen under the record's lock, so of two relays started at once one serves.
std::optional<RelayRecord> OpenAsTheUsersRelay(Listener &listener) {
    const std::optional<std::filesystem::path> path = RelayRecordPath();
    if (!path) {
        listener.Open(true);
        std::fprintf(stderr,
                     "Quorix_net: no private folder for the relay's record ($XDG_RUNTIME_DIR/quorix); "
                     "clients will not find this relay on port %d\n",
                     listener.Port());
        return std::nullopt;
    }
    RelayRecordLock lock(*path);
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (auto running = FindLiveRelay(*path, self); running && running->pid != getpid())
        return running;
    if (!listener.Open(true))
        return std::nullopt;
    const RelayRecord own{listener.Port(), getpid()};
    if (WriteRelayRecord(*path, own))
        RemoveRecordOnTermination(*path, RelayRecordText(own));
    else
        std::fprintf(stderr, "Quorix_net: cannot write %s; clients will not find this relay\n",
                     path->c_str());
    return std::nullopt;
}

} // namespace

Listener::Listener(RelayConfig config)
    : config_(std::make_shared<const RelayConfig>(std::move(config))),
      keyPool_(std::make_shared<KeyPool>(config_->limits.keyPairsAhead)),
      sessions_(ConcurrencyCap::Make(config_->limits.sessions)),
      dataRelays_(ConcurrencyCap::Make(config_->limits.dataRelays)) {}

Listener::~Listener() {
    CloseSocket(fd_);
    // Sessions still running keep the pool, but nothing new needs pairs made ahead: the maker
    // stops with the listener instead of generating keys while the process ends.
    keyPool_->StopMaker();
}

bool Listener::Open(bool anyPortWhenTaken) {
    if (config_->listenPort < 1 || config_->listenPort > 65535)
        return false;
    return Bind(config_->listenPort) || (anyPortWhenTaken && Bind(0));
}

bool Listener::Bind(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    // Lets a restarted relay bind while old connections linger; a running listener still
    // keeps the port to itself.
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = LoopbackAddress(static_cast<std::uint16_t>(port));
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd_, kBacklog) != 0 || getsockname(fd_, reinterpret_cast<sockaddr *>(&bound), &length) != 0) {
        CloseSocket(fd_);
        fd_ = -1;
        return false;
    }
    port_ = ntohs(bound.sin_port);
    return true;
}

void Listener::AcceptLoop() {
    while (!stopping_) {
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
        SendWithoutDelay(client);
        Serve(client);
    }
}

void Listener::Serve(int client) {
    if (!PeerIsOwnUser(client)) {
        RelayDebug("listener: a connection of another user refused");
        SendAll(client, kNotOurUser.data(), kNotOurUser.size());
        ShutdownSending(client);
        CloseSocket(client);
        return;
    }
    auto slot = sessions_->TryTake();
    if (!slot) {
        RelayDebug("listener: %d sessions running; connection refused", sessions_->InUse());
        SendAll(client, kTooManySessions.data(), kTooManySessions.size());
        ShutdownSending(client);
        CloseSocket(client);
        return;
    }
    EnableKeepAlive(client);
    auto session = std::make_shared<ClientSession>();
    session->clientFd = client;
    session->keyPool = keyPool_;
    session->config = config_;
    session->dataRelayCap = dataRelays_;
    session->slot = std::move(slot);
    if (!Thread<ClientSession>::Start(std::make_unique<ClientThread>(), session)) {
        RelayDebug("listener: no thread for a session; connection closed");
        CloseSocket(client);
    }
}

void Listener::Stop() {
    stopping_ = true;
    if (fd_ >= 0)
        shutdown(fd_, SHUT_RDWR);
}

int RunRelayProgram(const std::vector<std::string> &arguments, std::shared_ptr<CredentialsPrompt> credentialsPrompt) {
    switch (InfoRequestOf(arguments)) {
    case InfoRequest::Help:
        std::fputs(RelayUsage(), stdout);
        return 0;
    case InfoRequest::Version:
        std::printf("Quorix_net %s\n", QUORIX_VERSION);
        return 0;
    case InfoRequest::UnknownOption:
        std::fprintf(stderr, "Quorix_net: unknown option %s\n%s", arguments[1].c_str(), RelayUsage());
        return 2;
    case InfoRequest::None:
        break;
    }
    const auto line = ParseCommandLine(arguments);
    if (!line) {
        std::fputs("No host address specified\n", stdout);
        std::fflush(stdout);
        return -1;
    }
    RelayConfig config;
    const HostPort server = SplitHostPort(line->serverHost, 443);
    config.serverHost = server.host;
    config.serverPort = server.port;
    config.listenPort = line->listenPort;
    DiscoverProxies(config.serverHost);

    auto listener = std::make_unique<Listener>(config);
    if (line->portGiven) {
        if (!listener->Open()) {
            std::fprintf(stderr, "Can't connect to port %d\n", config.listenPort);
            std::fflush(stderr);
            return 0;
        }
    } else if (const auto running = OpenAsTheUsersRelay(*listener)) {
        std::fprintf(stderr, "Quorix_net: this user's relay already runs on port %d (process %d)\n",
                     running->port, static_cast<int>(running->pid));
        std::fflush(stderr);
        return 0;
    } else if (listener->Port() == 0) {
        std::fprintf(stderr, "Can't connect to port %d\n", config.listenPort);
        std::fflush(stderr);
        return 0;
    }
    SetCredentialsPrompt(std::move(credentialsPrompt));
    // The main thread stays free for the credentials dialog.
    std::thread([listener = std::move(listener)] { listener->AcceptLoop(); }).detach();
    MainThreadTasks::ServeForever();
}
