#pragma once

#include <optional>
#include <string>

// The window-system platform on which a window shown now would reach a user: the one that
// QT_QPA_PLATFORM names (the first of a ";" list that qualifies), else Wayland or X11 as
// the session offers them. Nothing when no display can be opened or the platform shows
// windows to nobody (offscreen, minimal): creating the widget toolkit there would abort
// the process or wait for an answer that never comes.
std::optional<std::string> ReachableDisplayPlatform();
