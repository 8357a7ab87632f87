/*
 * Writes an SCF trace of ideal peaks for tests, and makes peak lists that mix two sequences.
 * WriteIdealTrace spreads each peak's four amplitudes over the 13 samples around its position with
 * a Gaussian shape and adds overlapping peaks. It then rounds each sample, caps it at 65535, and
 * writes the header, points and bases through ScfWriter in that order. MixedPeaks makes the peaks
 * that WriteIdealTrace takes: one for each position of two sequences, with a mixed pair of letters
 * marked as N.
 */
#include "testkit/idealtrace.h"

#include <cmath>
#include <cstdio>

#include "support/filewriter.h"
#include "support/scfwriter.h"

namespace {

long const PeakWidth = 6;
double const PeakSigma = 2.2;

int Channel(char base) {
    switch (base) {
        case 'A': case 'a': return 0;
        case 'C': case 'c': return 1;
        case 'G': case 'g': return 2;
        case 'T': case 't': return 3;
        default: return -1;
    }
}

}  // namespace

bool WriteIdealTrace(std::string const& path, std::vector<TracePeak> const& peaks, long samples) {
    // With samples at zero, the length is the last peak's position plus PeakSpacing, taken from
    // the last peak in the list; with no peaks it is PeakSpacing alone.
    if (samples == 0) samples = (peaks.empty() ? 0 : peaks.back().position) + PeakSpacing;
    double shape[2 * PeakWidth + 1];
    // The shape is 1 at the centre, about 0.90 one sample away, and about 0.02 at the edge six
    // samples away (sigma 2.2).
    for (long d = -PeakWidth; d <= PeakWidth; ++d) shape[d + PeakWidth] = std::exp(-0.5 * d * d / (PeakSigma * PeakSigma));
    std::vector<double> channels[4];
    for (auto& channel : channels) channel.assign(static_cast<size_t>(samples), 0.0);
    for (TracePeak const& peak : peaks)
        for (int c = 0; c < 4; ++c)
            for (long d = -PeakWidth; d <= PeakWidth; ++d) {
                long j = peak.position + d;
                // Samples that fall outside the trace are dropped, so peaks near either end are
                // cut off.
                if (j >= 0 && j < samples) channels[c][static_cast<size_t>(j)] += peak.amplitudes[c] * shape[d + PeakWidth];
            }
    FileWriter scf(1 << 18);
    scf.Open(path.c_str());
    ScfWriter::WriteHeader(scf, samples, static_cast<long>(peaks.size()));
    for (long j = 0; j < samples; ++j) {
        unsigned short point[4];
        for (int c = 0; c < 4; ++c) {
            double value = std::lround(channels[c][static_cast<size_t>(j)]);
            // Rounded values above 65535 are capped instead of wrapping.
            point[c] = static_cast<unsigned short>(value > 65535 ? 65535 : value);
        }
        ScfWriter::WritePoint(scf, point[0], point[1], point[2], point[3]);
    }
    for (TracePeak const& peak : peaks) {
        unsigned char probability[4] = {0, 0, 0, 0};
        int channel = Channel(peak.base);
        // Only the letter's own channel gets the quality; letters with no channel, such as N, get
        // all-zero probabilities.
        if (channel >= 0) probability[channel] = static_cast<unsigned char>(peak.quality);
        ScfWriter::WriteBase(scf, static_cast<unsigned long>(peak.position), probability, peak.base);
    }
    // If Close returns false, the failure is reported on standard error.
    if (scf.Close()) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

std::vector<TracePeak> MixedPeaks(std::string const& first, std::string const& second) {
    std::vector<TracePeak> peaks;
    // The seed is fixed, so every run makes the same trace.
    unsigned long state = 20060207;  // a small linear congruential generator
    auto vary = [&state](long range) {
        state = state * 6364136223846793005UL + 1442695040888963407UL;
        // The upper bits of the state give a value in [0, range).
        return static_cast<long>((state >> 33) % static_cast<unsigned long>(range));
    };
    // Stops at the end of the shorter string. Position k lies at PeakSpacing*(k+1), so the first
    // peak is not at sample 0.
    for (size_t k = 0; k < first.size() && k < second.size(); ++k) {
        TracePeak peak{PeakSpacing * static_cast<long>(k + 1), {0, 0, 0, 0}, first[k], 40};
        // Every channel first gets a background of 0 to 59.
        for (long& amplitude : peak.amplitudes) amplitude = vary(60);
        int a = Channel(first[k]), b = Channel(second[k]);
        // When the first letter is not a base, no peak is made, which leaves a gap at its
        // position.
        if (a < 0) continue;
        if (b < 0 || a == b) {
            // When the letters are the same or the second is not a base, the result is one clear
            // peak of 1000 to 1199.
            peak.amplitudes[a] = 1000 + vary(200);
        } else {
            // Two different bases give 560 to 619 against 440 to 499, called as N with quality 0.
            peak.amplitudes[a] = 560 + vary(60);
            peak.amplitudes[b] = 440 + vary(60);
            peak.base = 'N';
            peak.quality = 0;
        }
        peaks.push_back(peak);
    }
    return peaks;
}
