#include "export/traceview.h"

#include <algorithm>
#include <cmath>

#include "support/basechannel.h"
#include "export/callset.h"
#include "export/htmltext.h"

namespace {

// The class of each channel's line and letters, A, C, G, T, and of the
// letters that name no channel.
char const* const ChannelClass[4] = {"a", "c", "g", "t"};
char const OtherClass[] = "n";
int const LetterBaseline = TraceView::Height - 3;
// Samples from one base to the next when a single base gives no spacing.
long const UsualSpacing = 12;

// A base letter in upper case, complemented when the picture is: IUPAC
// codes too, so a mixed base reads as its complement's mixture.
char DrawnLetter(char letter, bool complemented) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return complemented ? ComplementBase(letter) : letter;
}

}  // namespace

char const TraceView::Style[] =
    "svg.tv{display:block}"
    "svg.tv path{fill:none;stroke-width:1.2}"
    "svg text{stroke:none;font:11px monospace;text-anchor:middle}"
    ".a{stroke:#00a000;fill:#00a000}.c{stroke:#0050e0;fill:#0050e0}.g{stroke:#000;fill:#000}"
    ".t{stroke:#e00000;fill:#e00000}.n{fill:#888}.s{fill:#ffe69a}";

TraceView::TraceView(unsigned short const* const traceChannels[4], long traceSamples, ReadInfo const& info,
                     bool reversed)
    : channels(traceChannels),
      samples(traceSamples),
      read(info),
      reverse(reversed),
      bases(static_cast<long>(std::min(info.bases.size(), info.peaks.size()))) {}

long TraceView::Column(long k, long site, long flank) const {
    return reverse ? site + flank - k : k - site + flank;
}

// The knots of the excerpt from base `first` to base `last`: each base's
// peak at the middle of its column, and the edges of the outer columns at
// half the way to the next base's peak (half the excerpt's spacing where
// the read ends). Knots that would not follow the one before (peak
// positions out of order) are left out.
void TraceView::MakeKnots(long site, long first, long last, long flank, std::vector<Knot>& knots) const {
    // Positions outside the trace count as its ends.
    auto peak = [&](long k) { return std::clamp(read.peaks[static_cast<std::size_t>(k)], 0L, samples); };
    double step = reverse ? -BaseWidth : BaseWidth;  // x from one base to the next in trace order
    auto centre = [&](long k) { return (Column(k, site, flank) + 0.5) * BaseWidth; };
    long spacing = last > first ? std::max(1L, (peak(last) - peak(first)) / (last - first)) : UsualSpacing;
    auto add = [&](long sample, double x) {
        if (knots.empty() || sample > knots.back().sample) knots.push_back({sample, x});
    };
    add(first > 0 ? (peak(first - 1) + peak(first)) / 2 : peak(first) - spacing / 2, centre(first) - step / 2);
    for (long k = first; k <= last; ++k) add(peak(k), centre(k));
    long end = last + 1 < bases ? (peak(last) + peak(last + 1) + 1) / 2 : peak(last) + spacing / 2;
    add(end, centre(last) + step / 2);
}

// Keeps of a line the points that matter at the picture's scale: a point
// is left out when the line drawn without it strays from it by no more than
// Tolerance pixels (the Ramer-Douglas-Peucker simplification). Peaks and
// dips keep their extremes; flat stretches and even slopes shrink to their
// ends.
void TraceView::Simplify(std::vector<Point>& line) {
    // First the points that lie on the straight line between their
    // neighbours, in one pass: the baselines are mostly such.
    std::size_t k = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (k >= 2) {
            Point a = line[k - 2], b = line[k - 1], p = line[i];
            if ((b.x - a.x) * (p.y - b.y) == (b.y - a.y) * (p.x - b.x) &&
                (b.x - a.x) * (p.x - b.x) + (b.y - a.y) * (p.y - b.y) >= 0) {
                line[k - 1] = p;
                continue;
            }
        }
        line[k++] = line[i];
    }
    line.resize(k);
    std::size_t n = line.size();
    if (n < 3) return;
    std::vector<char> kept(n, 0);
    kept[0] = kept[n - 1] = 1;
    std::vector<std::pair<std::size_t, std::size_t>> spans = {{0, n - 1}};
    while (!spans.empty()) {
        auto [a, b] = spans.back();
        spans.pop_back();
        // The farthest point from the segment from a to b (by the squares
        // of the distances).
        long dx = line[b].x - line[a].x, dy = line[b].y - line[a].y;
        double length = static_cast<double>(dx * dx + dy * dy);
        double farthest = 0;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            long px = line[i].x - line[a].x, py = line[i].y - line[a].y;
            long along = px * dx + py * dy;
            double distance;
            if (along <= 0)
                distance = static_cast<double>(px * px + py * py);
            else if (along >= dx * dx + dy * dy)
                distance = static_cast<double>((px - dx) * (px - dx) + (py - dy) * (py - dy));
            else
                distance = static_cast<double>(dx * py - dy * px) * static_cast<double>(dx * py - dy * px) / length;
            if (distance > farthest) {
                farthest = distance;
                at = i;
            }
        }
        if (farthest <= Tolerance * Tolerance) continue;
        kept[at] = 1;
        spans.push_back({a, at});
        spans.push_back({at, b});
    }
    k = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (kept[i]) line[k++] = line[i];
    line.resize(k);
}

