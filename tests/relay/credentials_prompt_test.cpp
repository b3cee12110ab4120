// The relay's credentials prompt on a real X display, with the main thread serving the
// dialogs as in the relay program: each request gets a dialog of its own, and one left
// open holds up no other request.

#include "relay/common/main_thread_tasks.h"
#include "relay/dialog/credentials_dialog.h"
#include "test_support.h"
#include "virtual_display.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The visible dialog that asks for `proxy`, on the main thread.
CredentialsDialog *DialogFor(const std::string &proxy) {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = dynamic_cast<CredentialsDialog *>(widget);
        if (dialog != nullptr && dialog->isVisible() &&
            dialog->findChild<QLabel *>("proxyLabel")->text() == QString::fromStdString("Proxy: " + proxy))
            return dialog;
    }
    return nullptr;
}

bool DialogOpen(const std::string &proxy) {
    return testsupport::WaitUntil(
        [&] {
            bool open = false;
            MainThreadTasks::RunAndWait([&] { open = DialogFor(proxy) != nullptr; });
            return open;
        },
        10s);
}

void AnswerWithOk(const std::string &proxy, const QString &name, const QString &password) {
    MainThreadTasks::RunAndWait([&] {
        CredentialsDialog *dialog = DialogFor(proxy);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>("nameEdit")->setText(name);
        dialog->findChild<QLineEdit *>("passwordEdit")->setText(password);
        dialog->findChild<QPushButton *>("okButton")->click();
    });
}

TEST(CredentialsPromptTest, ADialogLeftOpenHoldsUpNoOtherRequest) {
    const auto prompt = MakeDialogCredentialsPrompt();
    CredentialStore firstStore, secondStore;
    std::atomic<bool> firstAnswered{false}, secondAnswered{false};
    std::thread first([&] { firstAnswered = prompt->Ask("first.proxy", firstStore); });
    ASSERT_TRUE(DialogOpen("first.proxy"));
    std::thread second([&] { secondAnswered = prompt->Ask("second.proxy", secondStore); });
    const bool secondOpen = DialogOpen("second.proxy");
    if (secondOpen)
        AnswerWithOk("second.proxy", "bob", "second pass");
    EXPECT_TRUE(secondOpen);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return secondAnswered.load(); }, 10s));
    EXPECT_FALSE(firstAnswered);
    EXPECT_EQ(secondStore.Name(), "bob");
    EXPECT_EQ(secondStore.Token(), EncodeCredentials("bob", "second pass"));

    AnswerWithOk("first.proxy", "alice", "first pass");
    first.join();
    second.join();
    EXPECT_TRUE(firstAnswered);
    EXPECT_EQ(firstStore.Token(), EncodeCredentials("alice", "first pass"));
}

} // namespace

// The tests run on a thread of their own: the main thread serves the dialogs.
int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    relaytest::VirtualDisplay display;
    if (!display.ok()) {
        std::puts("Xvfb is not available: skipped");
        return 0;
    }
    setenv("DISPLAY", display.name().c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    const int displayPid = display.pid();
    std::thread tests([displayPid] {
        const int result = RUN_ALL_TESTS();
        std::fflush(nullptr);
        // The main thread never returns from serving; the display goes with the process.
        kill(displayPid, SIGTERM);
        std::_Exit(result);
    });
    MainThreadTasks::ServeForever();
}
