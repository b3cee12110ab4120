#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of a start: normally nothing; "/open" followed by a shortcut
// file opens that file with the main window hidden.
struct StartOptions {
    bool openMode = false;
    QString shortcutFile;
};

// `arguments` without the program name. "/open" is matched exactly (case-sensitive), and
// only as the first of at least two arguments; anything else is a normal start.
StartOptions ParseStartArguments(const QStringList &arguments);

// What the command line asks before any window exists: the usage, the version, or an option
// the program does not know (a "--" option that is none of Qt's own, which QApplication takes);
// anything else is a start. `arguments` without the program name; `unknown` gets the option.
enum class ProgramRequest { Start, Help, Version, UnknownOption };
ProgramRequest ProgramRequestOf(const QStringList &arguments, QString *unknown);

QString ProgramUsage();
