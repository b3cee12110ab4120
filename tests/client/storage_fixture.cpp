/*
 * Prepares the accounts on the server's disk, restarts the server so that it reads them, and then
 * puts a relay in front of it. The constructor stops at the first failure and leaves the reason in
 * error_, which must be empty for Started(). StartServer and StartRelay both overwrite error_, so
 * a later successful start clears an earlier message.
 */
#include "storage_fixture.h"

#include "core/util/process_services.h"
#include "core/util/tables.h"

#include <filesystem>

namespace fs = std::filesystem;

StorageFixture::StorageFixture()
    : server_({{"carol", "carol-pass"},
               {"dave", "dave-pass"},
               {"erin", "erin-pass"},
               {"frank", "frank-pass"},
               {"alice", "alice-pass", 10240}},
              {"--demo"}) {
    if (!server_.ok()) {
        error_ = QString::fromStdString(server_.error);
        return;
    }
    // Account flags are read at start: set them, then start again.
    server_.SetAccountKey("carol", "max_sessions", "1");
    server_.SetAccountKey("dave", "locked", "1");
    const fs::path alice = server_.Home("alice");
    for (const char *folder : {"A1", "A2", "A3", "Music", "Plain"})
        fs::create_directories(alice / folder);
    // 8192 * 1024 bytes are 8192 KB; of the quota of 10240 KB, 2048 KB remain for uploads.
    testsupport::WriteFile(alice / "used.bin", std::string(8192 * 1024, 'u'));
    testsupport::WriteFile(server_.root() / "alice.meta",
                           "[account]\nshare_password=\nnew_mail=0\n"
                           "[folder A1]\ncompany=1\n[folder A2]\ncompany=1\n[folder A3]\ncompany=1\n"
                           "[folder Music]\nstream_only=1\n");
    if (StartServer())
        StartRelay();
}

bool StorageFixture::StartServer() {
    server_.Restart();
    error_ = QString::fromStdString(server_.error);
    return server_.ok();
}

void StorageFixture::StopServer() { server_.Stop(); }

bool StorageFixture::StartRelay() {
    // StopRelay keeps the object, so a later start reuses it; only the first call builds one, from
    // the server's port.
    if (relay_)
        relay_->Start();
    else
        relay_ = std::make_unique<testsupport::RunningRelay>("127.0.0.1:" + std::to_string(server_.port()));
    error_ = QString::fromStdString(relay_->error);
    return relay_->ok();
}

void StorageFixture::StopRelay() {
    if (relay_)
        relay_->Stop();
}

std::unique_ptr<StorageFixture> StartStorageFixture() {
    // The override comes before ReloadTables, which would otherwise look in another folder. With
    // the variable unset the folder becomes "/".
    SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
    ReloadTables();
    return std::make_unique<StorageFixture>();
}
