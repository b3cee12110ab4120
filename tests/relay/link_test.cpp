// The relay's side of the key exchange, against a server thread on a socket pair.

#include "fake_link_server.h"
#include "relay/link/key_pair.h"
#include "relay/link/server_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

using namespace relaytest;

namespace {

std::shared_ptr<const KeyPair> SharedKeyPair() {
    static const auto keyPair = KeyPair::Generate();
    return keyPair;
}

// A connected pair: the relay's end and the server's end.
struct SocketPair {
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
    ~SocketPair() {
        close(fds[0]);
        close(fds[1]);
    }
    int relay() const { return fds[0]; }
    int server() const { return fds[1]; }
    int fds[2];
};

std::string Encrypt(std::string text, const std::string &key) {
    LinkCipher cipher({reinterpret_cast<const std::uint8_t *>(key.data()), key.size()});
    cipher.ApplyInPlace({reinterpret_cast<std::uint8_t *>(text.data()), text.size()});
    return text;
}

// Runs the set-up with the server sending `answer` (then closing its side when asked).
struct SetUpRun {
    std::unique_ptr<LinkCipher> cipher;
    LinkOpening opening;
};

SetUpRun RunSetUp(const std::function<std::string(const std::string &keyText)> &answerFor, bool closeAfter,
                  int byteWaitMs = 2000) {
    SocketPair pair;
    auto server = std::async(std::launch::async, [&] {
        auto opening = ReadLinkOpening(pair.server());
        if (!opening)
            return LinkOpening{};
        // One send: the relay may stop reading early, and a socket pair holds few one-byte sends.
        SendBytes(pair.server(), answerFor(opening->keyText));
        if (closeAfter)
            shutdown(pair.server(), SHUT_WR);
        return *opening;
    });
    SetUpRun run;
    run.cipher = SetUpLink(pair.relay(), PaddedBlock("4.4", 128), *SharedKeyPair(), byteWaitMs);
    run.opening = server.get();
    return run;
}

} // namespace

