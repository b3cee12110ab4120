#pragma once

// A real vsftpd on a free loopback port, serving a private folder to anonymous users
// with uploads, folder creation, renames and deletes allowed. The anonymous password
// "wrong@pass" is banned, which gives a refused sign-in to test.

#include "test_support.h"

#include <QString>
#include <memory>

class VsftpdServer {
public:
    VsftpdServer();
    bool Started() const { return process_ != nullptr; }
    QString Error() const { return error_; }
    int Port() const { return port_; }
    // The folder seen as "/" by clients; "pub" below it is writable.
    QString Root() const;
    QString Pub() const { return Root() + "/pub"; }

private:
    testsupport::TempDir dir_;
    int port_ = 0;
    QString error_;
    std::unique_ptr<testsupport::ChildProcess> process_;
};
