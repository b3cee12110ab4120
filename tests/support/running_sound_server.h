#pragma once

#include "test_support.h"

#include <memory>
#include <string>

namespace testsupport {

// A PulseAudio server of its own with one null sink as the default output, in a private
// folder, and a recorder of what that sink plays. Programs reach it through PULSE_SERVER.
class RunningSoundServer {
public:
    RunningSoundServer();
    bool Started() const { return error_.empty(); }
    const std::string &Error() const { return error_; }
    // The value for PULSE_SERVER.
    std::string Address() const;

    // Records the null sink's monitor from now on (16-bit little-endian stereo, 44.1 kHz).
    bool StartRecording();
    // The largest sample magnitude recorded from byte `from` on, and how many bytes came.
    int RecordedPeak(std::size_t from = 0) const;
    std::size_t RecordedBytes() const;

private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> recorder_;
    std::string error_;
};

} // namespace testsupport
