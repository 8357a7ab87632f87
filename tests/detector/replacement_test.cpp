// Replacements of files beside one another and interrupted by a signal:
// temporary names that never collide, and a signal that leaves the file as
// it was and no temporary file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit/tempdir.h"
#include "testkit/programs.h"
#include "detector/replacement.h"

// Replacements under one temporary name at once, in one directory: each
// takes a number of its own from the run's count, past a name a killed run
// left, and each puts its own bytes in place once both are complete.
TEST(ReplacementTest, SameNameAtOnceTakesTheNextNumber) {
    TempDir dir;
    dir.Write("a", "old a");
    dir.Write("b", "old b");
    dir.Write(".t.1", "left by a killed run");
    FileWriter writer(1024);
    long number = 0;
    {
        Replacement a(writer, Str((dir / "a").c_str()), ".t.", number);
        writer.Append("new a");
        a.Complete(Replacement::CheckTarget(Str((dir / "a").c_str())), false);
        Replacement b(writer, Str((dir / "b").c_str()), ".t.", number);
        writer.Append("new b");
        b.Complete(Replacement::CheckTarget(Str((dir / "b").c_str())), true);
        EXPECT_EQ(number, 3);
        EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{".t.0", ".t.1", ".t.2", "a", "b"}));
        EXPECT_EQ(dir.Read("a"), "old a");
        b.Replace();
        a.Replace();
    }
    EXPECT_EQ(dir.Read("a"), "new a");
    EXPECT_EQ(dir.Read("b"), "new b");
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{".t.1", "a", "b"}));
}

// A complete new version that is never put in place (the run failed before
// its turn) is removed, the file kept as it was.
TEST(ReplacementTest, CompleteButNotReplacedIsRemoved) {
    TempDir dir;
    dir.Write("a", "old a");
    FileWriter writer(1024);
    long number = 0;
    {
        Replacement a(writer, Str((dir / "a").c_str()), ".t.", number);
        writer.Append("new a");
        a.Complete(0644, false);
    }
    EXPECT_EQ(dir.Read("a"), "old a");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"a"});
}

// A signal while the new bytes are written, one new version complete and
// waiting: the process ends by it, both temporary files are gone and the
// files keep their bytes.
TEST(ReplacementTest, SignalLeavesTheFileAsItWas) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        dir.Write("a", "old a");
        dir.Write("b", "old b");
        pid_t pid = ::fork();
        if (pid == 0) {
            FileWriter writer(1024);
            long number = 0;
            Replacement b(writer, Str((dir / "b").c_str()), ".t.", number);
            writer.Append("new b");
            b.Complete(0644, false);
            Replacement a(writer, Str((dir / "a").c_str()), ".t.", number);
            writer.Append("new a");
            writer.Sync();
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(dir.Read("a"), "old a");
        EXPECT_EQ(dir.Read("b"), "old b");
        EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"a", "b"}));
    }
}
