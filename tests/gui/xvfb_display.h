#pragma once

#include "test_support.h"

#include <memory>
#include <string>

namespace guitest {

// A private X server on a display number no other server uses, stopped with its
// owner.
class XvfbDisplay {
public:
    XvfbDisplay(int width, int height);
    bool ok() const { return !name_.empty(); }
    const std::string &name() const { return name_; } // ":N"
    std::string error;

private:
    std::unique_ptr<testsupport::ChildProcess> server_;
    std::string name_;
};

} // namespace guitest
