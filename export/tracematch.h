// Whether a chromatogram is the one a read's PHD file was called from: a
// trace put in another read's place (two files swapped, a name reused)
// would otherwise be drawn under the read's letters.
//
// The PHD file's bases of good quality are held against the trace: where
// the trace has base calls of its own, each base must find a call of a
// matching letter within a third of a base's spacing of its peak (a base
// caller that calls the trace again, such as TraceTuner, places its peaks
// a sample or two from the instrument's); where it has none, the base's
// channel must stand at least half as high as the strongest one at its
// peak. The trace passes when at least MinAgreement percent of those bases
// agree. Converted and re-called traces of real instruments agree on 98.9 %
// or more of them, another read of the same amplicon on 75 % at most.
#ifndef EXPORT_TRACEMATCH_H
#define EXPORT_TRACEMATCH_H

#include <string>
#include <vector>

struct ReadInfo;

class TraceMatch {
public:
    static constexpr int GoodQuality = 20;   // the bases held against the trace have this or more
    static constexpr long MinBases = 10;     // fewer such bases prove nothing either way
    static constexpr long MinAgreement = 90;  // percent

    // `channels`: A, C, G, T, `samples` each, every peak of `read` within
    // them; `calls` and `callPeaks`: the trace's own base calls and their
    // samples, empty when it has none. Empty when the trace is the read's,
    // else why not: "only 3 of 21 bases of quality 20 or more in the PHD
    // file agree with the trace's base calls".
    static std::string Check(unsigned short const* const channels[4], long samples, std::string const& calls,
                             std::vector<long> const& callPeaks, ReadInfo const& read);
};

#endif
