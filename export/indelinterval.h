// Where an indel seen only in mixed traces may truly lie, around the
// position the detector gave it.
#ifndef EXPORT_INDELINTERVAL_H
#define EXPORT_INDELINTERVAL_H

#include <string>

class IndelInterval {
public:
    // `sequence`: the bases the positions count in (position p is
    // sequence[p - 1]); `position`: the record's POS, the base before the
    // detector's column in the sequence's direction; `length`: the
    // indel's. Then the directions of the reads that show it: `along` a
    // read that runs the way the sequence counts, `against` one that runs
    // the other way.
    IndelInterval(std::string const& sequence, long position, long length);
    void AddRead(bool along);

    // Offsets from POS, as CIPOS gives them: the first and the last
    // position the indel (or an equivalent place of it) may have.
    long Low() const { return low; }
    long High() const { return high; }

    // How many bases after its place (in the read's direction) the
    // detector can put an indel of `length` bases.
    static long MostLate(long length);

private:
    std::string const& sequence;
    long position, length;
    bool any = false;
    long low = 0, high = 0;
};

#endif
