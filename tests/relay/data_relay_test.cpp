// Passive data connections: listings line by line, downloads, uploads, a client that
// never comes, and two passive replies of one session.

#include "fake_link_server.h"
#include "relay/network/proxy_settings.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <thread>

using namespace relaytest;
using namespace std::chrono;
using testsupport::TcpClient;

namespace {

constexpr char kGreeting[] = "220 Welcome to ZEPHARIN\r\n";

// A storage server whose control link answers PASV with a fresh passive port each time
// and whose data links serve `content` of the transfer that names their port. LIST,
// RETR and STOR get "150" at once and "226" when the data link has finished; the relay
// holds both while it delivers a listing.
class ScriptedServer {
public:
    // What a data link does once keyed: send this (then close), or receive an upload.
    std::map<int, std::string> contentOfPort;
    std::atomic<int> nextPort{5001};
    std::mutex mutex;
    std::map<int, std::string> uploads;
    std::map<int, std::size_t> uploadedSoFar;
    std::map<int, bool> uploadWasReset;
    // Ports whose data link resets its connection after sending its content.
    std::set<int> resetAfterContent;
    std::vector<std::string> commands;
    std::atomic<bool> listRequested{false};

    // The whole upload of the data link of `port`, once that link has closed.
    std::optional<std::string> UploadOf(int port, std::chrono::milliseconds limit) {
        const bool stored = testsupport::WaitUntil(
            [&] {
                std::lock_guard lock(mutex);
                return uploads.count(port) == 1;
            },
            limit);
        std::lock_guard lock(mutex);
        return stored ? std::optional(uploads[port]) : std::nullopt;
    }

    FakeStorageServer server{[this](ServerLink &link, const LinkOpening &) { Control(link); },
                             [this](ServerLink &link, const LinkOpening &opening) { Data(link, opening); }};

private:
    void Control(ServerLink &link) {
        ServeCommands(link, "220 srv\r\n", [this](const std::string &chunk) -> std::string {
            {
                std::lock_guard lock(mutex);
                commands.push_back(chunk);
            }
            if (chunk == "PASV\r\n") {
                const int port = nextPort++;
                return "227 Entering Passive Mode (10,0,0,5," + std::to_string(port / 256) + "," +
                       std::to_string(port % 256) + ").\r\n";
            }
            if (chunk.rfind("LIST", 0) == 0) {
                listRequested = true;
                return "150 Here comes the listing\r\n226 Transfer complete\r\n";
            }
            if (chunk.rfind("RETR", 0) == 0 || chunk.rfind("STOR", 0) == 0)
                return "150 Opening\r\n";
            return "200 " + chunk;
        });
    }

    void Data(ServerLink &link, const LinkOpening &opening) {
        const int port = std::stoi(opening.portBlock);
        std::optional<std::string> content;
        {
            std::lock_guard lock(mutex);
            if (const auto found = contentOfPort.find(port); found != contentOfPort.end())
                content = found->second;
        }
        if (!content) {
            // Received without the lock: the control link needs it to answer STOR meanwhile.
            std::string upload;
            for (std::string chunk; !(chunk = link.Receive(10s)).empty();) {
                upload += chunk;
                std::lock_guard lock(mutex);
                uploadedSoFar[port] = upload.size();
            }
            std::lock_guard lock(mutex);
            uploads[port] = upload;
            uploadWasReset[port] = link.wasReset();
            return;
        }
        testsupport::WaitUntil([&] { return listRequested.load(); }, 5s);
        for (std::size_t at = 0; at < content->size(); at += 4096)
            link.Send(content->substr(at, 4096));
        std::lock_guard lock(mutex);
        if (resetAfterContent.count(port) == 1)
            ResetKeepingDescriptor(link.fd());
    }

    // The server that owns the descriptor closes it later; disconnecting a TCP socket
    // resets the connection at once.
    static void ResetKeepingDescriptor(int fd) {
        sockaddr unspecified{};
        unspecified.sa_family = AF_UNSPEC;
        connect(fd, &unspecified, sizeof unspecified);
    }
};

class DataRelayTest : public testing::Test {
protected:
    void SetUp() override { GlobalConnectMode() = ConnectMode::Direct; }

