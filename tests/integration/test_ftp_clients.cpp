// Real FTP clients that nobody here wrote (curl, lftp, python3's ftplib), each waiting for
// the greeting before it speaks, sign in to the reference server through the
// relay, list, download and upload; every file must arrive byte-identical.

#include "running_stack.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Runs client programs as child processes against a RunningStack and compares what they leave on
// disk or print with what the test put there. The parameterized suite shares one stack across its
// transfers: each case picks a client and a size, builds the command line through Curl, Lftp or
// Ftplib, and compares SHA-256 sums of the local file and the one in the account's home folder.
// The listing tests start a stack of their own and search the clients' standard output. Files are
// placed in or read from the home folder directly, so only the client's own transfer passes
// through the relay.
enum class Client { Curl, Lftp, Ftplib };

// python3's ftplib: one operation (get or put a file, list the home folder) per run, passive mode.
constexpr const char *kFtplibScript = R"(
import ftplib, sys
op, port, user, password = sys.argv[1:5]
ftp = ftplib.FTP()
ftp.connect('127.0.0.1', int(port), timeout=30)
ftp.set_pasv(True)
ftp.login(user, password)
if op == 'get':
    with open(sys.argv[6], 'wb') as local:
        ftp.retrbinary('RETR ' + sys.argv[5], local.write)
elif op == 'put':
    with open(sys.argv[6], 'rb') as local:
        ftp.storbinary('STOR ' + sys.argv[5], local)
else:
    ftp.retrlines('LIST')
ftp.quit()
)";

const char *ClientName(Client client) {
    switch (client) {
    case Client::Curl:
        return "curl";
    case Client::Lftp:
        return "lftp";
    case Client::Ftplib:
        return "ftplib";
    }
    return "";
}

// Operation holds the verb first, then for get and put the remote name and the local path. With
// python3 -c, sys.argv[0] is "-c", so the verb lands in argv[1], the port, user and password in 2
// to 4, and the rest from 5 on. An empty operation throws from at(0).
RunResult Ftplib(int port, const std::vector<std::string> &operation) {
    std::vector<std::string> argv{"python3",
                                  "-c",
                                  kFtplibScript,
                                  operation.at(0),
                                  std::to_string(port),
                                  RunningStack::kUser,
                                  RunningStack::kPassword};
    // Appended last because the script reads the remote name from argv[5] and the local path from
    // argv[6]; {"list"} adds nothing here.
    argv.insert(argv.end(), operation.begin() + 1, operation.end());
    return RunProgram(argv, 90s);
}

struct TransferCase {
    Client client;
    std::size_t size;
};

// Test name suffix, such as "curl_4096". GoogleTest accepts only letters, digits and underscores
// and needs each name to be unique, so a client and size pair may appear only once in the case
// list.
std::string Name(const testing::TestParamInfo<TransferCase> &info) {
    return std::string(ClientName(info.param.client)) + "_" + std::to_string(info.param.size);
}

class FtpClientsThroughRelay : public testing::TestWithParam<TransferCase> {
protected:
    // One stack serves the whole suite, so files from earlier cases stay in the home folder. Tests
    // keep apart by putting direction, size and client into the file name.
    static void SetUpTestSuite() { stack = new RunningStack(); }
    static void TearDownTestSuite() {
        delete stack;
        stack = nullptr;
    }
    // A fatal failure here keeps the test body from running, so no client is started against ports
    // that were never opened.
    void SetUp() override { ASSERT_TRUE(stack->ok()) << stack->error; }

    // The path is taken relative to the folder the login lands in, which is why a bare file name
    // is enough.
    std::string Url(const std::string &path) const {
        return "ftp://127.0.0.1:" + std::to_string(stack->relayPort) + "/" + path;
    }
    // Passive mode with EPSV disabled makes curl ask for its data connection with PASV. -sS hides
    // the progress meter but keeps error messages, which the assertions print. curl gives up by
    // itself after 60 s, ahead of the 90 s given to RunProgram.
    RunResult Curl(std::vector<std::string> args) const {
        std::vector<std::string> argv{"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "60",
                                      "-u", std::string(RunningStack::kUser) + ":" + RunningStack::kPassword};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, 90s);
    }
    RunResult Lftp(const std::string &commands) const {
        // The settings come before the transfer command because lftp runs the -e text in order.
        // One try only, so a failed transfer is reported instead of repeated; clobber lets get
        // write over an existing local file. The closing quit matters, since lftp otherwise stays
        // open for more commands after -e.
        const std::string settings = "set ftp:passive-mode on; set ftp:prefer-epsv no; set ftp:use-feat no; "
                                     "set ftp:ssl-allow no; set net:max-retries 1; set net:timeout 30; "
                                     "set xfer:clobber on; ";
        return RunProgram({"lftp", "-u", std::string(RunningStack::kUser) + "," + RunningStack::kPassword, "-p",
                    std::to_string(stack->relayPort), "-e", settings + commands + "; quit", "127.0.0.1"},
                   90s);
    }

    static RunningStack *stack;
};

