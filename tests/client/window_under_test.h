#pragma once

// The main window as the program builds it (the engine, the window over it, its layout,
// then the help panel attached), on a given work area, shown.
#include "core/files/client_engine.h"
#include "core/session/storage_session.h"
#include "gui/help/help_window.h"
#include "gui/help/welcome_frame.h"
#include "gui/mainwindow/main_window.h"
#include "gui/skin/image_button.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

class WindowUnderTest {
public:
    explicit WindowUnderTest(int relayPort, QRect workArea = QRect(0, 0, 1024, 768))
        : engine(relayPort), window(engine) {
        window.SetWorkAreaSource([workArea] { return workArea; });
        window.ImplementUISettings();
        help = std::make_unique<TfrmHelp>(&window);
        window.AttachHelpWindow(help.get());
        window.move(workArea.topLeft() + QPoint(10, 10));
        window.show();
    }

    // Types into the welcome boxes and clicks the sign-in button.
    bool SignIn(const QString &user, const QString &password) {
        window.Welcome().UserNameBox().setText(user);
        window.Welcome().PasswordBox().setText(password);
        QTest::mouseClick(&window.Welcome().LoginButton(), Qt::LeftButton);
        return window.Session().IsSignedIn();
    }
    // Signed in, with the window active so that its shortcuts take keys.
    bool SignInActive(const QString &user, const QString &password) {
        if (!SignIn(user, password))
            return false;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    ClientEngine engine;
    TfrmVYX window;
    std::unique_ptr<TfrmHelp> help;
};
