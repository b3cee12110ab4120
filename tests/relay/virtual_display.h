#pragma once

// A private X display (Xvfb) for tests that need a display that really opens.

#include "test_support.h"

#include <memory>
#include <string>

namespace relaytest {

class VirtualDisplay {
public:
    VirtualDisplay(); // check ok(): Xvfb may be missing
    bool ok() const { return !name_.empty(); }
    const std::string &name() const { return name_; } // ":N"
    int pid() const { return server_ ? server_->pid() : -1; }

private:
    std::unique_ptr<testsupport::ChildProcess> server_;
    std::string name_;
};

// A display name with no server behind it.
std::string UnusedDisplayName();

} // namespace relaytest
