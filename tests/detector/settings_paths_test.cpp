// The settings file, its search order and the project paths, run inside
// temporary project trees with HOME, PWD and QUORVALIX_PATH set by the tests.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/childprocess.h"
#include "testkit/envvariable.h"
#include "detector/files.h"
#include "testkit/filetree.h"
#include "detector/parameters.h"
#include "detector/quorvalix.h"
#include "support/strtext.h"
#include "testkit/tempdir.h"

// Opens the component's state to the tests.
class SettingsFiles : public Files {
public:
    using Files::aceFile;
    using Files::columnIndelTags;
    using Files::columnTags;
    using Files::currentDirectory;
    using Files::dateFormat;
    using Files::doUpdate;
    using Files::editDirectory;
    using Files::indelHetTag;
    using Files::manualTags;
    using Files::navFile;
    using Files::outFile;
    using Files::phdDirectory;
    using Files::polyDirectory;
    using Files::rankThresholds;
    using Files::rcFile;
    using Files::runTime;
    using Files::snpTag;
    using Files::tempFile;
    using Files::verbosity;
    using Files::verifiedTags;
    using Files::workDirectory;
};

// Outcome of one Run: whether the component threw its int error code, and everything it wrote to
// stderr during that run.
struct SettingsRunResult {
    bool failed;
    std::string message;
};

// Each test works in a fresh temporary root that HOME points into, with QUORVALIX_PATH unset and
// PWD held in an EnvironmentVariable member. The working directory at SetUp is saved so TearDown
// can go back to it after tests have entered directories under the root.
class SettingsProjectTest : public testing::Test {
protected:
    void SetUp() override {
        // The root is resolved with realpath so expected strings built from it match paths the
        // component derives from getcwd, which contain no symbolic links;
        // CurrentDirectoryFromPwdOnlyWhenItIsTheRealOne compares against exactly that form.
        char* real = realpath(dir.Path().c_str(), nullptr);
        root = real;
        free(real);
        char* cwd = getcwd(nullptr, 0);
        startDirectory = cwd;
        free(cwd);
        home = root + "/home";
        MakeDirs(home);
        homeVariable.Set(home);
        // With QUORVALIX_PATH unset, a run finds a settings file only in the working or home
        // directory, so SettingsFileSearchOrder can start from "no file at all".
        pathVariable.Unset();
    }

    // TearDown returns to the saved directory because every test enters directories inside the
    // temporary tree.
    void TearDown() override { ASSERT_EQ(chdir(startDirectory.c_str()), 0); }

    // Makes the folder and those above it that are missing.
    static void MakeDirs(std::string const& path) { std::filesystem::create_directories(path); }
    // A project with the default layout and one ACE file.
    void MakeProject(std::string const& p) {
        // The default layout: edit_dir, phd_dir and poly_dir side by side, and one versioned ACE
        // file, so a run without -ace has exactly one candidate, a.ace.1.
        MakeDirs(p + "/edit_dir");
        MakeDirs(p + "/phd_dir");
        MakeDirs(p + "/poly_dir");
        WriteFile(p + "/edit_dir/a.ace.1", "AS 0 0\n");
    }
    // Enters a directory as a shell does: the process and PWD move there.
    static void Enter(std::string const& path) {
        // chdir alone would leave PWD naming the old directory; the component checks PWD against
        // the real working directory, so both are moved together as a shell would.
        ASSERT_EQ(chdir(path.c_str()), 0);
        setenv("PWD", path.c_str(), 1);
    }

    // Settings file, command line and paths, in the order of a run.
    static SettingsRunResult Run(SettingsFiles& files, Parameters& p, char const* flags = "") {
        SettingsRunResult result{false, ""};
        // Capture starts before Initialize so messages about the settings file land in
        // result.message as well.
        testing::internal::CaptureStderr();
        // The order matters: Initialize reads the settings file and applies its keys and flag
        // lines, ParseFlags then lays the command line over them, and SetParameters builds the
        // paths. In SettingsFileFlagLinesPrecedeTheCommandLine, -window 30 from the file gives way
        // to -window 40 from the command line for this reason.
        try {
            files.Initialize(nullptr, &p);
            p.ParseFlags("COMMAND LINE ", flags);
            files.SetParameters();
        } catch (int code) {
            EXPECT_EQ(code, 1);
            result.failed = true;
        }
        // The capture is ended after the try block, so it is closed whether or not the run threw.
        result.message = testing::internal::GetCapturedStderr();
        return result;
    }

    // The realpath-resolved temporary directory; every project is built beneath it.
    std::string root;
    // root + "/home", also the value of HOME for the test.
    std::string home;

private:
    // The temporary tree that root is resolved from.
    TempDir dir;
    EnvironmentVariable homeVariable{"HOME"};
    EnvironmentVariable pwdVariable{"PWD"};
    EnvironmentVariable pathVariable{"QUORVALIX_PATH"};
    std::string startDirectory;
};