// The line as a path of straight steps, each relative to the point before
// ("M0 62l3-1 2 0"): shorter than the points themselves.
void TraceView::AppendPath(std::vector<Point> const& line, std::string& out) {
    if (line.size() < 2) return;
    out += "<path d=\"M";
    HtmlText::AppendNumber(out, line[0].x);
    out += ' ';
    HtmlText::AppendNumber(out, line[0].y);
    out += 'l';
    for (std::size_t i = 1; i < line.size(); ++i)
        for (long step : {line[i].x - line[i - 1].x, line[i].y - line[i - 1].y}) {
            // A minus sign separates the numbers by itself.
            if (out.back() != 'l' && step >= 0) out += ' ';
            HtmlText::AppendNumber(out, step);
        }
    out += "\"/>";
}

bool TraceView::Draw(long site, long flank, std::string& out) const {
    if (site < 0 || site >= bases || flank < 0 || flank > MaxFlank) return false;
    long first = std::max(0L, site - flank);
    long last = std::min(bases - 1, site + flank);
    long width = (2 * flank + 1) * BaseWidth;

    out += "<svg class=tv width=";
    HtmlText::AppendNumber(out, width);
    out += " height=";
    HtmlText::AppendNumber(out, Height);
    out += "><rect class=s x=";
    HtmlText::AppendNumber(out, flank * BaseWidth);
    out += " width=";
    HtmlText::AppendNumber(out, BaseWidth);
    out += " height=\"";  // quoted: an unquoted value would take in the "/"
    HtmlText::AppendNumber(out, Height);
    out += "\"/>";

    // The samples the excerpt covers, and its highest.
    std::vector<Knot> knots;
    MakeKnots(site, first, last, flank, knots);
    long from = 0, to = -1;
    if (knots.size() >= 2) {
        from = std::max(0L, knots.front().sample);
        to = std::min(samples - 1, knots.back().sample);
    }
    long highest = 1;
    for (int ch = 0; ch < 4; ++ch)
        for (long s = from; s <= to; ++s) highest = std::max<long>(highest, channels[ch][s]);

    std::vector<long> xs;
    for (long s = from, knot = 0; s <= to; ++s) {
        while (knot + 2 < static_cast<long>(knots.size()) && knots[knot + 1].sample <= s) ++knot;
        Knot const& a = knots[knot];
        Knot const& b = knots[knot + 1];
        xs.push_back(std::lround((a.x + (b.x - a.x) * (s - a.sample) / (b.sample - a.sample))));
    }

    // Each channel's line and letters, drawn in the colour of the base it
    // reads as in the picture.
    std::vector<Point> line;
    std::string letters, positions;
    for (int drawn = 0; drawn < 5; ++drawn) {
        line.clear();
        if (drawn < 4) {
            unsigned short const* trace = channels[reverse ? 3 - drawn : drawn];
            for (long s = from; s <= to; ++s) {
                long y = TraceTop + TraceHeight - (trace[s] * TraceHeight + highest / 2) / highest;
                line.push_back({xs[static_cast<std::size_t>(s - from)], y});
            }
        }
        letters.clear();
        positions.clear();
        for (long i = first; i <= last; ++i) {
            long k = reverse ? first + last - i : i;  // left to right
            long column = Column(k, site, flank);
            char letter = DrawnLetter(read.bases[static_cast<std::size_t>(k)], reverse);
            if (BaseChannel(letter) != (drawn < 4 ? drawn : -1)) continue;
            if (!positions.empty()) positions += ' ';
            HtmlText::AppendNumber(positions, column * BaseWidth + BaseWidth / 2);
            // One glyph per base: what is no visible ASCII character shows as '?'.
            bool visible = letter > ' ' && letter < 0x7f;
            HtmlText::Append(letters, visible ? &letter : "?", 1);
        }
        if (line.size() < 2 && letters.empty()) continue;
        out += "<g class=";
        out += drawn < 4 ? ChannelClass[drawn] : OtherClass;
        out += '>';
        Simplify(line);
        AppendPath(line, out);
        if (!letters.empty()) {
            out += "<text x=\"";
            out += positions;
            out += "\" y=";
            HtmlText::AppendNumber(out, LetterBaseline);
            out += '>';
            out += letters;
            out += "</text>";
        }
        out += "</g>";
    }
    out += "</svg>";
    return true;
}

void TraceView::DrawLegend(std::string& out) {
    out += "<svg width=180 height=16>";
    for (int ch = 0; ch < 4; ++ch) {
        int x = 45 * ch;
        out += "<g class=";
        out += ChannelClass[ch];
        out += "><polyline points=\"";
        HtmlText::AppendNumber(out, x + 2);
        out += ",8 ";
        HtmlText::AppendNumber(out, x + 24);
        out += ",8\" style=\"stroke-width:3\"/><text x=";
        HtmlText::AppendNumber(out, x + 33);
        out += " y=12>";
        out += ChannelLetters[ch];
        out += "</text></g>";
    }
    out += "</svg>";
}
