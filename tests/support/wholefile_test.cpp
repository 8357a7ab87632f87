/*
 * Runs WholeFile::Read on each kind of name in a temporary directory and checks the Found result,
 * the text and, where a case gives one, the error. Each case starts from text "old" and error -1.
 * The expectations therefore show that Read empties the text whenever it loads nothing and sets
 * the error in the cases that check it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "testkit/tempdir.h"
#include "support/wholefile.h"

namespace {

// What each kind of name gives, a pipe at once (no writer is waited for).
TEST(WholeFile, ReadsARegularFileWithinTheLimitAndRefusesAllElse) {
    TempDir dir;
    // "BEGIN_MESSAGE\n" is 14 bytes and "END_MESSAGE\n" is 12, so the file is 26 bytes: a limit of
    // 26 loads it and a limit of 25 refuses it.
    std::ofstream(dir.File("report")) << "BEGIN_MESSAGE\nEND_MESSAGE\n";
    std::ofstream(dir.File("empty")).flush();
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), dir.File("dangling").c_str()), 0);
    struct Case {
        char const* name;
        uint64_t limit;
        WholeFile::Found found;
        char const* text;
        int error;
    } const cases[] = {
        {"report", 26, WholeFile::Loaded, "BEGIN_MESSAGE\nEND_MESSAGE\n", 0},
        {"report", 25, WholeFile::Refused, "", 0},  // larger than the limit
        {"empty", 0, WholeFile::Loaded, "", 0},
        {"missing", 100, WholeFile::Missing, "", ENOENT},
        {"missing/below", 100, WholeFile::Missing, "", ENOENT},
        {"report/below", 100, WholeFile::Missing, "", ENOTDIR},
        {"pipe", 100, WholeFile::Refused, "", 0},
        {".", 100, WholeFile::Refused, "", 0},
        {"dangling", 100, WholeFile::Failed, "", ENOENT},
    };
    for (Case const& c : cases) {
        std::string text = "old";
        int error = -1;
        EXPECT_EQ(WholeFile::Read(dir.File(c.name).c_str(), c.limit, text, error), c.found) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

}  // namespace
