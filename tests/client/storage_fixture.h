#pragma once

// The reference server with the demo account and a few prepared accounts, and the real
// relay in front of it, both on free loopback ports.
//   demo/demo-pass  the demo content (mail in Inbox, shared "Holiday" with password
//                   "holiday-pass", company folder "Team"), no quota
//   alice/alice-pass quota 10240 KB with 8192 KB used; company folders A1 A2 A3;
//                   "Music" stream-only; folder "Plain" without marks
//   carol/carol-pass at most one session
//   dave/dave-pass  locked by the administrator
//   erin/erin-pass  for repeated wrong passwords
//   frank/frank-pass no quota

#include "running_devserver.h"
#include "running_relay.h"

#include <QString>
#include <memory>

class StorageFixture {
public:
    StorageFixture();
    bool Started() const { return error_.isEmpty(); }
    QString Error() const { return error_; }
    int RelayPort() const { return relay_ ? relay_->port() : 0; }
    int ServerPid() { return server_.process().pid(); }
    int RelayPid() { return relay_ ? relay_->process().pid() : 0; }
    int ServerPort() const { return server_.port(); }
    QString Root() const { return QString::fromStdString(server_.root().string()); }
    // What the server wrote to its log (standard error) since it last started.
    QString ServerLog() { return QString::fromStdString(server_.process().Stderr()); }

    // Both restart on the ports they had, so the relay keeps pointing at the server.
    bool StartServer();
    void StopServer();
    bool StartRelay();
    void StopRelay();

private:
    testsupport::RunningDevServer server_;
    std::unique_ptr<testsupport::RunningRelay> relay_;
    QString error_;
};

// What a test of the client's code needs before its first case: the tables of the source
// tree (its program folder) and a started fixture (check Started()).
std::unique_ptr<StorageFixture> StartStorageFixture();