TEST(KeyPairTest, PublicKeyTextIsDerSubjectPublicKeyInfoInUpperHex) {
    const auto run =
        RunSetUp([](const std::string &text) { return KeyAnswer(text, "0123456789abcdef", ""); }, false);
    EXPECT_EQ(run.opening.kind, "4.4");
    EXPECT_EQ(run.opening.block.size(), 128u);
    EXPECT_EQ(run.opening.keyLengthField, std::string("\x02\x48", 2));
    ASSERT_EQ(run.opening.keyText.size(), 584u);
    EXPECT_EQ(run.opening.keyText.substr(0, 8), "30820120");
    EXPECT_EQ(run.opening.keyText.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(run.opening.keyText, SharedKeyPair()->PublicKeyText());
}

TEST(KeyPairTest, EachGenerationMakesAFreshKey) {
    const auto other = KeyPair::Generate();
    ASSERT_TRUE(other);
    EXPECT_NE(other->PublicKeyText(), SharedKeyPair()->PublicKeyText());
}

TEST(LinkCipherTest, Rc4TestVector) {
    const std::string cipher = Encrypt("Plaintext", "Key");
    EXPECT_EQ(cipher, std::string("\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3", 9));
}

TEST(LinkSetUpTest, PartsOfSixteenAndZeroBytesGiveASixteenByteKey) {
    const std::string part1 = "sixteen byte key";
    const auto run = RunSetUp([&](const std::string &text) { return KeyAnswer(text, part1, ""); }, false);
    ASSERT_TRUE(run.cipher);
    std::string probe = "probe text";
    run.cipher->ApplyInPlace({reinterpret_cast<std::uint8_t *>(probe.data()), probe.size()});
    EXPECT_EQ(probe, Encrypt("probe text", part1));
}

TEST(LinkSetUpTest, KeyIsPart1ThenPart2CutToTheAnnouncedLengths) {
    // Each part decrypts to more than its plaintext length announces: only the prefix counts.
    const auto run = RunSetUp(
        [](const std::string &text) {
            return LengthField(256) + EncryptForRelay(text, "AAAAxxxx") + LengthField(4) + LengthField(256) +
                   EncryptForRelay(text, "BBBBBByy") + LengthField(6);
        },
        false);
    ASSERT_TRUE(run.cipher);
    std::string probe = "0123456789";
    run.cipher->ApplyInPlace({reinterpret_cast<std::uint8_t *>(probe.data()), probe.size()});
    EXPECT_EQ(probe, Encrypt("0123456789", "AAAABBBBBB"));
}

// A well-formed second part, so that only the fault in the first one can end the set-up.
std::string ValidPart(const std::string &keyText) {
    const std::string cipher = EncryptForRelay(keyText, "0123456789abcdef");
    return LengthField(cipher.size()) + cipher + LengthField(16);
}

// Answers that must end the set-up cleanly, without a cipher.
struct BadAnswer {
    const char *name;
    std::function<std::string(const std::string &)> answer;
    bool closeAfter;
};

class LinkSetUpFailureTest : public testing::TestWithParam<BadAnswer> {};

TEST_P(LinkSetUpFailureTest, EndsWithoutCipher) {
    EXPECT_FALSE(RunSetUp(GetParam().answer, GetParam().closeAfter).cipher);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LinkSetUpFailureTest,
    testing::Values(
        BadAnswer{"CiphertextLongerThanTheBuffer", [](const std::string &) { return LengthField(8193); },
                  true},
        BadAnswer{"CiphertextLengthFFFF", [](const std::string &) { return LengthField(0xFFFF); }, true},
        BadAnswer{"PlaintextLongerThanDecrypted",
                  [](const std::string &text) {
                      return LengthField(256) + EncryptForRelay(text, "short") + LengthField(4000) +
                             ValidPart(text);
                  },
                  false},
        BadAnswer{"PlaintextLengthFFFF",
                  [](const std::string &text) {
                      return LengthField(256) + EncryptForRelay(text, "short") + LengthField(0xFFFF) +
                             ValidPart(text);
                  },
                  false},
        BadAnswer{"CiphertextThatDoesNotDecrypt",
                  [](const std::string &text) {
                      return LengthField(256) + std::string(256, '\x5A') + LengthField(16) + ValidPart(text);
                  },
                  false},
        BadAnswer{"BothPartsEmpty",
                  [](const std::string &) {
                      return LengthField(0) + LengthField(0) + LengthField(0) + LengthField(0);
                  },
                  true},
        BadAnswer{"ServerClosesInTheFirstLengthField",
                  [](const std::string &) { return std::string(1, '\x01'); }, true},
        BadAnswer{"ServerClosesInTheCiphertext",
                  [](const std::string &text) {
                      return (LengthField(256) + EncryptForRelay(text, "0123456789abcdef")).substr(0, 100);
                  },
                  true},
        BadAnswer{
            "ServerClosesBeforePart2",
            [](const std::string &text) { return KeyAnswer(text, "0123456789abcdef", "x").substr(0, 260); },
            true}),
    [](const testing::TestParamInfo<BadAnswer> &info) { return std::string(info.param.name); });

TEST(LinkSetUpTest, ServerSilentForTheWholeByteWaitEndsTheSetUp) {
    // The control link's real wait: 5000 ms for a byte in the middle of part 1's ciphertext.
    const auto start = std::chrono::steady_clock::now();
    const auto run = RunSetUp(
        [](const std::string &text) { return (LengthField(256) + EncryptForRelay(text, "k")).substr(0, 50); },
        false, 5000);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(run.cipher);
    EXPECT_GE(waited, 4900ms);
    EXPECT_LT(waited, 9000ms);
}

TEST(LinkSetUpTest, DataLinkOpeningCarriesAccountAndPassivePort) {
    SocketPair pair;
    const auto keyPair = SharedKeyPair();
    auto server = std::async(std::launch::async, [&] {
        auto opening = ReadLinkOpening(pair.server());
        SendByteWise(pair.server(), KeyAnswer(opening->keyText, "0123456789abcdef", "fedcba9876543210"));
        return *opening;
    });
    const std::string blocks = PaddedBlock("DC USER user1", 128) + PaddedBlock("5001", 10);
    const auto cipher = SetUpLink(pair.relay(), blocks, *keyPair, -1);
    const LinkOpening opening = server.get();
    EXPECT_TRUE(cipher);
    EXPECT_EQ(opening.kind, "DC USER user1");
    EXPECT_EQ(opening.portBlock, "5001");
    EXPECT_EQ(opening.keyText, keyPair->PublicKeyText());
}