RunningStack *FtpClientsThroughRelay::stack = nullptr;

TEST_P(FtpClientsThroughRelay, DownloadArrivesByteIdentical) {
    const auto [client, size] = GetParam();
    const std::string name = "down-" + std::to_string(size) + "." + ClientName(client);
    // The seed follows the size, so a case gets the same bytes on every run: 4096 bytes use seed
    // 4103 here and 4107 in the upload test.
    WriteFile(stack->Home() / name, RandomBytes(size, static_cast<unsigned>(size) + 7));
    TempDir local;
    const auto target = local / name;

    RunResult r = client == Client::Curl   ? Curl({"-o", target.string(), Url(name)})
                  : client == Client::Lftp ? Lftp("get " + name + " -o " + target.string())
                                           : Ftplib(stack->relayPort, {"get", name, target.string()});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // An empty download must still leave a file behind, so its presence is checked before the sums
    // are compared.
    ASSERT_TRUE(std::filesystem::exists(target)) << r.err;
    EXPECT_EQ(Sha256OfFile(target), Sha256OfFile(stack->Home() / name));
}

TEST_P(FtpClientsThroughRelay, UploadArrivesByteIdentical) {
    const auto [client, size] = GetParam();
    const std::string name = "up-" + std::to_string(size) + "." + ClientName(client);
    TempDir local;
    const auto source = local / name;
    WriteFile(source, RandomBytes(size, static_cast<unsigned>(size) + 11));

    RunResult r = client == Client::Curl   ? Curl({"-T", source.string(), Url(name)})
                  : client == Client::Lftp ? Lftp("put " + source.string() + " -o " + name)
                                           : Ftplib(stack->relayPort, {"put", name, source.string()});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // The client may exit before the server has finished writing the file, so the test waits for
    // the full size before hashing. Existence is tested first because file_size throws on a
    // missing path. For the empty upload, the file's appearance is the whole condition.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(stack->Home() / name) &&
                                       std::filesystem::file_size(stack->Home() / name) == size; },
                          10s));
    EXPECT_EQ(Sha256OfFile(stack->Home() / name), Sha256OfFile(source));
}

// Sizes cover an empty data connection, a single byte, a small block and a bulk transfer: 10u <<
// 20 is 10,485,760 bytes, and ftplib's largest is 1,048,576.
INSTANTIATE_TEST_SUITE_P(Sizes, FtpClientsThroughRelay,
                         testing::Values(TransferCase{Client::Curl, 0}, TransferCase{Client::Curl, 1},
                                         TransferCase{Client::Curl, 4096},
                                         TransferCase{Client::Curl, 10u << 20}, TransferCase{Client::Lftp, 0},
                                         TransferCase{Client::Lftp, 1}, TransferCase{Client::Lftp, 4096},
                                         TransferCase{Client::Lftp, 10u << 20},
                                         TransferCase{Client::Ftplib, 0}, TransferCase{Client::Ftplib, 4096},
                                         TransferCase{Client::Ftplib, 1u << 20}),
                         Name);

class FtpListingThroughRelay : public testing::Test {};