// ---- settings file ----

TEST_F(SettingsProjectTest, SettingsFileAppliesEveryKey) {
    std::string p = root + "/p";
    MakeProject(p);
    MakeDirs(p + "/sub/myedit");
    MakeDirs(p + "/sub/phd");
    MakeDirs(p + "/poly");
    // The file mixes every kind of line: a # comment, an empty line, a line of only blanks and a
    // tab, a line ending in CR LF ("phddir phd" still gives "phd/"), a commented-out key, an
    // absolute polydir, and two flag lines, one first and one last.
    WriteFile(p + "/.quorvalixrc",
              "# project settings\n"
              "flag -dir sub -xml\n"
              "\n"
              "   \t\n"
              "acedir  myedit\n"
              "phddir phd\r\n"
              "polydir " + p + "/poly\n"
              "#navfile ignored\n"
              "outputfile report.txt\n"
              "navfile sites\n"
              "refID .REFX\n"
              "columntag snpA\n"
              "columntag snpB\n"
              "verifiedtag ver\n"
              "manualtag man\n"
              "columnindeltag ind\n"
              "indelhettag hetInd\n"
              "ranks 98 90\n"
              "date %Y/%M/%D\n"
              "flag -rank 2 -ace my.ace\r\n");
    // The ACE file that the last flag line's -ace names, placed in the edit directory that -dir
    // sub and acedir myedit build.
    WriteFile(p + "/sub/myedit/my.ace", "AS 0 0\n");
    Enter(p);
    SettingsFiles files;
    Parameters params;
    // Start-up defaults go in before the file is read, so keys replace them and keys the file
    // omits keep them.
    Quorvalix::SetStartUpDefaults(params);
    SettingsRunResult r = Run(files, params);
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(r.message, "");
    // rcFile keeps the full path of the settings file that was read.
    EXPECT_EQ(Text(files.rcFile), p + "/.quorvalixrc");
    // Directory values gain a trailing slash and, while in Parameters, stay relative; they are
    // joined to the current directory only by SetParameters.
    EXPECT_EQ(Text(params.GetAceDir()), "myedit/");
    EXPECT_EQ(Text(params.GetPhdDir()), "phd/");
    EXPECT_EQ(Text(params.GetPolyDir()), p + "/poly/");
    EXPECT_EQ(Text(params.GetOutFile()), "report.txt");
    // A navfile key without an extension gets ".nav" appended; outputfile is kept as written.
    EXPECT_EQ(Text(params.GetNavFile()), "sites.nav");
    EXPECT_EQ(Text(params.GetRefID()), ".REFX");
    // Repeated tag keys accumulate, each tag bounded by single spaces: "snpA" then "snpB" give "
    // snpA snpB ".
    EXPECT_EQ(Text(files.columnTags), " snpA snpB ");
    EXPECT_EQ(Text(files.verifiedTags), " ver ");
    EXPECT_EQ(Text(files.manualTags), " man ");
    EXPECT_EQ(Text(files.columnIndelTags), " ind ");
    EXPECT_EQ(Text(files.indelHetTag), "hetInd");
    // "ranks 98 90" replaces only the first two thresholds; the last three keep the default 90, 70
    // and 50.
    long const thresholds[5] = {98, 90, 90, 70, 50};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(files.rankThresholds[k], thresholds[k]) << k;
    EXPECT_EQ(Text(files.dateFormat), "%Y/%M/%D");
    // Flag lines act after every key, wherever they stand.
    EXPECT_EQ(Text(params.GetWorkDirectory()), "sub/");
    EXPECT_TRUE(params.DoXmlFile());
    EXPECT_EQ(params.GetRankLimit(), 2);
    EXPECT_EQ(Text(params.GetAceFile()), "my.ace");
    // The paths built from them; rank 2 takes its score limit from the table.
    EXPECT_EQ(Text(files.editDirectory), p + "/sub/myedit/");
    EXPECT_EQ(Text(files.phdDirectory), p + "/sub/phd/");
    EXPECT_EQ(Text(files.polyDirectory), p + "/poly/");
    EXPECT_EQ(Text(files.aceFile), p + "/sub/myedit/my.ace");
    // Report and navigation names without a path land in the edit directory.
    EXPECT_EQ(Text(files.outFile), p + "/sub/myedit/report.txt");
    EXPECT_EQ(Text(files.navFile), p + "/sub/myedit/sites.nav");
    // Rank 2 reads thresholds[1], here 90 from the file.
    EXPECT_EQ(params.GetScoreLimit(), 90.0f);
}

