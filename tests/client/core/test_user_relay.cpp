// One relay per user: the client finds its user's relay through the relay's record, starts
// one when none runs, uses a running one from every further process (a new window, open
// mode), stops only that one at the end of its last process, and neither uses nor stops
// what a record names when it is not this user's relay. Real relays, the reference server,
// and client processes (user_relay_client) as this user and as another.
#include "core/player/stream_commands.h"
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/user_relay.h"
#include "relay/sessions/relay_record.h"
#include "running_devserver.h"
#include "scripted_prompts.h"
#include "test_support.h"

#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A user of no account, so the test takes nothing from another test that runs as nobody
// under a process limit.
constexpr uid_t kOtherUser = 64123;

// A folder only its owner may enter, as a login session's runtime folder is.
fs::path PrivateFolder(const fs::path &path, uid_t owner = getuid()) {
    fs::create_directories(path);
    if (owner != getuid() && chown(path.c_str(), owner, owner) != 0)
        return {};
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    return path;
}

bool ProcessAlive(pid_t pid) {
    const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

uid_t OwnerOf(pid_t pid) {
    struct stat info {};
    return stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 ? info.st_uid : uid_t(-1);
}

// A listening loopback socket of somebody else's program (on a free port unless told).
struct ForeignListener {
    explicit ForeignListener(int wanted = 0) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(wanted));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1; // past the connections an earlier relay left waiting to close
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(fd, 4) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~ForeignListener() { close(fd); }
    int fd = -1;
    int port = 0;
};

} // namespace

class UserRelayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::RunningDevServer> server_;
    std::unique_ptr<testsupport::TempDir> root_;
    fs::path program_; // the program folder: the relay and the tables
    fs::path runtime_; // this process's runtime folder
    int runtimeCount_ = 0;

    std::string RelayPath() const { return (program_ / "Quorix_net").string(); }
    QString RelayProgram() const { return QString::fromStdString(RelayPath()); }

    fs::path NewRuntimeFolder(uid_t owner = getuid()) {
        return PrivateFolder(root_->path() / ("runtime" + std::to_string(++runtimeCount_)), owner);
    }
    static fs::path RecordPathIn(const fs::path &runtime) {
        return runtime / "quorix" / ("relay-" + NetworkNamespaceOf());
    }
    static std::optional<RelayRecord> RecordIn(const fs::path &runtime) {
        return ReadRelayRecord(RecordPathIn(runtime));
    }

    // A client process of this user (or, with `asOtherUser`, of another), ended by `endFile`.
    std::unique_ptr<testsupport::ChildProcess> StartClient(const fs::path &runtime, const std::string &user,
                                                           const fs::path &endFile,
                                                           bool asOtherUser = false) {
        std::vector<std::string> argv{(testsupport::BinDir() / "user_relay_client").string(),
                                      program_.string() + "/", user, user + "-pass", endFile.string()};
        if (asOtherUser)
            argv.insert(argv.begin(), {*testsupport::FindProgram("setpriv"), "--reuid=64123", "--regid=64123",
                                       "--clear-groups"});
        return std::make_unique<testsupport::ChildProcess>(
            argv, std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime.string()},
                                                     {"HOME", runtime.string()},
                                                     {"XDG_CONFIG_HOME", (runtime / "config").string()},
                                                     {"XDG_CACHE_HOME", (runtime / "cache").string()}});
    }
    static int SignedInPort(testsupport::ChildProcess &client) {
        if (!client.WaitForOutput("signed in on port ", 40s))
            return 0;
        const std::string out = client.Stdout();
        return std::atoi(out.c_str() + out.find("signed in on port ") + 18);
    }

    void StopRelaysOfThisProcess() {
        StopUserRelay();
        QVERIFY(testsupport::WaitUntil([&] { return CountProcesses(RelayProgram()) == 0; }, 10s));
    }

    // Relays a failed case left behind, of any user: they hold the test's output open.
    void KillLeftRelays() const {
        std::error_code error;
        for (const auto &entry : fs::directory_iterator("/proc", error)) {
            std::error_code linkError;
            if (fs::read_symlink(entry.path() / "exe", linkError) == program_ / "Quorix_net")
                kill(std::stoi(entry.path().filename().string()), SIGKILL);
        }
    }