    // Signs in and asks for a passive port; the relay's local port.
    int Passive(TcpClient &client) {
        client.Send("PASV\r\n");
        const std::string reply = client.ReadUntil("\n", 10s);
        int high = 0, low = 0;
        const std::size_t paren = reply.find("(127,0,0,1,");
        if (paren == std::string::npos || std::sscanf(reply.c_str() + paren + 11, "%d,%d", &high, &low) != 2)
            return -1;
        return high * 256 + low;
    }

    void SignIn(TcpClient &client) {
        ASSERT_EQ(client.ReadSome(5s), kGreeting);
        client.Send("USER user1\r\n");
        ASSERT_EQ(client.ReadUntil("USER user1\r\n", 10s), "200 USER user1\r\n");
    }
};

// What reaches the client: the listing as read from the data connection, the control
// connection's text, and how much of the listing the client had (read or waiting in its
// receive queue) when each piece of control text arrived.
struct ListingArrival {
    std::string listing;
    std::string controlText;
    std::vector<std::size_t> deliveredAtControl;
};

ListingArrival WatchListing(TcpClient &control, TcpClient &data) {
    ListingArrival arrival;
    bool dataOpen = true;
    const auto end = steady_clock::now() + 20s;
    while (steady_clock::now() < end && (dataOpen || arrival.controlText.find("226") == std::string::npos)) {
        pollfd fds[2] = {{control.fd(), POLLIN, 0}, {dataOpen ? data.fd() : -1, POLLIN, 0}};
        if (poll(fds, 2, 100) <= 0)
            continue;
        char buffer[65536];
        if (fds[0].revents != 0) {
            int waiting = 0;
            if (dataOpen)
                ioctl(data.fd(), FIONREAD, &waiting);
            const ssize_t got = recv(control.fd(), buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            arrival.controlText.append(buffer, static_cast<std::size_t>(got));
            arrival.deliveredAtControl.push_back(arrival.listing.size() + static_cast<std::size_t>(waiting));
        }
        if (fds[1].revents != 0) {
            const ssize_t got = recv(data.fd(), buffer, sizeof buffer, 0);
            if (got <= 0)
                dataOpen = false;
            else
                arrival.listing.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return arrival;
}

struct ListingCase {
    const char *name;
    std::string listing;
};

class ListingTest : public DataRelayTest, public testing::WithParamInterface<ListingCase> {};

// The server sends its completion reply at once; the relay holds it until it has sent every
// line, however fast the lines go. On loopback, with the client reading all the while, a
// short listing is then already in the client's receive queue when the reply arrives; of a
// longer one (a small packet per line fills the receive buffer early), the rest may still
// wait in the relay's socket.
constexpr std::size_t kShortListing = 1024;

TEST_P(ListingTest, WholeListingInOrderBeforeTheCompletionReply) {
    const std::string &listing = GetParam().listing;
    ScriptedServer server;
    server.contentOfPort[5001] = listing;
    InProcessRelay relay(server.server.port(), FastTiming());
    TcpClient control(relay.port());
    SignIn(control);
    const int port = Passive(control);
    ASSERT_GT(port, 0);
    TcpClient data(port);
    ASSERT_TRUE(data.connected());
    control.Send("LIST\r\n");
    const auto started = steady_clock::now();
    const ListingArrival arrival = WatchListing(control, data);

    EXPECT_EQ(arrival.listing, listing);
    EXPECT_EQ(arrival.controlText, "150 Here comes the listing\r\n226 Transfer complete\r\n");
    if (listing.size() <= kShortListing) {
        for (const std::size_t delivered : arrival.deliveredAtControl)
            EXPECT_EQ(delivered, listing.size());
    }
    // No pause per line: even the longest listing takes well under a millisecond a line.
    EXPECT_LT(steady_clock::now() - started, 5s);

    // The hold is over: the session answers at once.
    control.Send("NOOP\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 2s), "200 NOOP\r\n");
}

const std::string kLine1 = "drwxr-xr-x 1 demo demo 4096 Dec 13 18:56 Documents\r\n";
const std::string kLine2 = "-rw-r--r-- 1 demo demo 65542 Dec 13 18:56 Evening chord.mp3\r\n";
const std::string kLine3 = "-rw-r--r-- 1 demo demo 12 Jan 01  2020 notes.txt\r\n";

std::string NumberedLines(int count) {
    std::string listing;
    for (int i = 0; i < count; ++i)
        listing += "-rw-r--r-- 1 demo demo " + std::to_string(i) + " Dec 13 18:56 file" + std::to_string(i) +
                   ".txt\r\n";
    return listing;
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingTest,
                         testing::Values(ListingCase{"ThreeLines", kLine1 + kLine2 + kLine3},
                                         ListingCase{"LastLineWithoutLineEnd", kLine1 + "last"},
                                         ListingCase{"Empty", ""},
                                         ListingCase{"TenThousandLines", NumberedLines(10000)}),
                         [](const testing::TestParamInfo<ListingCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(DataRelayTest, LongListingIsCollectedWholeAndDeliveredLineByLine) {
    ScriptedServer server;
    std::string listing;
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        lines.push_back("-rw-r--r-- 1 demo demo " + std::to_string(i) + " Dec 13 18:56 file" +
                        std::to_string(i) + ".txt\r\n");
        listing += lines.back();
    }
    server.contentOfPort[5001] = listing;
    InProcessRelay relay(server.server.port(), FastTiming());
    TcpClient control(relay.port());
    SignIn(control);
    TcpClient data(Passive(control));
    control.Send("LIST\r\n");
    EXPECT_EQ(data.ReadToEnd(20s), listing);
    EXPECT_EQ(control.ReadUntil("226 Transfer complete\r\n", 5s),
              "150 Here comes the listing\r\n226 Transfer complete\r\n");
}

// Voluntary context switches of every thread of this process so far: each time a thread
// goes to sleep counts one. Switches forced by other processes that want the processor are
// left out: on a busy machine they come by the dozen and say nothing about this process.
long ContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// Waiting costs no wake-ups: a signed-in session and a data relay whose client is
// connected but silent sleep until something happens. With 1 ms waits a loop that
// counted its passes would wake about 1000 times a second for each of them.
TEST_F(DataRelayTest, IdleSessionAndDataRelaySleep) {
    ScriptedServer server;
    RelayTiming timing = FastTiming();
    timing.keepAlivePasses = 10000; // the first keep-alive after 20 s
    InProcessRelay relay(server.server.port(), timing);
    TcpClient control(relay.port());
    SignIn(control);
    TcpClient data(Passive(control));
    ASSERT_TRUE(data.connected());
    std::this_thread::sleep_for(1s); // the data link's set-up and the next key pair made ahead
    const long before = ContextSwitches();
    std::this_thread::sleep_for(2s);
    EXPECT_LT(ContextSwitches() - before, 40);

    // Still awake to traffic: an upload starts at once and the session answers.
    data.Send("upload");
    data.Close();
    control.Send("NOOP\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 2s), "200 NOOP\r\n");
    EXPECT_EQ(server.UploadOf(5001, 5s), "upload");
}

TEST_F(DataRelayTest, DownloadArrivesByteIdentical) {
    ScriptedServer server;
    const std::string file = testsupport::RandomBytes(1 << 20, 7);
    server.contentOfPort[5001] = file;
    server.listRequested = true; // the data link may send at once
    InProcessRelay relay(server.server.port(), FastTiming());
    TcpClient control(relay.port());
    SignIn(control);
    TcpClient data(Passive(control));
    control.Send("RETR file.bin\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 5s), "150 Opening\r\n");
    const std::string received = data.ReadToEnd(20s);
    EXPECT_EQ(received.size(), file.size());
    EXPECT_TRUE(received == file);
}

// Another local user racing to the passive port is closed; the session's own client still gets
// the file.
TEST_F(DataRelayTest, AnotherUserOnThePassivePortIsRefused) {
    ScriptedServer server;
    const std::string file = testsupport::RandomBytes(1 << 16, 9);
    server.contentOfPort[5001] = file;
    server.listRequested = true;
    InProcessRelay relay(server.server.port(), FastTiming());
    TcpClient control(relay.port());
    SignIn(control);
    const int port = Passive(control);
    ASSERT_GT(port, 0);
    const std::optional<std::string> foreign = testsupport::ReadAsAnotherUser(port, 5s);
    if (!foreign)
        GTEST_SKIP() << "needs root to connect as another user";
    EXPECT_EQ(*foreign, "");

    TcpClient data(port);
    control.Send("RETR file.bin\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 5s), "150 Opening\r\n");
    EXPECT_TRUE(data.ReadToEnd(20s) == file);
}

TEST_F(DataRelayTest, UploadReachesTheServerByteIdentical) {
    ScriptedServer server;
    const std::string file = testsupport::RandomBytes(300000, 11);
    InProcessRelay relay(server.server.port(), FastTiming());
    TcpClient control(relay.port());
    SignIn(control);
    {
        TcpClient data(Passive(control));
        control.Send("STOR file.bin\r\n");
        EXPECT_EQ(control.ReadUntil("\r\n", 5s), "150 Opening\r\n");
        ASSERT_TRUE(data.Send(file));
    }
    const std::optional<std::string> stored = server.UploadOf(5001, 10s);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), file.size());
    EXPECT_TRUE(*stored == file);
}

// The relay gathers a fast sender's bytes into large pieces. Bytes that come after a pause
// are passed on at once, not held for more to come, whether the pause followed a fast
// start or not.
TEST_F(DataRelayTest, BytesAfterAPauseArePassedOnAtOnce) {
    ScriptedServer server;
    const std::string fast = testsupport::RandomBytes(1 << 20, 13);
    InProcessRelay relay(server.server.port(), FastTiming());
    TcpClient control(relay.port());
    SignIn(control);
    TcpClient data(Passive(control));
    control.Send("STOR file.bin\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 5s), "150 Opening\r\n");
    const auto uploadedSoFar = [&] {
        std::lock_guard lock(server.mutex);
        return server.uploadedSoFar[5001];
    };
    ASSERT_TRUE(data.Send(fast));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return uploadedSoFar() == fast.size(); }, 5s));
    for (const std::string piece : {"after", "pauses"}) {
        std::this_thread::sleep_for(200ms);
        const std::size_t before = uploadedSoFar();
        ASSERT_TRUE(data.Send(piece));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return uploadedSoFar() == before + piece.size(); }, 2s))
            << piece;
    }
    data.Close();
    EXPECT_TRUE(server.UploadOf(5001, 10s) == fast + "afterpauses");
}

// Reads until the peer ends the connection: true when it ended with a reset, false for
// an orderly end or when the limit passed.
bool EndsWithReset(int fd, milliseconds limit) {
    const auto end = steady_clock::now() + limit;
    char buffer[65536];
    while (steady_clock::now() < end) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 100) <= 0)
            continue;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got == 0)
            return false;
        if (got < 0)
            return errno == ECONNRESET;
    }
    return false;
}

