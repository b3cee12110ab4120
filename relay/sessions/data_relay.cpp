// One passive data connection: the data relay's own link to the server, the client's
// data connection, and the transfer between them.

#include "relay/sessions/data_relay.h"

#include "relay/common/relay_debug.h"
#include "relay/link/server_link.h"
#include "relay/network/peer_owner.h"
#include "relay/network/server_connection.h"
#include "relay/network/socket_io.h"
#include "relay/sessions/client_session.h"
#include "relay/sessions/thread.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kChunk = 4096;
// File transfers go in large pieces: the bytes and the key stream are the same whatever
// the piece size, and each piece's receive, send and wake-up cost about as much as the
// cipher over 64 KiB. Once a receive finds kFastPiece or more waiting (the sender is
// ahead), receives wait for kGatherBytes, for at most kGatherWaitMs each; a wait that runs
// out ends the gathering, and the sender is served piece by piece again.
constexpr std::size_t kBulkChunk = 1 << 20;
constexpr int kGatherBytes = 512 * 1024;
constexpr int kGatherWaitMs = 20;
constexpr long kFastPiece = 64 * 1024;

enum class TransferEnd { Orderly, CutOff };

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 32 || c == 127;
}

} // namespace

int OpenPassiveListener(int &listenerFd) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    SwitchLingerOff(fd);
    // A generator of its own per thread, seeded from the system: two passive replies in the
    // same second must not draw the same ports.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> ports(1024, 65533);
    for (int series = 0; series < 4; ++series) {
        if (series > 0)
            std::this_thread::sleep_for(std::chrono::seconds(5));
        for (int attempt = 0; attempt < 65535; ++attempt) {
            const int port = ports(generator);
            const sockaddr_in address = LoopbackAddress(static_cast<std::uint16_t>(port));
            if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
                listenerFd = fd;
                return port;
            }
        }
    }
    close(fd);
    return -1;
}

std::vector<std::string_view> ListingSegments(std::string_view listing) {
    std::vector<std::string_view> segments;
    std::size_t at = 0;
    while (at < listing.size()) {
        std::size_t end = at;
        while (end < listing.size() && !IsControl(listing[end]))
            ++end;
        while (end < listing.size() && IsControl(listing[end]))
            ++end;
        segments.push_back(listing.substr(at, end - at));
        at = end;
    }
    return segments;
}

namespace {

class DataRelay {
public:
    explicit DataRelay(std::shared_ptr<PassiveTransfer> transfer)
        : transfer_(std::move(transfer)), link_(*transfer_->link), timing_(link_.config->timing) {}

    ~DataRelay() {
        --link_.runningDataRelays;
        link_.NotifyHold();
    }

    void Run() {
        server_ = ConnectToServer(link_.serverHost, link_.serverPort, timing_.connectWaitMs);
        if (server_ < 0) {
            RelayDebug("data relay: no connection to %s:%d", link_.serverHost.c_str(), link_.serverPort);
            Report(false);
            CloseSocket(transfer_->listenerFd);
            return;
        }
        if (listen(transfer_->listenerFd, 1) != 0) {
            Report(false);
            CloseSocket(transfer_->listenerFd);
            ShutdownAndClose(server_);
            return;
        }
        Report(true);
        if (!AcceptClient())
            return;
        const std::string opening = PaddedBlock("DC USER " + link_.accountName, 128) +
                                    PaddedBlock(std::to_string(transfer_->serverPassivePort), 10);
        // Bounded like the control link's: a data link stuck in its set-up would otherwise
        // keep its thread and its place among the data relays for good.
        cipher_ = SetUpLink(server_, opening, *link_.keyPair, timing_.setUpByteWaitMs);
        if (!cipher_) {
            RelayDebug("data relay: link set-up failed");
            ShutdownAndClose(client_);
            ShutdownAndClose(server_);
            return;
        }
        // A transfer cut off on one side is cut off on the other too: in stream mode an
        // orderly end would tell the receiver that the bytes so far are the whole file.
        // So does the relay's own end in the middle of one (terminated or crashed): the
        // kernel's close then resets both links.
        ResetWhenClosed(client_);
        ResetWhenClosed(server_);
        if (TransferLoop() == TransferEnd::CutOff) {
            RelayDebug("data relay: transfer cut off, passed on as a reset");
            CloseWithReset(client_);
            CloseWithReset(server_);
            return;
        }
        SwitchLingerOff(client_);
        SwitchLingerOff(server_);
        ShutdownSending(client_);
        ShutdownSending(server_);
        ShutdownAndClose(client_);
        ShutdownAndClose(server_);
    }

private:
    void Report(bool listening) {
        transfer_->failed = !listening;
        transfer_->ready = true;
        transfer_->ready.notify_all();
    }

