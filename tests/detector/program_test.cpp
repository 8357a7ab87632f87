// The quorvalix program as a user runs it: its early exits and their
// texts, exit statuses, a fatal signal, and runs broken at chosen points
// (a failing rename, a kill before or after a rename or in the middle of a
// write) that must leave each project file either as it was or wholly new.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/programs.h"
#include "tests/detector/project_test.h"
#include "tests/detector/small_project.h"
#include "testkit/synthetic_project.h"

namespace {

std::string const banner = "\nQUORVALIX  Version 5.04\n";
std::string const rule = std::string(62, '-') + "\n";
std::string const terminating = "\n\nQUORVALIX is terminating.\n\n";

std::string Help(std::string const& dir, std::string const& score) {
    return " flag               function                    arguments          default"
           "\n ---------------    ------------------------    ---------------    -------"
           "\n -ace       (-a)    set ace file                ace file"
           "\n -blocks            set/remove output blocks    +/- block name"
           "\n -clear             remove Quorvalix tags       "
           "\n -dir       (-d)    set data directory          directory          " + dir +
           "\n -flanking  (-f)    set site flanking length    0 - 50             10"
           "\n -group     (-g)    select reads                regular exp.       "
           "\n -help      (-h)    print this information      "
           "\n -indel     (-i)    mark indels                 * on/off           off"
           "\n -ms                mark microsatellites        * on/off           off"
           "\n -nav       (-n)    set navigation file         * file/on/off      quorvalix.nav"
           "\n -output    (-o)    set output file             * file/on/off      quorvalix.out"
           "\n -quality   (-q)    set quality limit           0 - 50             25"
           "\n -rank      (-r)    set rank limit              * 1 - 6            0"
           "\n -ref               show reference positions    * ref ID/on/off    .REF"
           "\n -refcomp           compare with reference      * ref ID/on/off    .REF"
           "\n -source    (-s)    set source ID positions     posn1 posn2"
           "\n -score             set score limit             0 - 99             " + score +
           "\n -snp               mark SNPs                   * het/hom/on/off   on"
           "\n -tag       (-t)    set tag type                g / p / r          genotype"
           "\n -update            update ace and phd files    * on/off           on"
           "\n -verbosity (-v)    set verbosity               0 / 1 / 2          0"
           "\n -version           print Quorvalix version     "
           "\n -window    (-w)    set window length           5 - 50             20"
           "\n -xml               print output in XML         * on/off           off"
           "\n\n * The argument is optional.\n" + rule + "\n";
}

// Each file of the project as it was or as a whole run makes it.
void ExpectEachOldOrNew(ProjectFiles const& now, ProjectFiles const& old, ProjectFiles const& whole) {
    std::string const ProjectFiles::*const files[] = {&ProjectFiles::ace, &ProjectFiles::r1, &ProjectFiles::r2,
                                                      &ProjectFiles::r3, &ProjectFiles::s1};
    for (auto file : files) EXPECT_TRUE(now.*file == old.*file || now.*file == whole.*file) << now.*file;
}

// The names in a directory that do not begin with '.'.
std::vector<std::string> Visible(std::string const& dir) {
    std::vector<std::string> names = ListDir(dir);
    names.erase(std::remove_if(names.begin(), names.end(), [](std::string const& n) { return n[0] == '.'; }),
                names.end());
    return names;
}

// quorvalix under strace, whose `options` choose the calls traced and the
// fault injected; the faults library, with the clock at `moment`, reaches
// only quorvalix.
RunResult RunTraced(std::string const& strace, std::vector<std::string> const& options,
                    std::vector<std::string> const& args, std::string const& cwd, std::string const& moment) {
    std::vector<std::string> argv = {strace, "-qq", "-E", std::string("LD_PRELOAD=") + QUORVALIX_FAULTS,
                                     "-E", "QUORVALIX_FAULT_TIME=" + moment};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(QUORVALIX_PROGRAM);
    argv.insert(argv.end(), args.begin(), args.end());
    // The leak checker of a sanitizer build cannot run under a tracer.
    return RunProgram(argv, cwd, {"TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
}

// The count, among the calls of `call` of a run with both outputs on the
// project `root`, of the first one on the hidden file that is to replace
// an output: ".NAME.quorvalixPID" in the folder of the file the output
// reaches, NAME the output's own name; 0 when there is none.
int FirstCallOnHiddenFile(std::string const& strace, std::string const& call, std::string const& root,
                          std::string const& folder, std::string const& name) {
    std::string const log = root + "calls";
    RunTraced(strace, {"-y", "-o", log, "-e", "trace=" + call}, {"-output", "-nav"}, root, "1140113107");
    std::string const hidden = root + folder + "/." + name + ".quorvalix";
    std::istringstream lines(ReadFile(log));
    ::unlink(log.c_str());
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
        if (line.find(hidden) != std::string::npos) return count;
    }
    return 0;
}

// A run with both outputs on the project `root`, given `fault` (as strace
// writes it: "error=ENOSPC", "signal=TERM") at the `when`th call of `call`.
RunResult RunWithFault(std::string const& strace, std::string const& call, std::string const& fault, int when,
                       std::string const& root) {
    return RunTraced(strace,
                     {"-o", "/dev/null", "-e", "trace=" + call, "-e",
                      "inject=" + call + ":" + fault + ":when=" + std::to_string(when)},
                     {"-output", "-nav"}, root, "1140113107");
}

// For each file that a run with `args` on the project `root` replaces
// (its path), and each of `calls`: the count, among the calls of that name,
// of the first one on the hidden file of its new version. A listing run
// under strace gives them, its renames telling which hidden file replaces
// which file.
std::map<std::string, std::map<std::string, int>> FirstCallsOnNewVersions(std::string const& strace,
                                                                         std::string const& calls,
                                                                         std::vector<std::string> const& args,
                                                                         std::string const& root) {
    std::string const log = root + "calls";
    RunTraced(strace, {"-y", "-o", log, "-e", "trace=" + calls + ",rename,renameat,renameat2"}, args, root,
              "1140113107");
    std::vector<std::string> lines;
    {
        std::istringstream text(ReadFile(log));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
    }
    ::unlink(log.c_str());
    std::map<std::string, std::string> replaces;  // hidden file: the file it replaces
    for (std::string const& line : lines) {
        if (line.compare(0, 6, "rename") != 0) continue;
        std::size_t a = line.find('"'), b = line.find('"', a + 1), c = line.find('"', b + 1), d = line.find('"', c + 1);
        replaces[line.substr(a + 1, b - a - 1)] = line.substr(c + 1, d - c - 1);
    }
    std::map<std::string, std::map<std::string, int>> first;
    std::map<std::string, int> seen;
    for (std::string const& line : lines) {
        std::string call = line.substr(0, line.find('('));
        int count = ++seen[call];
        for (auto const& [hidden, file] : replaces) {
            bool on = line.find(hidden + '"') != std::string::npos || line.find(hidden + '>') != std::string::npos;
            if (on && !first[file].count(call)) first[file][call] = count;
        }
    }
    return first;
}

}  // namespace

TEST(ProgramTest, VersionAndHelp) {
    TestProject home;
    struct {
        std::vector<std::string> args;
        std::string err;
    } const cases[] = {
        {{"-version"}, banner + "Build 2006.02.07\n\n"},
        {{"-help", "-version"}, banner + "Build 2006.02.07\n\n"},  // -version is looked for first
        {{"-h"}, banner + rule + Help("", "70")},
        {{"-ace", "-help"}, banner + rule + Help("", "70")},  // whatever flag comes before it
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.args[0]);
        RunResult r = RunQuorvalix(c.args, home.Root());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // The table shows the settings file's values, never the command line's.
    home.Write(".quorvalixrc", "flag -dir /data/run7 -score 33.5\n");
    RunResult r = RunQuorvalix({"-score", "50", "-h"}, home.Root());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, banner + rule + Help("/data/run7/", "33.5"));
    // A bad settings file stops -help too.
    home.Write(".quorvalixrc", "Flag -xml\n");
    r = RunQuorvalix({"-help"}, home.Root());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, banner + "Flag -xml\nERROR: invalid lines in .quorvalixrc file " + home.Path(".quorvalixrc") +
                         terminating);
}

