#pragma once

#include <QString>

// The sound theme's file for a sound name ("complete", "message", ...) in the XDG data
// folders (sounds/<theme>/stereo, then the freedesktop theme); empty when none is installed.
QString SoundThemeFile(const QString &soundName, const QString &theme = QStringLiteral("freedesktop"));

// Plays the desktop's notification sound through the sound theme, or rings the bell when
// no theme is installed. Returns at once.
void PlayAttentionSound();
