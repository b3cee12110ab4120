// Velmaro: the storage client's program.
#include "app/velmaro_app.h"
#include "app/x_display_probe.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "core/util/start_options.h"
#include "core/util/window_platform.h"
#include "gui/skin/skin_style.h"

#include <QApplication>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// --help, --version and options it does not know are answered before any window or relay.
std::optional<int> AnswerInfoRequest(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString unknown;
    switch (ProgramRequestOf(arguments, &unknown)) {
    case ProgramRequest::Help:
        std::fputs(ProgramUsage().toLocal8Bit().constData(), stdout);
        return 0;
    case ProgramRequest::Version:
        std::printf("velmaro %s\n", GetVersionString().toLocal8Bit().constData());
        return 0;
    case ProgramRequest::UnknownOption:
        std::fprintf(stderr, "velmaro: unknown option %s\n%s", unknown.toLocal8Bit().constData(),
                     ProgramUsage().toLocal8Bit().constData());
        return 2;
    case ProgramRequest::Start:
        break;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[]) {
    if (const auto status = AnswerInfoRequest(argc, argv))
        return *status;
    // The browser engine refuses to run as root with its sandbox on.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const WindowPlatformChoice platform =
        ChooseWindowPlatform(QProcessEnvironment::systemEnvironment(), XDisplayAnswers);
    if (!platform.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.platform.toLocal8Bit());
    QApplication application(argc, argv);
    // The relay, new windows and the programs that open files see the session as it is: each
    // new window chooses again, and another program is not held to our choice.
    if (!platform.platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    if (!platform.reason.isEmpty())
        Log(platform.reason);
    QApplication::setApplicationName(QStringLiteral("Velmaro"));
    // The installed desktop entry's name: desktops put the windows under its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.quorix.velmaro"));
    // Dialogs, menus and fields take the skin's palette (the style's palette, not the desktop's).
    auto *style = new SkinStyle;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    VelmaroApp app(ParseStartArguments(QApplication::arguments().mid(1)), kUsersRelayPort);
    if (!app.Start())
        return 0;
    return app.Run();
}