TEST(ProgramTest, ExitStatuses) {
    TestProject project;
    WriteProject(project, Originals());
    struct {
        std::vector<std::string> args;
        int status;
        std::string message;  // in standard error
    } const cases[] = {
        {{}, 0, "Writing to standard output.\n\n"},
        {{"-clear"}, 0, rule + "Clearing Quorvalix tags\n\n"},
        {{"-H"}, 1, rule + "ERROR in COMMAND LINE : invalid flag -H\n" + terminating},
        {{"--help"}, 1, "ERROR in COMMAND LINE : invalid flag --help\n" + terminating},
        {{"-window", "3"}, 1, "ERROR in COMMAND LINE : invalid parameter -window 3  Must be a number from 5 to 50.\n"},
        {{"-ace", "none.ace"},
         1,
         "ERROR: can not open the ACE file " + project.Path("edit_dir/none.ace") + ": No such file or directory" +
             terminating},
        {{"-dir", "elsewhere"},
         1,
         "ERROR: can not access directory " + project.Path("elsewhere/edit_dir/") + ": No such file or directory"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        RunResult r = RunQuorvalix(c.args, project.Root());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(0, banner.size()), banner);
    }
    // A report that cannot reach standard output fails the run.
    RunResult full = RunQuorvalix({}, project.Root(), {}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("ERROR: can not write the report to standard output: No space left on device" + terminating), std::string::npos)
        << full.err;
}

TEST(ProgramTest, FatalSignalPrintsTheBannerAndExitsWithItsNumber) {
    TestProject project;
    WriteProject(project, Originals());
    RunResult r = RunQuorvalix({}, project.Root(), {"QUORVALIX_FAULT_RENAME=1:segv"});
    EXPECT_EQ(r.status, SIGSEGV);
    std::string line(68, '-');
    EXPECT_NE(r.err.find("\n" + line + "\n A critical error has occurred." + std::string(37, ' ') + "\n Please report it"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 71), "\n" + line + "\n\n");
}

