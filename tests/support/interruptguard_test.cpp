// Guards against interruption, each case in a child process of its own (a
// guard's handler belongs to the whole process): which files a signal
// removes, and that the process then ends by that signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/interruptguard.h"
#include "testkit/tempdir.h"

namespace {

// True when access finds the path at all; F_OK asks only whether it exists, not whether it can be
// read or written.
bool Exists(std::string const& path) { return ::access(path.c_str(), F_OK) == 0; }

// Runs `body` in a child; the wait status.
int InChild(std::function<void()> const& body) {
    // A fresh fork per case keeps a guard's process-wide handler and its held paths from reaching
    // the next case or the test runner itself.
    pid_t pid = ::fork();
    if (pid == 0) {
        // If the body returns, _exit(0) ends the child at once, so it never falls back into the
        // gtest loop or runs exit handlers; that normal exit then fails the WIFSIGNALED check.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// A host program's own handler of a signal.
void HostHandler(int) { ::_exit(8); }

}  // namespace

// Each case holds some of two fresh files in guards inside a child and raises a signal; the parent
// checks that the child died by exactly that signal, and which files are still there.
TEST(InterruptGuardTest, SignalRemovesTheHeldFilesAndEndsTheProcess) {
    struct Case {
        char const* what;
        int signal;
        std::function<void(std::string const&, std::string const&)> body;  // paths a and b
        bool aLeft, bLeft;
    } const cases[] = {
        {"one file held", SIGTERM,
         [](std::string const& a, std::string const&) {
             InterruptGuard guard;
             guard.Hold(a.c_str());
             ::raise(SIGTERM);
         },
         false, true},
        {"two files held", SIGINT,
         [](std::string const& a, std::string const& b) {
             InterruptGuard first, second;
             first.Hold(a.c_str());
             second.Hold(b.c_str());
             ::raise(SIGINT);
         },
         false, false},
        {"a broken pipe", SIGPIPE,
         [](std::string const& a, std::string const&) {
             InterruptGuard guard;
             guard.Hold(a.c_str());
             ::raise(SIGPIPE);
         },
         false, true},
        {"held again: only the last path", SIGHUP,
         [](std::string const& a, std::string const& b) {
             InterruptGuard guard;
             // The second Hold on the same guard replaces the first path, so only b is removed and
             // a survives.
             guard.Hold(a.c_str());
             guard.Hold(b.c_str());
             ::raise(SIGHUP);
         },
         true, false},
        {"released", SIGTERM,
         [](std::string const& a, std::string const&) {
             InterruptGuard guard;
             guard.Hold(a.c_str());
             // Release drops the held path; the signal still kills the process with SIGTERM, but
             // removes nothing.
             guard.Release();
             ::raise(SIGTERM);
         },
         true, true},
        {"guard gone, its slot taken by another", SIGINT,
         [](std::string const& a, std::string const& b) {
             { InterruptGuard guard; guard.Hold(a.c_str()); }
             // other is made only after the first guard was destroyed; a stays and b goes, so the
             // destroyed guard's path is not removed through the slot other takes.
             InterruptGuard other;
             other.Hold(b.c_str());
             ::raise(SIGINT);
         },
         true, false},
        {"more guards than a block of slots, some gone again", SIGTERM,
         [](std::string const& a, std::string const& b) {
             std::vector<std::unique_ptr<InterruptGuard>> guards;
             // Trace: a is held at index 20 and b at 251; resetting every even index destroys 20
             // but keeps 251, and 100 further guards must not bring a's path back.
             for (int k = 0; k < 300; ++k) {
                 guards.push_back(std::make_unique<InterruptGuard>());
                 if (k == 20) guards.back()->Hold(a.c_str());
                 if (k == 251) guards.back()->Hold(b.c_str());
             }
             for (int k = 0; k < 300; k += 2) guards[k].reset();  // the guard of a goes
             for (int k = 0; k < 100; ++k) guards.push_back(std::make_unique<InterruptGuard>());
             ::raise(SIGTERM);
         },
         true, false},
        {"no guard ever made: the default action", SIGHUP,
         [](std::string const&, std::string const&) { ::raise(SIGHUP); }, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string a = dir / "a", b = dir / "b";
        dir.Write("a", "a");
        dir.Write("b", "b");
        int status = InChild([&] { c.body(a, b); });
        // ASSERT returns from the whole test body, so a child that exited normally also stops the
        // remaining cases.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(Exists(a), c.aLeft);
        EXPECT_EQ(Exists(b), c.bLeft);
    }
}

// A signal the process was started with ignored stays ignored, and one a
// host program catches stays its own: nothing is removed.
TEST(InterruptGuardTest, SignalsNotAtTheirDefaultAreLeftAlone) {
    struct {
        char const* what;
        void (*disposition)(int);
        int status;  // the child's exit status
    } const cases[] = {{"ignored", SIG_IGN, 7}, {"caught", HostHandler, 8}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("a", "a");
        std::string a = dir / "a";
        int status = InChild([&] {
            ::signal(SIGHUP, c.disposition);
            // The disposition is set before the guard exists, so the guard is made with SIG_IGN or
            // HostHandler already in place.
            InterruptGuard guard;
            guard.Hold(a.c_str());
            ::raise(SIGHUP);
            ::_exit(7);
        });
        // When the signal is ignored, raise returns and the child reaches _exit(7); when it is
        // caught, HostHandler exits with 8; either way no signal ends the child.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_TRUE(Exists(a));
    }
}
