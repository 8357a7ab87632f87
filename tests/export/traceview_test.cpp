// The picture of a read's trace at a call: scaled to the excerpt, lined up
// base by base, complemented reads mirrored with their channels swapped,
// cut at the read's ends, and nothing from the file unescaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "export/callset.h"
#include "tests/export/pagefixture.h"
#include "tests/export/svgpicture.h"
#include "export/traceview.h"

namespace {

// W is one base's column width in pixels; y grows downward, so Top is where the excerpt's highest
// peak reaches and Baseline is where a zero sample lies.
int const W = TraceView::BaseWidth;
int const Top = TraceView::TraceTop;
int const Baseline = TraceView::TraceTop + TraceView::TraceHeight;

// A trace and the read that calls it, drawn as one.
struct Drawn {
    // channels points into this object's own samples, so the pointers stay valid only while this
    // Drawn lives; the TraceView built in Svg reads the trace through them.
    std::vector<unsigned short> samples[4];
    unsigned short const* channels[4];
    ReadInfo read;

    Drawn(TraceData const& trace, bool complemented, std::string const& bases = "") {
        for (int ch = 0; ch < 4; ++ch) {
            samples[ch].assign(trace.channels[ch].begin(), trace.channels[ch].end());
            channels[ch] = samples[ch].data();
        }
        read.complemented = complemented;
        // Given bases replace the trace's letters, as the escaping test needs; each base gets
        // quality 30.
        read.bases = bases.empty() ? trace.letters : bases;
        read.peaks.assign(trace.peaks.begin(), trace.peaks.end());
        read.qualities.assign(read.bases.size(), 30);
    }
    std::string Svg(long site, long flank) const {
        std::string out;
        TraceView view(channels, static_cast<long>(samples[0].size()), read, read.complemented);
        // A refused Draw is recorded as a failure here, and the untouched out is still returned,
        // for Parse to throw on.
        EXPECT_TRUE(view.Draw(site, flank, out));
        return out;
    }
    SvgPicture Picture(long site, long flank) const { return SvgPicture::Parse(Svg(site, flank)); }
};

// The smallest y is the line's highest point; starting from Baseline, an empty line gives
// Baseline.
long LowestY(std::vector<std::pair<long, long>> const& line) {
    long y = Baseline;
    for (auto const& p : line) y = std::min(y, p.second);
    return y;
}

// The x of the points at the top of the picture (y = Top) of one line.
std::set<long> TopXs(SvgPicture const& picture, std::string const& cls) {
    // Points exactly at Top are peaks scaled to full height, so their x values show which columns
    // hold the excerpt's highest peaks.
    std::set<long> xs;
    for (auto const& p : picture.lines.at(cls))
        if (p.second == Top) xs.insert(p.first);
    return xs;
}

TEST(TraceView, ScalesToTheExcerptsHighestPeakAndPutsEachPeakMidColumn) {
    std::string const bases = "ACGTACGTACGTACGTACGT";
    TraceData trace = PeakTrace(bases, 12);
    // Samples 30 to 41 are the 12 of base 2; multiplying them by four raises that G to 4000
    // against the other peaks' 1000.
    for (std::size_t s = 30; s < 42; ++s) trace.channels[2][s] *= 4;  // base 2 (G) 4000 high
    Drawn drawn(trace, false);

    // Bases 9 to 15: the highest peak is 1000, every called peak reaches the top.
    SvgPicture far = drawn.Picture(12, 3);
    // Site 12 with flank 3 shows bases 9 to 15 in 7 columns, and the site's band is the middle
    // one, column 3, at x = 3 * W.
    EXPECT_EQ(7 * W, far.width);
    EXPECT_EQ(3 * W, far.bandX);
    EXPECT_EQ(W, far.bandWidth);
    for (std::string cls : {"a", "c", "g", "t"}) EXPECT_EQ(Top, LowestY(far.lines.at(cls))) << cls;
    // Bases 9 (C), 13 (C) in columns 0 and 4.
    EXPECT_EQ((std::set<long>{W / 2, 4 * W + W / 2}), TopXs(far, "c"));

    // Bases 1 to 7 hold the 4000 peak: it alone reaches the top, the others
    // a quarter of the height.
    SvgPicture near = drawn.Picture(4, 3);
    // Site 4 with flank 3 shows bases 1 to 7, so base 2 sits in column 1 and tops at x = W + W /
    // 2; the other peaks, a quarter of 4000, rise a quarter of TraceHeight.
    EXPECT_EQ(Top, LowestY(near.lines.at("g")));
    EXPECT_EQ((std::set<long>{W + W / 2}), TopXs(near, "g"));
    for (std::string cls : {"a", "c", "t"}) EXPECT_EQ(Baseline - TraceView::TraceHeight / 4, LowestY(near.lines.at(cls))) << cls;
}

TEST(TraceView, UnevenPeaksLineUpWithTheirColumns) {
    TraceData trace = PeakTrace("AAAAAAAAAAAA", 20);
    // Peaks moved off the even grid: every peak still tops its column's middle.
    std::vector<uint32_t> peaks = {20, 34, 61, 80, 95, 121, 140, 166, 180, 199, 222, 240};
    // Every channel is zeroed and channel 0 gets a single 900 spike at each moved peak, so the
    // only points at Top are those peaks.
    for (auto& channel : trace.channels) std::fill(channel.begin(), channel.end(), 0);
    for (std::size_t i = 0; i < peaks.size(); ++i) trace.channels[0][peaks[i]] = 900;
    trace.peaks = peaks;
    // Site 6 with flank 4 spans bases 2 to 10 in 9 columns; each spike, wherever its sample lies,
    // must map to its column's middle, column * W + W / 2, and so must each letter.
    SvgPicture picture = Drawn(trace, false).Picture(6, 4);
    std::set<long> expected;
    for (long column = 0; column < 9; ++column) expected.insert(column * W + W / 2);
    EXPECT_EQ(expected, TopXs(picture, "a"));
    for (auto const& letter : picture.letters.at("a")) EXPECT_TRUE(expected.count(letter.first)) << letter.first;
}

// The distance from a point to a drawn line.
double Distance(std::pair<long, long> p, std::vector<std::pair<long, long>> const& line) {
    // p is projected onto each segment, with t clamped to 0..1 so the nearest point stays on the
    // segment; a zero-length segment falls back to its start point, and a line of fewer than two
    // points leaves the result at 1e9.
    double best = 1e9;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        double ax = line[i].first, ay = line[i].second, bx = line[i + 1].first, by = line[i + 1].second;
        double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
        double t = length2 > 0 ? std::clamp(((p.first - ax) * dx + (p.second - ay) * dy) / length2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(p.first - (ax + t * dx), p.second - (ay + t * dy)));
    }
    return best;
}