// Every point of a rewrite at which a run can be broken: the files are each
// either the old ones or the new ones of a whole run, never a mixture, and
// a later run goes through.
TEST(ProgramTest, BrokenRunLeavesEachFileOldOrNew) {
    std::string const moment = "QUORVALIX_FAULT_TIME=1140113107";
    TestProject whole;
    WriteProject(whole, Originals());
    ASSERT_EQ(RunQuorvalix({}, whole.Root(), {moment}).status, 0);
    ProjectFiles before = Originals();
    ProjectFiles after = ReadProject(whole);
    ASSERT_NE(after.r2, before.r2);  // the run changes the files it rewrites

    TestProject later;
    WriteProject(later, Originals());
    ASSERT_EQ(RunQuorvalix({}, later.Root(), {"QUORVALIX_FAULT_TIME=1140113108"}).status, 0);
    ProjectFiles next = ReadProject(later);

    std::vector<std::string> faults;
    for (int n = 1; n <= 4; ++n) {
        faults.push_back("QUORVALIX_FAULT_RENAME=" + std::to_string(n) + ":kill");
        faults.push_back("QUORVALIX_FAULT_RENAME=" + std::to_string(n) + ":killafter");
        faults.push_back("QUORVALIX_FAULT_WRITE=" + std::to_string(n));
    }
    for (std::string const& fault : faults) {
        SCOPED_TRACE(fault);
        TestProject project;
        WriteProject(project, Originals());
        RunResult r = RunQuorvalix({}, project.Root(), {moment, fault});
        EXPECT_EQ(r.status, 128 + SIGKILL) << r.err;
        ExpectEachOldOrNew(ReadProject(project), before, after);
        // What the killed run left is hidden from listings.
        EXPECT_EQ(Visible(project.Path("edit_dir")), std::vector<std::string>{"project.ace"});
        EXPECT_EQ(Visible(project.Path("phd_dir")),
                  (std::vector<std::string>{"r1.phd.1", "r2.phd.1", "r3.phd.1", "s1.phd.1"}));
        // A rerun in the same second, then one a second later, go through.
        RunResult again = RunQuorvalix({}, project.Root(), {moment});
        EXPECT_EQ(again.status, 0) << again.err;
        ExpectSame(ReadProject(project), after);
        again = RunQuorvalix({}, project.Root(), {"QUORVALIX_FAULT_TIME=1140113108"});
        EXPECT_EQ(again.status, 0) << again.err;
        ExpectSame(ReadProject(project), next);
    }
}

// SIGTERM, SIGINT or SIGHUP at any write or rename of an update or of a
// clearing, just before a rename, or on the console before the first file
// is replaced and after the last: the run ends by that signal, no
// temporary file is left, the file being replaced keeps its bytes (each
// file is old or wholly new), and the next run goes through. A first run
// under strace lists the calls; the writes of the files being made are
// each given all three signals, the other calls one.
TEST(ProgramTest, SignalLeavesNoTemporaryFileAndEachFileOldOrNew) {
    std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    std::string const moment = "1140113107";
    ProjectFiles const original = Originals();
    ProjectFiles updated;
    {
        TestProject whole;
        WriteProject(whole, original);
        ASSERT_EQ(RunQuorvalix({}, whole.Root(), {"QUORVALIX_FAULT_TIME=" + moment}).status, 0);
        updated = ReadProject(whole);
    }
    int const signals[] = {SIGTERM, SIGINT, SIGHUP};
    struct {
        std::vector<std::string> args;
        ProjectFiles const& from;
        ProjectFiles const& to;
    } const runs[] = {{{}, original, updated}, {{"-clear"}, updated, original}};
    for (auto const& run : runs) {
        std::string what = run.args.empty() ? "update" : "clear";
        struct Point {
            std::string call;
            int when;  // its count among the calls of its name
            bool onProject;
        };
        std::vector<Point> points;
        {
            TestProject listed;
            WriteProject(listed, run.from);
            std::string log = listed.Path("calls");
            ASSERT_EQ(RunTraced(strace, {"-y", "-o", log, "-e", "trace=write,rename,renameat,renameat2"}, run.args,
                                listed.Root(), moment)
                          .status,
                      0);
            std::map<std::string, int> seen;
            std::istringstream lines(ReadFile(log));
            for (std::string line; std::getline(lines, line);) {
                std::string call = line.substr(0, line.find('('));
                std::string first = line.substr(0, line.find(','));  // the file (-y) or path
                points.push_back({call, ++seen[call], first.find(listed.Root()) != std::string::npos});
            }
        }
        // Of the console's calls (the report's are many) only the first,
        // before any file is replaced, and the last, after all of them.
        auto console = [](Point const& p) { return !p.onProject; };
        auto first = std::find_if(points.begin(), points.end(), console);
        auto last = std::find_if(points.rbegin(), points.rend(), console).base() - 1;
        ASSERT_TRUE(first < last) << what;
        points.erase(std::remove_if(first + 1, last, console), last);
        ASSERT_GE(points.size(), 8u) << what;
        for (std::size_t i = 0; i < points.size(); ++i) {
            Point const& point = points[i];
            // What strace injects, and the signal.
            std::vector<std::pair<std::string, int>> faults;
            for (int signal : signals) {
                bool mid = point.onProject && point.call == "write";
                if (!mid && signal != signals[i % 3]) continue;
                std::string name = signal == SIGTERM ? "TERM" : signal == SIGINT ? "INT" : "HUP";
                faults.emplace_back("signal=" + name, signal);
                if (point.call != "write") faults.emplace_back("error=EINTR:signal=" + name, signal);  // not renamed
            }
            for (auto const& [fault, signal] : faults) {
                std::string where = what + ", " + point.call + " " + std::to_string(point.when) + ", " + fault;
                SCOPED_TRACE(where);
                TestProject project;
                WriteProject(project, run.from);
                RunResult r = RunTraced(strace,
                                        {"-o", "/dev/null", "-e", "trace=" + point.call, "-e",
                                         "inject=" + point.call + ":" + fault + ":when=" + std::to_string(point.when)},
                                        run.args, project.Root(), moment);
                EXPECT_EQ(r.signal, signal) << r.err;
                ExpectEachOldOrNew(ReadProject(project), run.from, run.to);
                EXPECT_EQ(project.List("edit_dir"), "project.ace ");
                EXPECT_EQ(project.List("phd_dir"), "r1.phd.1 r2.phd.1 r3.phd.1 s1.phd.1 ");
                RunResult again = RunQuorvalix(run.args, project.Root(), {"QUORVALIX_FAULT_TIME=" + moment});
                EXPECT_EQ(again.status, 0) << again.err;
                ExpectSame(ReadProject(project), run.to);
            }
        }
    }
}

