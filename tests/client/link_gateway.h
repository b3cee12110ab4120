#pragma once

// The storage server's end of the relay's link in front of a plain FTP server: every
// control link the relay opens is carried to the plain server's control port, every data
// link to the port its port block names (the one the plain server's 227 reply gave),
// decrypted on the way in and encrypted on the way out. A scripted FTP peer behind it is
// reached by the client through the real relay, so the relay meets its lies too.

#include "fake_link_server.h"

#include <atomic>
#include <string>

class LinkGateway {
public:
    explicit LinkGateway(int plainControlPort = 0);
    // The relay's server argument.
    std::string Address() const { return server_.address(); }
    // Where the next control links go.
    void SetControlPort(int port) { controlPort_ = port; }

private:
    std::atomic<int> controlPort_;
    relaytest::FakeStorageServer server_; // last: its threads read the port above
};
