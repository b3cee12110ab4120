// The reference storage server: options, accounts, demo content, then the listener
// until SIGTERM or SIGINT.
#include "account_store.h"
#include "accounts_file.h"
#include "demo_content.h"
#include "dev_server.h"
#include "portal_server.h"
#include "server_options.h"
#include "upload_file.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string PassiveHostOf(const std::string &listenHost) {
    std::string host = listenHost == "0.0.0.0" || listenHost == "localhost" ? "127.0.0.1" : listenHost;
    for (char &c : host)
        if (c == '.')
            c = ',';
    return host;
}

} // namespace

int main(int argc, char **argv) {
    std::string error;
    const auto options = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "devserver: %s\n%s", error.c_str(), ServerUsage());
        return 2;
    }
    const fs::path root = options->root;
    std::error_code ec;
    fs::create_directories(root, ec);
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "devserver: cannot use %s as the storage root\n", root.c_str());
        return 1;
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, ec);

    if (options->addAccount) {
        const auto &account = *options->addAccount;
        if (!AddOrUpdateAccount(AccountsFilePath(root), account.name, account.password, account.quotaKb,
                                account.mail, error)) {
            std::fprintf(stderr, "devserver: %s\n", error.c_str());
            return 1;
        }
        fs::create_directories(root / account.name, ec);
        return 0;
    }

    // Qt is used for pictures only (demo content and thumbnails); no event loop runs.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);

    if (options->demo && !CreateDemoAccount(root, error)) {
        std::fprintf(stderr, "devserver: demo content: %s\n", error.c_str());
        return 1;
    }
    std::string warnings;
    const auto accounts = LoadAccounts(AccountsFilePath(root), warnings);
    if (!warnings.empty())
        std::fprintf(stderr, "%s", warnings.c_str());
    AccountStore store(root, accounts);
    for (const auto &account : store.All())
        RemoveLeftoverUploads(account->home); // uploads cut off by the last stop

    // Signals go to one waiting thread, never into the middle of a connection.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ServerContext context(root, "", PassiveHostOf(options->listenHost), store);
    if (options->smtp)
        context.smtp = SmtpServer{options->smtp->first, options->smtp->second};
    DevServer server(context);
    if (!server.Listen(options->listenHost, options->listenPort, error)) {
        std::fprintf(stderr, "devserver: %s\n", error.c_str());
        return 1;
    }
    const std::string listenAddress = options->listenHost + ":" + std::to_string(server.port());
    // The default answer to account lookups is the bound address, known only now.
    context.advertised = options->advertise.empty() ? listenAddress : options->advertise;

    PortalSessions portalSessions;
    PortalRoutes portalRoutes(context, portalSessions);
    PortalServer portal(portalRoutes);
    std::thread portalThread;
    bool portalEnded = true;
    if (options->portal) {
        const auto &[portalHost, portalPort] = *options->portal;
        if (!portal.Listen(portalHost, portalPort, error)) {
            std::fprintf(stderr, "devserver: portal: %s\n", error.c_str());
            return 1;
        }
        context.portalAddress = "http://" + portalHost + ":" + std::to_string(portal.port());
        std::printf("portal on %s/\n", context.portalAddress.c_str());
        portalThread = std::thread([&portal, &portalEnded] { portalEnded = portal.Run(); });
    }

    std::thread waiter([&server, &portal, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        portal.Stop();
        server.Stop();
    });
    waiter.detach();

    std::printf("listening on %s\n", listenAddress.c_str());
    std::fflush(stdout);
    bool allEnded = server.Run();
    if (portalThread.joinable()) {
        portal.Stop();
        portalThread.join();
        allEnded = allEnded && portalEnded;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    if (!allEnded)
        std::_Exit(0); // connection threads still hold the context; do not tear it down under them
    return 0;
}