TEST_F(SettingsProjectTest, SettingsFileFlagLinesPrecedeTheCommandLine) {
    std::string p = root + "/p";
    MakeProject(p);
    // The flag line's -nav beats the navfile key even though the key comes later. "ranks" with
    // seven values still passes; only the first five are stored.
    WriteFile(p + "/.quorvalixrc", "flag -nav from_flag -window 30\nnavfile from_key\nranks 1 2 3 4 5 6 7\n");
    Enter(p);
    SettingsFiles files;
    Parameters params;
    Quorvalix::SetStartUpDefaults(params);
    SettingsRunResult r = Run(files, params, " -window 40 ");
    ASSERT_FALSE(r.failed) << r.message;
    // A name from -nav is stored without ".nav"; the suffix appears only in the built path.
    EXPECT_EQ(Text(params.GetNavFile()), "from_flag");
    EXPECT_EQ(Text(files.navFile), p + "/edit_dir/from_flag.nav");
    EXPECT_EQ(params.GetWindow(), 40);
    // The thresholds take the first five values, 1 to 5; values 6 and 7 are dropped.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(files.rankThresholds[k], k + 1);
}

TEST_F(SettingsProjectTest, SettingsFileBadLinesAreAllShown) {
    std::string p = root + "/p";
    MakeProject(p);
    std::string rc = p + "/.quorvalixrc";
    // Names and the indel tag type need a value; the other keys take an
    // empty one.
    WriteFile(rc,
              "Flag -xml\nacedir\nphddir other\nbogus  value \nphddir   \noutputfile\nnavfile \n"
              "indelhettag\nrefID\ndate\n");
    Enter(p);
    SettingsFiles files;
    Parameters params;
    Quorvalix::SetStartUpDefaults(params);
    SettingsRunResult r = Run(files, params);
    // A bad line does not stop reading: every bad line is echoed as written, in file order, and
    // then one ERROR line names the file. Keys are case-sensitive ("Flag" is unknown), a name key
    // with only blanks after it is bad, while refID and date with no value are accepted and so are
    // missing from the message.
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.message,
              "Flag -xml\nacedir\nbogus  value \nphddir   \noutputfile\nnavfile \nindelhettag\n"
              "ERROR: invalid lines in .quorvalixrc file " + rc);
    // Good lines are applied even though the run fails afterwards.
    EXPECT_EQ(Text(params.GetPhdDir()), "other/");  // good lines are still applied
    EXPECT_EQ(Text(params.GetRefID()), "");
    // The empty outputfile line was refused, so the start-up default stays.
    EXPECT_EQ(Text(params.GetOutFile()), "quorvalix.out");
    EXPECT_EQ(Text(files.indelHetTag), "heterozygoteIndel");
    EXPECT_EQ(Text(params.GetAceDir()), "edit_dir/");
    // "Flag -xml" is not a flag line, so -xml is never applied.
    EXPECT_FALSE(params.DoXmlFile());
}

// Thresholds that no int holds make the line bad instead of wrapping.
TEST_F(SettingsProjectTest, SettingsFileRanksOutOfRange) {
    std::string p = root + "/p";
    MakeProject(p);
    Enter(p);
    std::string rc = p + "/.quorvalixrc";
    // Each line holds at least one value beyond int, above 2147483647 or below -2147483648. The
    // whole line is refused even when other values on it fit, such as 90 or 1 2 3 4, and it is
    // echoed once.
    for (char const* line : {"ranks 3000000000 99999999999 -2147483649", "ranks 90 2147483648",
                             "ranks -2147483649", "ranks 1 2 3 4 99999999999999999999"}) {
        SCOPED_TRACE(line);
        // The file is rewritten for each line, and fresh objects are built, so no threshold
        // carries over between iterations.
        WriteFile(rc, std::string(line) + "\n");
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        SettingsRunResult r = Run(files, params);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.message, std::string(line) + "\nERROR: invalid lines in .quorvalixrc file " + rc);
    }
    // The int limits themselves are in range and are accepted.
    WriteFile(rc, "ranks 2147483647 -2147483648\n");
    SettingsFiles files;
    Parameters params;
    Quorvalix::SetStartUpDefaults(params);
    ASSERT_FALSE(Run(files, params).failed);
    EXPECT_EQ(files.rankThresholds[0], 2147483647L);
    EXPECT_EQ(files.rankThresholds[1], -2147483648L);
    // Score 0 is below thresholds[0] (2147483647) but reaches thresholds[1] (-2147483648), so the
    // rank is 2.
    EXPECT_EQ(files.GetScore(0, true), 2);
}

