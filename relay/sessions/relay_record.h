#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The record by which a user's clients find that user's relay: a small file of the user's
// alone, "port=N" and "pid=P" on two lines, written by the relay once it listens and
// removed when it ends. Shared by the relay, which writes it, and the client, which reads
// it to connect and to stop the one relay it used.
//
// The file lives in $XDG_RUNTIME_DIR/quorix/, a folder the relay makes with mode 0700; its
// name carries the network namespace's number ("relay-4026531840"), because a relay's
// loopback port can only be reached from the namespace it listens in, and relays of other
// namespaces keep records of their own.

struct RelayRecord {
    int port = 0;
    pid_t pid = 0;
};

std::string RelayRecordText(const RelayRecord &record);
// Nothing unless both lines are there with a port of 1 to 65535 and a pid above 0.
std::optional<RelayRecord> ParseRelayRecord(std::string_view text);

using EnvironmentValue = std::function<std::optional<std::string>(const std::string &name)>;
std::optional<std::string> ProcessEnvironmentValue(const std::string &name);

// The records' folder, made when missing: $XDG_RUNTIME_DIR/quorix. Without XDG_RUNTIME_DIR
// (a session without a login manager, a cron job) the fallback is /tmp/quorix-UID, which
// anybody could have made first: a folder is only used when it is a real folder (no
// symbolic link) owned by this user with no access for anybody else. Nothing otherwise.
std::optional<std::filesystem::path>
RelayRecordFolder(const EnvironmentValue &environment = ProcessEnvironmentValue);
// The record of this network namespace in that folder.
std::optional<std::filesystem::path>
RelayRecordPath(const EnvironmentValue &environment = ProcessEnvironmentValue);

// The number of the network namespace of a process ("self" for this one); empty when it
// cannot be read.
std::string NetworkNamespaceOf(const std::string &process = "self");

// Nothing when the file is missing, unreadable or not a record.
std::optional<RelayRecord> ReadRelayRecord(const std::filesystem::path &path);
// Written to a private temporary file beside it and renamed over it: a reader sees the old
// record or the new one, never a part. Mode 0600.
bool WriteRelayRecord(const std::filesystem::path &path, const RelayRecord &record);

// Whether process `pid` runs `executable` (the file the relay was started from, also once
// an upgrade has replaced it), belongs to this user and shares this network namespace: only
// such a process is used or stopped by the record's readers.
bool IsOwnRelayProcess(pid_t pid, const std::filesystem::path &executable);

// The record at `path` when it names such a relay; a missing, unreadable or stale record
// (its process ended, or the pid now belongs to another program) gives nothing.
std::optional<RelayRecord> FindLiveRelay(const std::filesystem::path &path,
                                         const std::filesystem::path &executable);

// Holds an exclusive lock on "<record>.lock" while a relay looks whether another runs and
// writes its own record, so two relays started at once do not both take the record. Waits
// a few seconds at most; without the lock the relay goes on unguarded.
class RelayRecordLock {
public:
    explicit RelayRecordLock(const std::filesystem::path &recordPath);
    ~RelayRecordLock();
    RelayRecordLock(const RelayRecordLock &) = delete;
    RelayRecordLock &operator=(const RelayRecordLock &) = delete;
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};