// The report and the navigation file are made, under hidden names, before
// the project is rewritten: one that cannot be made (no room, no
// permission, at the making of its hidden file) ends the run with every
// project file as it was, an older report or navigation file as it was,
// and no hidden file left.
TEST(ProgramTest, OutputThatCanNotBeMadeLeavesTheProjectAsItWas) {
    std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    for (std::string const name : {"quorvalix.out", "quorvalix.nav"}) {
        for (bool there : {false, true}) {
            auto make = [&](TestProject const& project) {
                WriteProject(project, Originals());
                if (there) project.Write("edit_dir/" + name, "an older file\n");
            };
            int when = 0;
            {
                TestProject listed;
                make(listed);
                when = FirstCallOnHiddenFile(strace, "openat", listed.Root(), "edit_dir", name);
                ASSERT_GT(when, 0) << name;
            }
            for (std::pair<std::string, int> const fault : {std::pair("ENOSPC", ENOSPC), std::pair("EACCES", EACCES)}) {
                SCOPED_TRACE(name + (there ? " over an older file, " : ", ") + fault.first);
                TestProject project;
                make(project);
                RunResult r = RunWithFault(strace, "openat", "error=" + fault.first, when, project.Root());
                EXPECT_EQ(r.status, 1);
                std::string ending = "ERROR: can not create the file " + project.Path("edit_dir/" + name) + ": " +
                                     std::strerror(fault.second) + terminating;
                EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), ending.size())), ending) << r.err;
                ExpectSame(ReadProject(project), Originals());
                EXPECT_EQ(project.List("edit_dir"), there ? "project.ace " + name + " " : "project.ace ");
                if (there) {
                    EXPECT_EQ(project.Read("edit_dir/" + name), "an older file\n");
                }
            }
        }
    }
}

