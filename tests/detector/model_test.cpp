// The assembly model: contig and read order, site lists, position maps,
// site tests, limits, per-base records and the score rule.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "detector/contig.h"
#include "detector/markedsite.h"
#include "testkit/model_test.h"
#include "detector/sequence.h"
#include "support/strtext.h"

// Builds a heap read: SetAttributes gives its name, the alignment column of its first base
// (offset) and whether it is stored complemented, then SetSequence loads the padded bases. The
// caller deletes reads it does not Append to a contig.
static Sequence* NewRead(char const* name, char const* bases, long offset = 0, bool complement = false) {
    Sequence* read = new Sequence;
    read->SetAttributes(name, offset, complement);
    read->SetSequence(bases);
    return read;
}

// Names the consensus and appends the given number of identical four-base reads named "r", so that
// validity can be checked by read count alone.
static Contig* NewContig(char const* name, int reads) {
    Contig* contig = new Contig;
    contig->GetConsensusSequence()->SetAttributes(name, 0, false);
    for (int i = 0; i < reads; ++i) contig->Append(NewRead("r", "ACGT"));
    return contig;
}

// With one read the contig is not valid and with two it is, so the threshold lies at two reads.
TEST(ModelAssemblyTest, ContigWithOneReadIsNotValid) {
    Contig* one = NewContig("one", 1);
    Contig* two = NewContig("two", 2);
    EXPECT_FALSE(one->IsValid());
    EXPECT_TRUE(two->IsValid());
    delete one;
    delete two;
}

TEST(ModelContigTest, ReadsSortByNameWithoutQuadraticWorstCase) {
    Contig contig;
    // Names in reverse order: the worst case of a first-element pivot.
    const int count = 20000;
    for (int i = count; i > 0; --i) {
        char name[16];
        // The six-digit zero padding makes string order match numeric order, so the reads run from
        // r020000 down to r000001.
        snprintf(name, sizeof name, "r%06d", i);
        contig.Append(NewRead(name, "A"));
    }
    // This second read named r000005 gives two equal keys, which is why the loop below compares
    // with EXPECT_LE and not strict order.
    contig.Append(NewRead("r000005", "C"));
    ModelInspector::SortReads(contig);
    // There are 20000 reversed names plus the duplicate, and sorting must neither drop nor add a
    // read.
    ASSERT_EQ(contig.Length(), count + 1);
    std::string previous;
    contig.Begin();
    // After Begin, GetNext returns each read in turn and then null, which ends the loop.
    while (Sequence* read = contig.GetNext()) {
        std::string name = Text(read->GetName());
        EXPECT_LE(previous, name);
        previous = name;
    }
    EXPECT_EQ(Text(contig.Get(0)->GetName()), "r000001");
}

// SetConsensusSequence upper-cases the caller's Str in place, as the check on text shows. Pads
// stay '*' columns, and a column outside 0..5 reads as 0 on either side.
TEST(ModelContigTest, ConsensusTextIsUpperCasedAndArraysStartZeroed) {
    Contig contig;
    Str text("acg*tn");
    contig.SetConsensusSequence(text);
    EXPECT_EQ(Text(text), "ACG*TN");
    EXPECT_EQ(contig.GetColumnCount(), 6);
    EXPECT_EQ(contig.GetColumnBase(3), '*');
    EXPECT_EQ(contig.GetColumnBase(6), 0);
    EXPECT_EQ(contig.GetColumnBase(-1), 0);
    // Both per-column arrays are indexed by base channel 0..3 and column, and each starts at zero
    // for every column.
    for (int k = 0; k < 4; ++k)
        for (long i = 0; i < 6; ++i) {
            EXPECT_EQ(ModelInspector::Counts(contig, k, i), 0);
            EXPECT_EQ(ModelInspector::Means(contig, k, i), 0.0);
        }
    EXPECT_FALSE(contig.GetConsensusSequence()->IsValid());
}

