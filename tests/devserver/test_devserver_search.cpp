// SITE SEARCH against a small tree of the real devserver program: which names each pattern
// finds (Inbox and shared folder included, the server's own files and links left out), and
// the results file exactly as the client reads it.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

using namespace devtest;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Search sends a pattern, downloads the results file named in the reply, checks its layout and
// compares each entry with the disk, then returns the entries as a set of Row. The tests compare
// that set with the names they expect. One server with one prepared home serves the whole suite,
// while each test signs in on a connection of its own. Results files stay in that shared home from
// one search to the next, so the expected rows also depend on the server leaving them out.
struct Row {
    std::string filename;
    std::string path;
    bool folder;
    // Supplies the ordering std::set needs as well as equality, comparing the filename first, then
    // the path, then the folder flag.
    auto operator<=>(const Row &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Row &row) {
    return out << row.path << " | " << row.filename << (row.folder ? " (folder)" : "");
}

class DevServerSearch : public testing::Test {
protected:
    // Runs once before the first test of the suite. Folders are made before the files because
    // writing a file needs its folder to exist. The names under .thumbs and .hidden would match
    // "*.jpg" and "report", so a search that looked in there would show extra rows.
    static void SetUpTestSuite() {
        server = new RunningDevServer(std::vector<TestAccount>{{"sam", "sam-pass"}});
        const fs::path home = server->Home("sam");
        for (const char *folder : {"Inbox", "_XyAQ23__9ui/Trip", "Work/Old/deep", ".thumbs", ".hidden"})
            fs::create_directories(home / folder);
        for (const char *file :
             {"Notes.txt", "Inbox/Welcome mail.eml", "Inbox/Report 2024.PDF", "_XyAQ23__9ui/Holiday.jpg",
              "_XyAQ23__9ui/Trip/Beach.JPG", "Work/Report.txt", "Work/Old/report-old.txt",
              "Work/Old/deep/a.b", ".thumbs/x.jpg", ".hidden/report.txt"})
            WriteFile(home / file, std::string("content of ") + file);
        // Both links have "report" in their names and lead to real entries, so listing or
        // following them would add rows to the "report" search.
        fs::create_directory_symlink(home / "Work", home / "Reports link");
        fs::create_symlink(home / "Notes.txt", home / "report link.txt");
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error;
        sam = std::make_unique<FtpControl>(server->port());
        ASSERT_EQ(sam->SignIn("sam", "sam-pass").code, 230);
    }

    // The rows of the results file, checked line by line against its format on the way.
    std::set<Row> Search(const std::string &pattern) {
        const FtpReply reply = sam->Command("SITE SEARCH " + pattern);
        // 201 means nothing was found, and there is no file to fetch.
        if (reply.code == 201)
            return {};
        EXPECT_EQ(reply.code, 200) << reply.text;
        // The reply text begins with the code and a blank, four characters in all; what follows is
        // the name of the results file in the home.
        const auto file = sam->Download("RETR /home/sam/" + reply.text.substr(4));
        if (!file)
            return {};
        std::vector<std::string> lines;
        std::stringstream in(*file);
        for (std::string line; std::getline(in, line);) {
            // getline splits at the line feed and leaves the carriage return, which is checked and
            // then removed. Blank lines are dropped, so the positions below count lines with
            // content.
            EXPECT_TRUE(line.ends_with("\r")) << "CR LF line ends";
            line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
        EXPECT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "[general]");
        const std::size_t count = std::stoul(lines[1].substr(std::string("count=").size()));
        // Two lines open the file and each entry takes seven, its "[n]" line and six values: 3
        // entries make 2 + 7 * 3 = 23 lines.
        EXPECT_EQ(lines.size(), 2 + 7 * count) << *file;
        std::set<Row> rows;
        // The second condition keeps the loop inside the lines when the file is shorter than its
        // count says, since the EXPECT above does not stop the test.
        for (std::size_t i = 0; i < count && 2 + 7 * i + 6 < lines.size(); ++i) {
            const auto *section = &lines[2 + 7 * i];
            EXPECT_EQ(section[0], "[" + std::to_string(i) + "]");
            std::smatch m;
            // The six values are joined so that one expression checks their names, order and form
            // together. A dot does not match a line feed, so no value can run into the next line.
            const std::string joined = section[1] + "\n" + section[2] + "\n" + section[3] + "\n" +
                                       section[4] + "\n" + section[5] + "\n" + section[6];
            const bool ok =
                std::regex_match(joined, m,
                                 std::regex("type=([01])\nfilename=(.+)\npath=(\\.|\\./.+)\nsize=(\\d+)\n"
                                            "date=[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\\d \\d\\d:\\d\\d:"
                                            "\\d\\d \\d{4}\nisDirectory=([01])"));
            EXPECT_TRUE(ok) << joined;
            if (!ok)
                continue;
            EXPECT_EQ(m[1], m[5]);
            const Row row{m[2], m[3], m[5] == "1"};
            // Paths start at the home: "." is the home itself, and "./Work/Old" loses its first
            // two characters. A folder's path already ends with its own name, while a file's path
            // is the folder it lies in, so the filename is added for files alone.
            const fs::path real = server->Home("sam") / (row.path == "." ? "" : row.path.substr(2));
            if (row.folder)
                EXPECT_TRUE(fs::is_directory(real)) << row;
            else
                EXPECT_EQ(std::stoull(m[4]), fs::file_size(real / row.filename)) << row;
            rows.insert(row);
        }
        return rows;
    }