// A failure while the new versions are made (no room or no permission for
// a hidden file, a write or a sync that fails) at the ACE file, the first,
// a middle or the last PHD file, the navigation file or the report, in an
// update and in a clearing: the run stops with the message of that
// failure, every file (older report and navigation file included) as it
// was, and no hidden file left. So does a signal there. Every file the
// run rewrites holds a tag of an earlier run, so that each one replaced
// too soon would show.
TEST(ProgramTest, FailedRewriteLeavesEveryFileAsItWas) {
    std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    std::string const own =
        "BEGIN_TAG\nTYPE: dataNeeded\nSOURCE: quorValix\nUNPADDED_READ_POS: 1 2\nDATE: 01/02/06 10:10:10\nEND_TAG\n\n";
    ProjectFiles tagged = Originals();
    tagged.ace += "\nCT{\nContig1 polymorphism quorValix 5 5 060102:101010\nCOMMENT{\n99\nC}\n}\n";
    tagged.r1 = PhdText("r1", smallConsensus, foreignPhdTag + own);
    tagged.r2 = PhdText("r2", r2Trace, "\n" + own);
    tagged.r3 = PhdText("r3", smallConsensus, "\n" + own);
    tagged.s1 = PhdText("s1", "ACGTACGT", "\n" + own);
    for (bool clear : {false, true}) {
        TestProject whole;
        WriteProject(whole, tagged);
        std::vector<std::string> args;
        if (clear) args.push_back("-clear");
        ASSERT_EQ(RunQuorvalix(args, whole.Root(), {"QUORVALIX_FAULT_TIME=1140113107"}).status, 0) << clear;
        ProjectFiles now = ReadProject(whole);
        EXPECT_TRUE(now.ace != tagged.ace && now.r1 != tagged.r1 && now.r2 != tagged.r2 && now.r3 != tagged.r3)
            << clear;
        EXPECT_EQ(now.s1 != tagged.s1, clear);  // s1's contig is no valid one
    }
    struct Fault {
        std::string file;   // in the project
        std::string call;   // at its first call on the file's hidden new version
        std::string fault;  // as strace writes it
        std::string message;  // what standard error holds; empty: ended by the signal
    };
    std::string const create = "ERROR: can not create the temporary file ";
    std::string const write = "ERROR: can not write file ";
    struct {
        std::vector<std::string> args;
        std::vector<Fault> faults;
    } const runs[] = {
        {{"-output", "-nav"},
         {
             {"edit_dir/project.ace", "openat", "error=ENOSPC", create},
             {"edit_dir/project.ace", "write", "error=ENOSPC", write},
             {"edit_dir/project.ace", "fsync", "error=EIO", write},
             {"phd_dir/r1.phd.1", "openat", "error=EACCES", create},
             {"phd_dir/r1.phd.1", "write", "error=ENOSPC", write},
             {"phd_dir/r2.phd.1", "openat", "error=ENOSPC", create},
             {"phd_dir/r2.phd.1", "write", "error=EIO", write},
             {"phd_dir/r2.phd.1", "write", "signal=TERM", ""},
             {"phd_dir/r3.phd.1", "openat", "error=ENOSPC", create},
             {"phd_dir/r3.phd.1", "write", "error=ENOSPC", write},
             {"phd_dir/r3.phd.1", "fchmod", "error=EPERM", write},
             {"edit_dir/quorvalix.nav", "write", "error=ENOSPC", write},
             {"edit_dir/quorvalix.out", "write", "error=ENOSPC", write},
             {"edit_dir/quorvalix.out", "write", "signal=INT", ""},
         }},
        {{"-clear"},
         {
             {"edit_dir/project.ace", "write", "error=ENOSPC", write},
             {"phd_dir/r1.phd.1", "openat", "error=ENOSPC", create},
             {"phd_dir/r1.phd.1", "write", "error=ENOSPC", write},
             {"phd_dir/r2.phd.1", "write", "error=ENOSPC", write},
             {"phd_dir/r3.phd.1", "openat", "error=EACCES", create},
             {"phd_dir/s1.phd.1", "write", "error=ENOSPC", write},
             {"phd_dir/s1.phd.1", "write", "signal=HUP", ""},
         }},
    };
    std::string const older = "an older file\n";
    for (auto const& run : runs) {
        auto make = [&](TestProject const& project) {
            WriteProject(project, tagged);
            project.Write("edit_dir/quorvalix.nav", older);
            project.Write("edit_dir/quorvalix.out", older);
        };
        std::map<std::string, std::map<std::string, int>> first;
        {
            TestProject listed;
            make(listed);
            std::map<std::string, std::map<std::string, int>> found =
                FirstCallsOnNewVersions(strace, "openat,write,fsync,fchmod", run.args, listed.Root());
            for (auto const& [file, counts] : found) first[file.substr(listed.Root().size())] = counts;
        }
        for (Fault const& f : run.faults) {
            std::string what = run.args[0] + ", " + f.file + ", " + f.call + ", " + f.fault;
            SCOPED_TRACE(what);
            int when = first[f.file][f.call];
            ASSERT_GT(when, 0);
            TestProject project;
            make(project);
            RunResult r = RunTraced(strace,
                                    {"-o", "/dev/null", "-e", "trace=" + f.call, "-e",
                                     "inject=" + f.call + ":" + f.fault + ":when=" + std::to_string(when)},
                                    run.args, project.Root(), "1140113107");
            if (f.message.empty()) {
                int signal = f.fault == "signal=TERM" ? SIGTERM : f.fault == "signal=INT" ? SIGINT : SIGHUP;
                EXPECT_EQ(r.signal, signal) << r.err;
            } else {
                EXPECT_EQ(r.status, 1);
                std::string named = f.message == create ? project.Path(f.file.substr(0, f.file.find('/') + 1) + ".temp")
                                                        : project.Path(f.file);
                EXPECT_NE(r.err.find(f.message + named), std::string::npos) << r.err;
                EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), terminating.size())), terminating);
            }
            ExpectSame(ReadProject(project), tagged);
            EXPECT_EQ(project.Read("edit_dir/quorvalix.nav"), older);
            EXPECT_EQ(project.Read("edit_dir/quorvalix.out"), older);
            EXPECT_EQ(project.List("edit_dir"), "project.ace quorvalix.nav quorvalix.out ");
            EXPECT_EQ(project.List("phd_dir"), "r1.phd.1 r2.phd.1 r3.phd.1 s1.phd.1 ");
        }
    }
}