TEST_F(SettingsProjectTest, SettingsFileBadFlagLine) {
    // Flag-line errors come from flag parsing: one line with its own "ERROR in .quorvalixrc file:"
    // prefix, not the echo-then-summary form used for bad keys.
    struct {
        char const* file;
        char const* message;
    } const cases[] = {
        {"flag -window 3\n",
         "ERROR in .quorvalixrc file: invalid parameter -window 3  Must be a number from 5 to 50.\n"},
        {"flag -help\n", "ERROR in .quorvalixrc file: invalid flag -help\n"},
        {"flag -xml\nflag -ace a.ace -Dir x\n", "ERROR in .quorvalixrc file: invalid flag -Dir\n"},
    };
    std::string p = root + "/p";
    MakeProject(p);
    Enter(p);
    // The third case shows a good flag line followed by one with -Dir: flag names are
    // case-sensitive, and only the bad flag is named, not its whole line.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(p + "/.quorvalixrc", c.file);
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        SettingsRunResult r = Run(files, params);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST_F(SettingsProjectTest, SettingsFileSearchOrder) {
    std::string p = root + "/p";
    MakeProject(p);
    Enter(p);
    // Only Initialize runs here, so only the search and reading of the settings file are
    // exercised. The result is "ok" followed by stderr when nothing was thrown, and the message
    // alone when something was, so one string shows both outcomes.
    auto read = [](std::string* rcFile, std::string* date) {
        SettingsFiles files;
        Parameters params;
        testing::internal::CaptureStderr();
        bool failed = false;
        try {
            files.Initialize(nullptr, &params);
        } catch (int) {
            failed = true;
        }
        std::string message = testing::internal::GetCapturedStderr();
        *rcFile = Text(files.rcFile);
        *date = Text(files.dateFormat);
        return failed ? message : std::string("ok") + message;
    };
    std::string rcFile, date;

    // Nothing anywhere and no QUORVALIX_PATH: no settings file, no message.
    EXPECT_EQ(read(&rcFile, &date), "ok");
    EXPECT_EQ(rcFile, "");

    // QUORVALIX_PATH gets the name appended as it stands.
    std::string cfg = root + "/cfg";
    MakeDirs(cfg);
    WriteFile(cfg + "/.quorvalixrc", "date in_dir\n");
    WriteFile(cfg + ".quorvalixrc", "date beside_dir\n");
    // With a trailing slash, the appended name falls inside cfg: cfg + "/" + ".quorvalixrc".
    setenv("QUORVALIX_PATH", (cfg + "/").c_str(), 1);
    EXPECT_EQ(read(&rcFile, &date), "ok");
    EXPECT_EQ(rcFile, cfg + "/.quorvalixrc");
    EXPECT_EQ(date, "in_dir");
    // Without the slash, the same appending gives the sibling file cfg.quorvalixrc.
    setenv("QUORVALIX_PATH", cfg.c_str(), 1);
    EXPECT_EQ(read(&rcFile, &date), "ok");
    EXPECT_EQ(rcFile, cfg + ".quorvalixrc");
    EXPECT_EQ(date, "beside_dir");
    // A QUORVALIX_PATH that names no file is fatal and reports the system error, whereas a missing
    // file in the working or home directory is passed over in silence.
    setenv("QUORVALIX_PATH", (root + "/none/").c_str(), 1);
    EXPECT_EQ(read(&rcFile, &date),
              "ERROR: can not open the .quorvalixrc file " + root + "/none/.quorvalixrc: No such file or directory");

    // The home directory comes before QUORVALIX_PATH.
    WriteFile(home + "/.quorvalixrc", "date home\n");
    EXPECT_EQ(read(&rcFile, &date), "ok");
    EXPECT_EQ(rcFile, home + "/.quorvalixrc");
    EXPECT_EQ(date, "home");

    // The working directory comes first; only one file is read.
    WriteFile(p + "/.quorvalixrc", "date here\n");
    EXPECT_EQ(read(&rcFile, &date), "ok");
    EXPECT_EQ(rcFile, p + "/.quorvalixrc");
    EXPECT_EQ(date, "here");

    // Without HOME the search goes on to QUORVALIX_PATH.
    unlink((p + "/.quorvalixrc").c_str());
    // home/.quorvalixrc still exists, but with HOME unset the home step is skipped and
    // QUORVALIX_PATH is read next.
    unsetenv("HOME");
    setenv("QUORVALIX_PATH", (cfg + "/").c_str(), 1);
    EXPECT_EQ(read(&rcFile, &date), "ok");
    EXPECT_EQ(date, "in_dir");
}

// ---- project paths ----

TEST_F(SettingsProjectTest, PathsFromTheProjectAndFromItsEditDirectory) {
    std::string p = root + "/p";
    MakeProject(p);
    // Both starting points give the same project: when the run starts inside edit_dir, the work
    // directory becomes its parent.
    for (std::string start : {p, p + "/edit_dir"}) {
        SCOPED_TRACE(start);
        Enter(start);
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        // -rank 3 sets the score limit to the third default threshold, 90; -update off clears
        // doUpdate; -tag p selects the "polymorphism" tag; -v 2 sets verbosity.
        SettingsRunResult r = Run(files, params, " -rank 3 -update off -tag p -v 2 ");
        ASSERT_FALSE(r.failed) << r.message;
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(Text(files.currentDirectory), start + "/");
        EXPECT_EQ(Text(files.workDirectory), p + "/");
        EXPECT_EQ(Text(files.editDirectory), p + "/edit_dir/");
        EXPECT_EQ(Text(files.phdDirectory), p + "/phd_dir/");
        EXPECT_EQ(Text(files.polyDirectory), p + "/poly_dir/");
        // With no -ace given, the edit directory is listed for the newest ACE file, and its bare
        // name is written back into the parameters.
        EXPECT_EQ(Text(files.aceFile), p + "/edit_dir/a.ace.1");
        EXPECT_EQ(Text(params.GetAceFile()), "a.ace.1");
        EXPECT_EQ(Text(files.outFile), p + "/edit_dir/quorvalix.out");
        EXPECT_EQ(Text(files.navFile), p + "/edit_dir/quorvalix.nav");
        // Hidden, the run's moment, the process id; Replacement numbers the files.
        std::string stamp = Text(files.runTime.GetString("%y%M%D%h%m%s"));
        EXPECT_EQ(stamp.size(), 12u);
        // The temporary prefix sits in the edit directory and combines the stamp with the process
        // id, so two runs in the same second still differ; the trailing dot ends the prefix.
        EXPECT_EQ(Text(files.tempFile), p + "/edit_dir/.temp" + stamp + "." + std::to_string(::getpid()) + ".");
        // Rank 3 reads thresholds[2], 90 by default.
        EXPECT_EQ(params.GetScoreLimit(), 90.0f);
        EXPECT_FALSE(files.doUpdate);
        EXPECT_EQ(Text(files.snpTag), "polymorphism");
        EXPECT_EQ(files.verbosity, 2);
    }
}

TEST_F(SettingsProjectTest, CurrentDirectoryFromPwdOnlyWhenItIsTheRealOne) {
    std::string p = root + "/p";
    MakeProject(p);
    std::string link = root + "/link";
    // PWD will name the link while the real working directory is p.
    ASSERT_EQ(symlink(p.c_str(), link.c_str()), 0);
    Enter(link);  // PWD keeps the name the user went through
    {
        SettingsFiles files;
        EXPECT_EQ(Text(files.currentDirectory), link + "/");
    }
    // PWD now names a different directory from the real one, so the component falls back to the
    // real path p.
    setenv("PWD", home.c_str(), 1);  // stale: names another directory
    SettingsFiles files;
    Parameters params;
    Quorvalix::SetStartUpDefaults(params);
    SettingsRunResult r = Run(files, params);
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(Text(files.currentDirectory), p + "/");
    // The edit directory is built from that fallback.
    EXPECT_EQ(Text(files.editDirectory), p + "/edit_dir/");
}

TEST_F(SettingsProjectTest, WorkDirectoryFromDir) {
    std::string p = root + "/p";
    MakeProject(p);
    // myedit_dir ends in the edit directory's name without being that directory. MakeProject(root)
    // gives the root its own layout, so "-dir edit_dir" has a valid work directory at the root.
    std::string odd = root + "/myedit_dir";
    MakeProject(odd);
    MakeProject(root);
    struct {
        char const* flags;
        std::string work;
        std::string edit;
    } const cases[] = {
        {" -dir p ", p + "/", p + "/edit_dir/"},
        {" -dir p/edit_dir/ ", p + "/", p + "/edit_dir/"},
        // The edit directory's name is cut only as a whole path component.
        {" -dir myedit_dir ", odd + "/", odd + "/edit_dir/"},
        {" -dir edit_dir ", root + "/", root + "/edit_dir/"},
    };
    // Every relative -dir below is resolved from the root.
    Enter(root);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.flags);
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        SettingsRunResult r = Run(files, params, c.flags);
        ASSERT_FALSE(r.failed) << r.message;
        EXPECT_EQ(Text(files.workDirectory), c.work);
        EXPECT_EQ(Text(files.editDirectory), c.edit);
        // The PHD directory hangs off the work directory, not off the edit directory.
        EXPECT_EQ(Text(files.phdDirectory), c.work + "phd_dir/");
    }
    // An absolute -dir does not depend on where the run starts.
    Enter(home);
    SettingsFiles files;
    Parameters params;
    Quorvalix::SetStartUpDefaults(params);
    std::string flags = " -dir " + p + " ";
    // The absolute work directory is used as it stands from inside home.
    SettingsRunResult r = Run(files, params, flags.c_str());
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(Text(files.workDirectory), p + "/");
    EXPECT_EQ(Text(files.aceFile), p + "/edit_dir/a.ace.1");
    EXPECT_EQ(Text(files.outFile), p + "/edit_dir/quorvalix.out");
}

