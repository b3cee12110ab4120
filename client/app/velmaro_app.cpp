#include "app/velmaro_app.h"

#include "app/splash_window.h"
#include "core/files/client_engine.h"
#include "core/files/edit_monitors.h"
#include "core/files/kept_copy_offer.h"
#include "core/files/opened_copies.h"
#include "core/ftp/window_messages.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/settings_store.h"
#include "core/util/shortcut_file.h"
#include "core/util/shutdown_flag.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "core/util/user_relay.h"
#include "core/util/window_placement.h"
#include "gui/help/help_window.h"
#include "gui/help/welcome_frame.h"
#include "gui/mainwindow/main_window.h"
#include "gui/player/player_entry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>

VelmaroApp::VelmaroApp(StartOptions options, int relayPort, int splashMs)
    : options_(std::move(options)), relayPort_(relayPort), splashMs_(splashMs) {
    InstallPrompts(&prompts_);
    // The desktop session ends or someone asks the program to stop: no question may block it.
    connect(&termination_, &TerminationSignals::terminationRequested, this, [this] { CloseRequest(false); });
}

VelmaroApp::~VelmaroApp() {
    InstallPrompts(nullptr);
}

bool VelmaroApp::Start() {
    QApplication::setApplicationDisplayName(QString());
    // The user's relay starts now unless one runs; the sign-in waits for it if need be.
    if (relayPort_ == kUsersRelayPort)
        StartUserRelay();
    else
        LaunchRelay(relayPort_);

    QElapsedTimer splashShown;
    if (!options_.openMode) {
        Log(QStringLiteral("Creating splash"));
        splash_ = std::make_unique<TSplash>();
        Log(QStringLiteral("Showing splash"));
        splash_->show();
        Log(QStringLiteral("Updating splash"));
        LetWindowMessagesRun(); // the splash paints before the main window is built
        splashShown.start();
    }

    Log(QStringLiteral("creating main form"));
    if (!CreateMainWindow())
        return false;
    help_ = std::make_unique<TfrmHelp>(main_.get());
    main_->AttachHelpWindow(help_.get());

    if (options_.openMode) {
        engine_->session.SetOpenMode(true);
        if (!OpenShortcut(options_.shortcutFile)) {
            ExitProgram();
            return false;
        }
        return !exiting_;
    }
    // The product's card stays up for its time while the relay starts. The windows are made
    // meanwhile, and the message loop runs while the card is up (it takes no input and no
    // other window shows) so the welcome page loads behind it: the window that shows after
    // it is ready at once.
    const qint64 left = splashMs_ - splashShown.elapsed();
    if (left > 0)
        QTimer::singleShot(static_cast<int>(left), this, &VelmaroApp::ShowMainWindow);
    else
        ShowMainWindow();
    return !exiting_;
}

void VelmaroApp::ShowMainWindow() {
    if (!exiting_) {
        main_->show();
        main_->Welcome().FocusUserName();
        // A window opened from another one starts without a sign-in, remembered or not.
        if (!openedFromWindow_)
            main_->StartRememberedSignIn();
    }
    Log(QStringLiteral("Freeing Splash"));
    splash_.reset();
}

bool VelmaroApp::CreateMainWindow() {
    engine_ = std::make_unique<ClientEngine>(relayPort_);
    connect(&engine_->session, &StorageSession::exitRequested, this, &VelmaroApp::ExitProgram);
    main_ = std::make_unique<TfrmVYX>(*engine_);
    prompts_.SetParentWindow(main_.get());
    connect(main_.get(), &TfrmVYX::closeRequested, this, [this] { CloseRequest(true); });

    config_ = ReadConfigFile();
    if (!config_.ok) {
        Log(QStringLiteral("The configuration cannot be used: ") + config_.error);
        Destroy();
        return false;
    }
    main_->SetCacheFolder(config_.cacheFolder);
    // Edits an earlier run could not save back are offered once their account is signed in,
    // after the sign-in has finished.
    connect(&engine_->session, &StorageSession::signedIn, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (engine_)
                OfferKeptCopies(engine_->session, config_.cacheFolder);
        });
    });
    player_ = std::make_unique<PlayerEntry>(engine_->session, engine_->downloads);
    engine_->navigator.SetPlayerLink(player_.get());
    // A sign-out closes the player as its close image does.
    connect(&engine_->session, &StorageSession::disconnected, player_.get(), &PlayerEntry::ClosePlayer);
    main_->AttachTransfers(engine_->transfers);
    main_->ImplementUISettings();
    std::optional<QPoint> asker;
    if (const auto last = TakeLastPosition())
        asker = QPoint(last->first, last->second);
    openedFromWindow_ = asker.has_value();
    DeleteProxyWarned();
    const QScreen *screen = QGuiApplication::primaryScreen();
    main_->move(
        InitialWindowPosition(asker, main_->size(), screen ? screen->geometry() : QRect(0, 0, 1024, 768)));
    Log(QStringLiteral("Instance number %1").arg(InstanceNumber()));
    return true;
}