// A project of hundreds of reads: their new versions wait side by side,
// each closed once complete, so that a run needs no more open files than a
// small one; and a signal at the first rename, all of them complete,
// removes every one, the project as it was.
TEST(ProgramTest, HundredsOfNewVersionsWaitClosed) {
    std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    ProjectLayout layout;
    layout.samples = 150;
    layout.amplicons = 1;
    layout.length = 500;
    TestProject project;
    ASSERT_TRUE(SyntheticProject(layout).Write(project.Root()));
    auto files = [&] {
        std::map<std::string, std::string> bytes;
        for (std::string const dir : {"edit_dir/", "phd_dir/"})
            for (std::string const& name : ListDir(project.Path(dir))) bytes[dir + name] = project.Read(dir + name);
        return bytes;
    };
    std::map<std::string, std::string> const before = files();
    ASSERT_EQ(before.size(), 301u);
    RunResult r = RunTraced(strace,
                            {"-o", "/dev/null", "-e", "trace=rename", "-e",
                             "inject=rename:error=EINTR:signal=TERM:when=1"},
                            {"-source", "1", "5", "-output", "-nav"}, project.Root(), "1140113107");
    EXPECT_EQ(r.signal, SIGTERM) << r.err;
    EXPECT_TRUE(files() == before);
    EXPECT_EQ(HiddenFiles({project.Path("edit_dir/"), project.Path("phd_dir/")}), "");
    // 32 descriptors, far fewer than the files that wait: the standard
    // ones, the hidden report and navigation file, and the files read and
    // written one at a time.
    r = RunProgram({"/bin/sh", "-c", "ulimit -n 32 && exec \"$0\" -source 1 5 -output -nav", QUORVALIX_PROGRAM},
                   project.Root());
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> after = files();
    EXPECT_EQ(after.size(), 303u);  // the report and the navigation file too
    EXPECT_NE(after["phd_dir/s0001_a01_f1.phd.1"], before.at("phd_dir/s0001_a01_f1.phd.1"));
}

// A signal while the navigation file or the report is written removes its
// hidden file, so no report is ever left cut short; the process ends by the
// signal. It comes before the first file is replaced: the navigation file,
// written first, is not in place either, and every project file is as it
// was.
TEST(ProgramTest, SignalWhileWritingTheReportRemovesIt) {
    std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    struct {
        char const* file;
        char const* signal;
        int number;
    } const cases[] = {{"quorvalix.nav", "TERM", SIGTERM}, {"quorvalix.out", "INT", SIGINT},
                       {"quorvalix.out", "HUP", SIGHUP}};
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.signal);
        int when = 0;
        {
            TestProject listed;
            WriteProject(listed, Originals());
            when = FirstCallOnHiddenFile(strace, "write", listed.Root(), "edit_dir", c.file);
            ASSERT_GT(when, 0);
        }
        TestProject project;
        WriteProject(project, Originals());
        RunResult r = RunWithFault(strace, "write", std::string("signal=") + c.signal, when, project.Root());
        EXPECT_EQ(r.signal, c.number) << r.err;
        EXPECT_EQ(project.List("edit_dir"), "project.ace ");
        EXPECT_EQ(project.List("phd_dir"), "r1.phd.1 r2.phd.1 r3.phd.1 s1.phd.1 ");
        ExpectSame(ReadProject(project), Originals());
    }
}

