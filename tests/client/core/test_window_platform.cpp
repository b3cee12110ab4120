// Which window platform the client asks the toolkit for, from the session it starts in.
#include "core/util/window_platform.h"

#include <QTest>

// Each row gives a set of environment variables and the answer of a scripted X probe; choice()
// feeds both to ChooseWindowPlatform and checks the platform and whether the probe was called.
class WindowPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void choice_data() {
        QTest::addColumn<QStringList>("variables"); // NAME=value
        QTest::addColumn<bool>("xAnswers");
        // Empty in the rows without a Wayland variable and in those where QT_QPA_PLATFORM is
        // already set.
        QTest::addColumn<QString>("platform");
        // Whether the display had to be asked: a row with false also fails when the right platform
        // comes after a needless probe.
        QTest::addColumn<bool>("probed");
        QTest::newRow("X11 session") << QStringList{"DISPLAY=:0"} << true << "" << false;
        QTest::newRow("Wayland with XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << true << "xcb" << true;
        QTest::newRow("Wayland session type with XWayland")
            << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << true << "xcb" << true;
        QTest::newRow("Wayland whose X display does not answer")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << false << "wayland" << true;
        // The probe would say yes here, so a choice that overlooked the missing DISPLAY would not
        // pass.
        QTest::newRow("Wayland without any X display")
            << QStringList{"WAYLAND_DISPLAY=wayland-0"} << true << "wayland" << false;
        QTest::newRow("the user names Wayland")
            << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << true << ""
            << false;
        QTest::newRow("the user names X11 on a plain X session")
            << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:0"} << true << "" << false;
        QTest::newRow("nothing to show windows on") << QStringList{} << false << "" << false;
    }
    void choice() {
        QFETCH(QStringList, variables);
        QFETCH(bool, xAnswers);
        QFETCH(QString, platform);
        QFETCH(bool, probed);
        QProcessEnvironment environment;
        // Cuts at the first '=' only, so a value may hold more of them: "DISPLAY=:0" becomes
        // DISPLAY and ":0".
        for (const QString &variable : variables)
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        bool asked = false;
        const WindowPlatformChoice choice = ChooseWindowPlatform(environment, [&] {
            asked = true;
            return xAnswers;
        });
        QCOMPARE(choice.platform, platform);
        QCOMPARE(asked, probed);
        // Every choice made or kept on a Wayland session is said in the log.
        if (environment.contains("WAYLAND_DISPLAY") || environment.contains("XDG_SESSION_TYPE"))
            QVERIFY(!choice.reason.isEmpty());
    }
};

// Runs under QCoreApplication, so the test program itself needs no display.
QTEST_GUILESS_MAIN(WindowPlatformTest)
#include "test_window_platform.moc"