TEST(TraceView, TheDrawnLineKeepsEverySampleWithinTheTolerance) {
    // Noise in every channel; one sample a pixel, and several samples a
    // pixel, where the line runs up and down one column.
    for (long spacing : {16L, 40L}) {
        SCOPED_TRACE("spacing " + std::to_string(spacing));
        TraceData trace = PeakTrace("ACGTTGCAGCATGCAAGTC", spacing, 8, 'G');
        unsigned seed = 7;
        for (auto& channel : trace.channels)
            for (int& v : channel) v += static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 90;
        SvgPicture picture = Drawn(trace, false).Picture(8, 5);
        // Bases 3 to 13 around base 8: sample s lies at x = (s - from) * W / spacing.
        long from = spacing * 4 - spacing / 2, to = spacing * 14 + spacing / 2;
        long highest = 0;
        for (auto const& channel : trace.channels)
            for (long s = from; s <= to; ++s) highest = std::max<long>(highest, channel[s]);
        char const* cls[4] = {"a", "c", "g", "t"};
        std::size_t points = 0;
        for (int ch = 0; ch < 4; ++ch) {
            auto const& line = picture.lines.at(cls[ch]);
            points += line.size();
            for (long s = from; s <= to; ++s) {
                long x = std::lround(static_cast<double>((s - from) * W) / spacing);
                // Each sample scales to TraceHeight, rounded to nearest: a sample at half the
                // highest lands TraceHeight / 2 above Baseline.
                long y = Baseline - (trace.channels[ch][s] * TraceView::TraceHeight + highest / 2) / highest;
                // The added 1e-9 lets a distance equal to Tolerance pass despite floating point
                // rounding.
                EXPECT_LE(Distance({x, y}, line), TraceView::Tolerance + 1e-9) << cls[ch] << " sample " << s;
            }
        }
        // The line must use under two thirds as many points as there are samples in all four
        // channels: for spacing 40, fewer than 1176 of 1764.
        EXPECT_LT(points, 4 * static_cast<std::size_t>(to - from + 1) * 2 / 3);  // in fewer points
    }
}