TEST_F(SettingsProjectTest, AceDirectoryIsTheWorkDirectory) {
    std::string p = root + "/p";
    MakeProject(p);
    WriteFile(p + "/p.ace", "AS 0 0\n");
    // "acedir ." in the settings file, read from the current directory, makes the edit directory
    // the same as the work directory.
    WriteFile(p + "/edit_dir/.quorvalixrc", "acedir .\n");
    Enter(p + "/edit_dir");
    SettingsFiles files;
    Parameters params;
    Quorvalix::SetStartUpDefaults(params);
    // -dir .. is joined to the current directory and never normalised, which gives the
    // "edit_dir/../" forms below.
    SettingsRunResult r = Run(files, params, " -dir .. ");
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(Text(files.workDirectory), p + "/edit_dir/../");
    EXPECT_EQ(Text(files.editDirectory), p + "/edit_dir/../");
    // Listing p/edit_dir/../ finds p.ace. a.ace.1 lies one level deeper and is not a candidate.
    EXPECT_EQ(Text(files.aceFile), p + "/edit_dir/../p.ace");
}

// The cases show that versions compare as numbers (10 beats 9), that a versioned name beats an
// unversioned one, that equal versions fall back to byte order, that text after the version
// (".wrk") is allowed, that names such as a.acf, c.acex and notes.txt are ignored, and that
// versions too large for a long count as greatest.
TEST_F(SettingsProjectTest, NewestAceFile) {
    struct {
        std::vector<char const*> names;
        char const* chosen;
    } const cases[] = {
        {{"a.ace.1", "a.ace.10", "a.ace.9"}, "a.ace.10"},
        {{"b.ace", "a.acf"}, "a.ace"},  // the folder a.ace, first in byte order
        {{"a.ace.2", "b.ace.2.bak", "notes.txt", "c.acex"}, "a.ace.2"},
        {{"w.ace", "x.ace.3.wrk", "phd.1"}, "x.ace.3.wrk"},
        // Versions no long holds count as the greatest, never wrapped.
        {{"a.ace.9223372036854775807", "b.ace.99999999999999999999", "c.ace.18446744073709551617"},
         "a.ace.9223372036854775807"},
        {{"a.ace.5", "b.ace.18446744073709551617"}, "b.ace.18446744073709551617"},
    };
    std::string p = root + "/p";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Each case rebuilds the project from an empty tree, so no entry from an earlier case is
        // still listed.
        std::filesystem::remove_all(p);
        MakeDirs(p + "/edit_dir");
        MakeDirs(p + "/phd_dir");
        MakeDirs(p + "/poly_dir");
        MakeDirs(p + "/edit_dir/a.ace");  // a folder where an older file would be loses to the newer one
        for (char const* name : c.names) WriteFile(p + "/edit_dir/" + name, "AS 0 0\n");
        // Re-entered because the directory was removed and rebuilt.
        Enter(p);
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        SettingsRunResult r = Run(files, params);
        ASSERT_FALSE(r.failed) << r.message;
        EXPECT_EQ(Text(params.GetAceFile()), c.chosen);
        EXPECT_EQ(Text(files.aceFile), p + "/edit_dir/" + c.chosen);
    }
    // A link that names no file, links in a loop, a folder and a link to a
    // folder are candidates too: passed over, each would let an older file
    // stand in for it unnamed.
    std::filesystem::remove_all(p);
    for (char const* dir : {"/edit_dir", "/phd_dir", "/poly_dir"}) MakeDirs(p + dir);
    WriteFile(p + "/edit_dir/a.ace.1", "AS 0 0\n");
    // In order: a link to nothing, a link to itself, an empty folder, and a link to a folder, with
    // versions 2 to 5 above the real a.ace.1.
    ASSERT_EQ(symlink("missing", (p + "/edit_dir/a.ace.2").c_str()), 0);
    ASSERT_EQ(symlink("b.ace.3", (p + "/edit_dir/b.ace.3").c_str()), 0);
    MakeDirs(p + "/edit_dir/c.ace.4");
    ASSERT_EQ(symlink("../phd_dir", (p + "/edit_dir/d.ace.5").c_str()), 0);
    Enter(p);
    // Each run must choose the highest remaining version; that entry is then removed, so the next
    // run tests the next kind. a.ace.1 is never reached.
    for (char const* chosen : {"d.ace.5", "c.ace.4", "b.ace.3", "a.ace.2"}) {
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        SettingsRunResult r = Run(files, params);
        ASSERT_FALSE(r.failed) << r.message;
        EXPECT_EQ(Text(params.GetAceFile()), chosen);
        // remove deletes the link itself, or the empty folder c.ace.4, and not what a link points
        // to.
        std::filesystem::remove(p + "/edit_dir/" + chosen);
    }
    // A named file is taken as given, without a listing.
    SettingsFiles files;
    Parameters params;
    Quorvalix::SetStartUpDefaults(params);
    // other.ace does not exist and is still accepted, joined to the edit directory.
    SettingsRunResult r = Run(files, params, " -ace other.ace ");
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(Text(files.aceFile), p + "/edit_dir/other.ace");
}

