// A burst of simultaneous sign-ins through the real relay to the reference server: every
// client is greeted promptly and downloads its own file byte-identical.

#include "running_devserver.h"
#include "running_relay.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace testsupport;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Prepares ten server accounts with five private random files each, then lets fifty threads sign
// in through one relay together. SignInAndDownload takes a single client through the FTP dialogue
// and hands back a SignIn. The worker threads assert nothing: each fills its own element of the
// results vector, so no lock is needed, and the main thread judges them after joining all threads.
constexpr int kAccounts = 10;
constexpr int kSessionsPerAccount = 5;
// 10 * 5 = 50. Clients are dealt to accounts by remainder, so clients 3, 13, 23, 33 and 43 all
// sign in as burst3.
constexpr int kClients = kAccounts * kSessionsPerAccount;
constexpr std::size_t kFileSize = 100 * 1024;

std::string AccountName(int account) {
    return "burst" + std::to_string(account);
}

std::string FileName(int client) {
    return "file-" + std::to_string(client) + ".bin";
}

// What one client saw: how long the greeting took, and the file it downloaded (or the
// step at which it stopped).
struct SignIn {
    // Stays empty when the expected greeting never arrived, so it must be checked before it is
    // read.
    std::optional<milliseconds> greeting;
    std::string file;
    std::string failure;
};

std::string Command(TcpClient &control, const std::string &line) {
    control.Send(line + "\r\n");
    return control.ReadUntil("\n", 60s);
}

// The local port named by a passive reply "227 ... (127,0,0,1,p1,p2)".
int PassivePort(const std::string &reply) {
    const std::size_t open = reply.find("(127,0,0,1,");
    int high = 0, low = 0;
    // The 11 skips the matched text "(127,0,0,1," itself. Both numbers must parse, otherwise the
    // result is -1.
    if (open == std::string::npos || std::sscanf(reply.c_str() + open + 11, "%d,%d", &high, &low) != 2)
        return -1;
    // The high byte comes first: "(127,0,0,1,195,80)" gives 195 * 256 + 80 = 50000.
    return high * 256 + low;
}

SignIn SignInAndDownload(int relayPort, const std::string &account, const std::string &file) {
    SignIn result;
    // Taken before connecting, so time spent waiting for the relay to accept counts towards the
    // greeting.
    const auto start = steady_clock::now();
    TcpClient control(relayPort);
    // Waiting far beyond the three seconds the test allows lets a late greeting be measured
    // instead of being reported as missing.
    if (control.ReadUntil("\r\n", 30s) != "220 Welcome to ZEPHARIN\r\n") {
        result.failure = "no greeting";
        return result;
    }
    result.greeting = duration_cast<milliseconds>(steady_clock::now() - start);
    const std::pair<std::string, std::string> steps[] = {
        {"USER " + account, "331 "}, {"PASS pass-" + account, "230 "}, {"TYPE I", "200 "}};
    for (const auto &[line, expected] : steps) {
        const std::string reply = Command(control, line);
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        if (reply.rfind(expected, 0) != 0) {
            result.failure = line + ": " + reply;
            return result;
        }
    }
    const std::string passive = Command(control, "PASV");
    TcpClient data(PassivePort(passive));
    if (!data.connected()) {
        result.failure = "PASV: " + passive;
        return result;
    }
    const std::string opening = Command(control, "RETR " + file);
    if (opening.rfind("150 ", 0) != 0) {
        result.failure = "RETR: " + opening;
        return result;
    }
    // The end of the data connection marks the end of the file, so it is drained before the
    // completion reply is awaited.
    result.file = data.ReadToEnd(120s);
    // The completion reply may have come with the opening one.
    const std::string done =
        opening + (opening.find("226 ") == std::string::npos ? control.ReadUntil("226 ", 60s) : "");
    if (done.find("226 ") == std::string::npos)
        result.failure = "no 226 after RETR: " + done;
    Command(control, "QUIT");
    return result;
}

TEST(SignInBurst, FiftySimultaneousSignInsAreGreetedWithinThreeSecondsAndDownloadTheirFiles) {
    std::vector<TestAccount> accounts;
    for (int account = 0; account < kAccounts; ++account)
        accounts.push_back({AccountName(account), "pass-" + AccountName(account)});
    RunningDevServer server(accounts);
    ASSERT_TRUE(server.ok()) << server.error;
    // The limit equals the five sessions each account will hold at once; it has to be raised
    // together with kSessionsPerAccount.
    for (int account = 0; account < kAccounts; ++account)
        server.SetAccountKey(AccountName(account), "max_sessions", std::to_string(kSessionsPerAccount));
    server.Restart();
    ASSERT_TRUE(server.ok()) << server.error;

    std::vector<std::string> contents(kClients);
    for (int client = 0; client < kClients; ++client) {
        const auto home = server.Home(AccountName(client % kAccounts));
        std::filesystem::create_directories(home);
        // Seeds run from 1 to 50, one per client, so a file delivered to the wrong client shows up
        // as a content mismatch.
        contents[client] = RandomBytes(kFileSize, static_cast<unsigned>(client) + 1);
        WriteFile(home / FileName(client), contents[client]);
    }
    RunningRelay relay("127.0.0.1:" + std::to_string(server.port()));
    ASSERT_TRUE(relay.ok()) << relay.error;

    std::vector<SignIn> results(kClients);
    std::latch ready(kClients);
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back([&, client] {
            ready.arrive_and_wait(); // all connect at once
            results[client] =
                SignInAndDownload(relay.port(), AccountName(client % kAccounts), FileName(client));
        });
    // Joining comes before any result is read, and also keeps the locals captured by reference
    // alive while threads use them.
    for (auto &thread : clients)
        thread.join();

    for (int client = 0; client < kClients; ++client) {
        const SignIn &result = results[client];
        SCOPED_TRACE("client " + std::to_string(client));
        // Must be fatal, because the next line dereferences the optional.
        ASSERT_TRUE(result.greeting) << result.failure;
        EXPECT_LT(*result.greeting, 3s);
        EXPECT_EQ(result.failure, "");
        EXPECT_EQ(result.file.size(), kFileSize);
        // A plain truth check keeps 100 KB of binary data out of the failure message, which
        // EXPECT_EQ would print.
        EXPECT_TRUE(result.file == contents[client]);
    }
    EXPECT_TRUE(relay.process().running());
}

} // namespace