// A report or navigation file behind a link, given a write failure (no
// room) or a signal at its write: the file the link finally names keeps
// its older bytes, or stays absent, never cut short, as a plain file does;
// no hidden file stays, the links stay, and the next run writes through
// them again.
TEST(ProgramTest, FileBehindALinkIsNeverLeftCutShort) {
    std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    struct {
        char const* what;
        std::vector<std::pair<std::string, std::string>> links;  // each link's path and its target, as written
        std::string file;                                        // the file written; NAME stands for the file's name
        bool there;                                              // before the run
    } const layouts[] = {
        {"a plain file", {}, "edit_dir/NAME", true},
        {"a link to a file", {{"edit_dir/NAME", "report.txt"}}, "edit_dir/report.txt", true},
        {"a link to a file not yet made", {{"edit_dir/NAME", "report.txt"}}, "edit_dir/report.txt", false},
        {"relative links through another directory",
         {{"edit_dir/NAME", "../kept/hop"}, {"kept/hop", "report.txt"}},
         "kept/report.txt",
         true},
    };
    std::pair<char const*, int> const signals[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};
    int turn = 0;
    for (std::string const name : {"quorvalix.out", "quorvalix.nav"}) {
        for (auto const& layout : layouts) {
            auto named = [&](std::string path) {
                std::size_t at = path.find("NAME");
                return at == std::string::npos ? path : path.replace(at, 4, name);
            };
            std::string file = named(layout.file);
            auto make = [&](TestProject const& project) {
                WriteProject(project, Originals());
                ::mkdir(project.Path("kept").c_str(), 0755);
                for (auto const& [link, target] : layout.links)
                    ASSERT_EQ(::symlink(target.c_str(), project.Path(named(link)).c_str()), 0);
                if (layout.there) project.Write(file, "an older file\n");
            };
            int when = 0;
            {
                TestProject listed;
                make(listed);
                when = FirstCallOnHiddenFile(strace, "write", listed.Root(), file.substr(0, file.find('/')), name);
                ASSERT_GT(when, 0) << name << ", " << layout.what;
            }
            auto const& [signalName, signal] = signals[turn++ % 3];
            for (std::string const& fault : {std::string("error=ENOSPC"), "signal=" + std::string(signalName)}) {
                SCOPED_TRACE(name + ", " + layout.what + ", " + fault);
                TestProject project;
                make(project);
                RunResult r = RunWithFault(strace, "write", fault, when, project.Root());
                if (fault == "error=ENOSPC") {
                    EXPECT_EQ(r.status, 1);
                    EXPECT_NE(r.err.find("ERROR: can not write file " + project.Path("edit_dir/" + name) +
                                         ": No space left on device" + terminating),
                              std::string::npos)
                        << r.err;
                } else {
                    EXPECT_EQ(r.signal, signal) << r.err;
                }
                if (layout.there) {
                    EXPECT_EQ(project.Read(file), "an older file\n");
                } else {
                    EXPECT_FALSE(Exists(project.Path(file)));
                }
                EXPECT_EQ(HiddenFiles({project.Path("edit_dir/"), project.Path("kept/")}), "");
                for (auto const& [link, target] : layout.links) {
                    struct stat status;
                    EXPECT_TRUE(::lstat(project.Path(named(link)).c_str(), &status) == 0 && S_ISLNK(status.st_mode))
                        << link;
                }
                RunResult again = RunQuorvalix({"-output", "-nav"}, project.Root());
                EXPECT_EQ(again.status, 0) << again.err;
                std::string const start = name == "quorvalix.out" ? "BEGIN_MESSAGE" : "TITLE: QUORVALIX";
                EXPECT_EQ(project.Read(file).compare(0, start.size(), start), 0);
            }
        }
    }
}

// A rename that fails: the file it was to replace and every file after it
// keep their bytes, and no temporary file is left.
TEST(ProgramTest, FailingRenameLeavesTheFileAsItWas) {
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        TestProject project;
        WriteProject(project, Originals());
        RunResult r = RunQuorvalix({}, project.Root(), {"QUORVALIX_FAULT_RENAME=" + std::to_string(n) + ":fail"});
        EXPECT_EQ(r.status, 1);
        ProjectFiles now = ReadProject(project);
        ProjectFiles before = Originals();
        std::string target = n == 1 ? project.Path("edit_dir/project.ace") : project.Path("phd_dir/r2.phd.1");
        EXPECT_NE(r.err.find("ERROR: can not rename file " + target + ": " + std::strerror(EXDEV) + terminating),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(now.r2, before.r2);
        EXPECT_EQ(now.r3, before.r3);
        if (n == 1) {
            EXPECT_EQ(now.ace, before.ace);
        }
        EXPECT_EQ(project.List("edit_dir"), "project.ace ");
        EXPECT_EQ(project.List("phd_dir"), "r1.phd.1 r2.phd.1 r3.phd.1 s1.phd.1 ");
    }
}