bool VelmaroApp::OpenShortcut(const QString &file) {
    const ShortcutFile shortcut = ReadShortcutFile(file);
    if (!shortcut.ok) {
        ShowPlainMessage(shortcut.error);
        return false;
    }
    TextRequest question;
    question.caption = shortcut.filename;
    question.prompt = FormatText(GetText(QStringLiteral("openshortcut.prompt")), {shortcut.username});
    question.secret = true;
    const std::optional<QString> password = CurrentPrompts().AskText(question);
    if (!password || password->isEmpty())
        return false;
    if (!engine_->session.Login(shortcut.username, *password))
        return false;
    engine_->navigator.OpenFileInFolder(shortcut.filename, shortcut.path);
    // The window stays hidden and nobody could end this process: it ends when nothing is
    // left to do, at once without an edit running for the file, else once the edit is over.
    if (engine_->session.ActiveMonitorCount() == 0)
        return false;
    connect(&engine_->editMonitors, &EditMonitors::allEditsDone, this, &VelmaroApp::ExitProgram,
            Qt::QueuedConnection);
    return true;
}

void VelmaroApp::CloseRequest(bool ask) {
    if (exiting_ || !engine_)
        return;
    StorageSession &session = engine_->session;
    if (ask && session.CheckConnection() &&
        ShowMessageByKey(QStringLiteral("disconnect.close"), MessageKind::Warning, MessageButtons::YesNo) !=
            MessageResult::Yes)
        return;
    if (session.Busy())
        session.SetCancel(true);
    ExitProgram();
}

void VelmaroApp::ExitProgram() {
    if (exiting_)
        return;
    // Files still open for editing: a signed-in user may keep the program running for them.
    if (engine_ && engine_->session.ActiveMonitorCount() > 0 && engine_->session.IsSignedIn() &&
        ShowMessageByKey(QStringLiteral("fileopenwarning"), MessageKind::Warning, MessageButtons::YesNo) !=
            MessageResult::Yes) {
        main_->UpdatePages();
        return;
    }
    exiting_ = true;
    ShutdownFlag() = true;
    if (player_)
        player_->ClosePlayer(); // its stream ends on the server while the session is still up
    if (engine_) {
        engine_->session.SetCancel(true);
        LetWindowMessagesRun(); // queued steps of the running work see the flag first
        engine_->session.Shutdown();
    }
    if (main_)
        main_->UpdatePages();
    // A relay on a port of its own belongs to whoever named the port.
    if (relayPort_ == kUsersRelayPort)
        StopUserRelayIfLastWindow();
    // The pages drawn signed out, and what the session's end posted, run before the loop ends.
    LetWindowMessagesRun();
    QCoreApplication::exit(0);
}

int VelmaroApp::Run() {
    Log(QStringLiteral("Running Application"));
    const int code = QApplication::exec();
    Destroy();
    return code;
}

void VelmaroApp::Destroy() {
    ShutdownFlag() = true;
    splash_.reset();
    if (engine_)
        engine_->session.Shutdown();
    help_.reset();
    player_.reset();
    main_.reset();
    engine_.reset();
    if (config_.ok && IsLastInstance())
        DeleteCacheFolderKeepingChangedCopies(config_.cacheFolder);
    DeleteSettingsKey();
}
