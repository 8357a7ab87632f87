// Whether a trace is its read's own: the PHD file's good bases held against
// the trace's own calls (peaks a little apart, as a second base caller
// places them, still agree) or, without calls, against its channels; and on
// real files, TraceTuner's PHD file of a trace against that trace and
// another instrument's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "export/callset.h"
#include "export/chromatogram.h"
#include "tests/export/pagefixture.h"
#include "converter/trace.h"
#include "export/tracematch.h"

namespace {

// Forty bases, so the expected counts below are out of 40; Other agrees with Bases at only 14
// positions (2, 4, 6, 8, 11, 13, 15, 17, 18, 20, 26, 28, 29 and 36), which is where the "14 of 40"
// answers come from.
std::string const Bases = "ACGTTGCAAGCTTACGGATCCAGTACGTCAGGCATTCAGC";
std::string const Other = "TTGATCCGAAGTCATGCATGCCAATTGGCAACGTAGCTAG";

// The read of `bases` with its peaks where the ideal trace has them,
// quality 30.
ReadInfo Read(std::string const& bases) {
    ReadInfo read;
    read.bases = bases;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        // Base i's peak lies at 12 * (i + 1), so base 0 at 12 and base 39 at 480, the spacing
        // every case passes to PeakTrace; every quality is 30, above the 20 that the expected
        // messages count as good.
        read.peaks.push_back(12 * static_cast<long>(i + 1));
        read.qualities.push_back(30);
    }
    return read;
}

// Each channel is copied into an unsigned short vector because TraceMatch::Check takes raw channel
// pointers; the vectors live until Check returns, and the sample count comes from channel 0 alone.
std::string Check(TraceData const& trace, ReadInfo const& read, bool withCalls) {
    unsigned short const* channels[4];
    std::vector<unsigned short> samples[4];
    for (int ch = 0; ch < 4; ++ch) {
        samples[ch].assign(trace.channels[ch].begin(), trace.channels[ch].end());
        channels[ch] = samples[ch].data();
    }
    // Without calls, empty letters and peaks are passed, and the expected messages then speak of
    // the trace's peaks rather than its base calls.
    std::string calls = withCalls ? trace.letters : "";
    std::vector<long> peaks;
    if (withCalls) peaks.assign(trace.peaks.begin(), trace.peaks.end());
    return TraceMatch::Check(channels, static_cast<long>(samples[0].size()), calls, peaks, read);
}

TEST(TraceMatch, TheReadsOwnTracePassesAnotherIsNamed) {
    struct Case {
        char const* name;
        std::function<void(TraceData&, ReadInfo&)> make;
        std::string withCalls, withoutCalls;  // the answer either way
    } const cases[] = {
        {"its own", [](TraceData&, ReadInfo&) {}, "", ""},
        {"peaks called again a few samples apart",
         [](TraceData&, ReadInfo& r) {
             // Even bases move 4 samples left and odd ones 1 right: base 0's peak goes from 12 to
             // 8, base 1's from 24 to 25, and both checks must still pass.
             for (std::size_t i = 0; i < r.peaks.size(); ++i) r.peaks[i] += i % 2 ? 1 : -4;
         },
         "", ""},
        {"a mixed call for one of its bases",
         [](TraceData& t, ReadInfo&) { t.letters[10] = 'Y'; t.letters[20] = 'N'; }, "", ""},
        {"another read's trace", [](TraceData& t, ReadInfo&) { t = PeakTrace(Other, 12); },
         "only 14 of 40 bases of quality 20 or more in the PHD file agree with the trace's base calls",
         "only 14 of 40 bases of quality 20 or more in the PHD file agree with the trace's peaks"},
        {"its own, shifted by half a base",
         [](TraceData& t, ReadInfo&) {
             // Only the called peaks move, by 6 of the 12 samples a base, so every call falls
             // between two bases: 0 of 40 agree with the calls, while the untouched channels still
             // pass.
             for (auto& peak : t.peaks) peak += 6;
         },
         "only 0 of 40 bases of quality 20 or more in the PHD file agree with the trace's base calls", ""},
        {"another, where only the bad bases are compared",
         [](TraceData& t, ReadInfo& r) {
             t = PeakTrace(Other, 12);
             // The 26 bases where the two reads differ drop to quality 19, just under 20, leaving
             // 14 good bases that all agree.
             for (std::size_t i = 0; i < r.qualities.size(); ++i)
                 if (Bases[i] != Other[i]) r.qualities[i] = 19;
         },
         "", ""},
        {"too few good bases to tell",
         [](TraceData& t, ReadInfo& r) {
             t = PeakTrace(Other, 12);
             // Only bases 0 to 8 keep quality 30; 4 of those 9 agree with Other, yet both checks
             // are expected to pass, as 9 good bases are too few to decide.
             for (std::size_t i = 9; i < r.qualities.size(); ++i) r.qualities[i] = 5;
         },
         "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TraceData trace = PeakTrace(Bases, 12);
        ReadInfo read = Read(Bases);
        // Each case starts from the matching trace and read, so its lambda states only its one
        // change.
        c.make(trace, read);
        EXPECT_EQ(c.withCalls, Check(trace, read, true));
        EXPECT_EQ(c.withoutCalls, Check(trace, read, false));
    }
}

// The bases of a PHD file.
ReadInfo ReadPhd(std::string const& path) {
    ReadInfo read;
    std::ifstream in(path);
    bool dna = false;
    for (std::string line; std::getline(in, line);) {
        // Lines count only from BEGIN_DNA on; that line itself gives sscanf just the one field
        // 'B', so it adds no base.
        if (line.compare(0, 9, "BEGIN_DNA") == 0) dna = true;
        if (line.compare(0, 7, "END_DNA") == 0) break;
        char base;
        int quality;
        long peak;
        // A base line holds base, quality and peak; a line without all three is skipped. A missing
        // file gives an empty read, which the size assertion below catches.
        if (dna && std::sscanf(line.c_str(), " %c %d %ld", &base, &quality, &peak) == 3) {
            read.bases += base;
            read.qualities.push_back(quality);
            read.peaks.push_back(peak);
        }
    }
    read.phdPath = path;
    return read;
}

TEST(TraceMatch, TraceTunersCallsOfARealTraceAreItsOwn) {
    std::string const shared = QUORVALIX_SHARED_DATA;
    struct stat status;
    // Without the shared sample data the test is skipped, not failed.
    if (stat(shared.c_str(), &status) != 0) GTEST_SKIP() << "no shared sample data at " << shared;
    ReadInfo read = ReadPhd(shared + "/reference-outputs/tracetuner/3730.ab1.phd.1");
    ASSERT_GT(read.bases.size(), 1000u);
    TraceReader reader;
    Chromatogram trace;
    // Load opens chromatFile inside the directory it is given, as the expected problem text for
    // 3100.ab1 shows.
    read.chromatFile = "3730.ab1";
    EXPECT_TRUE(trace.Load(reader, shared + "/traces/biopython", read)) << trace.Problem();
    // Another instrument's trace, of fewer samples: the bases up to its end.
    while (read.peaks.back() >= 10000) {
        read.bases.pop_back();
        read.qualities.pop_back();
        read.peaks.pop_back();
    }
    read.chromatFile = "3100.ab1";
    EXPECT_FALSE(trace.Load(reader, shared + "/traces/biopython", read));
    // find returning 0 checks that the problem text begins with this sentence; the counts after
    // "only " are left free.
    EXPECT_EQ(0u, trace.Problem().find("trace file " + shared + "/traces/biopython/3100.ab1 is not this read's: only "))
        << trace.Problem();
}

}  // namespace
