#include "storage_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;

StorageFixture::StorageFixture() {
    if (!AddAccount("carol", "carol-pass", "max_sessions=1\n") ||
        !AddAccount("dave", "dave-pass", "locked=1\n") || !AddAccount("erin", "erin-pass", "") ||
        !AddAccount("frank", "frank-pass", "") || !AddAccount("alice", "alice-pass", "", "10240"))
        return;
    const fs::path alice = root_.path() / "alice";
    for (const char *folder : {"A1", "A2", "A3", "Music", "Plain"})
        fs::create_directories(alice / folder);
    testsupport::WriteFile(alice / "used.bin", std::string(8192 * 1024, 'u'));
    testsupport::WriteFile(root_.path() / "alice.meta",
                           "[account]\nshare_password=\nnew_mail=0\n"
                           "[folder A1]\ncompany=1\n[folder A2]\ncompany=1\n[folder A3]\ncompany=1\n"
                           "[folder Music]\nstream_only=1\n");
    serverPort_ = testsupport::FreeLoopbackPort();
    relayPort_ = testsupport::FreeLoopbackPort();
    if (StartServer())
        StartRelay();
}

bool StorageFixture::AddAccount(const std::string &name, const std::string &password,
                                const std::string &extra, const std::string &quota) {
    std::vector<std::string> argv{testsupport::ProgramPath("devserver"),
                                  "--root",
                                  root_.path().string(),
                                  "--add-account",
                                  name,
                                  password};
    if (!quota.empty()) {
        argv.push_back("--quota-kb");
        argv.push_back(quota);
    }
    const auto result = testsupport::RunProgram(argv, std::chrono::seconds(30));
    if (result.status != 0) {
        error_ = QString::fromStdString("devserver --add-account failed: " + result.err);
        return false;
    }
    if (!extra.empty()) {
        // The account just added is the last section: its keys given here come first.
        std::string text = testsupport::ReadFile(root_.path() / "accounts.ini");
        const std::string header = "[" + name + "]\n";
        const auto at = text.rfind(header);
        std::string section = text.substr(at + header.size());
        for (const std::string key : {"max_sessions=", "locked="}) {
            if (extra.rfind(key, 0) == 0) {
                const auto old = section.find(key);
                if (old != std::string::npos)
                    section.erase(old, section.find('\n', old) - old + 1);
            }
        }
        text = text.substr(0, at) + header + extra + section;
        testsupport::WriteFile(root_.path() / "accounts.ini", text);
    }
    return true;
}

bool StorageFixture::StartServer() {
    server_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{testsupport::ProgramPath("devserver"), "--root", root_.path().string(),
                                 "--listen", "127.0.0.1:" + std::to_string(serverPort_), "--demo"});
    if (!server_->WaitForOutput("listening on", std::chrono::seconds(60))) {
        error_ = QString::fromStdString("devserver did not start: " + server_->Stderr());
        return false;
    }
    return true;
}

void StorageFixture::StopServer() {
    server_.reset();
}

bool StorageFixture::StartRelay() {
    relay_ = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
        testsupport::ProgramPath("Quorix_net"), "127.0.0.1:" + std::to_string(serverPort_), "-p",
        std::to_string(relayPort_)});
    const bool listening = testsupport::WaitUntil(
        [this] {
            testsupport::TcpClient probe(relayPort_);
            return probe.connected();
        },
        std::chrono::seconds(20));
    if (!listening) {
        error_ = QString::fromStdString("relay did not start: " + relay_->Stderr());
        return false;
    }
    return true;
}

void StorageFixture::StopRelay() {
    relay_.reset();
}
