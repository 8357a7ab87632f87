/*
 * Runs a program or a function in a forked child for the tests and collects how it ended. Start
 * sets up the child's environment, streams and working directory, and takes an unprivileged
 * identity when asked and running as root. Wait then polls until the setup's timeout, kills a
 * child that overruns, and gathers the exit status, times, peak memory and any captured output.
 * Captured streams go to files in a temporary directory that the object makes on first need and
 * keeps. Start must come before Wait, and a child that is never waited for is killed and reaped by
 * the destructor.
 */
#include "testkit/childprocess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testkit/filetree.h"
#include "testkit/tempdir.h"

extern char** environ;

namespace {

// The user and group that own nothing.
uid_t const Nobody = 65534;

// Whole seconds plus microseconds as one value: 2 s and 500000 µs give 2.5.
double Seconds(timeval const& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// The child's variables: the parent's or none, each entry then replacing
// the one of its name.
std::vector<std::string> Environment(ChildSetup const& setup) {
    std::vector<std::string> environment;
    if (setup.inheritEnvironment)
        for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    for (std::string const& entry : setup.env) {
        // The name keeps its '=', so "PATH=" removes "PATH=/bin" but not "PATHX=1".
        std::string name = entry.substr(0, entry.find('=') + 1);
        for (auto e = environment.begin(); e != environment.end();)
            e = e->compare(0, name.size(), name) == 0 ? environment.erase(e) : e + 1;
        environment.push_back(entry);
    }
    return environment;
}

// Builds the null-terminated array that exec takes. The pointers point into `texts`, which must
// outlive them.
std::vector<char*> Pointers(std::vector<std::string> const& texts) {
    std::vector<char*> pointers;
    for (std::string const& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// In the child: standard stream `fd` from or to `path` (empty: left as it
// is).
bool Redirect(int fd, std::string const& path) {
    if (path.empty()) return true;
    int opened = fd == 0 ? ::open(path.c_str(), O_RDONLY) : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (opened < 0 || ::dup2(opened, fd) < 0) return false;
    if (opened != fd) ::close(opened);
    return true;
}

}  // namespace

ChildProcess::ChildProcess(ChildSetup setup) : setup(std::move(setup)) {}

// Kills and reaps a child that was started but never waited for, so it does not outlive the
// object.
ChildProcess::~ChildProcess() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The TempDir is made on the first call and kept, so "out" and "err" name the same files on every
// call. Launch asks for them before forking, so the parent owns the files and can read them in
// Wait.
std::string ChildProcess::CapturePath(char const* name) {
    if (!capture) capture.reset(new TempDir);
    return capture->File(name);
}

bool ChildProcess::Start(std::vector<std::string> const& argv) {
    // An empty argv names no program, so nothing is started.
    if (argv.empty()) return false;
    std::vector<std::string> const environment = Environment(setup);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(environment);
    // When setup.program is set it is run with argv unchanged, so argv[0] can differ from the
    // program that runs.
    std::string const program = setup.program.empty() ? argv[0] : setup.program;
    bool const search = setup.searchPath;
    return Launch([&] {
        if (search) {
            // execvp takes its environment from environ, so environ is pointed at the built list
            // first. The vectors stay alive because the child runs this lambda before Launch
            // returns.
            environ = envp.data();
            ::execvp(program.c_str(), args.data());
        } else {
            ::execve(program.c_str(), args.data(), envp.data());
        }
        // Reached only when exec failed, since an exec that succeeds does not return.
        return CannotRun;
    });
}

bool ChildProcess::Start(std::function<int()> const& body) { return Launch(body); }

bool ChildProcess::Launch(std::function<int()> const& run) {
    // A child that is still running is not replaced, so a second Start before Wait fails.
    if (pid > 0) return false;
    auto target = [this](Stream stream, std::string const& file, char const* name) -> std::string {
        switch (stream) {
        case Stream::Inherit: return "";
        case Stream::Null: return "/dev/null";
        case Stream::Capture: return CapturePath(name);
        case Stream::File: return file;
        }
        return "";
    };
    // Standard input is either inherited or read from /dev/null; every setting other than Inherit
    // gives /dev/null.
    std::string const in = setup.in == Stream::Inherit ? "" : "/dev/null";
    std::string const out = target(setup.out, setup.outFile, "out");
    std::string const err = target(setup.err, setup.errFile, "err");
    // Nothing buffered is written twice, by the parent and by the child.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    start = std::chrono::steady_clock::now();
    pid = ::fork();
    // In the parent this returns true when fork made a child; a failed fork leaves pid at -1 and
    // gives false. Everything below runs only in the child.
    if (pid != 0) return pid > 0;
    // Any failure here ends the child with CannotSetUp, which Wait then reports as its status.
    if (!Redirect(0, in) || !Redirect(1, out) || !Redirect(2, err) ||
        (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0))
        ::_exit(CannotSetUp);
    // Supplementary groups and the group are changed first, because after setuid the process may
    // no longer be allowed to change them.
    if (setup.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
        ::_exit(CannotDropRoot);
    int status = run();
    // Flushed by hand because _exit skips the flushing and exit handlers of a normal exit.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
}

void ChildProcess::Signal(int number) {
    if (pid > 0) ::kill(pid, number);
}

// With a positive timeout this polls with WNOHANG until the deadline, which is counted from the
// fork and not from this call; zero or less blocks. Returns the pid once the child ended, 0 at the
// deadline, and -1 on any error except EINTR, which is retried.
pid_t ChildProcess::WaitUntil(double timeout, int& status, struct rusage& usage) {
    auto const deadline = start + std::chrono::duration<double>(timeout);
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        pid_t ended = ::wait4(pid, &status, timeout > 0 ? WNOHANG : 0, &usage);
        if (ended != 0 && !(ended < 0 && errno == EINTR)) return ended;
        if (ended == 0 && std::chrono::steady_clock::now() >= deadline) return 0;
        // Polled at growing intervals: a quick child is seen at once, a
        // slow one costs few wake-ups.
        if (ended == 0) {
            std::this_thread::sleep_for(pause);
            // The pause doubles from 0.5 ms and is capped at 20 ms: 0.5, 1, 2, 4, 8, 16, 20, 20
            // and so on.
            pause = std::min(pause * 2, std::chrono::microseconds(20000));
        }
    }
}

RunResult ChildProcess::Wait() {
    RunResult result;
    if (pid <= 0) return result;
    int status = 0;
    struct rusage usage {};
    pid_t ended = WaitUntil(setup.timeout, status, usage);
    // A child that overran is killed, then reaped with a blocking wait so that no zombie is left.
    if (ended == 0) {
        result.timedOut = true;
        ::kill(pid, SIGKILL);
        ended = WaitUntil(0, status, usage);
    }
    result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // pid is cleared before any return, so the destructor never signals a pid that was already
    // reaped or lost.
    pid = -1;
    if (ended < 0) return result;
    // A child killed by a signal reports 128 plus the signal's number, as shells do: SIGKILL (9)
    // gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.user = Seconds(usage.ru_utime);
    result.system = Seconds(usage.ru_stime);
    result.peakKiB = usage.ru_maxrss;
    // Captured output is read only after the child has ended, from the files named in Launch.
    if (setup.out == Stream::Capture) result.out = ReadFile(CapturePath("out"));
    if (setup.err == Stream::Capture) result.err = ReadFile(CapturePath("err"));
    return result;
}

RunResult RunChild(std::vector<std::string> const& argv, ChildSetup const& setup) {
    ChildProcess child(setup);
    // A start that fails gives a default RunResult.
    if (!child.Start(argv)) return RunResult();
    return child.Wait();
}

RunResult RunInChild(std::function<int()> const& body, ChildSetup const& setup) {
    ChildProcess child(setup);
    if (!child.Start(body)) return RunResult();
    return child.Wait();
}

RunResult RunUnprivileged(std::function<int()> const& body) {
    ChildSetup setup;
    // This only has an effect when running as root, since Launch checks geteuid; otherwise the
    // body runs as the caller.
    setup.unprivileged = true;
    return RunInChild(body, setup);
}

RunResult RunSelf(std::vector<std::string> const& argv) {
    ChildSetup setup;
    // /proc/self/exe runs the test binary itself again, with argv as given; standard input and
    // standard error are inherited.
    setup.program = "/proc/self/exe";
    setup.in = Stream::Inherit;
    setup.err = Stream::Inherit;
    return RunChild(argv, setup);
}