private slots:
    void cleanup() { KillLeftRelays(); }

    void initTestCase() {
        server_ = std::make_unique<testsupport::RunningDevServer>(
            std::vector<testsupport::TestAccount>{{"frank", "frank-pass"}, {"erin", "erin-pass"}},
            std::vector<std::string>{"--demo"});
        QVERIFY2(server_->ok(), server_->error.c_str());
        root_ = std::make_unique<testsupport::TempDir>();
        // The other user's client must reach the programs and tables.
        fs::permissions(root_->path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
        program_ = root_->path() / "program";
        fs::create_directories(program_ / "data" / "z2");
        std::error_code linkError;
        fs::create_hard_link(testsupport::BinDir() / "Quorix_net", program_ / "Quorix_net", linkError);
        if (linkError)
            fs::copy_file(testsupport::BinDir() / "Quorix_net", program_ / "Quorix_net");
        for (const auto &entry : fs::directory_iterator(testsupport::SourceDir() / "data" / "z2"))
            if (entry.path().filename() != "Quorix.cfg")
                fs::create_symlink(entry.path(), program_ / "data" / "z2" / entry.path().filename());
        testsupport::WriteFile(program_ / "data" / "z2" / "Quorix.cfg",
                               "xpn=127.0.0.1:" + std::to_string(server_->port()) + "\n");
        runtime_ = NewRuntimeFolder();
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.string()));
        SetProgramFolderOverride(QString::fromStdString(program_.string()) + "/");
        ReloadTables();
    }

    // A second process of the same user (a new window, a shortcut file opened) signs in
    // through the relay that runs: no second relay, nothing about a taken port. The one
    // relay ends with the last of them, and its record with it.
    void processesOfOneUserShareTheirRelay() {
        const fs::path runtime = NewRuntimeFolder();
        const fs::path end = root_->path() / "end-shared";
        fs::create_directories(end);
        auto first = StartClient(runtime, "frank", end / "first");
        const int port = SignedInPort(*first);
        QVERIFY2(port > 0, first->Stdout().c_str());
        const auto record = RecordIn(runtime);
        QVERIFY(record);
        QCOMPARE(record->port, port);
        QCOMPARE(OwnerOf(record->pid), getuid());
        auto second = StartClient(runtime, "erin", end / "second");
        QCOMPARE(SignedInPort(*second), port);
        QCOMPARE(CountProcesses(RelayProgram()), 1);
        QCOMPARE(RecordIn(runtime)->pid, record->pid);
        for (auto *client : {first.get(), second.get()}) {
            QVERIFY2(client->Stderr().find("Can't connect") == std::string::npos, client->Stderr().c_str());
            QVERIFY2(client->Stderr().find("already runs") == std::string::npos, client->Stderr().c_str());
            QVERIFY2(client->Stdout().find("message") == std::string::npos, client->Stdout().c_str());
        }

        testsupport::WriteFile(end / "second", "");
        QVERIFY(second->Wait(20s));
        QVERIFY2(ProcessAlive(record->pid), "the relay ended while another process used it");
        testsupport::WriteFile(end / "first", "");
        QVERIFY(first->Wait(20s));
        QVERIFY(testsupport::WaitUntil([&] { return !ProcessAlive(record->pid); }, 10s));
        QVERIFY(!fs::exists(RecordPathIn(runtime)));
    }

    // Two users sign in at the same time, each through a relay of their own; the first
    // one's exit stops the first one's relay and leaves the other's serving.
    void twoUsersEachThroughTheirOwnRelay() {
        if (geteuid() != 0 || !testsupport::FindProgram("setpriv"))
            QSKIP("needs root and setpriv to run a client as another user");
        const fs::path mine = NewRuntimeFolder(), theirs = NewRuntimeFolder(kOtherUser);
        QVERIFY(!theirs.empty());
        const fs::path end = root_->path() / "end-two";
        fs::create_directories(end);
        auto me = StartClient(mine, "frank", end / "me");
        auto other = StartClient(theirs, "erin", end / "other", true);
        const int myPort = SignedInPort(*me), otherPort = SignedInPort(*other);
        QVERIFY2(myPort > 0, (me->Stdout() + me->Stderr()).c_str());
        QVERIFY2(otherPort > 0, (other->Stdout() + other->Stderr()).c_str());
        QVERIFY(myPort != otherPort);
        const auto myRelay = RecordIn(mine), otherRelay = RecordIn(theirs);
        QVERIFY(myRelay && otherRelay);
        QCOMPARE(myRelay->port, myPort);
        QCOMPARE(otherRelay->port, otherPort);
        QCOMPARE(OwnerOf(myRelay->pid), getuid());
        QCOMPARE(OwnerOf(otherRelay->pid), kOtherUser);

        testsupport::WriteFile(end / "me", "");
        QVERIFY(me->Wait(20s));
        QVERIFY(testsupport::WaitUntil([&] { return !ProcessAlive(myRelay->pid); }, 10s));
        QVERIFY2(ProcessAlive(otherRelay->pid), "the other user's relay was stopped");
        QVERIFY(other->running());
        testsupport::TcpClient stillServing(otherPort);
        QCOMPARE(stillServing.ReadSome(5s), std::string("220 Welcome to ZEPHARIN\r\n"));

        testsupport::WriteFile(end / "other", "");
        QVERIFY(other->Wait(20s));
        QVERIFY(testsupport::WaitUntil([&] { return !ProcessAlive(otherRelay->pid); }, 10s));
    }

    // What a record names is used and stopped only when it is this user's relay program:
    // a record of another program's process, of a process that ended, or unreadable, is
    // passed over, the process lives on, and the sign-in starts a relay that takes the record.
    void recordsOfNoRelayAreNeitherUsedNorStopped_data() {
        QTest::addColumn<QString>("names"); // sleeper, ended, garbage
        QTest::newRow("another program's process") << "sleeper";
        QTest::newRow("a process that ended") << "ended";
        QTest::newRow("no record text") << "garbage";
    }
    void recordsOfNoRelayAreNeitherUsedNorStopped() {
        QFETCH(QString, names);
        ScriptedPrompts prompts;
        ForeignListener foreign;
        QVERIFY(foreign.port > 0);
        testsupport::ChildProcess sleeper({"sleep", "60"});
        pid_t pid = sleeper.pid();
        if (names == "ended") {
            testsupport::ChildProcess ended({"true"});
            QVERIFY(ended.Wait(5s));
            pid = ended.pid();
        }
        const fs::path record = RecordPathIn(runtime_);
        PrivateFolder(record.parent_path());
        testsupport::WriteFile(record, names == "garbage" ? std::string("port=\npid=x\n")
                                                          : RelayRecordText({foreign.port, pid}));

        QVERIFY(!RunningRelayPort());
        QVERIFY(!StopUserRelay());
        QTest::qWait(200);
        QVERIFY(sleeper.running());

        StorageSession session;
        QVERIFY(session.Login("frank", "frank-pass"));
        QVERIFY(session.RelayPort() != foreign.port);
        const auto taken = ReadRelayRecord(record);
        QVERIFY(taken);
        QCOMPARE(taken->port, session.RelayPort());
        QVERIFY(taken->pid != pid);
        QVERIFY(prompts.messages.isEmpty());
        session.Shutdown();
        StopRelaysOfThisProcess();
        QVERIFY(sleeper.running());
    }

    // 1501 belongs to somebody else (held here, or by another test's relay): the user's relay
    // takes a free port, and the player's stream address names that port.
    void playerStreamsThroughTheRelaysPort() {
        ForeignListener holder(1501);
        ScriptedPrompts prompts;
        StorageSession session;
        QVERIFY(session.Login("demo", "demo-pass"));
        QVERIFY(session.RelayPort() != 1501);
        const QString token = RequestStreamToken(session, "/home/demo/Music/Morning tone.mp3");
        QCOMPARE(token.size(), 8);
        const QUrl address(StreamAddress(session.RelayPort(), token));
        QCOMPARE(address.port(), session.RelayPort());
        QTcpSocket stream;
        stream.connectToHost(address.host(), quint16(address.port()));
        QVERIFY(stream.waitForConnected(5000));
        stream.write("GET " + address.path().toLatin1() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        for (int i = 0; i < 100 && !answer.contains("\r\n\r\n"); ++i)
            if (stream.waitForReadyRead(200))
                answer += stream.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.0 200 OK\r\n"), answer.left(200).constData());
        stream.abort();
        KillStream(session, token);
        session.Shutdown();
        StopRelaysOfThisProcess();
    }

    // No relay program to start: the sign-in says the relay could not be reached, and the
    // password stays, since nobody judged it.
    void withoutARelaySignInSaysSo() {
        testsupport::TempDir bare;
        fs::create_directories(bare / "data");
        fs::create_directory_symlink(program_ / "data" / "z2", bare / "data" / "z2");
        SetProgramFolderOverride(QString::fromStdString(bare.path().string()) + "/");
        ScriptedPrompts prompts;
        StorageSession session;
        int cleared = 0;
        connect(&session, &StorageSession::passwordRejected, this, [&] { ++cleared; });
        QVERIFY(!session.Login("frank", "frank-pass"));
        SetProgramFolderOverride(QString::fromStdString(program_.string()) + "/");
        QCOMPARE(prompts.Keys(), QStringList{"relayunreachable"});
        QCOMPARE(prompts.messages[0].kind, MessageKind::Error);
        QCOMPARE(cleared, 0);
        QCOMPARE(session.ConnectionStateValue(), int(StorageSession::NotConnected));
    }
};

QTEST_GUILESS_MAIN(UserRelayTest)
#include "test_user_relay.moc"