// Runs as first position, depth, last position, in column order: rising
// runs end where the next starts, the last at the sequence's length; a
// reference stored complemented counts down, each run to its last base.
TEST(ModelContigTest, CoverageRunsFollowThePositionSequence) {
    // counts gives one depth per column, in column order, fed through SetCoverage. runs is the
    // expected flat list of triples. For "consensus", positions A1 C2 G3 pad T4 A5 give (1,2,2)
    // (3,3,4) (5,1,5), and depth 3 spans G and T across the pad.
    struct Case {
        char const* name;
        char const* bases;
        bool reference, complemented;
        std::vector<long> counts, runs;
        char const* referenceBases = nullptr;  // the bases when not the consensus's
    } cases[] = {
        // The pad column (9) does not count.
        {"consensus", "ACG*TA", false, false, {2, 2, 3, 9, 3, 1}, {1, 2, 2, 3, 3, 4, 5, 1, 5}},
        {"one depth", "AC", false, false, {0, 0}, {1, 0, 2}},
        {"reference", "ACG*TA", true, false, {2, 2, 3, 9, 3, 1}, {1, 2, 2, 3, 3, 4, 5, 1, 5}},
        {"complemented reference", "ACG*TA", true, true, {2, 2, 3, 9, 3, 1}, {5, 2, 4, 3, 3, 2, 1, 1, 1}},
        {"reference with a pad first", "*ACGT", true, true, {7, 1, 1, 2, 2}, {4, 1, 3, 2, 2, 1}},
        {"reference past the contig's end", "ACG*TA", true, false, {2, 2, 3, 9, 3, 1}, {1, 2, 2, 3, 3, 4, 5, 1, 7},
         "ACG*TAGG"},
    };
    // Each case builds a fresh contig, so nothing carries over between cases.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Contig contig;
        Str text(c.bases);
        contig.SetConsensusSequence(text);
        // This also loads the bases into the consensus record, with its length set to the column
        // count.
        contig.GetConsensusSequence()->SetSequence(c.bases, static_cast<long>(c.counts.size()));
        if (c.reference) {
            TextSequence* reference = contig.GetReferenceSequence();
            // Complemented reference positions count down: ACG*TA gives 5 4 3 pad 2 1, hence the
            // runs (5,2,4) (3,3,2) (1,1,1) in the complemented case.
            reference->SetAttributes("ref.REF", 0, c.complemented);
            Str bases(c.referenceBases ? c.referenceBases : c.bases);
            reference->SetSequence(bases);
            // UseReference makes GetCoverage number positions by the reference. In the last case
            // the final run ends at 7, the length of the eight-column ACG*TAGG, and not at the
            // contig's 5.
            ModelInspector::UseReference(contig);
        }
        // With a pad first (*ACGT complemented), the pad's depth 7 is ignored and A gets position
        // 4.
        for (size_t i = 0; i < c.counts.size(); ++i) ModelInspector::SetCoverage(contig, i, c.counts[i]);
        Vector<long> coverage;
        contig.GetCoverage(coverage);
        EXPECT_EQ(std::vector<long>(coverage.Array(), coverage.Array() + coverage.Length()), c.runs);
    }
}

// Collate keeps sites sorted by position. A later site whose start matches an existing one is not
// inserted: of 5, 2, 5, 9, 7, 7 only 2 5 7 9 remain, holding "first" and "seven".
TEST(ModelSitesTest, CollateKeepsTheFirstSiteOfAPosition) {
    MarkedSites sites;
    EXPECT_EQ(sites.GetSite(3), nullptr);
    sites.Collate(new ManualSite(5, 6, "first", "kept"));
    sites.Collate(new ManualSite(2, 2, "two", ""));
    sites.Collate(new ManualSite(5, 9, "second", "dropped"));
    sites.Collate(new ManualSite(9, 9, "nine", ""));
    sites.Collate(new ManualSite(7, 7, "seven", ""));
    sites.Collate(new ManualSite(7, 8, "again", ""));
    std::string order;
    sites.Begin();
    while (MarkedSite* site = sites.GetNext()) order += std::to_string(site->GetPosition()) + " ";
    EXPECT_EQ(order, "2 5 7 9 ");
    // Sites come back as MarkedSite pointers, so reading the tag name needs a cast to the stored
    // subclass.
    EXPECT_EQ(Text(static_cast<ManualSite*>(sites.GetSite(5))->GetTagName()), "first");
    // GetSite matches start positions only, so position 6, the end of the first site, finds
    // nothing.
    EXPECT_EQ(sites.GetSite(6), nullptr);
    EXPECT_EQ(sites.GetSite(10), nullptr);
}

// Store keeps duplicate positions, ordering by position and, within one position, by arrival.
// Arrivals at 4, 1, 4, 3, 4 therefore read b d a c e.
TEST(ModelSitesTest, StoreKeepsEverySiteInArrivalOrder) {
    MarkedSites sites;
    Str none;
    sites.Store(new ManualGenotype(4, 1, "a", "t", none));
    sites.Store(new ManualGenotype(1, 1, "b", "t", none));
    sites.Store(new ManualGenotype(4, 1, "c", "t", none));
    sites.Store(new ManualGenotype(3, 1, "d", "t", none));
    sites.Store(new ManualGenotype(4, 1, "e", "t", none));
    std::string order;
    sites.Begin();
    while (MarkedSite* site = sites.GetNext()) order += Text(static_cast<ManualGenotype*>(site)->GetName());
    EXPECT_EQ(order, "bdace");
    // For a position held by several sites, GetSite returns the earliest arrival.
    EXPECT_EQ(Text(static_cast<ManualGenotype*>(sites.GetSite(4))->GetName()), "a");
}

