// The signed-in main window as a screen reader and a keyboard-only user meet it. Its
// accessibility tree is read over AT-SPI (on a private session bus) by the same library a
// screen reader uses: every button is named, the lists and their columns are named, and the
// fields of the welcome page are named. Tab walks the controls in the order they are laid
// out, shows where the focus is, and Space presses the button that has it.
#include "velmaro_rig.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::VelmaroRig;
namespace fs = std::filesystem;

namespace {

constexpr auto kLimit = 30s;
constexpr int kMaxTabs = 30;
constexpr const char *kAccentColour = "#2F80ED"; // the skin's accent, which draws the focus

// One object of the tree, as tests/gui/accessibility_tree.py prints it.
struct Accessible {
    int depth = 0;
    std::string role;
    std::string name;
    std::string states;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> headers;

    bool Has(const std::string &state) const {
        return ("," + states + ",").find("," + state + ",") != std::string::npos;
    }
};

std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

std::vector<Accessible> ParseTree(const std::string &text) {
    std::vector<Accessible> tree;
    for (const std::string &line : Split(text, '\n')) {
        const auto fields = Split(line, '\t');
        if (fields.size() != 6)
            continue;
        Accessible node;
        node.depth = std::stoi(fields[0]);
        node.role = fields[1];
        node.name = fields[2];
        node.states = fields[3];
        const auto box = Split(fields[4], ',');
        if (box.size() == 4) {
            node.x = std::stoi(box[0]);
            node.y = std::stoi(box[1]);
            node.width = std::stoi(box[2]);
            node.height = std::stoi(box[3]);
        }
        if (!fields[5].empty())
            node.headers = Split(fields[5], '|');
        tree.push_back(node);
    }
    return tree;
}

// The names of the column headers of the table at `table`: its children of that role.
std::vector<std::string> ColumnHeadersBelow(const std::vector<Accessible> &tree, size_t table) {
    std::vector<std::string> names;
    for (size_t i = table + 1; i < tree.size() && tree[i].depth > tree[table].depth; ++i)
        if (tree[i].depth == tree[table].depth + 1 && tree[i].role == "table column header")
            names.push_back(tree[i].name);
    return names;
}

std::string Describe(const std::vector<Accessible> &nodes) {
    std::string text;
    for (const Accessible &node : nodes)
        text += "\n  " + node.role + " \"" + node.name + "\" [" + node.states + "]";
    return text;
}

// A session bus of the test's own; the accessibility bus starts on it when first asked for.
class AccessibilityBus {
public:
    explicit AccessibilityBus(const fs::path &folder)
        : address_("unix:path=" + (folder / "session-bus").string()),
          daemon_({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_,
                   "--print-address=1"}) {}
    bool Ready() { return daemon_.WaitForOutput("unix:path=", kLimit); }
    const std::string &address() const { return address_; }

private:
    std::string address_;
    testsupport::ChildProcess daemon_;
};

class Accessibility : public testing::Test {
protected:
    static void SetUpTestSuite() {
        rig_ = new VelmaroRig();
        if (!rig_->ok())
            return;
        fs::create_directories(rig_->ScratchFolder());
        bus_ = new AccessibilityBus(rig_->ScratchFolder());
        if (!bus_->Ready())
            return;
        client_ = &rig_->StartClient(
            {}, {{"DBUS_SESSION_BUS_ADDRESS", bus_->address()}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
        main_ = rig_->WaitForMainWindow(client_->pid(), 40s);
        if (main_)
            rig_->desktop().Focus(main_->id);
    }
    static void TearDownTestSuite() {
        delete rig_; // ends the client before its bus
        delete bus_;
        rig_ = nullptr;
        bus_ = nullptr;
    }
    void SetUp() override {
        if (rig_->relayPortTaken)
            GTEST_SKIP() << rig_->error;
        ASSERT_TRUE(rig_->ok()) << rig_->error;
        ASSERT_TRUE(bus_->Ready()) << "dbus-daemon did not start";
        ASSERT_TRUE(main_) << client_->Stderr();
    }

    static std::vector<Accessible> Read(const std::string &what) {
        const auto result = testsupport::RunProgram(
            {"/usr/bin/python3", (testsupport::SourceDir() / "tests/gui/accessibility_tree.py").string(),
             what, "Velmaro"},
            60s, {{"DBUS_SESSION_BUS_ADDRESS", bus_->address()}, {"DISPLAY", rig_->desktop().display()}});
        EXPECT_EQ(result.status, 0) << result.err;
        return ParseTree(result.out);
    }
    static std::vector<Accessible> Tree() { return Read("tree"); }
    // What has the keyboard focus: the first focused object outside a list's cells (a list
    // keeps marking its current cell).
    static std::optional<Accessible> Focused() {
        for (const Accessible &node : Read("focused"))
            if (node.role != "table cell")
                return node;
        return std::nullopt;
    }
    static bool ListShows(const std::string &entry) {
        return testsupport::WaitUntil(
            [&] {
                for (const Accessible &node : Tree())
                    if (node.role == "table cell" && node.name == entry && node.Has("showing"))
                        return true;
                return false;
            },
            kLimit);
    }
    static bool SignedIn() {
        static const bool signedIn = rig_->SignIn(*main_) && ListShows("Documents");
        return signedIn;
    }

    static VelmaroRig *rig_;
    static AccessibilityBus *bus_;
    static testsupport::ChildProcess *client_;
    static std::optional<ScreenWindow> main_;
};

VelmaroRig *Accessibility::rig_ = nullptr;
AccessibilityBus *Accessibility::bus_ = nullptr;
testsupport::ChildProcess *Accessibility::client_ = nullptr;
std::optional<ScreenWindow> Accessibility::main_;

TEST_F(Accessibility, WelcomePageNamesItsFieldsAndButtons) {
    const auto tree = Tree();
    std::vector<Accessible> unnamed;
    bool userName = false, password = false;
    for (const Accessible &node : tree) {
        if ((node.role == "push button" || node.role == "text" || node.role == "password text") &&
            node.name.empty())
            unnamed.push_back(node);
        userName |= node.role == "text" && node.name == "Your user name" && node.Has("showing");
        password |= node.role == "password text" && node.name == "Your password" && node.Has("showing");
    }
    EXPECT_TRUE(unnamed.empty()) << "unnamed controls:" << Describe(unnamed);
    EXPECT_TRUE(userName && password) << "the sign-in fields are not named:" << Describe(tree);
}

TEST_F(Accessibility, SignedInWindowNamesEveryButtonAndColumn) {
    ASSERT_TRUE(SignedIn()) << guitest::JoinWords(rig_->ReadScreen("signed-in"));
    const auto tree = Tree();
    std::vector<Accessible> unnamed;
    std::set<std::string> buttons;
    std::optional<Accessible> fileList;
    std::vector<std::string> searchColumns;
    for (size_t i = 0; i < tree.size(); ++i) {
        const Accessible &node = tree[i];
        if (node.role == "push button") {
            buttons.insert(node.name);
            if (node.name.empty())
                unnamed.push_back(node);
        }
        if (node.role == "tree" && node.name == "Files in this folder" && node.Has("showing"))
            fileList = node;
        // The search page is hidden: its header has no place on the screen, but its sections
        // are named.
        if (node.role == "tree" && node.name == "Search results")
            searchColumns = ColumnHeadersBelow(tree, i);
    }
    EXPECT_TRUE(unnamed.empty()) << "unnamed buttons:" << Describe(unnamed);
    for (const char *name :
         {"Minimize", "Maximize", "Close", "Home folder", "Up one level", "Refresh", "Sign out",
          "Open a new window", "Files", "Mail", "Search your storage", "Downloads and uploads", "Open help"})
        EXPECT_TRUE(buttons.count(name)) << "no button \"" << name << "\":" << Describe(tree);
    ASSERT_TRUE(fileList) << "the file list is not named:" << Describe(tree);
    EXPECT_EQ(fileList->headers, (std::vector<std::string>{"Name", "Modified", "Size"}));
    EXPECT_EQ(searchColumns, (std::vector<std::string>{"Name", "Folder", "Modified", "Size"}))
        << "the search results or their columns are not named";
}

TEST_F(Accessibility, TabFollowsTheLayoutShowsTheFocusAndSpacePresses) {
    ASSERT_TRUE(SignedIn());
    rig_->desktop().Focus(main_->id);
    const auto start = Focused();
    ASSERT_TRUE(start && start->role == "tree") << "the list does not have the focus after signing in";

    // One round of Tab from the list back to it: the side buttons from the top, the window's
    // buttons from the left, then the tool bar from the left.
    std::vector<std::string> walk;
    for (int tab = 0; tab < kMaxTabs; ++tab) {
        rig_->desktop().Key("Tab");
        std::optional<Accessible> focused;
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                focused = Focused();
                return focused && (walk.empty() ? focused->role != "tree" : focused->name != walk.back());
            },
            5s))
            << "Tab moved the focus nowhere after:" << testing::PrintToString(walk);
        if (focused->role == "tree")
            break;
        walk.push_back(focused->name == "You have new mail" ? "Mail" : focused->name);
        // The focus shows: the button's edge is drawn in the accent colour.
        const fs::path shot = rig_->ScratchFolder() / ("tab-" + std::to_string(tab) + ".png");
        ASSERT_TRUE(rig_->desktop().Screenshot(shot));
        const auto edge =
            testsupport::RunProgram({"convert", shot.string(), "-crop",
                                     std::to_string(focused->width) + "x1+" + std::to_string(focused->x) +
                                         "+" + std::to_string(focused->y),
                                     "-unique-colors", "txt:-"});
        EXPECT_NE(edge.out.find(kAccentColour), std::string::npos)
            << "no focus frame on \"" << focused->name << "\": " << edge.out;
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"Files", "Mail", "Search your storage", "Downloads and uploads", "Open help", "Minimize",
                                              "Maximize", "Close", "Home folder", "Up one level", "Refresh",
                                              "Sign out", "Open a new window"}));

    // Into Documents with Enter, back to "Up one level" with Shift+Tab, and up with Space.
    rig_->desktop().Key("Return");
    ASSERT_TRUE(ListShows("Welcome.txt")) << "Enter on the list did not open Documents";
    for (int step = 0; step < 4; ++step)
        rig_->desktop().Key("shift+Tab");
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            const auto focused = Focused();
            return focused && focused->name == "Up one level";
        },
        5s));
    rig_->desktop().Key("space");
    EXPECT_TRUE(ListShows("Pictures")) << "Space on \"Up one level\" did not go up";
    // The new listing takes the keyboard, as it does after a click on the button.
    const auto after = Focused();
    EXPECT_TRUE(after && after->role == "tree") << "the focus went to " << (after ? after->name : "nothing");
}

} // namespace
