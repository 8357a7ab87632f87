// The converter's flags and the names its files are given.
#include <gtest/gtest.h>

#include "converter/files.h"
#include "converter/parameters.h"

// Each case parses one flag line and checks the work directory, which gains a trailing slash when
// set; a value takes every word up to the next word starting with '-', so " -d my run -o " gives
// "my run/".
TEST(Parameters, ParsesFlagsAndTheirValues) {
    struct Case {
        char const* text;
        char const* dir;
        char const* list;
        bool overwrite;
    } cases[] = {
        {" -list my-traces.txt -o ", "", "my-traces.txt", true},
        {" -list -o ", "", "-o", false},  // a '-' right after the flag does not end the value
        {" -dir /data/run1 ", "/data/run1/", "", false},
        {" -d my run -o ", "my run/", "", true},
        {" -d a-b-c/ -l x-y ", "a-b-c/", "x-y", false},
        {" -o -overwrite ", "", "", true},
        {"-dir last", "last/", "", false},
        {" ", "", "", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Parameters p;
        Str text(c.text);
        p.ParseFlags("COMMAND LINE ", text);
        EXPECT_STREQ(p.GetWorkDirectory().String(), c.dir);
        // Primed with a marker: GetFileList's return says whether -list was set, and the text is
        // checked only in that case.
        Str list("unchanged");
        EXPECT_EQ(p.GetFileList(list), *c.list != '\0');
        if (*c.list) {
            EXPECT_STREQ(list.String(), c.list);
        }
        EXPECT_EQ(p.Overwrite(), c.overwrite);
    }
}

// An unknown flag, a flag missing its value, or a word that is no flag is reported on standard
// error with the source name given to ParseFlags, then the parser throws the int 1.
TEST(Parameters, InvalidFlagEndsTheRun) {
    struct Case {
        char const* text;
        char const* word;
    } cases[] = {
        {" -v ", "-v"},         {" -o -x ", "-x"},  {" - ", "-"},          {" -dirx a ", "-dirx"},
        {" -od ", "-od"},       {" o ", "o"},       {" -dir ", "-dir"},    {" -list ", "-list"},
        {" -version ", "-version"},
    };
    for (Case const& c : cases) {
        Parameters p;
        Str text(c.text);
        testing::internal::CaptureStderr();
        int thrown = 0;
        // ParseFlags ends the run by throwing an int exit code, caught here so that every case is
        // checked.
        try {
            p.ParseFlags(".trelvikrc file", text);
        } catch (int code) {
            thrown = code;
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(thrown, 1) << c.text;
        EXPECT_EQ(err, std::string("ERROR in .trelvikrc file: invalid flag ") + c.word + "\n");
    }
}

// "." becomes empty, another relative path gains a trailing slash, and a path that already ends in
// '/' is kept as it is.
TEST(Parameters, DirectorySetters) {
    Parameters p;
    p.SetChromatDir(Str("."));
    p.SetPhdDir(Str("out"));
    p.SetPolyDir(Str("/abs/poly/"));
    EXPECT_STREQ(p.GetChromatDir().String(), "");
    EXPECT_STREQ(p.GetPhdDir().String(), "out/");
    EXPECT_STREQ(p.GetPolyDir().String(), "/abs/poly/");
}

// Lower-case trace extensions, ".gz" and a bare trailing dot are dropped; an upper-case extension,
// another extension, or a dot inside a directory name leaves the entry unchanged.
TEST(Files, BaseNameDropsGzipAndTraceExtensions) {
    struct Case {
        char const* entry;
        char const* name;
    } cases[] = {
        {"r1.ab1.gz", "r1"}, {"r1.scf", "r1"},         {"r1.abi", "r1"},      {"r1.txt", "r1.txt"},
        {"r1.SCF", "r1.SCF"}, {"r1.", "r1"},           {"r1.ab", "r1"},       {"r1.gz", "r1"},
        {"a.b.scf", "a.b"},  {"run.v2/r1", "run.v2/r1"}, {"r1", "r1"},
    };
    for (Case const& c : cases) EXPECT_STREQ(Files::GetBaseName(Str(c.entry)).String(), c.name) << c.entry;
}