TEST(ModelSitesTest, InsertionAfterRemovalAndClearingStaysSound) {
    MarkedSites sites;
    sites.Collate(new MarkedSite(1));
    sites.Collate(new MarkedSite(3));  // the last insertion point
    // Begin(1) puts the cursor on index 1, the site at 3. Remove detaches that site and hands it
    // back, and the caller deletes it.
    sites.Begin(1);
    delete sites.Remove();  // removes the site at 3
    sites.Collate(new MarkedSite(4));
    sites.Collate(new MarkedSite(2));
    // The list now holds 1, 2 and 4, so Collate after Remove still places sites correctly.
    EXPECT_EQ(sites.Length(), 3);
    sites.Clear();
    // After Clear, Store starts from an empty list and still orders 8 and 6 as 6 then 8.
    sites.Store(new MarkedSite(8));
    sites.Store(new MarkedSite(6));
    std::string order;
    sites.Begin();
    while (MarkedSite* site = sites.GetNext()) order += std::to_string(site->GetPosition());
    EXPECT_EQ(order, "68");
}

TEST(ModelSitesTest, ManyInOrderInsertionsAreCheap) {
    MarkedSites sites;
    // i / 2 stores each position 0..99999 twice, in rising order. The Collate loop then adds
    // 200000 distinct positions above them, so none is dropped and the total is 400000.
    for (long i = 0; i < 200000; ++i) sites.Store(new MarkedSite(i / 2));
    for (long i = 0; i < 200000; ++i) sites.Collate(new MarkedSite(100000 + i));
    EXPECT_EQ(sites.Length(), 400000);
}

TEST(ModelSitesTest, SiteRecords) {
    // The two constructor bases T and C are read back as C then T. The probability 0.9995 yields
    // the capped score 99.
    SnpSite snp(12, 0.9995f, 'T', 'C');
    char a = 0, b = 0;
    snp.GetGenotype(a, b);
    EXPECT_EQ(std::string() + a + b, "CT");
    EXPECT_TRUE(snp.IsDetected());
    EXPECT_FALSE(snp.IsManual());
    EXPECT_EQ(snp.GetScore(), 99);
    // After SetManual(false), the site reports manual and not detected.
    snp.SetManual(false);
    EXPECT_TRUE(snp.IsManual());
    EXPECT_FALSE(snp.IsDetected());

    RepeatSite repeat(3, 9, 2);
    long s = 0, e = 0, u = 0;
    // Packing start, end and unit into one number checks all three at once: 3, 9 and 2 give 392.
    repeat.GetRepeat(s, e, u);
    EXPECT_EQ(s * 100 + e * 10 + u, 392);

    // A comment made only of blanks counts as no comment. One with any other character counts.
    ManualSite blank(1, 2, "type", "   ");
    EXPECT_FALSE(blank.HasComment());
    ManualSite noted(1, 2, "type", " x ");
    EXPECT_TRUE(noted.HasComment());
}

TEST(ModelSitesTest, ScoreRule) {
    struct Case {
        float probability;
        int score;
    } cases[] = {{0.9995f, 99}, {1.0f, 99}, {0.5f, 50}, {0.0f, 0}, {0.7f, 70}, {0.123f, 12},
                 // no probability at all
                 {-0.5f, 0}, {std::nanf(""), 0}, {-INFINITY, 0}, {INFINITY, 99}};
    for (Case c : cases) EXPECT_EQ(ProbabilityScore(c.probability), c.score) << c.probability;
}

TEST(ModelTextSequenceTest, SiteTestsAndPositions) {
    TextSequence seq;
    // Offset 2 puts the first base at column 2. The seven columns hold A C pad G N pad T, so the
    // length counts five bases.
    seq.SetAttributes("cons", 2, false);
    Str text("ac*gn*t");
    seq.SetSequence(text);
    // As with the consensus, the Str overload of SetSequence upper-cases the caller's text in
    // place.
    EXPECT_EQ(Text(text), "AC*GN*T");
    EXPECT_TRUE(seq.IsValid());
    EXPECT_EQ(seq.GetLength(), 5);
    EXPECT_FALSE(seq.IsSite(1));  // before the offset
    // IsSite also makes the column the current site, which GetBase and the no-argument
    // GetSequencePosition then read.
    EXPECT_TRUE(seq.IsSite(2));
    EXPECT_EQ(seq.GetBase(), 'A');
    EXPECT_FALSE(seq.IsSite(4));  // a pad
    // N is a site but not a valid site. T at column 8 is position 5.
    EXPECT_TRUE(seq.IsSite(6));   // an N base
    EXPECT_FALSE(seq.IsValidSite(6));
    EXPECT_TRUE(seq.IsValidSite(8));
    EXPECT_EQ(seq.GetSequencePosition(), 5);
    EXPECT_FALSE(seq.IsSite(9));
    EXPECT_EQ(seq.GetSequencePosition(4), 2);  // a pad: the base before it
    // A column past the sequence gives position 0.
    EXPECT_EQ(seq.GetSequencePosition(20), 0);

    TextSequence rev;
    rev.SetAttributes("ref", 0, true);
    // Complemented with offset 0, ACG*T numbers its columns 4 3 2 pad 1.
    rev.SetSequence("ACG*T", 5);
    EXPECT_TRUE(rev.IsSite(0));
    EXPECT_EQ(rev.GetSequencePosition(), 4);
    EXPECT_EQ(rev.GetSequencePosition(3), 1);  // a pad: the base before it in reverse orientation
    EXPECT_EQ(rev.GetSequencePosition(4), 1);

    TextSequence lower;
    // lower's first column is a site, but its lower-case base reads back as 'N'.
    lower.SetSequence("aCgT", 4);  // no case change: lower-case letters become N
    EXPECT_TRUE(lower.IsSite(0));
    EXPECT_EQ(lower.GetBase(), 'N');
}

