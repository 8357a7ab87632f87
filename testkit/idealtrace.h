// A chromatogram drawn from what a read's PHD and POLY files say of its
// peaks: at each base's peak position a bell in every channel, as high as
// the POLY file's amplitude of that channel (so a heterozygous base shows
// its second allele as a lower peak under the call), and the base records
// with the PHD file's letters and qualities. For the synthetic projects and
// for projects that lack their traces.
#ifndef TESTKIT_IDEALTRACE_H
#define TESTKIT_IDEALTRACE_H

#include <string>
#include <vector>

struct TracePeak {
    long position;       // sample of the peak
    long amplitudes[4];  // A, C, G, T
    char base;
    long quality;
};

// Writes the peaks (trace order) as an SCF file of `samples` points (the
// last peak's position plus PeakSpacing when 0). False, with a message on
// standard error, when it cannot be written.
bool WriteIdealTrace(std::string const& path, std::vector<TracePeak> const& peaks, long samples = 0);

// The spacing of the synthetic projects' peaks, and the half-width and
// shape of a bell.
long const PeakSpacing = 12;

// The peaks of a trace of two alleles read together, each given in trace
// order, base k of both at sample PeakSpacing * (k + 1), as long as the
// shorter one: where they agree a single peak, called with quality 40;
// where they differ a peak of each, the first allele's a little higher
// (about 55 to 45), called N, as an instrument's base caller calls such a
// mixed trace (quality 0: an SCF file gives an N none). A base of the
// first allele that is none of A, C, G and T gets no peak. A carrier of a heterozygous deletion is the
// sequence and the sequence without the deletion: its calls are N past the
// deletion, wherever the shifted allele differs. The heights vary a little
// from base to base, the same for the same alleles.
std::vector<TracePeak> MixedPeaks(std::string const& first, std::string const& second);

#endif
