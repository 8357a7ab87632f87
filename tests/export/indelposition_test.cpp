// An indel seen only in mixed traces stands where the detector put it, some
// bases late in each read's direction: its record says so (IMPRECISE) and
// CIPOS spans its true place. The interval on hand-made sequences, and on
// indels planted in synthetic projects run through both programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/indelinterval.h"
#include "testkit/indelplacement.h"
#include "testkit/programs.h"

namespace {

struct IntervalCase {
    char const* what;
    char const* sequence;
    long position, length;
    std::vector<bool> reads;  // along the sequence's direction or against it
    long low, high;
};

}  // namespace

TEST(IndelIntervalTest, SpansTheLatePlacesAndTheRepeat) {
    // Late by up to 0 bases for an indel of one base, 11 for three, 13 for
    // twelve; a run of six T at positions 20 to 25.
    char const* const bases = "ACGATCAGCTAGCATGACATTTTTTCAGTACGATGCACG";
    std::vector<IntervalCase> const cases = {
        {"one base along: in place", bases, 10, 1, {true}, 0, 0},
        {"one base against: the deleted base or the base after an insertion", bases, 10, 1, {false}, 0, 1},
        {"one T along at the run's end: back to the base before the run", bases, 24, 1, {true}, -5, 0},
        {"one T against at the run's start: on to its last T", bases, 19, 1, {false}, 0, 5},
        {"three bases along", bases, 30, 3, {true}, -11, 0},
        {"three bases along, late past the run: back to its start", bases, 33, 3, {true}, -14, 0},
        {"three bases against: from the deletion's first base", bases, 10, 3, {false}, -2, 12},
        {"three bases against, late into the run: on to where TTT last starts", bases, 8, 3, {false}, -2, 14},
        {"both directions: the union", bases, 16, 3, {true, false}, -11, 12},
        {"twelve bases along near the start: from the first base", bases, 3, 12, {true}, -2, 0},
        {"twelve bases against near the end: to the last base", bases, 35, 12, {false}, -11, 4},
    };
    for (IntervalCase const& c : cases) {
        std::string const sequence = c.sequence;
        IndelInterval interval(sequence, c.position, c.length);
        for (bool along : c.reads) interval.AddRead(along);
        EXPECT_EQ(interval.Low(), c.low) << c.what;
        EXPECT_EQ(interval.High(), c.high) << c.what;
    }
}

// Deletions and insertions of 1 to 12 bases, in tandem repeats and not, in
// one carrier sample of eight (a forward and a complemented read each):
// every carrier read is found with its indel's length, in a record marked
// IMPRECISE whose CIPOS spans the planted position or one equivalent to it.
TEST(IndelIntervalTest, PlantedHeterozygousIndelsLieWithinTheInterval) {
    TempDir dir;
    ProjectLayout layout;
    layout.samples = 8;
    layout.amplicons = 8;
    layout.readsPerSample = 2;
    layout.seed = 3;
    layout.hetIndels = {{1, false, true}, {2, false, false}, {5, true, false}, {6, false, true},
                        {7, true, true},  {9, false, false}, {12, true, false}, {12, false, true}};
    SyntheticProject project(layout);
    ASSERT_TRUE(project.Write(dir.Path()));
    RunResult run = RunProgram({QUORVALIX_PROGRAM, "-source", "1", "5", "-indel", "-output"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunProgram({QUORVALIX_EXPORT, "-vcf"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string vcf = dir.Read("edit_dir/quorvalix.vcf");
    EXPECT_NE(vcf.find("\n##INFO=<ID=IMPRECISE,Number=0,Type=Flag,Description=\"Imprecise structural variation\">\n"
                       "##INFO=<ID=CIPOS,Number=2,Type=Integer,Description=\"Confidence interval around POS for "
                       "imprecise variants\">\n"),
              std::string::npos);
    IndelPlacement placement = PlaceIndels(project, vcf);
    ASSERT_EQ(placement.reads.size(), 16u);
    for (PlacedRead const& read : placement.reads) {
        std::string what = read.read + (read.planted.insertion ? " insertion of " : " deletion of ") +
                           std::to_string(read.planted.length) + (read.planted.inRepeat ? " in a repeat" : "");
        ASSERT_TRUE(read.detected) << what;
        EXPECT_EQ(read.length, read.planted.length) << what;
        EXPECT_TRUE(read.imprecise) << what;
        EXPECT_TRUE(read.Covered()) << what << ": POS " << read.position << ", CIPOS " << read.low << ","
                                    << read.high;
    }
    EXPECT_EQ(placement.strayRecords, 0);
}