TEST(ModelTextSequenceTest, AlignedPositionSteps) {
    TextSequence seq;
    seq.SetAttributes("s", 10, false);
    seq.SetSequence("AC*GTA", 6);  // positions 1 2 -2 3 4 5 at columns 10..15
    // GetAlignedPosition returns the column of the base that lies a given number of positions from
    // the column's base. Here position 1 plus 1 is position 2, at column 11.
    EXPECT_EQ(seq.GetAlignedPosition(10, 1), 11);
    EXPECT_EQ(seq.GetAlignedPosition(12, 1), 13);  // a pad counts as the base before it
    EXPECT_EQ(seq.GetAlignedPosition(10, 3), 14);
    // Position 1 plus 4 would be position 5, the last base, and that gives 0. Stepping to position
    // 0 or starting before the offset also gives 0.
    EXPECT_EQ(seq.GetAlignedPosition(10, 4), 0);   // the last base is never returned
    EXPECT_EQ(seq.GetAlignedPosition(11, -2), 0);
    EXPECT_EQ(seq.GetAlignedPosition(9, 1), 0);

    TextSequence rev;
    rev.SetAttributes("r", 0, true);
    rev.SetSequence("AC*GTA", 6);
    // In the reversed sequence a step of 0 from the pad column returns the column of the following
    // base, 3.
    EXPECT_EQ(rev.GetAlignedPosition(2, 0), 3);  // a pad counts as the base after it
}

TEST(ModelTextSequenceTest, IndelSegmentNeedsTwoHundredBases) {
    std::string bases;
    for (int i = 0; i < 400; ++i) bases += "ACGT"[i % 4];
    TextSequence seq;
    // This is the char* overload, with no case change.
    seq.SetSequence(bases.c_str(), 400);
    Str segment;
    // The second argument is the column; position is column plus 1. Direction 0 copies 200 bases
    // forward.
    EXPECT_TRUE(seq.GetIndelSegment(segment, 198, 0));  // position 199: 199 + 200 < 400
    EXPECT_EQ(Text(segment), bases.substr(198, 200));
    EXPECT_FALSE(seq.GetIndelSegment(segment, 199, 0));  // 200 + 200 is not below 400
    EXPECT_FALSE(seq.GetIndelSegment(segment, 198, 1));  // position 199 < 200
    // Direction 1 needs position 200 or more. It copies the 200 bases from the column back to the
    // start, reversed but not complemented.
    EXPECT_TRUE(seq.GetIndelSegment(segment, 199, 1));
    std::string reversed(bases.rbegin() + 200, bases.rend());
    EXPECT_EQ(Text(segment), reversed);
    // Column 400 lies past the end, so no segment is made.
    EXPECT_FALSE(seq.GetIndelSegment(segment, 400, 0));
}

TEST(ModelTextSequenceTest, FlanksAndIndelSequence) {
    TextSequence seq;
    seq.SetSequence("ACGT*ACGTA", 10);  // positions 1-4, pad, 5-9
    Str left, right;
    // The flanks are the given number of bases before the start column and after the end column,
    // skipping pads. Left of column 5, the pad at 4 is passed over to take C G T.
    seq.GetFlankingSequence(left, right, 5, 6, 3);
    EXPECT_EQ(Text(left), "CGT");
    EXPECT_EQ(Text(right), "GTA");
    seq.GetFlankingSequence(left, right, 1, 8, 4);  // near both ends: blank-filled
    // Too few bases pad the left flank with blanks on its outer side and the right flank on its
    // far side.
    EXPECT_EQ(Text(left), "   A");
    EXPECT_EQ(Text(right), "A   ");
    seq.GetFlankingSequence(left, right, 4, 20, 2);  // a column outside
    EXPECT_EQ(Text(left), "  ");
    EXPECT_EQ(Text(right), "  ");

    Str indel;
    // Columns 2 to 6 inclusive are G T * A C, and the pad is dropped.
    seq.GetIndelSequence(indel, 2, 6);
    EXPECT_EQ(Text(indel), "GTAC");
    seq.GetIndelSequence(indel, 4, 4);  // one pad column: nothing between
    EXPECT_EQ(Text(indel), "");
}

