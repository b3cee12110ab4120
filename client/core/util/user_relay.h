#pragma once

#include <functional>
#include <optional>

// The user's relay, found through the record it writes (relay/sessions/relay_record.h): one relay per
// user and network namespace, on 1501 or on whatever free port it took. A record counts
// only when its process is this user's relay program, the one beside this program, in this
// network namespace: nothing else is connected to or stopped.

// The port of the running relay; nothing when none runs.
std::optional<int> RunningRelayPort();

// Starts the relay when none runs, without waiting for it (the program's start).
void StartUserRelay();

// The port of the running relay, or of one started now once its record is there. Between
// looks for the record `pause` lets the event loop run for the milliseconds it is given (the
// caller's one wait) and says false when the program is quitting. Nothing when none could be
// started or the one started ended without a record.
std::optional<int> EnsureUserRelay(const std::function<bool(int ms)> &pause);

// Sends SIGTERM to the relay of the record, and only to it; false when no relay runs.
bool StopUserRelay();

// The end of a window's process: the relay it used stops when no other process of this
// program in this network namespace needs it. Relays of other users, of other namespaces
// and on ports of their own are left alone.
void StopUserRelayIfLastWindow();
