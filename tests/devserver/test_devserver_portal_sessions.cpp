// The portal's session table: one account's many sign-ins give way among themselves and
// never end the sessions of other accounts.

#include "portal_sessions.h"

#include <gtest/gtest.h>

namespace {

TEST(PortalSessions, OneAccountsSignInsDoNotEndOtherAccountsSessions) {
    PortalSessions sessions;
    const std::string bob = sessions.Open("bob");
    std::vector<std::string> alice;
    for (int i = 0; i < 2000; ++i)
        alice.push_back(sessions.Open("alice"));
    EXPECT_EQ(sessions.AccountOf(bob), std::optional<std::string>("bob"));
    // Alice keeps her newest sessions; the oldest gave way.
    for (std::size_t i = alice.size() - PortalSessions::kMaxSessionsPerAccount; i < alice.size(); ++i)
        EXPECT_EQ(sessions.AccountOf(alice[i]), std::optional<std::string>("alice")) << i;
    EXPECT_FALSE(sessions.AccountOf(alice.front()));
    EXPECT_FALSE(sessions.AccountOf(alice[alice.size() - PortalSessions::kMaxSessionsPerAccount - 1]));
}

} // namespace
