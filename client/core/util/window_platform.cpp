#include "core/util/window_platform.h"

namespace {

bool WaylandSession(const QProcessEnvironment &environment) {
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
           environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
}

} // namespace

WindowPlatformChoice ChooseWindowPlatform(const QProcessEnvironment &environment,
                                          const std::function<bool()> &xDisplayAnswers) {
    const QString named = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (!named.isEmpty())
        return {{}, QStringLiteral("window platform %1, as QT_QPA_PLATFORM names it").arg(named)};
    if (!WaylandSession(environment))
        return {};
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty() && xDisplayAnswers())
        return {QStringLiteral("xcb"),
                QStringLiteral("window platform xcb: X11 through XWayland, where the help panel and the "
                               "playlist can stand beside their windows")};
    return {QStringLiteral("wayland"),
            QStringLiteral("window platform wayland: no X display answers; the help panel and the playlist "
                           "stand where the compositor puts them")};
}