TEST(ModelSequenceTest, PositionMapAndCalls) {
    // The read has eight columns and five bases: a, c, g, T, x.
    Sequence* read = NewRead("r", "a*cg**Tx");
    EXPECT_EQ(read->GetLength(), 5);
    EXPECT_EQ(ModelInspector::PaddedLength(*read), 8);
    // Map gives each column its base position, and a pad gets the negative of the position before
    // it. Column 1 is -1, and columns 4 and 5 are both -3.
    int expected[] = {1, -1, 2, 3, -3, -3, 4, 5};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ModelInspector::Map(*read, i), expected[i]) << i;
    // Calls are indexed by position. Lower case is upper-cased, and the non-base x becomes 'N'.
    EXPECT_EQ(std::string() + ModelInspector::Call(*read, 1) + ModelInspector::Call(*read, 2) +
                  ModelInspector::Call(*read, 4) + ModelInspector::Call(*read, 5),
              "ACTN");
    // Per-position arrays run from 0 to length + 1, which is 6 here, and all start zeroed.
    for (long u = 0; u <= 6; ++u) EXPECT_TRUE(ModelInspector::AllZero(*read, u)) << u;
    EXPECT_EQ(read->GetCoordinate(0), 0);
    // Positions 0 and length + 1 hold the peak sentinels 0 and 50000.
    EXPECT_EQ(read->GetCoordinate(6), 50000);
    EXPECT_EQ(read->GetAlignedPosition(3), 3);
    // GetAlignedPosition maps a position to its column: position 4, the T, sits at column 6.
    EXPECT_EQ(read->GetAlignedPosition(4), 6);
    delete read;

    Sequence* pads = NewRead("p", "***");
    EXPECT_EQ(pads->GetLength(), 0);
    // A read of only pads has no sites, not even inside its own columns.
    for (long col = -1; col < 4; ++col) EXPECT_FALSE(pads->IsSite(col));
    delete pads;
}

TEST(ModelSequenceTest, QualityLimits) {
    struct Case {
        long left, right;
        long wantLeft, wantRight;
        bool valid;
    } cases[] = {
        {2, 6, 2, 5, true},     // a right limit on a pad gives the base after it
        {3, 5, 2, 4, true},     // a left limit on a pad gives the base before it
        {-1, -1, 1, 4, true},   // no clip: 1 .. n - 1
        {0, 5, 0, 0, false},    // out of range
        {2, 8, 0, 0, false},
        {-1, 5, 0, 0, false},
    };
    for (Case c : cases) {
        // A fresh read per case keeps limits from an earlier case from leaking in.
        Sequence* read = NewRead("r", "AC*GT*A");  // positions 1 2 -2 3 4 -4 5
        read->SetQualityLimits(c.left, c.right);
        EXPECT_EQ(ModelInspector::Left(*read), c.wantLeft) << c.left << " " << c.right;
        EXPECT_EQ(ModelInspector::Right(*read), c.wantRight) << c.left << " " << c.right;
        // Limits out of range, or with only one of them -1, set both to 0 and leave the read not
        // valid.
        EXPECT_EQ(read->IsValid(), c.valid);
        delete read;
    }
}

TEST(ModelSequenceTest, LimitsAndPositionsInTraceOrientation) {
    Sequence* read = NewRead("r", "ACGTACGTAC", 5, true);
    // Complemented limits are stored in trace order. The indexes 2..7 become positions 4..9 when
    // counted from the other end, as 11 - 7 = 4 and 11 - 2 = 9.
    read->SetQualityLimits(2, 7);
    EXPECT_EQ(read->GetLeftLimit(), 4);
    EXPECT_EQ(read->GetRightLimit(), 9);
    EXPECT_TRUE(read->IsSite(5));
    EXPECT_EQ(read->GetSequencePosition(), 10);  // alignment position 1 of 10
    // Column 5 is trace position 10, outside 4..9, so it is not a valid site. Column 6 is trace
    // position 9, which is.
    EXPECT_FALSE(read->IsValidSite(5));
    EXPECT_TRUE(read->IsValidSite(6));
    EXPECT_FALSE(read->IsSite(4));
    EXPECT_FALSE(read->IsSite(15));
    delete read;
}

