// The control channel of one accepted connection: greeting, account lookup, the link to
// the server and the relay loop with its passive-reply rewrite and listing hold.

#include "relay/common/relay_debug.h"
#include "relay/link/server_link.h"
#include "relay/network/server_connection.h"
#include "relay/network/socket_io.h"
#include "relay/sessions/account_lookup.h"
#include "relay/sessions/client_session.h"
#include "relay/sessions/data_relay.h"
#include "relay/sessions/passive_reply.h"
#include "relay/sessions/stream_request.h"
#include "relay/sessions/thread.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kChunk = 4096;
constexpr std::size_t kMaxName = 255;
constexpr std::string_view kGreeting = "220 Welcome to ZEPHARIN\r\n";
constexpr std::string_view kKeepAlive = "STAYUP\n";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The account of a "USER name" command: up to the line end, no control characters, so
// that the name cannot carry a second line into the lookup request.
std::string AccountOfUserCommand(std::string_view chunk) {
    std::string_view name = chunk.substr(5);
    std::size_t end = 0;
    while (end < name.size() && static_cast<unsigned char>(name[end]) >= 32 && name[end] != 127)
        ++end;
    return std::string(name.substr(0, std::min(end, kMaxName)));
}

class ControlSession {
public:
    explicit ControlSession(std::shared_ptr<ClientSession> session)
        : session_(std::move(session)), config_(*session_->config), timing_(config_.timing),
          client_(session_->clientFd), serverHost_(config_.serverHost), serverPort_(config_.serverPort) {}

    void Run() {
        ReadOpening();
        keyPair_ = session_->keyPool->Take();
        if (!keyPair_) {
            RelayDebug("session: no key pair");
            ShutdownSending(client_);
            CloseSocket(client_);
            return;
        }
        server_ = ConnectToServer(serverHost_, serverPort_, timing_.connectWaitMs);
        if (server_ < 0) {
            RelayDebug("session: no connection to %s:%d", serverHost_.c_str(), serverPort_);
            ShutdownSending(client_);
            CloseSocket(client_);
            return;
        }
        const std::string opening = PaddedBlock(streamMode_ ? "STREAM" : "4.4", 128);
        cipher_ = SetUpLink(server_, opening, *keyPair_, timing_.setUpByteWaitMs);
        if (!cipher_) {
            RelayDebug("session: link set-up with %s:%d failed", serverHost_.c_str(), serverPort_);
            ShutdownAndClose(server_);
            ShutdownSending(client_);
            CloseSocket(client_);
            return;
        }
        ForwardFirstChunk();
        MakeDataLink();
        RelayLoop();
        End();
    }

private:
    // Tells an FTP client (which waits for a greeting) from the player (which asks at once),
    // reads the first chunk and picks the server that holds the account. Our own client
    // does not wait for the greeting: it sends its USER line at once, and is greeted then
    // as if it had waited.
    void ReadOpening() {
        if (!WaitReadable(client_, timing_.greetingWaitMs)) {
            SendAll(client_, kGreeting.data(), kGreeting.size());
            if (!WaitReadable(client_, timing_.loginWaitMs))
                return;
            if (!ReadFirstChunk())
                return;
            if (StartsWith(FirstChunk(), "USER "))
                UseAccountOfUserCommand();
            return;
        }
        if (!ReadFirstChunk())
            return;
        if (StartsWith(FirstChunk(), "GET ")) {
            streamMode_ = true;
            UseLookedUpServer(StreamTokenOf(FirstChunk(), kMaxName));
            return;
        }
        CompleteEarlyUserLine();
        if (StartsWith(FirstChunk(), "USER ")) {
            SendAll(client_, kGreeting.data(), kGreeting.size());
            UseAccountOfUserCommand();
        }
    }

    bool ReadFirstChunk() {
        const long got = ReadSome(client_, firstChunk_, kChunk);
        firstLength_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        return firstLength_ > 0;
    }

