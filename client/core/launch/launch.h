#pragma once

#include "core/launch/launched_program.h"

#include <QString>

#include <memory>

// Opens a local file in the program registered for its type and returns that program for the caller to
// wait on. Nothing (with a log line saying why) when the file is missing, no program is registered, or
// the program did not start; nothing too when the file went to the desktop's generic opener, which is
// not ours to wait on. Logs the command line. No parent window is involved on this platform.
std::unique_ptr<LaunchedProgram> LaunchEditor(const QString &localPath);

// Shows a local folder in the desktop's program for folders (the one registered for the folder
// type, else the desktop's generic opener), detached: nobody waits for a file manager. False,
// with a log line, when the folder is missing or nothing could be started.
bool LaunchFolder(const QString &localFolder);