TEST(ModelSequenceTest, PhdSitesCapQualitiesAndKeepRawValues) {
    struct Case {
        long quality;
        int capped;
    } cases[] = {{0, 0}, {59, 59}, {60, 59}, {90, 59}, {91, 0}, {200, 0}, {-5, -5}, {-300, -128}};
    Sequence* forward = NewRead("f", "ACGTACGT");
    Sequence* reverse = NewRead("r", "ACGTACGT", 0, true);
    SiteData data;
    data.Clear();
    int line = 1;
    for (Case c : cases) {
        data.base = 'g';
        data.quality = c.quality;
        data.peakPosition = 10 * line;
        // The PHD line number is the trace position. The forward read stores line k at position k,
        // and the reversed read stores it at 9 - k since it has eight bases.
        forward->SetPhdSite(line, data);
        reverse->SetPhdSite(line, data);
        EXPECT_EQ(ModelInspector::Quality(*forward, line), c.capped) << c.quality;
        EXPECT_EQ(ModelInspector::Quality(*reverse, 9 - line), c.capped) << c.quality;
        char base = 0;
        long quality = 0, position = 0;
        // GetPhdData returns the base, the quality and the peak exactly as stored, without the
        // cap.
        forward->GetPhdData(line, base, quality, position);
        EXPECT_EQ(base, 'g');
        EXPECT_EQ(quality, c.quality);  // as read, for the rewrite
        EXPECT_EQ(position, 10 * line);
        ++line;
    }
    EXPECT_EQ(reverse->GetCoordinate(1), 80);  // alignment position 1 is the last PHD line
    delete forward;
    delete reverse;
}

// A read ACGT with peaks at 10, 20, 30, 40.
static Sequence* PeakedRead(bool complement = false) {
    // The PHD data carries only peak positions, so the later peak-distance rules have neighbours
    // to compare against.
    Sequence* read = NewRead("r", "ACGT", 0, complement);
    SiteData data;
    data.Clear();
    for (int k = 1; k <= 4; ++k) {
        data.peakPosition = 10 * k;
        read->SetPhdSite(k, data);
    }
    return read;
}

// Fills one poly line: the secondary base, its peak, the called and uncalled areas, and amplitudes
// in A, C, G, T channel order.
static SiteData Poly(char base, long position, float called, float uncalled, long a, long c, long g, long t) {
    SiteData data;
    data.Clear();
    data.base = base;
    data.peakPosition = position;
    data.calledArea = called;
    data.uncalledArea = uncalled;
    data.channelAmplitudes[0] = a;
    data.channelAmplitudes[1] = c;
    data.channelAmplitudes[2] = g;
    data.channelAmplitudes[3] = t;
    return data;
}

TEST(ModelSequenceTest, PolySitesApplyTheSecondaryPeakRule) {
    Sequence* read = PeakedRead();
    // At position 2 (peak 20, neighbours 10 and 30), 21 is nearer its own peak than the midpoint,
    // so the secondary is kept. Ratio is uncalled over called, 25/100. Primary is the called C's
    // channel, 500.
    read->SetPolySite(2, Poly('G', 21, 100, 25, 1, 500, 300, 4));  // near the peak: kept
    EXPECT_EQ(ModelInspector::Secondary(*read, 2), 'G');
    EXPECT_FLOAT_EQ(ModelInspector::Ratio(*read, 2), 0.25f);
    EXPECT_EQ(ModelInspector::Primary(*read, 2), 500);
    EXPECT_EQ(ModelInspector::SecondaryAmplitude(*read, 2), 300);
    // Amplitude takes channel then position: channel 3, the T channel, holds 4.
    EXPECT_EQ(ModelInspector::Amplitude(*read, 3, 2), 4);

    // Peak 30 with neighbours 20 and 40 puts 35 exactly on the midpoint. That is not accepted, and
    // it leaves base 'N', ratio 0 and amplitude 0.
    read->SetPolySite(3, Poly('A', 35, 100, 25, 9, 0, 0, 0));  // at the midpoint: dropped
    EXPECT_EQ(ModelInspector::Secondary(*read, 3), 'N');
    EXPECT_EQ(ModelInspector::Ratio(*read, 3), 0.0f);
    EXPECT_EQ(ModelInspector::SecondaryAmplitude(*read, 3), 0);

    // A secondary equal to the call, at the call's own peak, is rejected. Extreme peak values are
    // rejected as too far, without a wrong answer from the distance arithmetic.
    read->SetPolySite(1, Poly('A', 10, 100, 25, 9, 0, 0, 0));  // the call itself
    EXPECT_EQ(ModelInspector::Secondary(*read, 1), 'N');
    for (long far : {LONG_MAX, LONG_MIN}) {  // positions from a broken file
        read->SetPolySite(1, Poly('G', far, 100, 25, 9, 0, 0, 0));
        EXPECT_EQ(ModelInspector::Secondary(*read, 1), 'N') << far;
    }

    // Position 4's next neighbour is the sentinel 50000, so 41 is kept. A zero called area gives
    // ratio 0 and primary T amplitude 3.
    read->SetPolySite(4, Poly('C', 41, 0, 25, 0, 7, 0, 3));  // no called area: ratio 0
    EXPECT_EQ(ModelInspector::Secondary(*read, 4), 'C');
    EXPECT_EQ(ModelInspector::Ratio(*read, 4), 0.0f);
    EXPECT_EQ(ModelInspector::Primary(*read, 4), 3);
    delete read;

    Sequence* n = NewRead("n", "AN");
    SiteData peaks;
    peaks.Clear();
    peaks.peakPosition = 10;
    n->SetPhdSite(1, peaks);
    peaks.peakPosition = 20;
    n->SetPhdSite(2, peaks);
    // At an N call, a secondary sitting exactly on the peak is still kept.
    n->SetPolySite(2, Poly('C', 20, 100, 50, 0, 70, 0, 0));  // an N call has no amplitudes of its own
    EXPECT_EQ(ModelInspector::Secondary(*n, 2), 'C');
    EXPECT_EQ(ModelInspector::Primary(*n, 2), 0);
    EXPECT_EQ(ModelInspector::SecondaryAmplitude(*n, 2), 0);
    delete n;
}

