#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The program's place on the machine: its folder, the relay it starts and stops, the
// other running copies of itself and its version.

// The folder of the running program file, ending in "/".
QString ProgramFolder();
// Points ProgramFolder elsewhere (tests run against a folder of their own); empty resets.
void SetProgramFolderOverride(const QString &folder);

// File name of the relay program in the program folder.
inline constexpr const char *kRelayProgramName = "Quorix_net";
// A relay port of 0: the user's relay, which picks its port (1501 when free) and says which
// in its record (core/util/user_relay.h).
inline constexpr int kUsersRelayPort = 0;

// Starts the program folder's relay detached, with the configuration's "xpn" value as its
// arguments (split like a command line, no shell); a listening port of its own (a test's)
// is passed as "-p PORT", the user's relay gets none. Failures are only logged (the
// sign-in then fails) and the result says whether it started; `pid` receives its process.
bool LaunchRelay(int listenPort = kUsersRelayPort, qint64 *pid = nullptr);

// Processes of the current user whose executable's file name or whole path, upper-cased,
// equals `fileName` upper-cased.
QList<qint64> FindProcesses(const QString &fileName);
int CountProcesses(const QString &fileName);
// Sends SIGTERM to every match (never to this process); the result of the last signal,
// false when nothing matched.
bool StopProcesses(const QString &fileName);
// True when fewer than two processes run this program file (this very path).
bool IsLastInstance();
// The same among the processes of this network namespace: those share this one's relay.
bool IsLastInstanceInThisNetwork();
// The relay beside this program: the one it starts, and the only one it stops.
QString RelayProgramPath();
// The number of distinct files mapped into this process whose name, upper-cased, equals
// the program file's name upper-cased: 1 in an ordinary start. Part of the names of
// temporary download folders.
int InstanceNumber();

// Major, minor and release of the program's version, joined by ".".
QString GetVersionString();

// Starts this program again, detached, with the same arguments (the new-window action).
bool StartProgramAgain();