// A transfer that one side cuts off with a reset reaches the other side as a reset, never
// as an orderly end: in stream mode the receiver would take the bytes so far for the
// whole file.
enum class CutOff { ClientDuringUpload, ServerDuringDownload };

struct CutOffCase {
    const char *name;
    CutOff cut;
};

class CutOffTest : public DataRelayTest, public testing::WithParamInterface<CutOffCase> {};

TEST_P(CutOffTest, ResetIsPassedOnAsAReset) {
    const bool upload = GetParam().cut == CutOff::ClientDuringUpload;
    ScriptedServer server;
    const std::string file = testsupport::RandomBytes(200000, 17);
    if (!upload) {
        server.contentOfPort[5001] = file;
        server.resetAfterContent.insert(5001);
        server.listRequested = true;
    }
    InProcessRelay relay(server.server.port(), FastTiming());
    TcpClient control(relay.port());
    SignIn(control);
    TcpClient data(Passive(control));
    ASSERT_TRUE(data.connected());
    control.Send(upload ? "STOR file.bin\r\n" : "RETR file.bin\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 5s), "150 Opening\r\n");
    if (upload) {
        ASSERT_TRUE(data.Send(file));
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                std::lock_guard lock(server.mutex);
                return server.uploadedSoFar[5001] > 0;
            },
            5s));
        const linger reset{1, 0};
        setsockopt(data.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        data.Close();
        ASSERT_TRUE(server.UploadOf(5001, 10s));
        std::lock_guard lock(server.mutex);
        EXPECT_TRUE(server.uploadWasReset[5001]);
    } else {
        EXPECT_TRUE(EndsWithReset(data.fd(), 10s));
    }
    control.Send("NOOP\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 2s), "200 NOOP\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutOffTest,
                         testing::Values(CutOffCase{"ClientDuringUpload", CutOff::ClientDuringUpload},
                                         CutOffCase{"ServerDuringDownload", CutOff::ServerDuringDownload}),
                         [](const testing::TestParamInfo<CutOffCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(DataRelayTest, ClientThatNeverConnectsEndsTheDataRelayWhileTheSessionGoesOn) {
    ScriptedServer server;
    RelayTiming timing = FastTiming();
    timing.dataClientWaitMs = 800;
    InProcessRelay relay(server.server.port(), timing);
    TcpClient control(relay.port());
    SignIn(control);
    const int port = Passive(control);
    ASSERT_GT(port, 0);
    std::this_thread::sleep_for(1500ms);
    TcpClient late(port);
    EXPECT_FALSE(late.connected()); // the listener is gone
    control.Send("NOOP\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 2s), "200 NOOP\r\n");
    // Only the control link was keyed: the data relay closed its server connection unused.
    EXPECT_EQ(server.server.Openings().size(), 1u);
}

TEST_F(DataRelayTest, TwoPassiveRepliesGetFreshPortsAndKeepTheirOwnTransfers) {
    ScriptedServer server;
    server.contentOfPort[5001] = "first transfer";
    server.contentOfPort[5002] = "second transfer";
    server.listRequested = true;
    InProcessRelay relay(server.server.port(), FastTiming());
    TcpClient control(relay.port());
    SignIn(control);
    // The second reply comes while the first data relay still waits for its client.
    const int first = Passive(control);
    const int second = Passive(control);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);

    TcpClient secondData(second);
    TcpClient firstData(first);
    EXPECT_EQ(secondData.ReadToEnd(10s), "second transfer");
    EXPECT_EQ(firstData.ReadToEnd(10s), "first transfer");

    // Both data links announce the session's key text; each is keyed by its own exchange
    // (the fake server picks a fresh random key per link).
    const auto openings = server.server.Openings();
    ASSERT_EQ(openings.size(), 3u);
    EXPECT_EQ(openings[1].keyText, openings[0].keyText);
    EXPECT_EQ(openings[2].keyText, openings[0].keyText);
    EXPECT_EQ(openings[1].kind, "DC USER user1");
    EXPECT_EQ(openings[2].kind, "DC USER user1");
    std::set<std::string> ports{openings[1].portBlock, openings[2].portBlock};
    EXPECT_EQ(ports, (std::set<std::string>{"5001", "5002"}));
}

TEST_F(DataRelayTest, NoServerConnectionForTheDataLinkAnswers425) {
    ScriptedServer server;
    InProcessRelay relay(server.server.port(), FastTiming());
    TcpClient control(relay.port());
    SignIn(control);
    server.server.StopAccepting(); // the control link stays, new connections are refused
    control.Send("PASV\r\n");
    EXPECT_EQ(control.ReadUntil("\n", 10s), "425 Can't open passive connection\n");
    control.Send("NOOP\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 2s), "200 NOOP\r\n");
}

// Data links that misbehave during a listing: one that never finishes its set-up, one that
// falls silent without closing, one that sends more than the relay keeps. Each ends its
// data relay without delivering a listing, and the held replies then reach the client.
enum class DataFault { SetUpStalls, SilentMidListing, LongerThanTheLimit };

struct DataFaultCase {
    const char *name;
    DataFault fault;
};

constexpr std::size_t kListingLimit = 64 * 1024;

class FaultyDataServer {
public:
    explicit FaultyDataServer(DataFault fault) : fault_(fault) {}
    int port() const { return server_.port(); }

private:
    void Serve(int fd) {
        const auto opening = ReadLinkOpening(fd);
        if (!opening)
            return;
        const bool dataLink = opening->kind.rfind("DC USER", 0) == 0;
        if (dataLink && fault_ == DataFault::SetUpStalls) {
            ReadBytes(fd, 1, 20s); // no key answer; waits for the relay to give up
            return;
        }
        const std::string part1 = "0123456789abcdef", part2 = "fedcba9876543210";
        SendBytes(fd, KeyAnswer(opening->keyText, part1, part2));
        ServerLink link(fd, part1 + part2);
        if (!dataLink) {
            ServeCommands(link, "220 srv\r\n", [this](const std::string &chunk) -> std::string {
                if (chunk == "PASV\r\n")
                    return "227 Entering Passive Mode (10,0,0,5,19,137).\r\n";
                if (chunk.rfind("LIST", 0) == 0) {
                    listRequested_ = true;
                    return "150 Here comes the listing\r\n226 Transfer complete\r\n";
                }
                return chunk.rfind("STAYUP", 0) == 0 ? "" : "200 " + chunk;
            });
            return;
        }
        testsupport::WaitUntil([&] { return listRequested_.load(); }, 10s);
        const std::string line = "-rw-r--r-- 1 demo demo 12 Jan 01  2020 notes.txt\r\n";
        if (fault_ == DataFault::SilentMidListing) {
            link.Send(line);
            ReadBytes(fd, 1, 20s); // open and silent until the relay closes
            return;
        }
        std::string listing;
        while (listing.size() <= 4 * kListingLimit)
            listing += line;
        for (std::size_t at = 0; at < listing.size(); at += 4096)
            if (!link.Send(listing.substr(at, 4096)))
                return;
    }

    DataFault fault_;
    std::atomic<bool> listRequested_{false};
    LoopbackServer server_{[this](int fd) { Serve(fd); }}; // last: its threads use the members above
};

class DataFaultTest : public DataRelayTest, public testing::WithParamInterface<DataFaultCase> {};

TEST_P(DataFaultTest, DataRelayEndsAndTheHeldRepliesPass) {
    FaultyDataServer server(GetParam().fault);
    RelayTiming timing = FastTiming();
    timing.listingStallMs = 1000;
    RelayLimits limits;
    limits.listingBytes = kListingLimit;
    InProcessRelay relay(server.port(), timing, "127.0.0.1", limits);
    TcpClient control(relay.port());
    SignIn(control);
    TcpClient data(Passive(control));
    ASSERT_TRUE(data.connected());
    control.Send("LIST\r\n");
    EXPECT_EQ(control.ReadUntil("226 Transfer complete\r\n", 10s),
              "150 Here comes the listing\r\n226 Transfer complete\r\n");
    EXPECT_EQ(data.ReadToEnd(10s), "");
    EXPECT_TRUE(data.WaitClosed(1s));
    control.Send("NOOP\r\n");
    EXPECT_EQ(control.ReadUntil("\r\n", 2s), "200 NOOP\r\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, DataFaultTest,
                         testing::Values(DataFaultCase{"SetUpStalls", DataFault::SetUpStalls},
                                         DataFaultCase{"SilentMidListing", DataFault::SilentMidListing},
                                         DataFaultCase{"LongerThanTheLimit", DataFault::LongerThanTheLimit}),
                         [](const testing::TestParamInfo<DataFaultCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