TEST(TraceView, ComplementedReadsAreMirroredWithTheirChannelsSwapped) {
    // 16 samples a base: one sample a pixel, so mirrored points are exact.
    std::string const bases = "AACGTTGCAGCATGCAAGTC";
    // Base 9 of these bases is a G, the heterozygous base whose second peak, a T, the checks at
    // the end look for.
    TraceData trace = PeakTrace(bases, W, 9, 'T');
    SvgPicture forward = Drawn(trace, false).Picture(9, 5);
    SvgPicture reverse = Drawn(trace, true).Picture(9, 5);
    ASSERT_EQ(forward.width, reverse.width);
    // Mirroring keeps the site's band in place, since the site stays in the middle column.
    EXPECT_EQ(forward.bandX, reverse.bandX);
    long width = forward.width;
    std::map<std::string, std::string> complement = {{"a", "t"}, {"c", "g"}, {"g", "c"}, {"t", "a"}};
    // Maps a letter of the forward picture to the one the reverse picture must write in its place.
    std::map<std::string, std::string> letter = {{"A", "T"}, {"C", "G"}, {"G", "C"}, {"T", "A"}};
    // operator[] yields an empty list for a class a picture lacks, so a class missing from both
    // pictures compares equal.
    for (auto const& [cls, other] : complement) {
        std::set<std::pair<long, long>> mirrored, drawn;
        // A forward point at x lands at width - x in the reverse picture, under the complementary
        // class: forward t becomes reverse a.
        for (auto const& p : forward.lines[other]) mirrored.insert({width - p.first, p.second});
        for (auto const& p : reverse.lines[cls]) drawn.insert(p);
        EXPECT_EQ(mirrored, drawn) << cls;
        std::set<std::pair<long, std::string>> expected, letters;
        for (auto const& l : forward.letters[other]) expected.insert({width - l.first, letter[l.second]});
        for (auto const& l : reverse.letters[cls]) letters.insert(l);
        EXPECT_EQ(expected, letters) << cls;
    }
    // The heterozygous base's second peak (T under G) shows as A over C.
    EXPECT_EQ(Top, LowestY(reverse.lines["c"]));
    EXPECT_LT(LowestY(reverse.lines["a"]), Baseline - TraceView::TraceHeight / 2);
}

