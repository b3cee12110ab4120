#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Thin helpers over POSIX sockets. Failures are result values (-1, false, nothing).

// True when the socket has data, end of stream or an error to report within the time.
// A negative time waits without limit.
bool WaitReadable(int fd, int milliseconds);
// Waits until either socket has something to read (or was closed): bit 1 for the first,
// bit 2 for the second; 0 when the time ran out or the wait failed.
int WaitEitherReadable(int first, int second, int milliseconds);

// How many bytes can be read at once; 0 after the peer closed; -1 when the question fails.
int BytesWaiting(int fd);

// Reads at most `capacity` bytes; the count, 0 at end of stream, -1 on failure.
long ReadSome(int fd, void *buffer, std::size_t capacity);

// Reads at most `capacity` bytes that are already there, without waiting: the count, 0 at
// end of stream, -1 on failure, kNothingWaiting when nothing has arrived yet. Saves the
// wait and the question of how much waits while a transfer streams.
inline constexpr long kNothingWaiting = -2;
long ReadWaiting(int fd, void *buffer, std::size_t capacity);

// How many bytes must have arrived before a wait for `fd` ends (at least 1); the end of
// the stream and a failure end it too. A read without waiting still takes what is there.
void SetReadThreshold(int fd, int bytes);

// Sends every byte (several sends when the kernel takes less); false on failure.
bool SendAll(int fd, const void *data, std::size_t length);
bool SendAll(int fd, const std::string &text);

// Reads exactly `length` bytes, waiting up to `milliseconds` for each piece (negative:
// no limit); false on time-out, end of stream or failure.
bool ReadExactly(int fd, void *buffer, std::size_t length, int milliseconds);

void SwitchLingerOff(int fd);
void EnableKeepAlive(int fd);
// Small writes go out at once: a reply written right after another must not wait for the
// peer's delayed acknowledgement of the first.
void SendWithoutDelay(int fd);

void ShutdownSending(int fd);
// Shuts both directions down and closes; ignores -1.
void ShutdownAndClose(int fd);
void CloseSocket(int fd);
// Closes with a reset instead of an orderly end: the peer learns that what it received
// was cut off, not complete. Ignores -1.
void CloseWithReset(int fd);
// From here on any close, the kernel's when the process ends included, resets the link;
// SwitchLingerOff before an orderly end. Ignores -1.
void ResetWhenClosed(int fd);

// A dotted IPv4 address is taken as is; otherwise the name's first IPv4 address, from
// the installed name lookup, if it answers within the time (negative: no limit).
std::optional<in_addr> ResolveIPv4(const std::string &host, int milliseconds);

// The lookup of names (not dotted addresses): the system resolver unless replaced. Tests
// replace it so that no name query leaves the machine.
using NameLookup = std::optional<in_addr> (*)(const std::string &name);
void SetNameLookup(NameLookup lookup);

// A new TCP socket, lingering off, connected to the address within the time (negative:
// no limit); -1 on failure.
int ConnectIPv4(in_addr address, std::uint16_t port, int milliseconds);

// The socket address for 127.0.0.1 and a port.
sockaddr_in LoopbackAddress(std::uint16_t port);