    static RunningDevServer *server;
    std::unique_ptr<FtpControl> sam;
};

RunningDevServer *DevServerSearch::server = nullptr;

struct SearchCase {
    const char *pattern;
    std::set<Row> rows;
};

TEST_F(DevServerSearch, PatternsFindTheirNamesAnywhereInTheHome) {
    const Row notes{"Notes.txt", ".", false}, inbox{"Inbox", "./Inbox", true},
        welcome{"Welcome mail.eml", "./Inbox", false}, inboxReport{"Report 2024.PDF", "./Inbox", false},
        shared{"_XyAQ23__9ui", "./_XyAQ23__9ui", true}, holiday{"Holiday.jpg", "./_XyAQ23__9ui", false},
        trip{"Trip", "./_XyAQ23__9ui/Trip", true}, beach{"Beach.JPG", "./_XyAQ23__9ui/Trip", false},
        work{"Work", "./Work", true}, report{"Report.txt", "./Work", false}, old{"Old", "./Work/Old", true},
        oldReport{"report-old.txt", "./Work/Old", false}, deep{"deep", "./Work/Old/deep", true},
        ab{"a.b", "./Work/Old/deep", false};
    // Letter case does not count. A pattern without wildcards may match any part of a name, as
    // "report" does in "report-old.txt"; one with wildcards must cover the whole name, so "?"
    // finds nothing and "?.?" finds just a.b. The one x.jpg lies in .thumbs and must stay unfound.
    const std::vector<SearchCase> cases = {
        {"*.jpg", {holiday, beach}},
        {"report", {inboxReport, report, oldReport}},
        {"R?PORT*", {inboxReport, report, oldReport}},
        {"*port*.txt", {report, oldReport}},
        {"inbox", {inbox}},
        {"*mail*", {welcome}},
        {"_xyaq23__9ui", {shared}},
        {"notes.TXT", {notes}},
        {"DEEP", {deep}},
        {"?.?", {ab}},
        {"*",
         {notes, inbox, welcome, inboxReport, shared, holiday, trip, beach, work, report, old, oldReport,
          deep, ab}},
        {"?", {}},
        {"x.jpg", {}},
        {"nothing like this", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Search(c.pattern), c.rows) << "pattern " << c.pattern;
}

TEST_F(DevServerSearch, ResultsFileStaysOutOfLaterSearches) {
    // A search with hits is needed first, because it leaves a results file in the home; without
    // one the two checks below would prove nothing.
    ASSERT_FALSE(Search("notes").empty());
    EXPECT_EQ(Search("results"), std::set<Row>{});
    EXPECT_EQ(Search("*.ini"), std::set<Row>{});
}

} // namespace