TEST(ModelSequenceTest, ComplementedReadUsesTraceOrderPeaks) {
    Sequence* read = PeakedRead(true);
    // Alignment position 1 is PHD line 4 (peak 40); its neighbours are 30
    // and the sentinel 50000.
    read->SetPolySite(1, Poly('C', 44, 100, 50, 0, 0, 0, 0));
    // 44 lies far nearer 40 than the midpoint toward 50000, so it is kept.
    EXPECT_EQ(ModelInspector::Secondary(*read, 1), 'C');
    read->SetPolySite(4, Poly('A', 4, 100, 50, 0, 0, 0, 0));  // x = -2, below the sentinel 0
    EXPECT_EQ(ModelInspector::Secondary(*read, 4), 'N');
    delete read;
}

TEST(ModelSequenceTest, GenotypesAndScores) {
    Sequence* read = NewRead("r", "ACGTA");
    ASSERT_TRUE(read->IsSite(0));
    // SetGenotype writes to the current site, position 1. The alleles read back as C then T and
    // the score as 99.
    read->SetGenotype('T', 'C', 2, 0.9995f);
    char a = 0, b = 0;
    read->GetGenotype(a, b);
    EXPECT_EQ(std::string() + a + b, "CT");
    EXPECT_EQ(read->GetGenotype(), 2);
    EXPECT_EQ(read->GetScore(), 99);

    ASSERT_TRUE(read->IsSite(1));
    // SetFlags indexes by position, so position 2 matches column 1. With these flags preset, the
    // value read back is not the code passed: 0 reads as 4 and, at position 3, 1 reads as 5.
    ModelInspector::SetFlags(*read, 2, 0x04);
    read->SetGenotype('G', 'G', 0, 0.5f);
    EXPECT_EQ(read->GetGenotype(), 4);
    EXPECT_EQ(read->GetScore(), 50);

    ASSERT_TRUE(read->IsSite(2));
    ModelInspector::SetFlags(*read, 3, 0x08);
    read->SetGenotype('G', 'T', 1, 0.8f);  // the call G differs from T
    EXPECT_EQ(read->GetGenotype(), 5);
    read->GetGenotype(a, b);
    EXPECT_EQ(std::string() + a + b, "TT");
    delete read;
}

TEST(ModelSequenceTest, SecondBaseIsTheNonConsensusLetter) {
    Contig contig;
    Str consensus("AAAA");
    contig.SetConsensusSequence(consensus);
    Sequence* read = NewRead("r", "ACAA");
    // Links the read to the contig, whose consensus GetSecondBase compares against.
    ModelInspector::SetContig(*read, &contig);
    SiteData peaks;
    peaks.Clear();
    for (int k = 1; k <= 4; ++k) {
        peaks.peakPosition = 10 * k;
        read->SetPhdSite(k, peaks);
    }
    // The lower-case g is stored upper-cased. It survives as the secondary because it differs from
    // the call A.
    read->SetPolySite(1, Poly('g', 10, 1, 1, 0, 0, 0, 0));  // a background secondary, lower case
    ASSERT_TRUE(read->IsSite(1));
    EXPECT_EQ(read->GetSecondBase(), 'C');  // the call differs from the consensus
    ASSERT_TRUE(read->IsSite(0));
    EXPECT_EQ(read->GetSecondBase(), 'G');  // else the secondary, upper-cased
    EXPECT_EQ(ModelInspector::Secondary(*read, 1), 'G');
    delete read;
}

