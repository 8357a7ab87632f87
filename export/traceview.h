// The picture of one read's trace around one call: an inline SVG of the four
// channels over the bases [site - flank, site + flank], each base one
// column of BaseWidth pixels with its called letter under its peak, the
// site's column marked by a band behind it. Columns follow the sequence
// the site's heading reads (the contig, or a reference read complemented
// in it): a read the other way round is drawn reverse-complemented
// (flipped left to right, its channels A and T, C and G swapped, its
// letters complemented), so that every read at a site reads the same way
// and its site column stands at the same place. An excerpt that reaches
// the read's ends is cut there, its columns left empty.
//
// Between two bases' peaks the samples are spread evenly over the columns,
// so traces of uneven peak spacing still line up base by base. The
// channels are scaled to the highest sample of the excerpt.
#ifndef EXPORT_TRACEVIEW_H
#define EXPORT_TRACEVIEW_H

#include <string>
#include <vector>

struct ReadInfo;

class TraceView {
public:
    static constexpr int BaseWidth = 16;    // pixels of one base's column
    static constexpr int TraceTop = 2;      // the highest sample's line
    static constexpr int TraceHeight = 60;  // from the highest sample to the baseline
    static constexpr int Height = 78;       // the trace and a line of letters
    // The widest excerpt drawn: bases to either side of the site.
    static constexpr long MaxFlank = 1000;
    // How far, in pixels, a drawn line may stray from the samples: less
    // than a pixel, so the simplified line looks the same.
    static constexpr double Tolerance = 0.75;
    // The style of the pictures and of the legend: the channel colours as
    // trace viewers draw them (A green, C blue, G black, T red).
    static char const Style[];

    // `channels`: the trace's A, C, G and T samples, `samples` of each;
    // `read`: its bases and peak positions. Both must outlive the view.
    // `reverse`: drawn reverse-complemented.
    TraceView(unsigned short const* const channels[4], long samples, ReadInfo const& read, bool reverse);

    // Appends the picture of the bases around base `site` (from 0, in
    // trace order) and `flank` bases to either side. False, with nothing
    // appended, when the read has no such base or the flank is negative or
    // above MaxFlank.
    bool Draw(long site, long flank, std::string& out) const;
    // The legend: a short line and the letter of each channel.
    static void DrawLegend(std::string& out);

private:
    // A point of a channel's line, in pixels.
    struct Point {
        long x, y;
    };
    // Where a sample lies across the columns: samples between two knots
    // are spread evenly between their x positions.
    struct Knot {
        long sample;
        double x;
    };
    // The column, from 0 at the left, of base k in an excerpt around `site`.
    long Column(long k, long site, long flank) const;
    void MakeKnots(long site, long first, long last, long flank, std::vector<Knot>& knots) const;
    static void Simplify(std::vector<Point>& line);
    static void AppendPath(std::vector<Point> const& line, std::string& out);

    unsigned short const* const* channels;
    long samples;
    ReadInfo const& read;
    bool reverse;
    long bases;  // of the read: the bases that have a peak position
};

#endif
