#pragma once

#include <QString>
#include <optional>
#include <utility>

// The per-user settings store: an INI file under $XDG_CONFIG_HOME/Quorix (the key
// "Software\Quorix" of the original platform is its group "Quorix").

QString SettingsFolder(); // $XDG_CONFIG_HOME/Quorix, or ~/.config/Quorix

// "LastX"/"LastY", written by the new-window action for the next window's position.
void WriteLastPosition(int x, int y);
// Both values when both exist; they are deleted in any case.
std::optional<std::pair<int, int>> TakeLastPosition();
void DeleteProxyWarned();
// Removes the whole group (a main window's destruction).
void DeleteSettingsKey();

// The user whose password is remembered in the secret store (only the name is kept here,
// outside the group above, so that it outlives the window); empty when none is.
QString RememberedUserName();
void WriteRememberedUserName(const QString &userName);
void DeleteRememberedUserName();
