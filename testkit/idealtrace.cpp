#include "idealtrace.h"

#include <cmath>
#include <cstdio>

#include "filewriter.h"
#include "scfwriter.h"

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
    if (samples == 0) samples = (peaks.empty() ? 0 : peaks.back().position) + PeakSpacing;
    double shape[2 * PeakWidth + 1];
    for (long d = -PeakWidth; d <= PeakWidth; ++d) shape[d + PeakWidth] = std::exp(-0.5 * d * d / (PeakSigma * PeakSigma));
    std::vector<double> channels[4];
    for (auto& channel : channels) channel.assign(static_cast<size_t>(samples), 0.0);
    for (TracePeak const& peak : peaks)
        for (int c = 0; c < 4; ++c)
            for (long d = -PeakWidth; d <= PeakWidth; ++d) {
                long j = peak.position + d;
                if (j >= 0 && j < samples) channels[c][static_cast<size_t>(j)] += peak.amplitudes[c] * shape[d + PeakWidth];
            }
    FileWriter scf(1 << 18);
    scf.Open(path.c_str());
    ScfWriter::WriteHeader(scf, samples, static_cast<long>(peaks.size()));
    for (long j = 0; j < samples; ++j) {
        unsigned short point[4];
        for (int c = 0; c < 4; ++c) {
            double value = std::lround(channels[c][static_cast<size_t>(j)]);
            point[c] = static_cast<unsigned short>(value > 65535 ? 65535 : value);
        }
        ScfWriter::WritePoint(scf, point[0], point[1], point[2], point[3]);
    }
    for (TracePeak const& peak : peaks) {
        unsigned char probability[4] = {0, 0, 0, 0};
        int channel = Channel(peak.base);
        if (channel >= 0) probability[channel] = static_cast<unsigned char>(peak.quality);
        ScfWriter::WriteBase(scf, static_cast<unsigned long>(peak.position), probability, peak.base);
    }
    if (scf.Close()) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}
