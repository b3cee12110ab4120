// One window's process of the client, for the tests of the user's relay: signs in through
// the user's relay (found through its record, started when none runs), says on standard
// output which port it used and which messages it showed, and ends as a window's process
// ends once the file END_FILE appears (at most two minutes later).
//   usage: user_relay_client PROGRAM_FOLDER USER PASSWORD END_FILE
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/prompts.h"
#include "core/util/tables.h"
#include "core/util/user_relay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {

constexpr qint64 kEndFileLimitMs = 120000;

class PrintedPrompts : public Prompts {
public:
    MessageResult ShowMessage(const MessageRequest &request) override {
        std::printf("message %s\n", qPrintable(request.key));
        std::fflush(stdout);
        return MessageResult::Ok;
    }
    std::optional<QString> AskText(const TextRequest &) override { return std::nullopt; }
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fputs("usage: user_relay_client PROGRAM_FOLDER USER PASSWORD END_FILE\n", stderr);
        return 2;
    }
    PrintedPrompts prompts;
    InstallPrompts(&prompts);
    SetProgramFolderOverride(arguments[1]);
    ReloadTables();
    int status = 1;
    {
        StorageSession session;
        if (session.Login(arguments[2], arguments[3])) {
            std::printf("signed in on port %d\n", session.RelayPort());
            std::fflush(stdout);
            status = 0;
            QElapsedTimer waited;
            waited.start();
            while (!QFile::exists(arguments[4]) && waited.elapsed() < kEndFileLimitMs) {
                QCoreApplication::processEvents();
                QThread::msleep(20);
            }
        }
        session.Shutdown();
    }
    StopUserRelayIfLastWindow();
    std::printf("ended\n");
    InstallPrompts(nullptr);
    return status;
}
