// The kept parts of cut-off uploads in-process, where the clock can be moved: one part per
// target, at most sixteen per account with the oldest going first, nothing kept past a day,
// and a dropped part takes its file with it.

#include "test_support.h"
#include "upload_parts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Drives UploadParts directly and passes the time into each call, so a day goes by without
// waiting. Every test gets a new folder and an empty set of parts.
class UploadPartsTest : public testing::Test {
protected:
    // A part file of `size` bytes beside target `name`, kept at `at`.
    fs::path Keep(const std::string &name, std::uint64_t size, UploadParts::Clock::time_point at) {
        std::string flat = name;
        std::replace(flat.begin(), flat.end(), '/', '-');
        // All part files lie directly in dir_, whatever folder the target is in:
        // "sub/deeper/a.bin" becomes ".upload-sub-deeper-a.bin-1.part". The counter keeps two
        // parts of one target from sharing a file.
        const fs::path temp = dir_ / (".upload-" + flat + "-" + std::to_string(++kept_) + ".part");
        WriteFile(temp, std::string(size, 'x'));
        parts_.Keep(dir_ / name, temp, size, at);
        return temp;
    }

    TempDir dir_;
    UploadParts parts_;
    int kept_ = 0;
    const UploadParts::Clock::time_point start_ = UploadParts::Clock::now();
};

TEST_F(UploadPartsTest, ANewerPartOfTheSameTargetReplacesTheOlder) {
    const fs::path older = Keep("a.bin", 10, start_);
    const fs::path newer = Keep("a.bin", 20, start_ + 1s);
    // The names differ, so the older file is gone because Keep removed it, not because it was
    // overwritten.
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(newer));
    ASSERT_TRUE(parts_.Find(dir_ / "a.bin", start_ + 2s));
    EXPECT_EQ(parts_.Find(dir_ / "a.bin", start_ + 2s)->size, 20u);
    EXPECT_EQ(parts_.size(), 1u);
}

TEST_F(UploadPartsTest, APartIsKeptForADay) {
    const fs::path temp = Keep("a.bin", 10, start_);
    EXPECT_TRUE(parts_.Find(dir_ / "a.bin", start_ + 23h + 59min));
    // The limit itself is already too late: 23 h 59 min still finds the part, 24 h does not. No
    // other call comes between, so this Find also deletes the file.
    EXPECT_FALSE(parts_.Find(dir_ / "a.bin", start_ + 24h));
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(UploadPartsTest, TheOldestGoesBeyondSixteen) {
    std::vector<fs::path> temps;
    // f0 to f16 are one second apart, which makes f0 the oldest and the seventeenth part the one
    // too many. Looking at 20 s rules out age as the reason for its loss.
    for (int i = 0; i < 17; ++i)
        temps.push_back(Keep("f" + std::to_string(i), 1, start_ + std::chrono::seconds(i)));
    EXPECT_EQ(parts_.size(), UploadParts::kMaxParts);
    EXPECT_FALSE(parts_.Find(dir_ / "f0", start_ + 20s));
    EXPECT_FALSE(fs::exists(temps[0]));
    EXPECT_TRUE(parts_.Find(dir_ / "f1", start_ + 20s));
    EXPECT_TRUE(parts_.Find(dir_ / "f16", start_ + 20s));
}

TEST_F(UploadPartsTest, TakenPartsAreNoLongerKeptButTheirFilesStay) {
    const fs::path temp = Keep("a.bin", 10, start_);
    const auto taken = parts_.Take(dir_ / "a.bin", start_);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->temp, temp);
    EXPECT_FALSE(parts_.Find(dir_ / "a.bin", start_));
    // After Take the file is the caller's to use or remove; parts_ only forgets it.
    EXPECT_TRUE(fs::exists(temp));
}

TEST_F(UploadPartsTest, DroppingAFolderDropsThePartsBelowItOnly) {
    fs::create_directories(dir_ / "sub" / "deeper");
    fs::create_directories(dir_ / "subway");
    const fs::path below = Keep("sub/deeper/a.bin", 1, start_);
    const fs::path beside = Keep("subway/a.bin", 1, start_);
    // "subway" begins with the text "sub" but is not below that folder, so paths must be compared
    // by whole components. Both part files lie in dir_ itself, so the target's path decides, not
    // the place of the part file.
    parts_.DropAt(dir_ / "sub");
    EXPECT_FALSE(parts_.Find(dir_ / "sub/deeper/a.bin", start_));
    EXPECT_FALSE(fs::exists(below));
    EXPECT_TRUE(parts_.Find(dir_ / "subway/a.bin", start_));
    EXPECT_TRUE(fs::exists(beside));
}

} // namespace