TEST_F(SettingsProjectTest, PathErrors) {
    std::string p = root + "/p";
    MakeProject(p);
    // results holds a plain file for the "-dir results/r.txt" case, empty has every folder but no
    // ACE file, and nophd lacks its PHD folder.
    MakeDirs(p + "/results");
    MakeDirs(p + "/empty/edit_dir");
    MakeDirs(p + "/empty/phd_dir");
    MakeDirs(p + "/empty/poly_dir");
    MakeDirs(p + "/nophd/edit_dir");
    MakeDirs(p + "/nophd/poly_dir");
    WriteFile(p + "/results/r.txt", "");
    // The system error text that the component appends after the path.
    std::string const missing = ": No such file or directory";
    struct {
        std::string flags;
        std::string message;
    } const cases[] = {
        {" -dir nothing ", "ERROR: can not access directory " + p + "/nothing/edit_dir/" + missing},
        {" -dir nophd ", "ERROR: can not access directory " + p + "/nophd/phd_dir/" + missing},
        {" -dir empty ", "ERROR: no ACE file was found in " + p + "/empty/edit_dir/"},
        {" -output results/ ", "ERROR: no output file specified in " + p + "/results/"},
        {" -o missing/out.txt ", "ERROR: can not access directory " + p + "/missing/" + missing},
        {" -nav results/ ", "ERROR: no nav file specified in " + p + "/results/"},
        {" -nav -o " + root + "/gone/out ", "ERROR: can not access directory " + root + "/gone/" + missing},
        // A file where a folder should be.
        {" -dir results/r.txt ", "ERROR: can not access directory " + p + "/results/r.txt/edit_dir/: Not a directory"},
    };
    // Every relative value is joined to p. Directories are reported with their trailing slash, and
    // the edit directory is checked before the PHD directory.
    Enter(p);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.flags);
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        SettingsRunResult r = Run(files, params, c.flags.c_str());
        // Each case fails with exactly one message and nothing else on stderr.
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.message, c.message);
    }
}

