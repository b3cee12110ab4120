// Velmaro: the storage client's program.
#include "app/velmaro_app.h"
#include "core/util/process_services.h"
#include "core/util/start_options.h"
#include "gui/skin/skin_style.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char *argv[]) {
    // The browser engine refuses to run as root with its sandbox on.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmaro"));
    // The installed desktop entry's name: desktops put the windows under its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.quorix.velmaro"));
    // Dialogs, menus and fields take the skin's palette (the style's palette, not the desktop's).
    auto *style = new SkinStyle;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    VelmaroApp app(ParseStartArguments(QApplication::arguments().mid(1)), kDefaultRelayPort);
    if (!app.Start())
        return 0;
    return app.Run();
}
