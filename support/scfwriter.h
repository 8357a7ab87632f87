// SCF chromatograms as the suite writes them: version 2 with 2-byte
// samples, the header, then the samples (the A, C, G and T value of each
// point in turn), then the base records, if any, and no comments. The
// synthetic writer and the test kit's projects write their traces through
// it.
#ifndef SUPPORT_SCFWRITER_H
#define SUPPORT_SCFWRITER_H

#include "support/filewriter.h"

class ScfWriter {
public:
    static constexpr long HeaderSize = 128;
    static constexpr long PointSize = 8;  // four 2-byte samples
    static constexpr long BaseSize = 12;  // peak, four probabilities, letter, three spare bytes

    // The header of a file of `samples` points and `bases` base records.
    // Without bases every base and comment field is 0.
    static void WriteHeader(FileWriter& out, long samples, long bases = 0);
    // One point: the A, C, G and T samples.
    static void WritePoint(FileWriter& out, unsigned short a, unsigned short c, unsigned short g, unsigned short t);
    // One base record, after all the points: its peak's sample, the
    // probability of each channel (A, C, G, T), its letter.
    static void WriteBase(FileWriter& out, unsigned long peak, unsigned char const probability[4], char letter);
};

#endif
