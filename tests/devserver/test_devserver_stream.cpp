// Stream links and the session's own SITE commands of the core: STREAM tokens and the
// HTTP answer, PLKILL, getsp and SYSTIM.

#include "link_test_client.h"
#include "running_devserver.h"
#include "tone_mp3.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Gets stream tokens over a signed-in control link and spends them as the path of an HTTP request
// on a separate STREAM link, then checks the answer, its pace and how a token ends; the remaining
// tests cover free space, clock and keep-alive commands. One server serves the whole suite, so
// files written by one test stay for the later ones. Each test has its own control link, signed in
// as alice, and therefore its own session. Suite setup runs first and writes the song that several
// tests ask for.
class DevServerStream : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new RunningDevServer(
            std::vector<TestAccount>{{"alice", "alice-pass"}, {"quinn", "quinn-pass", 1000}});
        // Files are written only if the server started. A failed start is not reported here but by
        // SetUp, which then stops each test with the server's error text.
        if (server->ok()) {
            fs::create_directories(server->Home("alice") / "Music");
            testsupport::WriteFile(server->Home("alice") / "Music" / "song.mp3",
                                   testsupport::RandomBytes(20000, 3));
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error;
        control = std::make_unique<FtpControl>(server->port());
        ASSERT_EQ(control->SignIn("alice", "alice-pass").code, 230);
    }
    // Asks for a token for a path relative to the home folder. The first four characters of the
    // reply, the code and a space, are cut off, so "200 Ab12Cd34" gives "Ab12Cd34". Any other code
    // gives an empty string, which callers notice by the size check or by the request that fails
    // later.
    std::string Token(const std::string &path) {
        const FtpReply reply = control->Command("SITE STREAM " + path);
        return reply.code == 200 ? reply.text.substr(4) : std::string();
    }
    static RunningDevServer *server;
    std::unique_ptr<FtpControl> control;
};

RunningDevServer *DevServerStream::server = nullptr;

TEST_F(DevServerStream, TokenOpensTheFileOverAStreamLink) {
    const std::string token = Token("Music/song.mp3");
    ASSERT_EQ(token.size(), 8u);
    // The relay looks the server up by the token less its last two characters.
    EXPECT_EQ(Lookup(server->port(), token.substr(0, 6)),
              "SRVNM 127.0.0.1:" + std::to_string(server->port()) + "\r\n");

    auto stream = LinkClient::Open(server->port(), "STREAM");
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->Send("GET /" + token + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    const std::string answer = stream->ReadToEnd(20s);
    const auto bodyStart = answer.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos) << answer.substr(0, 200);
    const std::string head = answer.substr(0, bodyStart);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(head.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Content-Type: audio/mpeg"), std::string::npos) << head;
    EXPECT_TRUE(answer.substr(bodyStart + 4) ==
                testsupport::ReadFile(server->Home("alice") / "Music" / "song.mp3"));
}

// A first burst lets playback start at once; the rest follows at about the pace it plays.
TEST_F(DevServerStream, StreamKeepsAboutRealTimePaceAfterTheBurst) {
    std::string error;
    const fs::path file = server->Home("alice") / "Music" / "thirty.mp3";
    ASSERT_TRUE(MakeToneMp3(file, {440.0}, 30.0, Mp3Tags{"Thirty", "Test", "Test", 2024}, error)) << error;
    const std::string token = Token("Music/thirty.mp3");
    auto stream = LinkClient::Open(server->port(), "STREAM");
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->Send("GET /" + token + " HTTP/1.0\r\n\r\n"));
    std::string received;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 2s) {
        // The short wait lets the loop look at the clock again about every 100 ms, even when the
        // paced server sends nothing.
        const std::string more = stream->ReadSome(100ms);
        received += more;
    }
    const auto size = fs::file_size(file); // 128 kbit/s: 16000 bytes a second
    // Pace alone would bring about 32000 bytes in two seconds. More than 64000, four seconds of
    // audio, is reached only with a burst at the start. The upper bound is about 240000, half of
    // the 480000 or so bytes that 30 seconds take.
    EXPECT_GT(received.size(), 16000u * 4) << "the burst holds a few seconds of audio";
    EXPECT_LT(received.size(), size / 2) << "30 s of audio must not arrive within 2 s";
}

TEST_F(DevServerStream, UnknownAndMalformedRequestsGetNoFile) {
    // The cases are an unknown token of the right length, one that is too short, a method other
    // than GET, and a request line without an HTTP version. Each must still get a 4xx answer and
    // not just a closed link.
    for (const std::string request : {"GET /AAAAAAAA HTTP/1.0\r\n\r\n", "GET /short HTTP/1.0\r\n\r\n",
                                      "POST /AAAAAAAA HTTP/1.0\r\n\r\n", "GET /AAAAAAAA\r\n\r\n"}) {
        auto stream = LinkClient::Open(server->port(), "STREAM");
        ASSERT_TRUE(stream);
        ASSERT_TRUE(stream->Send(request));
        const std::string answer = stream->ReadToEnd(10s);
        EXPECT_EQ(answer.find("200 OK"), std::string::npos) << request;
        EXPECT_EQ(answer.rfind("HTTP/1.0 4", 0), 0u) << answer;
    }
}

