#include "export/indelinterval.h"

#include <algorithm>

// The detector sees a heterozygous indel where a read's trace turns mixed.
// It aligns the read's mixed allele with the consensus and places the
// indel where that alignment leaves the read's own calls: never before the
// indel's last equivalent place in the read's direction (past a repeat the
// indel may stand anywhere in), and late by the bases the shifted allele
// takes to pay for its gap. The gap costs 3 + length; past the indel each
// base gains the shifted allele 3 and costs the unshifted one 1, so the
// unshifted one stays ahead for about (length + 3) / 4 bases that differ
// (an indel of one base is always in place), and a base that agrees by
// chance (one in four) adds one more. Each further base is about three
// times rarer than the one before: on 38,400 reads of planted indels of 1
// to 12 bases (bench/export/indel_position_bench) the chance agreements
// made at most 9 more bases; 10 are allowed.
long IndelInterval::MostLate(long length) {
    if (length <= 1) return 0;
    long differing = (length + 6) / 4;  // bases that differ before the gap pays
    return differing - 1 + 10;
}

IndelInterval::IndelInterval(std::string const& sequence, long position, long length)
    : sequence(sequence), position(position), length(std::max(length, 1L)) {}

void IndelInterval::AddRead(bool along) {
    long size = static_cast<long>(sequence.size());
    auto base = [this, size](long p) { return p >= 1 && p <= size ? sequence[static_cast<size_t>(p - 1)] : 0; };
    long first, last;  // positions
    if (along) {
        // The detector's column is the indel's first base, late: the indel
        // lies up to MostLate bases before, or anywhere further back in a
        // run where each base repeats the one `length` after it (a repeat
        // of the indel's bases).
        first = position - MostLate(length);
        last = position;
        while (first > 1 && base(first) != 0 && base(first) == base(first + length)) --first;
    } else {
        // Read the other way, the column is the last deleted base (so the
        // deletion starts length - 1 before), or the base after an
        // insertion; late is toward lower positions here.
        first = position - (length - 1);
        last = position + 1 + MostLate(length);
        while (base(last + 1) != 0 && base(last + 1) == base(last + 1 + length)) ++last;
    }
    first = std::max(first, 1L);
    last = std::max(std::min(last, size), first);
    low = any ? std::min(low, first - position) : first - position;
    high = any ? std::max(high, last - position) : last - position;
    any = true;
}
