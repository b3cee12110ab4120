#include "private_secret_store.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A session bus with no service folder of the machine's: nothing is started on demand, so
// the secret store is there only while the test runs it.
std::string BusConfig(const fs::path &socketFolder, const fs::path &serviceFolder) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir=" + socketFolder.string() + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <servicedir>" + serviceFolder.string() + "</servicedir>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

bool SecretServiceOwned() {
    const testsupport::RunResult asked = testsupport::RunProgram(
        {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
         "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
        10s);
    return asked.status == 0 && asked.out.find("boolean true") != std::string::npos;
}

} // namespace

PrivateSecretStore::PrivateSecretStore() {
    const fs::path runtime = root_ / "runtime";
    for (const char *folder : {"home", "config", "cache", "data", "runtime", "bus-services"})
        fs::create_directories(root_ / folder);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("TEMP");
    unsetenv("TMP");

    const fs::path config = root_ / "bus.conf";
    std::ofstream(config) << BusConfig(runtime, root_ / "bus-services");
    bus_ = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
        "dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"});
    if (!bus_->WaitForOutput("unix:", 20s)) {
        error = "the session bus did not start: " + bus_->Stderr();
        return;
    }
    std::string address = bus_->Stdout();
    address = address.substr(0, address.find('\n'));
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

PrivateSecretStore::~PrivateSecretStore() {
    keyring_.reset();
    bus_.reset();
}

bool PrivateSecretStore::StartKeyring() {
    // --unlock reads the login keyring's password from standard input and creates that
    // keyring unlocked: nothing asks a person for it.
    keyring_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"},
        std::map<std::string, std::string>{}, std::nullopt, std::string("login-keyring-pass"));
    if (!testsupport::WaitUntil([] { return SecretServiceOwned(); }, 20s, 200ms)) {
        error = "the keyring daemon did not take the Secret Service: " + keyring_->Stderr();
        return false;
    }
    return true;
}

std::vector<fs::path> PrivateSecretStore::FilesContaining(const std::string &text) const {
    std::vector<fs::path> found;
    for (const auto &entry : fs::recursive_directory_iterator(root_.path(), fs::directory_options::skip_permission_denied)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}
