// The picture of a read's trace at a call (TraceView) on any trace and any
// PHD data: peak positions out of order, outside the trace or far beyond
// it, any base letters, any site and flank. The input: a flag byte (bit 0
// a complemented read, bit 1 peaks taken within the trace), the flank, the
// site (2 bytes), the number of bases, each base's letter and peak (4
// bytes, signed), then the samples (2 bytes each, A, C, G, T in turn) to
// the end. The picture must be drawn exactly when the site is a base of
// the read and the flank allowed, and hold only its own markup, every
// point inside it. The same data go through the check that a trace is the
// read's own, with the read's letters as the trace's calls and without
// calls.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "export/callset.h"
#include "fuzz/harness.h"
#include "export/tracematch.h"
#include "export/traceview.h"

namespace {

long Signed32(uint8_t const* b) {
    return static_cast<int32_t>(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

// The path's points must lie inside the picture.
void CheckPath(std::string const& d, long width) {
    std::size_t at = 0;
    long x = 0, y = 0;
    bool first = true;
    auto number = [&]() {
        std::size_t end = at;
        if (end < d.size() && d[end] == '-') ++end;
        while (end < d.size() && d[end] >= '0' && d[end] <= '9') ++end;
        if (end == at) Finding("a path that is no list of numbers: " + d);
        long value = std::stol(d.substr(at, end - at));
        at = end;
        if (at < d.size() && d[at] == ' ') ++at;
        return value;
    };
    if (d[at++] != 'M') Finding("a path without its start: " + d);
    x = number();
    y = number();
    if (d[at++] != 'l') Finding("a path without its steps: " + d);
    while (at < d.size() || first) {
        first = false;
        if (x < 0 || x > width || y < TraceView::TraceTop || y > TraceView::TraceTop + TraceView::TraceHeight)
            Finding("a point outside the picture");
        if (at >= d.size()) break;
        x += number();
        y += number();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 5) return 0;
    bool complemented = data[0] & 1, within = data[0] & 2;
    long flank = data[1] % 64 == 63 ? TraceView::MaxFlank + 1 : data[1] % 64;
    long site = static_cast<long>(data[2] << 8 | data[3]) - 2;
    std::size_t bases = std::min<std::size_t>(data[4], (size - 5) / 5);
    std::size_t samples = (size - 5 - 5 * bases) / 8;
    std::vector<unsigned short> channel[4];
    uint8_t const* s = data + 5 + 5 * bases;
    for (std::size_t i = 0; i < samples; ++i)
        for (int ch = 0; ch < 4; ++ch, s += 2) channel[ch].push_back(static_cast<unsigned short>(s[0] << 8 | s[1]));
    unsigned short const* channels[4];
    for (int ch = 0; ch < 4; ++ch) channels[ch] = channel[ch].data();
    ReadInfo read;
    read.complemented = complemented;
    for (std::size_t i = 0; i < bases; ++i) {
        uint8_t const* b = data + 5 + 5 * i;
        read.bases += static_cast<char>(b[0]);
        long peak = Signed32(b + 1);
        if (within) peak = samples > 0 ? static_cast<long>(static_cast<unsigned long>(peak) % samples) : 0;
        read.peaks.push_back(peak);
        read.qualities.push_back(30);
    }

    TraceMatch::Check(channels, static_cast<long>(samples), read.bases, read.peaks, read);
    TraceMatch::Check(channels, static_cast<long>(samples), std::string(), std::vector<long>(), read);

    TraceView view(channels, static_cast<long>(samples), read, complemented);
    std::string out;
    bool drawn = view.Draw(site, flank, out);
    bool expected = site >= 0 && site < static_cast<long>(bases) && flank <= TraceView::MaxFlank;
    if (drawn != expected) Finding(drawn ? "a picture of a base the read does not have" : "no picture of a base");
    if (!drawn) {
        if (!out.empty()) Finding("something written without a picture");
        return 0;
    }
    long width = (2 * flank + 1) * TraceView::BaseWidth;
    if (out.compare(0, 14, "<svg class=tv ") != 0 || out.size() < 6 || out.compare(out.size() - 6, 6, "</svg>") != 0)
        Finding("a picture that is no svg element");
    for (std::size_t at = out.find("<path d=\""); at != std::string::npos; at = out.find("<path d=\"", at + 1))
        CheckPath(out.substr(at + 9, out.find('"', at + 9) - at - 9), width);
    // What the letters put in: no markup, no control character.
    for (std::size_t at = out.find("<text "); at != std::string::npos; at = out.find("<text ", at + 1)) {
        std::size_t from = out.find('>', at) + 1, to = out.find("</text>", from);
        std::string letters = out.substr(from, to - from);
        for (char c : letters)
            if (c == '<' || c == '>' || c == '"' || static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7f)
                Finding("a letter not escaped: " + letters);
    }
    return 0;
}