// A read or a status query of a project file that fails for a system
// reason (EIO injected) is named as such, with the system's reason: never
// as a file that ends early, holds bad content, is no regular file or is
// not there, nor, for a POLY file, as a missing one that leaves its read
// out. The run stops with every file as it was. A link that names no file
// where the newest ACE file would be is named too, never passed over for
// an older one.
TEST(ProgramTest, IoErrorsAreNamedWithTheSystemsReason) {
    std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    struct {
        char const* file;
        char const* call;
        int when;
        std::vector<std::string> args;
        char const* what;
    } const cases[] = {
        {"edit_dir/project.ace", "read", 1, {}, "reading the ACE file"},
        {"edit_dir/project.ace", "read", 3, {}, "reading it again to rewrite it"},
        {"edit_dir/project.ace", "newfstatat", 1, {}, "opening the ACE file"},
        {"edit_dir/project.ace", "newfstatat", 2, {}, "checking it before the rewrite"},
        {"phd_dir/r1.phd.1", "read", 1, {}, "reading a PHD file"},
        {"phd_dir/r1.phd.1", "newfstatat", 1, {}, "opening a PHD file"},
        {"phd_dir/r1.phd.1", "newfstatat", 2, {}, "checking it before the rewrite"},
        {"phd_dir/r1.phd.1", "read", 1, {"-clear"}, "reading a PHD file to clear it"},
        {"poly_dir/r1.poly", "read", 1, {"-update", "off"}, "reading a POLY file"},
        {"poly_dir/r1.poly", "newfstatat", 1, {"-update", "off"}, "opening a POLY file"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.file + ", " + c.call + " " + std::to_string(c.when));
        TestProject project;
        WriteProject(project, Originals());
        std::string const path = project.Path(c.file);
        RunResult r = RunTraced(strace,
                                {"-o", "/dev/null", "-P", path, "-e", std::string("trace=") + c.call, "-e",
                                 std::string("inject=") + c.call + ":error=EIO:when=" + std::to_string(c.when)},
                                c.args, project.Root(), "1140113107");
        EXPECT_EQ(r.status, 1);
        std::string const message = "\nERROR: can not read the file " + path + ": Input/output error" + terminating;
        ASSERT_GE(r.err.size(), message.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << r.err;
        ExpectSame(ReadProject(project), Originals());
        EXPECT_EQ(project.List("edit_dir"), "project.ace ");
    }

    for (char const* target : {"missing.ace", "project.ace.2"}) {  // the second: links in a loop
        SCOPED_TRACE(target);
        TestProject project;
        WriteProject(project, Originals());
        std::string const link = project.Path("edit_dir/project.ace.2");
        ASSERT_EQ(::symlink(target, link.c_str()), 0);
        RunResult r = RunQuorvalix({}, project.Root());
        EXPECT_EQ(r.status, 1);
        std::string const reason = target == std::string("missing.ace") ? std::strerror(ENOENT) : std::strerror(ELOOP);
        EXPECT_NE(r.err.find("\nERROR: can not open the ACE file " + link + ": " + reason + terminating),
                  std::string::npos)
            << r.err;
        ExpectSame(ReadProject(project), Originals());
    }
}

// A project file that does not open for a system reason (EIO, EACCES as
// another user's file gives) stops the run with the file and the reason,
// every file as it was and no report written: a POLY file too, whose read
// would otherwise be left out without a word of why. Only a POLY file that
// is not there (r3's) skips its read. A folder, or a link to one, where the
// newest ACE file would be is named, never passed over for an older file.
TEST(ProgramTest, FilesThatDoNotOpenAreNamedWithTheSystemsReason) {
    std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    struct {
        char const* file;
        char const* fault;
        int when;
        std::vector<std::string> args;
        char const* message;  // the path and the reason follow
    } const cases[] = {
        {"edit_dir/project.ace", "EIO", 1, {}, "ERROR: can not open the ACE file "},
        {"edit_dir/project.ace", "EACCES", 1, {}, "ERROR: can not open the ACE file "},
        {"phd_dir/r2.phd.1", "EIO", 1, {}, "ERROR: cannot open the PHD file "},
        {"phd_dir/r2.phd.1", "EACCES", 1, {"-update", "off"}, "ERROR: cannot open the PHD file "},
        {"poly_dir/r2.poly", "EIO", 1, {}, "ERROR: can not read the file "},
        {"poly_dir/r2.poly", "EACCES", 1, {"-update", "off"}, "ERROR: can not read the file "},
        // Clearing opens each file for writing first, then to read it.
        {"edit_dir/project.ace", "EACCES", 1, {"-clear"}, "ERROR: can not write to file "},
        {"edit_dir/project.ace", "EIO", 2, {"-clear"}, "ERROR: can not open the ACE file "},
        {"phd_dir/r1.phd.1", "EIO", 2, {"-clear"}, "ERROR: can not open the PHD file "},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + c.fault + " at open " + std::to_string(c.when) +
                     (c.args.empty() ? "" : " with " + c.args[0]));
        TestProject project;
        WriteProject(project, Originals());
        std::string const path = project.Path(c.file);
        std::vector<std::string> args = c.args;
        args.push_back("-output");
        RunResult r = RunTraced(strace,
                                {"-o", "/dev/null", "-P", path, "-e", "trace=openat", "-e",
                                 std::string("inject=openat:error=") + c.fault + ":when=" + std::to_string(c.when)},
                                args, project.Root(), "1140113107");
        EXPECT_EQ(r.status, 1);
        std::string const reason = std::strerror(c.fault == std::string("EIO") ? EIO : EACCES);
        std::string const message = "\n" + std::string(c.message) + path + ": " + reason + terminating;
        ASSERT_GE(r.err.size(), message.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << r.err;
        ExpectSame(ReadProject(project), Originals());
        EXPECT_EQ(project.List("edit_dir"), "project.ace ");
    }

    // The POLY file that is not there: r3's read skipped, the run whole.
    TestProject project;
    WriteProject(project, Originals());
    RunResult r = RunQuorvalix({"-update", "off"}, project.Root());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("    Unable to open file " + project.Path("poly_dir/r3.poly") + " - skipping.\n"),
              std::string::npos)
        << r.err;

    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to a folder" : "a folder");
        TestProject folder;
        WriteProject(folder, Originals());
        std::string const newest = folder.Path("edit_dir/project.ace.2");
        ASSERT_EQ(link ? ::symlink("../phd_dir", newest.c_str()) : ::mkdir(newest.c_str(), 0755), 0);
        for (std::vector<std::string> const& args : {std::vector<std::string>{"-output"}, {"-clear"}}) {
            RunResult run = RunQuorvalix(args, folder.Root());
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("\nERROR: not a regular file: " + newest + terminating), std::string::npos)
                << run.err;
            ExpectSame(ReadProject(folder), Originals());
            EXPECT_EQ(folder.List("edit_dir"), "project.ace project.ace.2 ");
        }
    }
}