TEST_F(DevServerStream, StreamRefusesFoldersMissingFilesAndEscapes) {
    for (const char *path : {"Music", "missing.mp3", "../quinn/x.mp3", "/etc/passwd", ""})
        EXPECT_EQ(control->Command(std::string("SITE STREAM ") + path).code, 550) << path;
}

TEST_F(DevServerStream, PlkillEndsTheTokenAndItsStream) {
    // At 16000 bytes a second these 4194304 bytes last about 262 seconds, so a close within five
    // seconds can only come from PLKILL.
    testsupport::WriteFile(server->Home("alice") / "Music" / "long.mp3", std::string(4u << 20, 'm'));
    const std::string token = Token("Music/long.mp3");
    auto stream = LinkClient::Open(server->port(), "STREAM");
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->Send("GET /" + token + " HTTP/1.0\r\n\r\n"));
    // Data must have arrived first, so that PLKILL meets a running stream and not one yet to
    // start.
    ASSERT_FALSE(stream->ReadSome(5s).empty());
    EXPECT_EQ(control->Command("SITE PLKILL " + token).code, 200);
    EXPECT_TRUE(stream->WaitClosed(5s)) << "paced at 128 kbit/s the file would take minutes";
    EXPECT_EQ(control->Command("SITE PLKILL " + token).code, 550) << "ended already";

    auto again = LinkClient::Open(server->port(), "STREAM");
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->Send("GET /" + token + " HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(again->ReadToEnd(10s).rfind("HTTP/1.0 404", 0), 0u);
}

// Only the session that got a token can end it; a made-up one is refused.
TEST_F(DevServerStream, PlkillRefusesTokensTheSessionDoesNotHold) {
    const std::string token = Token("Music/song.mp3");
    ASSERT_EQ(token.size(), 8u);
    // The second session uses the same account on purpose: the refusal then rests on the session
    // and not on who is signed in.
    FtpControl other(server->port());
    ASSERT_EQ(other.SignIn("alice", "alice-pass").code, 230);
    EXPECT_EQ(other.Command("SITE PLKILL " + token).code, 550);
    for (const char *madeUp : {"Zz9Zz9Zz", "", "../../x"})
        EXPECT_EQ(control->Command(std::string("SITE PLKILL ") + madeUp).code, 550) << madeUp;
    // The holder can still end the token, which shows that the refused attempts left it alive.
    EXPECT_EQ(control->Command("SITE PLKILL " + token).code, 200);
}

TEST_F(DevServerStream, GetspGivesFreeAndQuotaOrNothing) {
    EXPECT_EQ(control->Command("SITE getsp").text, "200");
    FtpControl quinn(server->port());
    ASSERT_EQ(quinn.SignIn("quinn", "quinn-pass").code, 230);
    testsupport::WriteFile(server->Home("quinn") / "used.bin", std::string(100 * 1024, 'u'));
    // Quinn's quota is 1000 units of 1024 bytes. The file uses 100 of them, so 900 are free. Alice
    // has no quota and gets the bare code. The sum holds only while no other test in this suite
    // leaves files in quinn's home.
    EXPECT_EQ(quinn.Command("SITE getsp").text, "200 900 1000");
}

TEST_F(DevServerStream, SystimGivesTheUtcClockInBrokenDownForm) {
    const FtpReply reply = control->Command("SITE SYSTIM");
    ASSERT_EQ(reply.code, 200);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    ASSERT_EQ(std::sscanf(reply.text.c_str(), "200 %d %d %d %d %d", &year, &month, &day, &hour, &minute), 5);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    // The reply carries raw struct tm values: years count from 1900 and months from 0, so March
    // 2025 arrives as "125 2". The comparison therefore adds nothing to either.
    EXPECT_EQ(year, tm.tm_year);
    EXPECT_EQ(month, tm.tm_mon);
    EXPECT_EQ(day, tm.tm_mday);
    EXPECT_NEAR(hour * 60 + minute, tm.tm_hour * 60 + tm.tm_min, 2);
}

TEST_F(DevServerStream, StayupTravelsWithoutAnAnswer) {
    // If STAYUP were answered, that reply would be read as the answer to NOOP and the text below
    // would not match.
    ASSERT_TRUE(control->link().Send("STAYUP\n"));
    EXPECT_EQ(control->Command("NOOP").text, "200 NOOP ok.");
}

} // namespace
