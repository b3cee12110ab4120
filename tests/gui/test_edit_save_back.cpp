// Editing a stored file as a person does: Enter on a text file opens it in the program the
// desktop registers for plain text, that program saves by writing a new file and renaming it
// over the old one, the question that follows is answered with the keyboard, and the server
// holds the new bytes. Leaving the program while the file is still open warns first and
// stops the watch without releasing the server's lock.
#include "velmaro_rig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::VelmaroRig;
namespace fs = std::filesystem;

namespace {

constexpr auto kScreenLimit = 30s;
const std::string kEdited = "Edited in the desktop's text program.\n";

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits for the one dialog of the client and presses Return in it (Yes is preferred).
bool AnswerWithReturn(VelmaroRig &rig, int pid, const ScreenWindow &main) {
    const auto dialog = rig.WaitForDialog(pid, main, kScreenLimit);
    if (!dialog)
        return false;
    rig.desktop().Focus(dialog->id);
    return rig.desktop().Key("Return");
}

TEST(EditSaveBack, RenameSaveIsAskedByKeyboardAndReachesTheServer) {
    VelmaroRig rig;
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;

    // The program saves a second after it starts, the way many editors do, and then stays
    // open; it notes its process number so the test can end it.
    const fs::path program = rig.ScratchFolder() / "editor.sh";
    const fs::path pidFile = rig.ScratchFolder() / "editor.pid";
    const fs::path saved = rig.ScratchFolder() / "editor.saved";
    auto environment = rig.TextProgramDesktop(program);
    const fs::path edit = rig.ScratchFolder() / "edit.txt";
    testsupport::WriteFile(edit, kEdited);
    testsupport::WriteFile(program, "#!/bin/sh\nexec >/dev/null 2>&1\necho $$ > '" + pidFile.string() +
                                        "'\nsleep 1\ncat '" + edit.string() +
                                        "' > \"$1.new\" && mv \"$1.new\" \"$1\"\n" + "touch '" +
                                        saved.string() + "'\nexec sleep 120\n");
    fs::permissions(program, fs::perms::owner_all);
    struct EndEditor {
        fs::path pidFile;
        ~EndEditor() {
            std::ifstream in(pidFile);
            int pid = 0;
            if (in >> pid && pid > 0)
                ::kill(pid, SIGTERM);
        }
    } endEditor{pidFile};

    auto &client = rig.StartClient({}, environment);
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << guitest::JoinWords(rig.ReadScreen("signed-in"));
    const auto documents = rig.WaitForWord("Documents", kScreenLimit);
    ASSERT_TRUE(documents);
    rig.desktop().Focus(main->id);
    rig.desktop().Click(documents->centerX(), documents->centerY());
    rig.desktop().Key("Return");
    ASSERT_TRUE(rig.WaitForWord("Welcome.txt", kScreenLimit))
        << guitest::JoinWords(rig.ReadScreen("documents"));

    // "Welcome.txt" is the folder's last entry.
    rig.desktop().Key("End");
    rig.desktop().Key("Return");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(saved); }, kScreenLimit))
        << "the program did not start: " << client.Stderr();
    ASSERT_TRUE(AnswerWithReturn(rig, client.pid(), *main)) << "no question after the save";
    const fs::path onServer = rig.server().Home("demo") / "Documents" / "Welcome.txt";
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile(onServer) == kEdited; }, kScreenLimit))
        << "the server holds: " << ReadFile(onServer) << "\n"
        << client.Stderr();

    // The program still has the file: closing the window asks to sign out, then warns.
    rig.desktop().Raise(main->id);
    rig.desktop().Click(main->x + main->width - guitest::kCloseButtonFromRight,
                        main->y + guitest::kCloseButtonFromTop);
    ASSERT_TRUE(AnswerWithReturn(rig, client.pid(), *main)) << "no question on closing";
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            return guitest::JoinWords(rig.ReadScreen("file-open-warning")).find("edited") !=
                   std::string::npos;
        },
        kScreenLimit))
        << guitest::JoinWords(rig.ReadScreen("file-open-warning"));
    const auto warning = rig.WaitForDialog(client.pid(), *main, kScreenLimit);
    ASSERT_TRUE(warning) << "no warning about the open file";
    rig.desktop().Focus(warning->id);
    rig.desktop().Key("Return");
    ASSERT_TRUE(client.Wait(kScreenLimit)) << "the program did not end";
    EXPECT_NE(client.Stderr().find("thread destroy: 0"), std::string::npos) << client.Stderr();
    EXPECT_EQ(client.Stderr().find("SITE rellock"), std::string::npos) << "a stopped watch released its lock";
}

} // namespace