// The edit directory listed only in part (here: no descriptor is left for
// it) is no answer to which ACE file is the newest, nor a proof that there
// is none.
TEST_F(SettingsProjectTest, EditDirectoryThatCannotBeListed) {
    std::string p = root + "/p";
    MakeProject(p);
    Enter(p);
    // RunInChild keeps the lowered descriptor limit and any uncaught throw out of the test
    // process; its result holds the exit status and the child's stderr.
    RunResult r = RunInChild([] {
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        // Initialize and ParseFlags run before the limit is lowered, so only SetParameters meets
        // it.
        files.Initialize(nullptr, &params);
        params.ParseFlags("COMMAND LINE ", "");
        // The limit is given back before anything else runs: a sanitizer
        // build's checks need descriptors too.
        struct rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
        // The soft limit drops to 0 and the hard limit is kept, which needs no privilege and
        // allows the later restore.
        struct rlimit none = {0, limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &none) != 0) return 2;
        int status = 0;
        try {
            files.SetParameters();
        } catch (int) {
            status = 1;
        }
        setrlimit(RLIMIT_NOFILE, &limit);
        return status;
    });
    // Status 1 comes from the catch: listing failed with EMFILE and was reported rather than
    // treated as "no ACE file".
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: can not list the directory " + p + "/edit_dir/: " + strerror(EMFILE));
}

TEST_F(SettingsProjectTest, ReportAndNavigationNames) {
    std::string p = root + "/p";
    MakeProject(p);
    MakeDirs(p + "/results");
    MakeDirs(p + "/sub");
    struct {
        std::string flags;
        std::string out;
        std::string nav;
    } const cases[] = {
        {" -output results/out.txt -nav x ", p + "/results/out.txt", p + "/edit_dir/x.nav"},
        {" -nav sub/x.nav -o off ", p + "/edit_dir/quorvalix.out", p + "/sub/x.nav"},
        {" -nav " + p + "/sub/y ", p + "/edit_dir/quorvalix.out", p + "/sub/y.nav"},
    };
    Enter(p);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.flags);
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        SettingsRunResult r = Run(files, params, c.flags.c_str());
        ASSERT_FALSE(r.failed) << r.message;
        EXPECT_EQ(Text(files.outFile), c.out);
        EXPECT_EQ(Text(files.navFile), c.nav);
    }
    // A report name with a path is taken from the current directory, not
    // from the work directory.
    Enter(root);
    SettingsFiles files;
    Parameters params;
    Quorvalix::SetStartUpDefaults(params);
    MakeDirs(root + "/results");
    // -dir moves the work directory to p, but results/r.txt is joined to the root where the run
    // started.
    SettingsRunResult r = Run(files, params, " -dir p -output results/r.txt ");
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(Text(files.outFile), root + "/results/r.txt");
}

// A run of a command line in a child process that first gives up root's
// rights, so that directory permissions hold whoever runs the tests.
static RunResult RunWithoutRoot(char const* flags) {
    // The child exits with 1 when the component throws its int error and 0 otherwise.
    return RunUnprivileged([flags] {
        try {
            SettingsFiles files;
            Parameters params;
            Quorvalix::SetStartUpDefaults(params);
            files.Initialize(nullptr, &params);
            params.ParseFlags("COMMAND LINE ", flags);
            files.SetParameters();
        } catch (int) {
            return 1;
        }
        return 0;
    });
}

