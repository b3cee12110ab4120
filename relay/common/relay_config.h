#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// The waits and pass counts of the relay's loops. The defaults are the relay's real
// values; tests shorten them to drive the loops quickly.
struct RelayTiming {
    // Half an idle pass: the pass counts below are measured in passes of two such waits,
    // though the loops sleep until something happens or the next count falls due.
    int pollWaitMs = 10;
    int greetingWaitMs = 1000;        // a client silent this long gets the greeting
    int loginWaitMs = 5000;           // wait for the first command after the greeting
    int serverGreetingWaitMs = 5000;  // wait for the server's own greeting, which is dropped
    int setUpByteWaitMs = 5000;       // each byte of the control link's key exchange
    int lookupAnswerWaitMs = 5000;    // the account lookup's answer
    long keepAlivePasses = 1000;      // idle passes between two "STAYUP" lines
    long sessionIdlePasses = 1800000; // idle passes that end a session
    int dataClientWaitMs = 30000;     // wait for the client's data connection
    long dataIdlePasses = 6000;       // idle passes that end a data relay before its transfer
    int connectWaitMs = 5000;         // each name lookup and each TCP connect to a server or proxy
    int listingStallMs = 30000;       // a listing that makes no progress this long is given up

    // How long a number of idle passes lasts.
    std::chrono::milliseconds PassesTime(long passes) const {
        return std::chrono::milliseconds(2LL * pollWaitMs * passes);
    }
};

// What one relay process takes on at most.
struct RelayLimits {
    int sessions = 256;                          // connections served at once; more are refused
    int dataRelays = 256;                        // passive data connections at once; more get "425"
    std::size_t listingBytes = 64 * 1024 * 1024; // a longer listing ends its data relay
    int keyPairsAhead = 4;                       // key pairs made before their connections arrive
};

// What every session of one relay process shares, read-only after start-up.
struct RelayConfig {
    std::string serverHost; // the default server of every session
    int serverPort = 443;   // replaced when the host argument was "host:port"
    int listenPort = 1501;  // on 127.0.0.1
    RelayTiming timing;
    RelayLimits limits;
};