    // A USER line sent before the greeting may arrive in pieces; the account name is only
    // known at its line end. Reads on, within the login wait, while the chunk could still
    // become "USER name" and its first line is open.
    void CompleteEarlyUserLine() {
        constexpr std::string_view kUser = "USER ";
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timing_.loginWaitMs);
        for (;;) {
            const std::string_view chunk = FirstChunk();
            const bool couldBeUser = StartsWith(chunk, kUser) || StartsWith(kUser, chunk);
            if (!couldBeUser || chunk.find('\n') != std::string_view::npos || firstLength_ == kChunk)
                return;
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !WaitReadable(client_, static_cast<int>(left.count())))
                return;
            const long got = ReadSome(client_, firstChunk_ + firstLength_, kChunk - firstLength_);
            if (got <= 0)
                return;
            firstLength_ += static_cast<std::size_t>(got);
        }
    }

    void UseAccountOfUserCommand() {
        account_ = AccountOfUserCommand(FirstChunk());
        UseLookedUpServer(account_);
    }

    std::string_view FirstChunk() const { return {firstChunk_, firstLength_}; }

    void UseLookedUpServer(const std::string &name) {
        if (const auto found = LookupServer(name, config_)) {
            serverHost_ = found->host.substr(0, kMaxName);
            serverPort_ = found->port;
        }
    }

    // The first chunk reaches the server only after the server's own greeting has been
    // read and dropped: the client already has the relay's. A client that sent nothing in
    // time has the relay's greeting too, so the server's is dropped all the same: passed
    // on, it would answer the client's first command, and a command already on its way
    // would be encrypted before the greeting was decrypted, out of the server's order.
    void ForwardFirstChunk() {
        if (!streamMode_ && WaitReadable(server_, timing_.serverGreetingWaitMs)) {
            const int waiting = BytesWaiting(server_);
            if (waiting <= 0) {
                closing_ = true;
            } else {
                const long got = ReadSome(server_, buffer_, kChunk);
                if (got > 0)
                    cipher_->Decrypt(
                        {reinterpret_cast<std::uint8_t *>(buffer_), static_cast<std::size_t>(got)});
            }
        }
        if (firstLength_ > 0)
            SendEncrypted(firstChunk_, firstLength_);
    }

    void MakeDataLink() {
        dataLink_ = std::make_shared<DataLink>();
        dataLink_->keyPair = keyPair_;
        dataLink_->config = session_->config;
        dataLink_->serverHost = serverHost_;
        dataLink_->serverPort = serverPort_;
        dataLink_->accountName = account_;
    }

    bool SendEncrypted(const char *data, std::size_t length) {
        std::memcpy(cipherBuffer_, data, length);
        cipher_->Encrypt({reinterpret_cast<std::uint8_t *>(cipherBuffer_), length});
        if (!SendAll(server_, cipherBuffer_, length)) {
            closing_ = true;
            return false;
        }
        return true;
    }

    // Sleeps in one wait on both sockets until either has something or the next keep-alive
    // (or the idle end) falls due. Idle time is measured on the clock, so the keep-alive
    // keeps its cadence however few passes the loop makes.
    void RelayLoop() {
        using Clock = std::chrono::steady_clock;
        const auto keepAliveEvery = timing_.PassesTime(timing_.keepAlivePasses);
        const auto idleLimit = timing_.PassesTime(timing_.sessionIdlePasses);
        auto quietSince = Clock::now();
        long keepAlivesSent = 0;
        while (!closing_) {
            const auto now = Clock::now();
            if (now - quietSince > idleLimit)
                break;
            const auto nextKeepAlive = quietSince + keepAliveEvery * (keepAlivesSent + 1);
            if (now >= nextKeepAlive) {
                SendEncrypted(kKeepAlive.data(), kKeepAlive.size());
                // Once per interval, however long the thread was kept from running.
                keepAlivesSent = static_cast<long>((now - quietSince) / keepAliveEvery);
                continue;
            }
            const auto wake = std::min(nextKeepAlive, quietSince + idleLimit + std::chrono::milliseconds(1));
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
            const int ready = WaitEitherReadable(client_, server_, static_cast<int>(wait.count()));
            bool active = (ready & 1) && !closing_ && RelayClientChunk();
            if (closing_)
                break;
            if ((ready & 2) && RelayServerChunk())
                active = true;
            if (active) {
                quietSince = Clock::now();
                keepAlivesSent = 0;
            }
        }
    }

    bool RelayClientChunk() {
        const long got = BytesWaiting(client_) > 0 ? ReadSome(client_, buffer_, kChunk) : -1;
        if (got <= 0) {
            closing_ = true;
            return false;
        }
        const std::size_t length = static_cast<std::size_t>(got);
        dataLink_->listing = StartsWith({buffer_, length}, "LIST");
        SendEncrypted(buffer_, length);
        HoldForListing();
        return true;
    }

    // The server's replies wait while a data relay delivers the listing; the data relay
    // wakes the session when it is done. Only a running data relay can clear the flag, so
    // the hold ends as well when none runs any more, or when the listing has not moved for
    // a while (a data link that stalls in its set-up).
    void HoldForListing() {
        const auto stall = std::chrono::milliseconds(timing_.listingStallMs);
        std::uint64_t progress = dataLink_->listingProgress;
        auto moved = std::chrono::steady_clock::now();
        std::unique_lock lock(dataLink_->holdMutex);
        while (dataLink_->listing && dataLink_->runningDataRelays > 0) {
            if (dataLink_->holdChanged.wait_until(lock, moved + stall) == std::cv_status::no_timeout)
                continue;
            if (dataLink_->listingProgress == progress) {
                RelayDebug("session: listing stalled; replies pass again");
                return;
            }
            progress = dataLink_->listingProgress;
            moved = std::chrono::steady_clock::now();
        }
    }

    bool RelayServerChunk() {
        const long got = BytesWaiting(server_) > 0 ? ReadSome(server_, buffer_, kChunk) : -1;
        if (got <= 0) {
            closing_ = true;
            return false;
        }
        const std::size_t length = static_cast<std::size_t>(got);
        cipher_->Decrypt({reinterpret_cast<std::uint8_t *>(buffer_), length});
        const std::string_view chunk(buffer_, length);
        bool sent;
        if (streamMode_ || !StartsWith(chunk, "227")) {
            sent = SendAll(client_, buffer_, length);
        } else {
            const std::string reply = StandInForPassivePort(chunk);
            sent = SendAll(client_, reply);
        }
        if (!sent)
            closing_ = true;
        return true;
    }

    // Opens a local listener for the server's passive port, starts the data relay for it
    // and answers with the listener's address once the data relay is ready.
    std::string StandInForPassivePort(std::string_view reply) {
        const auto parsed = ParsePassiveReply(reply);
        if (!parsed) {
            RelayDebug("session: passive reply without an address");
            return std::string(kPassiveFailedReply);
        }
        auto slot = session_->dataRelayCap->TryTake();
        if (!slot) {
            RelayDebug("session: too many data relays running");
            return std::string(kPassiveFailedReply);
        }
        int listener = -1;
        const int localPort = OpenPassiveListener(listener);
        if (localPort < 0)
            return std::string(kPassiveFailedReply);
        EnableKeepAlive(listener);
        auto transfer = std::make_shared<PassiveTransfer>();
        transfer->link = dataLink_;
        transfer->serverPassivePort = parsed->serverPort;
        transfer->listenerFd = listener;
        transfer->localPort = localPort;
        transfer->slot = std::move(slot);
        ++dataLink_->runningDataRelays;
        if (!Thread<PassiveTransfer>::Start(std::make_unique<ClientDataThread>(), transfer)) {
            RelayDebug("session: no thread for a data relay");
            --dataLink_->runningDataRelays;
            CloseSocket(listener);
            return std::string(kPassiveFailedReply);
        }
        std::string rewritten = RewritePassiveReply(reply, *parsed, localPort);
        transfer->ready.wait(false);
        if (transfer->failed)
            return std::string(kPassiveFailedReply);
        return rewritten;
    }

    void End() {
        ShutdownSending(server_);
        ShutdownSending(client_);
        ShutdownAndClose(server_);
        ShutdownAndClose(client_);
    }

    std::shared_ptr<ClientSession> session_;
    const RelayConfig &config_;
    const RelayTiming &timing_;
    int client_;
    int server_ = -1;
    std::string serverHost_;
    int serverPort_;
    std::string account_;
    bool streamMode_ = false;
    bool closing_ = false;
    char firstChunk_[kChunk];
    std::size_t firstLength_ = 0;
    char buffer_[kChunk];
    char cipherBuffer_[kChunk];
    std::shared_ptr<const KeyPair> keyPair_;
    std::unique_ptr<LinkCipher> cipher_;
    std::shared_ptr<DataLink> dataLink_;
};

} // namespace

void ClientThread::Run(std::shared_ptr<ClientSession> session) {
    auto control = std::make_unique<ControlSession>(std::move(session));
    control->Run();
}
