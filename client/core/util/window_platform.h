#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

// The window-system platform the client's windows are made on, chosen before the toolkit
// starts. The help panel slides out beside the main window, the playlist docks under the
// player and the player snaps to the screen's edges: all of them read and set global window
// positions, which a Wayland client can do neither of. On a Wayland session the client
// therefore runs on X11 through XWayland when an X display answers, and natively on Wayland
// only when none does. A platform the user names in QT_QPA_PLATFORM is taken as it is.
struct WindowPlatformChoice {
    QString platform; // for QT_QPA_PLATFORM; empty: the toolkit's own choice
    QString reason;   // one line for the log; empty when there was nothing to choose
};

WindowPlatformChoice ChooseWindowPlatform(const QProcessEnvironment &environment,
                                          const std::function<bool()> &xDisplayAnswers);