// A character argument takes the first text bounded by that delimiter, delimiters included. A
// number argument is a length read from the given start, with -1 meaning the delimiter form.
TEST(ModelSequenceTest, SourceIdentifiers) {
    Sequence* read = NewRead("pat12_exon3_F", "A");
    EXPECT_EQ(Text(read->GetSourceID('_', -1)), "_exon3_");
    EXPECT_EQ(Text(read->GetSourceID(5, 0)), "pat12");
    EXPECT_EQ(Text(read->GetSourceID('#', -1)), "");
    // Every identifier the name matches, its own first.
    using IDs = std::vector<std::string>;
    EXPECT_EQ(read->GetSourceIDs('_', -1), (IDs{"_exon3_"}));
    EXPECT_EQ(read->GetSourceIDs('1', -1), IDs{});
    // The length form lists the full-length identifier first, then the shorter prefixes from
    // length 1 upward.
    EXPECT_EQ(read->GetSourceIDs(3, 0), (IDs{"pat", "p", "pa"}));
    // From index 10 of the 13-character name only "3_F" remains, and its prefixes follow.
    EXPECT_EQ(read->GetSourceIDs(5, 10), (IDs{"3_F", "3", "3_"}));  // cut short by the end of the name
    Sequence* delimited = NewRead("_a_b__c_", "A");
    // Neighbouring identifiers share their delimiters, and an empty one, "__", is kept.
    EXPECT_EQ(delimited->GetSourceIDs('_', -1), (IDs{"_a_", "_b_", "__", "_c_"}));
    delete delimited;
    // A start at or beyond the end of the name matches no sample.
    EXPECT_EQ(Text(read->GetSourceID(3, 13)), "");
    EXPECT_EQ(Text(read->GetSourceID(3, 40)), "");
    EXPECT_EQ(read->GetSourceIDs(3, 13), IDs{});
    EXPECT_EQ(read->GetSourceIDs(3, 40), IDs{});
    delete read;
}

TEST(ModelSequenceTest, PhaseArraysComeAndGo) {
    Sequence* read = NewRead("r", "ACGT");
    EXPECT_EQ(ModelInspector::Height(*read), nullptr);
    read->AllocatePhaseArrays();
    ASSERT_NE(ModelInspector::Height(*read), nullptr);
    // The zeroed phase arrays cover positions 0 to length + 1, which is six slots for four bases.
    for (long u = 0; u < 6; ++u) EXPECT_EQ(ModelInspector::Height(*read)[u], 0.0f);
    read->FreePhaseArrays();
    EXPECT_EQ(ModelInspector::Height(*read), nullptr);
    read->AllocatePhaseArrays();  // released by the destructor
    delete read;
}

TEST(ModelSequenceTest, IndelRecordNearnessAndPosition) {
    // 40 bases with a pad after base 20 (column 20); offset 5.
    std::string text = std::string(20, 'A') + "*" + std::string(20, 'C');
    for (bool complement : {false, true}) {
        // Both orientations run the same checks, and only reported positions differ: base 10
        // counts as 31 from the other end of 40 bases.
        Sequence* read = NewRead("r", text.c_str(), 5, complement);
        EXPECT_FALSE(read->IsNearIndel(10));  // no indel yet
        ASSERT_TRUE(read->IsSite(5 + 9));     // base 10
        // SetIndel records at the current site, base 10, which the preceding IsSite selected.
        read->SetIndel(2);
        EXPECT_TRUE(read->IsIndelSite(14));
        long position = 0, size = 0;
        char kind = 0;
        read->GetIndel(position, size, kind);
        EXPECT_EQ(position, complement ? 31 : 10);
        EXPECT_EQ(size, 2);
        EXPECT_EQ(kind, 2);
        // Base 24 is 14 bases away (the pad at column 25 is not counted),
        // base 25 is 15 away; the pad column itself stands on base 20.
        EXPECT_TRUE(read->IsNearIndel(5 + 24));
        EXPECT_FALSE(read->IsNearIndel(5 + 25));
        EXPECT_TRUE(read->IsNearIndel(5 + 20));
        // Columns outside the read are never near an indel.
        EXPECT_FALSE(read->IsNearIndel(4));       // before the read
        EXPECT_FALSE(read->IsNearIndel(5 + 41));  // after it
        // A true answer leaves the current site on the indel.
        ASSERT_TRUE(read->IsSite(5 + 2));
        // Base 4 lies within 14 bases of the indel, so the call is true and moves the current site
        // to base 10.
        ASSERT_TRUE(read->IsNearIndel(5 + 3));
        EXPECT_EQ(read->GetSequencePosition(), complement ? 31 : 10);
        delete read;
    }
}
