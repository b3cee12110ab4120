#pragma once

namespace guitest {

// As root, starts this program again inside a process-ID namespace of its own (with its
// own /proc) under a small init that reaps orphans. The client counts its own copies and
// stops its relays by name: inside, it only ever sees this test's processes, never a
// developer's running client, and everything left over dies with the namespace. Returns
// only when no such start is possible or already done.
void RestartInPrivateProcessSpace();

} // namespace guitest