TEST(TraceView, ExcerptsAreCutAtTheReadsEnds) {
    std::string const bases = "ACGTTGCAAGCTTACG";
    long const n = static_cast<long>(bases.size()), flank = 5;
    TraceData trace = PeakTrace(bases, 12);
    struct Case {
        long site;
        bool complemented;
        long leftColumns;  // empty columns on the left
        long rightColumns;
    } const cases[] = {
        {0, false, 5, 0}, {n - 1, false, 0, 5}, {0, true, 0, 5}, {n - 1, true, 5, 0}, {2, false, 3, 0}, {2, true, 0, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("site " + std::to_string(c.site) + (c.complemented ? " complemented" : " forward"));
        // Site 0 forward with flank 5 asks for bases -5 to 5, so the five empty columns are on the
        // left; complemented, the mirror puts them on the right; site 2 leaves three.
        SvgPicture picture = Drawn(trace, c.complemented).Picture(c.site, flank);
        EXPECT_EQ((2 * flank + 1) * W, picture.width);
        long lowest = picture.width, highest = 0, letters = 0;
        for (auto const& [cls, line] : picture.lines)
            for (auto const& p : line) lowest = std::min(lowest, p.first), highest = std::max(highest, p.first);
        for (auto const& [cls, list] : picture.letters) letters += static_cast<long>(list.size());
        // Line points start at the first column that holds a base and end at the right edge unless
        // empty columns lie there; there is one letter per base, 11 minus the empty columns, so 8
        // at site 2.
        EXPECT_EQ(c.leftColumns * W, lowest);
        EXPECT_EQ(picture.width - c.rightColumns * W, highest);
        EXPECT_EQ(2 * flank + 1 - c.leftColumns - c.rightColumns, letters);
    }
}

TEST(TraceView, LettersFromTheFileAreEscaped) {
    TraceData trace = PeakTrace("ACGTACGT", 12);
    // Eight bytes: lower-case a and g, upper-case C, and five others that must not reach the SVG
    // as written.
    Drawn drawn(trace, false, std::string("aC<&\x01\xC3g\"", 8));
    std::string svg = drawn.Svg(3, 4);
    SvgPicture picture = SvgPicture::Parse(svg);
    std::vector<std::string> others;
    for (auto const& l : picture.letters["n"]) others.push_back(l.second);
    // The five non-base bytes go to class n: markup characters as entities, and both the control
    // byte and the byte above 127 as "?".
    EXPECT_EQ((std::vector<std::string>{"&lt;", "&amp;", "?", "?", "&quot;"}), others);
    EXPECT_EQ("A", picture.letters["a"].at(0).second);  // lower case drawn upper case
    EXPECT_EQ("G", picture.letters["g"].at(0).second);
    EXPECT_EQ(std::string::npos, svg.find("<&"));
    EXPECT_EQ(std::string::npos, svg.find('\x01'));
    EXPECT_EQ(std::string::npos, svg.find('\xC3'));
}

TEST(TraceView, RefusesASiteOrFlankOutsideItsRange) {
    Drawn drawn(PeakTrace("ACGTACGT", 12), false);
    TraceView view(drawn.channels, static_cast<long>(drawn.samples[0].size()), drawn.read, drawn.read.complemented);
    // A site below 0 or at the read's 8 bases, a negative flank, or one above MaxFlank is refused.
    for (auto [site, flank] : std::vector<std::pair<long, long>>{{-1, 3}, {8, 3}, {2, -1}, {2, TraceView::MaxFlank + 1}}) {
        std::string out = "kept";
        EXPECT_FALSE(view.Draw(site, flank, out)) << site << " " << flank;
        // A refused Draw appends nothing to out.
        EXPECT_EQ("kept", out);
    }
}

TEST(TraceView, PeaksOutOfOrderOrOutsideTheTraceStillDraw) {
    TraceData trace = PeakTrace("ACGTACGTAC", 12);
    // Peaks duplicated and going backwards, peaks before sample 0 and far past the trace's end,
    // and every peak at 0.
    for (std::vector<long> peaks : {std::vector<long>{12, 24, 24, 20, 60, 5, 84, 96, 108, 120},
                                    std::vector<long>{-50, 24, 36, 48, 60, 72, 84, 96, 108, 1000000},
                                    std::vector<long>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}) {
        Drawn drawn(trace, false);
        drawn.read.peaks = peaks;
        for (long site : {0L, 4L, 9L}) {
            SvgPicture picture = SvgPicture::Parse(drawn.Svg(site, 3));
            for (auto const& [cls, line] : picture.lines)
                for (auto const& p : line) {
                    // Whatever the peaks, every point stays inside the picture's width and between
                    // Top and Baseline.
                    EXPECT_GE(p.first, 0);
                    EXPECT_LE(p.first, picture.width);
                    EXPECT_GE(p.second, Top);
                    EXPECT_LE(p.second, Baseline);
                }
        }
    }
}

}  // namespace
