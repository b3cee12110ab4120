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

#include "test_support.h"

#include <QString>
#include <memory>

class StorageFixture {
public:
    StorageFixture();
    bool Started() const { return error_.isEmpty(); }
    QString Error() const { return error_; }
    int RelayPort() const { return relayPort_; }
    QString Root() const { return QString::fromStdString(root_.path().string()); }

    bool StartServer();
    void StopServer();
    bool StartRelay();
    void StopRelay();

private:
    bool AddAccount(const std::string &name, const std::string &password, const std::string &extra,
                    const std::string &quota = {});

    testsupport::TempDir root_;
    int serverPort_ = 0;
    int relayPort_ = 0;
    QString error_;
    std::unique_ptr<testsupport::ChildProcess> server_;
    std::unique_ptr<testsupport::ChildProcess> relay_;
};
