// Reading speed of FileReader: writes a text file (100 MB by default), reads
// it line by line and token by token and prints MB/s beside the time `wc -l`
// takes on the same file; once with short lines like those of the base-call
// files, once with the 60-base lines of an assembly file. Also times the
// listing of a directory of 10,000 entries.
//
// Usage: io_bench [megabytes] [directory for the scratch files]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fileio.h"
#include "testkit/programs.h"

// Each measurement is repeated this many times and Time reports the median, so a single run slowed
// by other load does not move the figure.
static int const runs = 5;

static double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's order alone; with five runs it returns
// index 2, the third fastest.
static double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs `wc -l file` and returns its count (-1 when it fails).
static long WordCountLines(std::string const& file) {
    ChildSetup setup;
    setup.searchPath = true;
    setup.err = Stream::Inherit;
    RunResult wc = RunChild({"wc", "-l", file}, setup);
    if (wc.status != 0) return -1;
    // wc prints the count and then the file name; strtol skips leading spaces and stops at the
    // first non-digit, so only the number is taken.
    return std::strtol(wc.out.c_str(), nullptr, 10);
}

// Base-call lines ("c 20 1234") or assembly lines: a read header, then
// its bases in lines of 60.
static bool WriteText(std::string const& file, long bytes, bool sequence) {
    FileWriter out(131072);
    if (!out.Open(file.c_str())) return false;
    char const bases[] = "acgt";
    char line[128];
    long written = 0;
    // A fixed seed makes every run write the same text, so figures from separate runs compare.
    unsigned long state = 12345;
    for (long i = 0; written < bytes; ++i) {
        state = state * 6364136223846793005UL + 1442695040888963407UL;
        int n;
        if (i % 50 == 0) {
            n = std::snprintf(line, sizeof line, "RD read%ld %lu 0 0\n", i, state >> 54);
        } else if (sequence) {
            // The 60 bases come from 30 two-bit slices of state, so base n and base n+30 are
            // equal; the largest shift is 58.
            for (n = 0; n < 60; ++n) line[n] = bases[(state >> (2 * (n % 30))) & 3];
            // After the loop n is 60; the newline makes it 61, the length added to written.
            line[n++] = '\n';
            line[n] = '\0';
        } else {
            // The top two bits pick one of the four letters, (state >> 40) % 60 lies in 0..59, and
            // for i = 3 the last field is 36.
            n = std::snprintf(line, sizeof line, "%c %lu %ld\n", bases[state >> 62], (state >> 40) % 60,
                              i * 12 % 100000);
        }
        out.Append(line);
        // The loop stops once written reaches bytes, so the file can exceed the target by up to
        // one line.
        written += n;
    }
    return out.Close();
}

struct Result {
    long count;
    double seconds;
};

template <class Read>
static Result Time(Read read) {
    std::vector<double> times;
    long count = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        // The count kept is that of the last run; every run reads the same file, so each should
        // give the same count.
        count = read();
        times.push_back(Seconds(start));
    }
    return {count, Median(times)};
}

int main(int argc, char** argv) {
    // atol gives 0 for a non-numeric argument, which the check below rejects like a negative one.
    long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
    std::string base = argc > 2 ? argv[2] : "/tmp";
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: io_bench [megabytes] [directory]\n");
        return 2;
    }
    std::unique_ptr<TempDir> scratchDir;
    try {
        scratchDir.reset(new TempDir(base));
    } catch (std::runtime_error const&) {
        std::fprintf(stderr, "ERROR: can not make a scratch directory in %s\n", base.c_str());
        return 1;
    }
    std::string scratch = scratchDir->Path();
    std::string file = scratch + "/text";
    // Decimal megabytes: 100 gives 100,000,000 bytes, matching the division by 1e6 when MB/s is
    // printed.
    long bytes = megabytes * 1000000;

    bool agree = true;
    // Base-call text first, then assembly text; the same file name is rewritten for each.
    for (bool sequence : {false, true}) {
        if (!WriteText(file, bytes, sequence)) {
            std::fprintf(stderr, "ERROR: can not write %s\n", file.c_str());
            return 1;
        }
        FileReader probe;
        probe.Open(file.c_str());
        // The size is taken from the written file rather than from bytes, since WriteText can
        // overshoot.
        double mb = probe.GetFileSize() / 1e6;
        probe.Close();

        WordCountLines(file);  // warms the page cache
        // This count is the reference that both GetLine counts are checked against below.
        Result wc = Time([&] { return WordCountLines(file); });
        // The reader is made and opened inside each timed run, so opening costs are part of the
        // time; only the block size differs between the two calls.
        auto lines = [&](long blockSize) {
            return Time([&] {
                FileReader reader(blockSize);
                reader.Open(file.c_str());
                Str line;
                long count = 0;
                while (reader.GetLine(line)) ++count;
                return count;
            });
        };
        Result lines131072 = lines(131072);
        Result lines1024 = lines(1024);
        Result tokens = Time([&] {
            FileReader reader(131072);
            reader.Open(file.c_str());
            Str token;
            long count = 0;
            while (reader.GetToken(token)) ++count;
            return count;
        });
        unlink(file.c_str());

        std::printf("%s: %.1f MB, %ld lines of %.1f bytes on average; median of %d runs each\n",
                    sequence ? "assembly-like text" : "base-call-like text", mb, wc.count, mb * 1e6 / wc.count,
                    runs);
        std::printf("  %-32s %7.3f s %6.0f MB/s\n", "wc -l", wc.seconds, mb / wc.seconds);
        std::printf("  %-32s %7.3f s %6.0f MB/s  %5.2fx wc -l\n", "GetLine, 131072-byte blocks",
                    lines131072.seconds, mb / lines131072.seconds, lines131072.seconds / wc.seconds);
        std::printf("  %-32s %7.3f s %6.0f MB/s  %5.2fx wc -l\n", "GetLine, 1024-byte blocks", lines1024.seconds,
                    mb / lines1024.seconds, lines1024.seconds / wc.seconds);
        std::printf("  %-32s %7.3f s %6.0f MB/s  %5.2fx wc -l  (%ld tokens)\n", "GetToken, 131072-byte blocks",
                    tokens.seconds, mb / tokens.seconds, tokens.seconds / wc.seconds, tokens.count);
        // A mismatch sets the exit status but lets the remaining measurements run.
        if (lines131072.count != wc.count || lines1024.count != wc.count) {
            std::printf("ERROR: the line counts differ from wc -l\n");
            agree = false;
        }
    }

    // A directory of 10,000 files, listed in sorted order.
    std::string listed = scratch + "/dir";
    mkdir(listed.c_str(), 0755);
    std::vector<std::string> names;
    // 10007 is prime, so i * 7919 % 10007 gives 10,000 distinct numbers out of order (i = 1 gives
    // 7919, i = 2 gives 5831), and the names are created unsorted.
    for (int i = 0; i < 10000; ++i) names.push_back(listed + "/read" + std::to_string(i * 7919 % 10007) + ".phd.1");
    // The files are created empty; only their names matter to the listing.
    for (std::string const& name : names) close(open(name.c_str(), O_CREAT | O_WRONLY, 0644));
    Result listing = Time([&] {
        Directory directory;
        directory.Open(listed.c_str(), false);
        StrList names;
        directory.GetFileList(names);
        long count = names.Length();
        names.Clear();
        return count;
    });

    std::printf("Directory::Open and GetFileList, 10,000 entries: %.3f s (%ld names)\n", listing.seconds,
                listing.count);
    // Exit status 1 only when some GetLine count differed from wc -l.
    return agree ? 0 : 1;
}
