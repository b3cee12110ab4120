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
