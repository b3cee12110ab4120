/*
 * Builds one test's private client session step by step, then drives and reads it through the
 * screen. The constructor settles the network, makes the folders, starts a display and the server,
 * and last writes a program folder that names the server's ports. StartClient runs the program
 * from that folder, and the waiting methods poll windows or screenshots until a condition holds or
 * time runs out. A failed step sets error and returns early, leaving later members null, so ok()
 * must be checked before desktop() or server() is used. StopEverything finds leftover processes by
 * the path of their program file.
 */
#include "velmaro_rig.h"

#include "private_network.h"
#include "process_isolation.h"

#include <csignal>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace guitest {

namespace {

// Every program that uses the rig runs in a process space of its own (see there).
[[maybe_unused]] const bool restarted = (RestartInPrivateProcessSpace(), true);

// The port is fixed, not chosen per rig, so two rigs on one network would collide; this is why the
// constructor tries for a private network first.
constexpr int kRelayPort = 1501;
// Both bounds are inclusive and must hold together: a 600 by 400 window counts as a main window,
// one of 599 by 800 does not.
constexpr int kMainWindowMinWidth = 600;
constexpr int kMainWindowMinHeight = 400;
// The welcome page's user name box, relative to the main window.
constexpr int kUserNameBoxX = 94;
constexpr int kUserNameBoxY = 77;
constexpr auto kScreenPollInterval = 250ms;

// Gives the program a path of its own inside the rig. A symbolic link would not do, because
// /proc/PID/exe shows the resolved target and ProcessesOf compares that path. Hard links fail
// across file systems, hence the copy.
void LinkOrCopy(const fs::path &from, const fs::path &to) {
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as an empty one matches at every
// position.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A zombie counts as ended, since it only waits to be reaped and no signal changes it. A missing
// stat file means that the process is gone.
bool Alive(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The program name stands in parentheses and may itself contain some, so the last one is
    // taken. In "42 (a) b) S 1" the state letter S follows two characters after it.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

} // namespace

VelmaroRig::VelmaroRig(int screenWidth, int screenHeight) : VelmaroRig(screenWidth, screenHeight, {}, {}) {}

VelmaroRig::VelmaroRig(OnWayland session) : VelmaroRig(1280, 1024, {}, {}, session) {}

VelmaroRig::VelmaroRig(std::vector<testsupport::TestAccount> accounts,
                       std::vector<std::string> serverArguments)
    : VelmaroRig(1280, 1024, std::move(accounts), std::move(serverArguments)) {}

// The other constructors end up here. Failures are reported through error rather than thrown, so
// the destructor still runs and cleans up whatever was started.
VelmaroRig::VelmaroRig(int screenWidth, int screenHeight, std::vector<testsupport::TestAccount> accounts,
                       std::vector<std::string> serverArguments, std::optional<OnWayland> onWayland)
    : root_(temp_.path()) {
    std::string networkError;
    // A shared network is acceptable as long as the relay's port is free; only both conditions
    // together stop the rig.
    if (!EnterPrivateNetwork(&networkError) && LoopbackPortInUse(kRelayPort)) {
        relayPortTaken = true;
        error = "127.0.0.1:1501 is taken and no private network is possible (" + networkError + ")";
        return;
    }
    for (const char *folder : {"home", "config", "cache", "runtime", "scratch"})
        fs::create_directories(root_ / folder);
    // A runtime folder for XDG_RUNTIME_DIR must be accessible to its owner alone.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);

    if (onWayland) {
        wayland_ = std::make_unique<WaylandSession>(onWayland->kind, screenWidth, screenHeight);
        if (!wayland_->ok()) {
            compositorMissing = true;
            error = wayland_->error;
            return;
        }
        // The tools that look at and type into the session's XWayland need its cookie.
        if (!wayland_->xAuthority().empty())
            ::setenv("XAUTHORITY", wayland_->xAuthority().c_str(), 1);
        // In a session without XWayland the display name is empty and only the socket leads to the
        // screen.
        desktop_ = std::make_unique<Desktop>(wayland_->xDisplay(), wayland_->waylandSocket());
    } else {
        display_ = std::make_unique<XvfbDisplay>(screenWidth, screenHeight);
        if (!display_->ok()) {
            error = display_->error;
            return;
        }
        desktop_ = std::make_unique<Desktop>(display_->name());
    }

    // Port 0 lets the system pick a free port for the portal, so the real number is known only
    // once the server runs. The caller's arguments come after these.
    std::vector<std::string> arguments{"--demo", "--portal", "127.0.0.1:0"};
    arguments.insert(arguments.end(), serverArguments.begin(), serverArguments.end());
    server_ = std::make_unique<testsupport::RunningDevServer>(accounts, arguments);
    if (!server_->ok()) {
        error = server_->error;
        return;
    }
    // Comes last because both ports are written into the program folder's files.
    PrepareProgramFolder(server_->port(), server_->portalPort());
}

// Runs before any member is destroyed, so the program folder's path is still there to find
// processes by. temp_ is declared first and therefore goes last.
VelmaroRig::~VelmaroRig() {
    StopEverything();
}

void VelmaroRig::PrepareProgramFolder(int serverPort, int portalPort) {
    programFolder_ = root_ / "program";
    // The parent folder must exist already, because the recursive copy below creates only the last
    // folder of its target path.
    fs::create_directories(programFolder_ / "data");
    for (const char *program : {"Velmaro", "Quorix_net"})
        LinkOrCopy(testsupport::BinDir() / program, programFolder_ / program);
    const fs::path data = programFolder_ / "data" / "z2";
    // The data is copied, not linked, because two of its files are rewritten below and the source
    // tree must stay as it is.
    fs::copy(testsupport::SourceDir() / "data" / "z2", data, fs::copy_options::recursive);
    testsupport::WriteFile(data / "Quorix.cfg", "xpn=127.0.0.1:" + std::to_string(serverPort) + "\n");
    // The help panel's web pages come from this test's own portal.
    const fs::path texts = data / "strings.txt";
    // The old text is read completely before the write begins, as arguments are evaluated before
    // the call.
    testsupport::WriteFile(texts, Replaced(testsupport::ReadFile(texts), "127.0.0.1:4480",
                                           "127.0.0.1:" + std::to_string(portalPort)));
}

testsupport::ChildProcess &VelmaroRig::StartClient(const std::vector<std::string> &arguments,
                                                   const std::map<std::string, std::string> &extraEnv) {
    // env removes the two variables and then replaces itself with the client, so the child's
    // process id is the client's own.
    std::vector<std::string> argv{"env", "-u", "TEMP", "-u", "TMP", (programFolder_ / "Velmaro").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> environment{
        {"DISPLAY", desktop_->display()},
        {"HOME", (root_ / "home").string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        // No machine settings: they could point the client at another server than the test's.
        {"XDG_CONFIG_DIRS", (root_ / "machine-config").string()},
        {"XDG_CACHE_HOME", (root_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"QT_QPA_PLATFORM", "xcb"},
    };
    if (wayland_) {
        // As a desktop's Wayland session starts programs: the toolkit alone would take Wayland.
        environment["QT_QPA_PLATFORM"] = "";
        // This is an absolute path, because the client's XDG_RUNTIME_DIR differs from the
        // compositor's and a bare name would be looked up in the wrong folder.
        environment["WAYLAND_DISPLAY"] = wayland_->waylandSocket();
        environment["XDG_SESSION_TYPE"] = "wayland";
        environment["XAUTHORITY"] = wayland_->xAuthority();
    }
    // Applied last, so a caller can override any of the values above.
    for (const auto &[key, value] : extraEnv)
        environment[key] = value;
    // The vector holds pointers, so a returned reference survives later starts. It ends with
    // StopEverything, which clears the vector.
    clients_.push_back(std::make_unique<testsupport::ChildProcess>(argv, environment));
    return *clients_.back();
}

// Compares paths as text, without resolving links. If the rig failed before programFolder_ was
// set, the wanted path is relative and matches no process. An unreadable /proc gives an empty
// list.
std::vector<int> VelmaroRig::ProcessesOf(const std::string &program) const {
    const fs::path wanted = programFolder_ / program;
    std::vector<int> pids;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The link cannot be read for kernel threads, for other users' processes without the
        // rights, or for a process that has just ended; those are passed over.
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe == wanted && Alive(std::stoi(name)))
            pids.push_back(std::stoi(name));
    }
    return pids;
}

std::optional<ScreenWindow> VelmaroRig::WaitForMainWindow(int pid, std::chrono::milliseconds limit) const {
    return desktop_->WaitForWindow(
        pid,
        [](const ScreenWindow &window) {
            return window.width >= kMainWindowMinWidth && window.height >= kMainWindowMinHeight;
        },
        limit);
}

// Pass the result to StartClient as extraEnv. The default for plain text is written to the config
// folder, which StartClient already names as XDG_CONFIG_HOME. The shared data folder holds no
// applications, so the machine's own editors are not candidates.
std::map<std::string, std::string> VelmaroRig::TextProgramDesktop(const std::filesystem::path &program) {
    const std::filesystem::path root = ScratchFolder() / "desktop";
    std::filesystem::create_directories(root / "types");
    std::filesystem::create_directories(root / "data" / "applications");
    std::filesystem::create_directories(ConfigFolder());
    // Errors of the two links are ignored, so a second call that finds them in place goes on.
    std::error_code ec;
    std::filesystem::create_directory_symlink("/usr/share/mime", root / "types" / "mime", ec);
    // GLib ends a program that finds no settings schemas (the sound's media framework reads them).
    std::filesystem::create_directory_symlink("/usr/share/glib-2.0", root / "types" / "glib-2.0", ec);
    testsupport::WriteFile(root / "data" / "applications" / "texteditor.desktop",
                           "[Desktop Entry]\nType=Application\nName=Text\nExec=" + program.string() +
                               " %f\nMimeType=text/plain;\n");
    testsupport::WriteFile(ConfigFolder() / "mimeapps.list",
                           "[Default Applications]\ntext/plain=texteditor.desktop\n");
    return {{"XDG_DATA_HOME", (root / "data").string()}, {"XDG_DATA_DIRS", (root / "types").string()}};
}

// Only the width is compared, and strictly: beside a main window 1000 wide, a second one of 1000
// is not taken for a dialog, one of 999 is.
std::optional<ScreenWindow> VelmaroRig::WaitForDialog(int pid, const ScreenWindow &main,
                                                     std::chrono::milliseconds limit) const {
    return desktop_->WaitForWindow(
        pid, [&](const ScreenWindow &window) { return window.id != main.id && window.width < main.width; },
        limit);
}

std::optional<ScreenWindow> VelmaroRig::MainWindowOf(int pid) const {
    for (const auto &window : desktop_->VisibleWindows(pid))
        if (window.width >= kMainWindowMinWidth && window.height >= kMainWindowMinHeight)
            return window;
    return std::nullopt;
}

bool VelmaroRig::AnyMainWindowVisible(int pid) const {
    return MainWindowOf(pid).has_value();
}

// The position must be current: a window at 100,50 is clicked at 194,127. The first Return leads
// from the name to the password, the second submits. False means that the word did not appear in
// time.
bool VelmaroRig::SignIn(const ScreenWindow &main, const std::string &user, const std::string &password) {
    desktop_->Click(main.x + kUserNameBoxX, main.y + kUserNameBoxY);
    desktop_->Type(user);
    desktop_->Key("Return");
    desktop_->Type(password);
    desktop_->Key("Return");
    return WaitForWord("Documents", 40s).has_value();
}

std::optional<fs::path> VelmaroRig::TakeScreenshot(const std::string &shotName) {
    // The counter keeps pictures of the same name apart, as in 1-wait-Documents.png and
    // 2-wait-Documents.png. A failed attempt uses up its number too.
    const fs::path shot = ScratchFolder() / (std::to_string(++shots_) + "-" + shotName + ".png");
    if (!desktop_->Screenshot(shot))
        return std::nullopt;
    return shot;
}

// An empty result can mean a failed screenshot as well as a screen without readable words.
std::vector<ScreenWord> VelmaroRig::ReadScreen(const std::string &shotName) {
    const auto shot = TakeScreenshot(shotName);
    return shot ? ReadScreenWords(*shot) : std::vector<ScreenWord>{};
}

// accept is asked only when the picture changed, so it should depend on the words alone; a
// condition that changes elsewhere goes unnoticed while the screen stands still.
bool VelmaroRig::WaitForScreen(const std::function<bool(const std::vector<ScreenWord> &)> &accept,
                               std::chrono::milliseconds limit, const std::string &shotName) {
    // Reading a screen takes seconds of processor time: an unchanged screen is not read
    // again, so that the program waited for keeps the processor.
    std::string lastPixels;
    return testsupport::WaitUntil(
        [&] {
            const auto shot = TakeScreenshot(shotName);
            if (!shot)
                return false;
            std::string pixels = testsupport::ReadFile(*shot);
            if (pixels == lastPixels) {
                // Repeats are deleted, while each picture that was read stays in the scratch
                // folder.
                fs::remove(*shot);
                return false;
            }
            lastPixels = std::move(pixels);
            return accept(ReadScreenWords(*shot));
        },
        limit, kScreenPollInterval);
}

// The word becomes part of a file name, so it must not contain a slash. After a timeout the result
// is empty, because the last reading did not contain the word.
std::optional<ScreenWord> VelmaroRig::WaitForWord(const std::string &word, std::chrono::milliseconds limit) {
    std::optional<ScreenWord> found;
    WaitForScreen(
        [&](const std::vector<ScreenWord> &words) {
            found = FindWord(words, word);
            return found.has_value();
        },
        limit, "wait-" + word);
    return found;
}

// May be called before the destructor, which then finds nothing left to stop. Afterwards desktop()
// and server() must not be used.
void VelmaroRig::StopEverything() {
    clients_.clear();
    // Windows the client opened itself and the relays run detached: find them by their
    // program file, which only this rig's processes run.
    for (int signal : {SIGTERM, SIGKILL}) {
        // Listed anew for each signal, so SIGKILL goes only to those that outlived SIGTERM and the
        // wait of up to 5 seconds.
        std::vector<int> pids = ProcessesOf("Velmaro");
        for (int pid : ProcessesOf("Quorix_net"))
            pids.push_back(pid);
        if (pids.empty())
            break;
        for (int pid : pids) {
            // A group leader's whole group is signalled, which also reaches its helpers. For any
            // other process the group may belong to someone else, even to this test.
            if (::getpgid(pid) == pid)
                ::kill(-pid, signal);
            ::kill(pid, signal);
        }
        testsupport::WaitUntil(
            [&] { return ProcessesOf("Velmaro").empty() && ProcessesOf("Quorix_net").empty(); }, 5s);
    }
    // The clients are gone by now. The desktop goes before the display or compositor it talks to.
    server_.reset();
    desktop_.reset();
    display_.reset();
    wayland_.reset();
}

} // namespace guitest