    // The first connection of the session's own user; another user's connections are closed
    // and the wait goes on.
    bool AcceptClient() {
        const int listener = transfer_->listenerFd;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timing_.dataClientWaitMs);
        while (client_ < 0) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !WaitReadable(listener, static_cast<int>(left.count())))
                break;
            const int candidate = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (candidate < 0)
                break;
            if (PeerIsOwnUser(candidate)) {
                client_ = candidate;
            } else {
                RelayDebug("data relay: a connection of another user refused on port %d",
                           transfer_->localPort);
                ShutdownAndClose(candidate);
            }
        }
        CloseSocket(listener);
        if (client_ >= 0)
            SendWithoutDelay(client_);
        if (client_ < 0) {
            RelayDebug("data relay: no client on port %d", transfer_->localPort);
            ShutdownAndClose(server_);
            return false;
        }
        return true;
    }

    // Waits on both sockets at once for the transfer to begin; whichever side speaks
    // first is the direction of the transfer. Silence for the idle passes' time ends it.
    TransferEnd TransferLoop() {
        const auto idleLimit = timing_.PassesTime(timing_.dataIdlePasses);
        const int ready = WaitEitherReadable(server_, client_, static_cast<int>(idleLimit.count()));
        if (ready & 1) {
            if (!link_.listing)
                return Copy(server_, client_);
            DeliverListing();
        } else if (ready & 2) {
            return Copy(client_, server_);
        }
        return TransferEnd::Orderly;
    }

    // One direction of a file transfer, until its sender closes or a send fails. The
    // sender may be silent as long as it keeps its connection open. Only the sender's
    // orderly close is an orderly end; a failed read (a reset) or a failed send is not.
    TransferEnd Copy(int from, int to) {
        std::vector<std::uint8_t> buffer(kBulkChunk);
        bool gathering = false;
        const auto gather = [&](bool on) {
            SetReadThreshold(from, on ? kGatherBytes : 1);
            gathering = on;
        };
        for (;;) {
            // A gathering wait that runs out: the sender slowed down or paused.
            if (gathering && !WaitReadable(from, kGatherWaitMs))
                gather(false);
            const long got = ReadWaiting(from, buffer.data(), buffer.size());
            if (got == kNothingWaiting) {
                WaitReadable(from, -1);
                continue;
            }
            if (got <= 0)
                return got == 0 ? TransferEnd::Orderly : TransferEnd::CutOff;
            if (!gathering && got >= kFastPiece)
                gather(true);
            cipher_->ApplyInPlace({buffer.data(), static_cast<std::size_t>(got)});
            if (!SendAll(to, buffer.data(), static_cast<std::size_t>(got)))
                return TransferEnd::CutOff;
        }
    }

    // A listing is collected whole, decrypted, and handed to the client line by line, each
    // line with a send of its own and as fast as the sends are taken; then the session may
    // pass the server's completion reply on. Waiting for the client to have read the
    // lines would hang clients that read the data only after the preliminary reply, which
    // is held too. A listing beyond the size limit, or one that stops arriving, is not
    // delivered: the data relay ends.
    void DeliverListing() {
        std::vector<std::uint8_t> listing;
        if (CollectListing(listing)) {
            if (!listing.empty())
                cipher_->ApplyInPlace(listing);
            const std::string_view text(reinterpret_cast<const char *>(listing.data()), listing.size());
            for (std::string_view segment : ListingSegments(text)) {
                if (!SendAll(client_, segment.data(), segment.size()))
                    break;
                ++link_.listingProgress;
            }
        }
        link_.listing = false;
        link_.NotifyHold();
    }

    // True when the server closed the data link with the whole listing sent.
    bool CollectListing(std::vector<std::uint8_t> &listing) {
        const std::size_t limit = link_.config->limits.listingBytes;
        const auto stall = std::chrono::milliseconds(timing_.listingStallMs);
        listing.reserve(kChunk);
        for (;;) {
            if (!WaitReadable(server_, static_cast<int>(stall.count()))) {
                RelayDebug("data relay: listing stalled after %zu bytes", listing.size());
                return false;
            }
            const long got = BytesWaiting(server_) > 0 ? ReadSome(server_, buffer_, kChunk) : -1;
            if (got <= 0)
                return true;
            if (listing.size() + static_cast<std::size_t>(got) > limit) {
                RelayDebug("data relay: listing longer than %zu bytes", limit);
                return false;
            }
            listing.insert(listing.end(), buffer_, buffer_ + got);
            ++link_.listingProgress;
        }
    }

    std::shared_ptr<PassiveTransfer> transfer_;
    DataLink &link_;
    const RelayTiming &timing_;
    int server_ = -1;
    int client_ = -1;
    std::uint8_t buffer_[kChunk];
    std::unique_ptr<LinkCipher> cipher_;
};

} // namespace

void ClientDataThread::Run(std::shared_ptr<PassiveTransfer> transfer) {
    auto relay = std::make_unique<DataRelay>(std::move(transfer));
    relay->Run();
}