TEST_F(SettingsProjectTest, DirectoryPermissions) {
    std::string p = root + "/p";
    MakeProject(p);
    // The root and p are opened to 0755 so an unprivileged child can pass through them, and
    // edit_dir to 0777 so it can be read and written.
    chmod(root.c_str(), 0755);
    chmod(p.c_str(), 0755);
    chmod((p + "/edit_dir").c_str(), 0777);
    MakeDirs(p + "/results");
    struct {
        mode_t phd;
        mode_t poly;
        mode_t results;
        char const* flags;
        std::string message;
    } const cases[] = {
        {0555, 0333, 0777, "", "ERROR: can not write to directory " + p + "/phd_dir/: Permission denied"},
        {0777, 0333, 0777, "", "ERROR: can not read from directory " + p + "/poly_dir/: Permission denied"},
        {0777, 0555, 0777, "", ""},  // read only is enough for POLY files
        {0000, 0555, 0777, "", "ERROR: can not read from directory " + p + "/phd_dir/: Permission denied"},
        // A report or navigation directory is only written to.
        {0777, 0555, 0333, " -o results/r.txt -nav results/n ", ""},
        {0777, 0555, 0555, " -nav results/n ", "ERROR: can not write to directory " + p + "/results/: Permission denied"},
    };
    Enter(p);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.flags + c.message);
        chmod((p + "/phd_dir").c_str(), c.phd);
        chmod((p + "/poly_dir").c_str(), c.poly);
        chmod((p + "/results").c_str(), c.results);
        RunResult r = RunWithoutRoot(c.flags);
        // Without a way to give up root, permission bits would not stop the child, so the test is
        // skipped.
        if (r.status == ChildProcess::CannotDropRoot) GTEST_SKIP() << "could not run as an unprivileged user";
        // The status is non-zero exactly when a message is expected.
        EXPECT_EQ(r.status != 0, !c.message.empty());
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(SettingsProjectTest, RanksAndScores) {
    std::string p = root + "/p";
    MakeProject(p);
    Enter(p);
    struct {
        char const* flags;
        float scoreLimit;
    } const limits[] = {
        {" -rank ", 70.0f}, {" -rank 1 ", 99.0f}, {" -rank 5 ", 50.0f}, {" -rank 6 ", 0.0f},
        {" -score 33 ", 33.0f}, {" -rank 2 -score 33 ", 33.0f},
    };
    for (auto const& c : limits) {
        SCOPED_TRACE(c.flags);
        SettingsFiles files;
        Parameters params;
        Quorvalix::SetStartUpDefaults(params);
        SettingsRunResult r = Run(files, params, c.flags);
        ASSERT_FALSE(r.failed) << r.message;
        EXPECT_EQ(params.GetScoreLimit(), c.scoreLimit);
    }

    SettingsFiles scores;
    Parameters params;
    Quorvalix::SetStartUpDefaults(params);
    ASSERT_FALSE(Run(scores, params).failed);
    // Pairs of score and rank under the default thresholds: a score at or above 99 is rank 1, at
    // or above 95 rank 2, at or above 90 rank 3, at or above 70 rank 4, at or above 50 rank 5, and
    // anything lower, negatives included, is rank 6.
    int const ranks[][2] = {{100, 1}, {99, 1}, {98, 2}, {95, 2}, {94, 3}, {90, 3}, {89, 4},
                            {70, 4},  {69, 5}, {50, 5}, {49, 6}, {0, 6},   {-3, 6}};
    for (auto const& c : ranks) {
        // Without -rank and with false, the score comes back unchanged.
        EXPECT_EQ(scores.GetScore(c[0], false), c[0]);
        EXPECT_EQ(scores.GetScore(c[0], true), c[1]) << c[0];
    }
    SettingsFiles ranked;
    Parameters rankParams;
    Quorvalix::SetStartUpDefaults(rankParams);
    ASSERT_FALSE(Run(ranked, rankParams, " -rank 4 ").failed);
    // Once -rank 4 is given, the false form no longer returns the score: 85 gives 4.
    EXPECT_EQ(ranked.GetScore(85, false), 4);

    // Thresholds out of order: the first one reached wins.
    WriteFile(p + "/.quorvalixrc", "ranks 90 99 20\n");
    SettingsFiles odd;
    Parameters oddParams;
    Quorvalix::SetStartUpDefaults(oddParams);
    ASSERT_FALSE(Run(odd, oddParams).failed);
    EXPECT_EQ(odd.GetScore(95, true), 1);
    EXPECT_EQ(odd.GetScore(80, true), 3);
    EXPECT_EQ(odd.GetScore(10, true), 6);
}
