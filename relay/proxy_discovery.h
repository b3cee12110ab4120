#pragma once

#include <string>

// Finds out once, at start-up and before the listener opens, how this machine reaches
// the internet: fills GlobalProxySettings() and sets the starting GlobalConnectMode().
// `serverHost` is the host the proxy script is asked about.
void DiscoverProxies(const std::string &serverHost);