TEST(FtpListingThroughRelay, EachClientListsTheHomeFolder) {
    RunningStack stack;
    ASSERT_TRUE(stack.ok()) << stack.error;
    WriteFile(stack.Home() / "alpha.txt", "alpha");
    // The space in the folder name shows whether a listing keeps names with blanks whole.
    std::filesystem::create_directories(stack.Home() / "Beta folder");

    const std::string url = "ftp://127.0.0.1:" + std::to_string(stack.relayPort) + "/";
    RunResult curl = RunProgram({"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "60", "-u",
                          std::string(RunningStack::kUser) + ":" + RunningStack::kPassword, url},
                         90s);
    ASSERT_EQ(curl.status, 0) << curl.err;
    EXPECT_NE(curl.out.find("alpha.txt"), std::string::npos) << curl.out;
    EXPECT_NE(curl.out.find("Beta folder"), std::string::npos) << curl.out;

    RunResult lftp = RunProgram({"lftp", "-u", std::string(RunningStack::kUser) + "," + RunningStack::kPassword, "-p",
                          std::to_string(stack.relayPort), "-e",
                          "set ftp:passive-mode on; set ftp:prefer-epsv no; set ftp:use-feat no; "
                          "set ftp:ssl-allow no; set net:max-retries 1; set net:timeout 30; cls -1; quit",
                          "127.0.0.1"},
                         90s);
    ASSERT_EQ(lftp.status, 0) << lftp.err;
    EXPECT_NE(lftp.out.find("alpha.txt"), std::string::npos) << lftp.out;
    EXPECT_NE(lftp.out.find("Beta folder"), std::string::npos) << lftp.out;

    // Any verb other than get or put reaches the script's LIST branch, and retrlines prints to
    // standard output by default.
    RunResult ftplib = Ftplib(stack.relayPort, {"list"});
    ASSERT_EQ(ftplib.status, 0) << ftplib.err;
    EXPECT_NE(ftplib.out.find("alpha.txt"), std::string::npos) << ftplib.out;
    EXPECT_NE(ftplib.out.find("Beta folder"), std::string::npos) << ftplib.out;
}

// A large folder arrives whole, each entry once, at the speed of the data rather than
// a pause per line (10,000 lines once took 50 s).
TEST(FtpListingThroughRelay, LargeFolderArrivesWholeAndQuickly) {
    RunningStack stack;
    ASSERT_TRUE(stack.ok()) << stack.error;
    constexpr int kEntries = 10000;
    std::filesystem::create_directories(stack.Home() / "many");
    for (int i = 0; i < kEntries; ++i)
        WriteFile(stack.Home() / "many" / ("entry-" + std::to_string(i) + ".txt"), "x");

    // The clock starts after the 10,000 files are written, so it covers only curl's start, login
    // and listing.
    const auto start = std::chrono::steady_clock::now();
    RunResult curl = RunProgram({"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "60", "-u",
                                 std::string(RunningStack::kUser) + ":" + RunningStack::kPassword,
                                 "ftp://127.0.0.1:" + std::to_string(stack.relayPort) + "/many/"},
                                90s);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(curl.status, 0) << curl.err;
    std::set<std::string> names;
    std::size_t lines = 0;
    std::istringstream listing(curl.out);
    for (std::string line; std::getline(listing, line); ++lines) {
        // The name is what follows the last space, which works because these entry names contain
        // none.
        const std::size_t name = line.rfind(' ');
        ASSERT_NE(name, std::string::npos) << line;
        // getline removes "\n" but leaves a "\r" if there is one. For "... entry-0.txt\r" with the
        // space at index s, the last other character is at s + 11, so the length is 11 and the
        // name comes out without the "\r".
        names.insert(line.substr(name + 1, line.find_last_not_of("\r") - name));
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(kEntries));
    // The line count alone would miss one entry sent twice in place of another; the set then holds
    // fewer than 10,000 names.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kEntries));
    EXPECT_EQ(names.count("entry-0.txt") + names.count("entry-9999.txt"), 2u);
    EXPECT_LT(took, 10s);
}

// The user exists and only the password is wrong, so the refusal has to travel back through the
// relay. Checking the exact exit code tells a denied login from a failed connection or a timeout,
// which curl reports with other codes.
TEST(FtpListingThroughRelay, WrongPasswordIsRefused) {
    RunningStack stack;
    ASSERT_TRUE(stack.ok()) << stack.error;
    RunResult curl = RunProgram({"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "30", "-u",
                          std::string(RunningStack::kUser) + ":wrong",
                          "ftp://127.0.0.1:" + std::to_string(stack.relayPort) + "/"},
                         60s);
    EXPECT_EQ(curl.status, 67) << curl.err; // curl: login denied
}

} // namespace
