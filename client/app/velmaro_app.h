#pragma once

#include "core/util/config.h"
#include "core/util/start_options.h"
#include "core/util/termination_signals.h"
#include "gui/common/dialog_prompts.h"

#include <QObject>
#include <memory>

struct ClientEngine;
class PlayerEntry;
class TSplash;
class TfrmHelp;
class TfrmVYX;

// The program's life: the start-up in its fixed order (relay, splash, engine, main window,
// help panel, player), the close request, the exit routine and the clean-up after the message loop,
// which tears down the windows before the engine they show.
class VelmaroApp : public QObject {
    Q_OBJECT
public:
    static constexpr int kSplashMs = 3500;

    VelmaroApp(StartOptions options, int relayPort, int splashMs = kSplashMs);
    ~VelmaroApp() override;

    // Everything up to the message loop; false when the program must end at once.
    bool Start();
    // The message loop, then the clean-up; the process's exit code.
    int Run();

    // The close button, the window's close event and the task bar's "Close": asks
    // "disconnect.close" while connected (unless `ask` is false: the session of the desktop
    // ends).
    void CloseRequest(bool ask = true);
    void ExitProgram();
    bool OpenShortcut(const QString &file);

    ClientEngine *Engine() const { return engine_.get(); }
    TfrmVYX *MainWindow() const { return main_.get(); }
    TfrmHelp *HelpWindow() const { return help_.get(); }
    PlayerEntry *Player() const { return player_.get(); }
    QString CacheFolder() const { return config_.cacheFolder; }

private:
    bool CreateMainWindow();
    // Once the splash has had its time: the main window in its place.
    void ShowMainWindow();
    void Destroy();

    StartOptions options_;
    int relayPort_;
    int splashMs_;
    DialogPrompts prompts_;
    TerminationSignals termination_;
    ConfigResult config_;
    std::unique_ptr<TSplash> splash_;
    std::unique_ptr<ClientEngine> engine_;
    std::unique_ptr<TfrmVYX> main_;
    std::unique_ptr<TfrmHelp> help_;
    std::unique_ptr<PlayerEntry> player_;
    bool exiting_ = false;
    bool openedFromWindow_ = false; // the new-window action of another window started this one
};
