#pragma once

// A desktop session's secret store, private to one test process: its own session bus (a
// dbus-daemon that starts no services by itself) and, when asked, the keyring daemon on it,
// unlocked, keeping its files under a home folder of the test's own. Construct it before
// the application object: it points this process's HOME, XDG folders and session bus there.
#include "test_support.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class PrivateSecretStore {
public:
    PrivateSecretStore();
    ~PrivateSecretStore();

    bool ok() const { return error.empty(); }
    std::string error;

    // HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_DATA_HOME all lie below it.
    const std::filesystem::path &Root() const { return root_.path(); }

    // Starts the keyring daemon; true once it owns the Secret Service's name on the bus.
    bool StartKeyring();
    // Every file below Root() whose bytes contain `text`.
    std::vector<std::filesystem::path> FilesContaining(const std::string &text) const;

private:
    testsupport::TempDir root_;
    std::unique_ptr<testsupport::ChildProcess> bus_;
    std::unique_ptr<testsupport::ChildProcess> keyring_;
};
