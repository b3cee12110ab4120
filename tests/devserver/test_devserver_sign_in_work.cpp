// A sign-in must not tell which account names exist by its time: an unknown name costs the
// same password hashing as a wrong password for an existing account, on the storage
// sign-in and on the portal's, and gets the same refusal.

#include "account_store.h"
#include "password_hash.h"
#include "portal_routes.h"
#include "portal_test_client.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct Refusal {
    std::uint64_t rounds = 0; // of password hashing
    std::string answer;       // what the client is told
};

struct Attempt {
    const char *name;
    std::string user;
    std::string password;
};

void PrintTo(const Attempt &attempt, std::ostream *out) {
    *out << attempt.name;
}

class SignInWork : public testing::TestWithParam<Attempt> {
protected:
    static AccountConfig Alice() {
        AccountConfig alice;
        alice.name = "alice";
        alice.passwordHash = HashPassword("alice-pass");
        return alice;
    }

    Refusal StorageSignIn(const std::string &user, const std::string &password) {
        const std::uint64_t before = PasswordHashRoundsRun();
        const SignInResult result = accounts.SignIn(user, password);
        return {PasswordHashRoundsRun() - before, std::to_string(static_cast<int>(result.status))};
    }

    Refusal PortalSignIn(const std::string &user, const std::string &password) {
        HttpRequest request;
        request.method = "POST";
        request.path = "/help/online";
        request.headers = {{"host", "127.0.0.1:4480"}, {"content-type", "application/x-www-form-urlencoded"}};
        request.body = SignInBody(user, password);
        request.localAddress = "127.0.0.1";
        request.localPort = 4480;
        const std::uint64_t before = PasswordHashRoundsRun();
        const HttpResponse response = routes.Handle(request);
        return {PasswordHashRoundsRun() - before, std::to_string(response.status) + " " + response.body};
    }

    TempDir root;
    AccountStore accounts{root.path(), {Alice()}};
    ServerContext context{root.path(), "", "127,0,0,1", accounts};
    PortalSessions sessions;
    PortalRoutes routes{context, sessions};
};

// Each attempt is set against a wrong password of the same form for "alice", on a fresh
// store each time (so that no attempt meets an account blocked by earlier failures).
TEST_P(SignInWork, StorageSignInOfAnUnknownNameCostsWhatAWrongPasswordCosts) {
    const Refusal wrong = StorageSignIn("alice", "wrong-" + GetParam().password);
    ASSERT_GT(wrong.rounds, 0u);
    const Refusal other = StorageSignIn(GetParam().user, GetParam().password);
    EXPECT_EQ(other.rounds, wrong.rounds);
    EXPECT_EQ(other.answer, wrong.answer);
}

TEST_P(SignInWork, PortalSignInOfAnUnknownNameCostsWhatAWrongPasswordCosts) {
    const Refusal wrong = PortalSignIn("alice", "wrong-" + GetParam().password);
    ASSERT_GT(wrong.rounds, 0u);
    const Refusal other = PortalSignIn(GetParam().user, GetParam().password);
    EXPECT_EQ(other.rounds, wrong.rounds);
    EXPECT_EQ(other.answer, wrong.answer);
}

INSTANTIATE_TEST_SUITE_P(Names, SignInWork,
                         testing::Values(Attempt{"UnknownName", "nobody", "wrong-pass"},
                                         Attempt{"UnknownNameWithAlicesPassword", "nobody", "alice-pass"},
                                         Attempt{"NameThatIsNoAccountName", "no/such name", "wrong-pass"},
                                         // the portal tries such a password as encoded and as typed
                                         Attempt{"PasswordWithFormCharacters", "nobody", "a&b=c%d"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
