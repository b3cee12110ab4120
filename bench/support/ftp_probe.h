#pragma once

// A minimal FTP client for benchmarks: enough to sign in through the relay and move files
// in binary passive mode, with nothing of its own in the way of the bytes.

#include "test_support.h"

#include <memory>
#include <string>

class FtpProbe {
public:
    explicit FtpProbe(int port) : control_(port) {}

    bool SignIn(const std::string &user, const std::string &password);
    // Seconds for the whole transfer, negative on failure.
    double Download(const std::string &name, std::size_t expected);
    double Upload(const std::string &name, std::size_t bytes);

private:
    // Reads replies until one that is not preliminary (1xx) and not a continuation line.
    bool Expect(const std::string &code);
    std::string NextLine();
    bool Command(const std::string &line, const std::string &code);
    std::unique_ptr<testsupport::TcpClient> OpenPassive();

    testsupport::TcpClient control_;
    std::string pending_;
    std::string buffered_;
};
