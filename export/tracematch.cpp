/*
 * Decides whether a trace belongs to a read by holding the read's good-quality bases against it.
 * If the trace has its own calls, they are sorted by peak and each base is matched to the nearest
 * one. If it has none, the base's channel height around its peak is used instead. Bases are
 * counted as compared and as agreeing, and a reason text is returned only when enough bases were
 * compared and too few agree.
 */
#include "export/tracematch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "support/basechannel.h"
#include "export/callset.h"

std::string TraceMatch::Check(unsigned short const* const channels[4], long samples, std::string const& calls,
                              std::vector<long> const& callPeaks, ReadInfo const& read) {
    // Only indexes present in all of bases, qualities and peaks are used, and fewer than two give
    // no spacing, so the trace passes.
    std::size_t bases = std::min(read.bases.size(), std::min(read.qualities.size(), read.peaks.size()));
    if (bases < 2) return std::string();
    // The trace's calls by their peaks.
    std::vector<std::pair<long, char>> called;
    for (std::size_t i = 0; i < calls.size() && i < callPeaks.size(); ++i)
        called.push_back({callPeaks[i], static_cast<char>(std::toupper(static_cast<unsigned char>(calls[i])))});
    std::sort(called.begin(), called.end());
    // This is the mean peak spacing: peaks at 100 and 1000 over 101 bases give 9 samples, so the
    // tolerance is 3.
    long spacing = (read.peaks[bases - 1] - read.peaks[0]) / static_cast<long>(bases - 1);
    long tolerance = std::max(1L, spacing / 3);

    long compared = 0, agreeing = 0;
    for (std::size_t i = 0; i < bases; ++i) {
        int channel = BaseChannel(static_cast<char>(std::toupper(static_cast<unsigned char>(read.bases[i]))));
        long peak = read.peaks[i];
        if (channel < 0 || read.qualities[i] < GoodQuality || peak < 0 || peak >= samples) continue;
        if (!called.empty()) {
            // The nearest call; one the caller left as N says nothing.
            auto next = std::lower_bound(called.begin(), called.end(), std::make_pair(peak, '\0'));
            auto nearest = next;
            // The earlier call is taken when there is no later one or it is strictly farther, so a
            // tie goes to the later call.
            if (next == called.end() || (next != called.begin() && peak - (next - 1)->first < next->first - peak))
                nearest = next - 1;
            char letter = nearest->second;
            bool near = std::abs(nearest->first - peak) <= tolerance;
            if (near && letter == 'N') continue;
            ++compared;
            // A call beyond the tolerance still counts as compared, so it lowers the agreement.
            if (near && (BaseChannel(letter) == channel || (MixedChannels(letter) >> channel & 1))) ++agreeing;
        } else {
            unsigned highest = 0, own = 0;
            for (long s = std::max(0L, peak - 1); s <= std::min(samples - 1, peak + 1); ++s)
                for (int ch = 0; ch < 4; ++ch) {
                    highest = std::max<unsigned>(highest, channels[ch][s]);
                    if (ch == channel) own = std::max<unsigned>(own, channels[ch][s]);
                }
            ++compared;
            // The window from peak - 1 to peak + 1 is clipped to the trace; an own height of 40
            // against a highest of 80 agrees.
            if (highest > 0 && 2 * own >= highest) ++agreeing;
        }
    }
    // Integer percent check: 18 agreeing of 20 compared gives 1800 >= 1800, which passes.
    if (compared < MinBases || 100 * agreeing >= MinAgreement * compared) return std::string();
    return "only " + std::to_string(agreeing) + " of " + std::to_string(compared) + " bases of quality " +
           std::to_string(GoodQuality) + " or more in the PHD file agree with the trace's " +
           (called.empty() ? "peaks" : "base calls");
}
