/*
 * Writes a version 2 SCF file in three parts, in order, through the FileWriter's appends:
 * WriteHeader once, then one WritePoint per sample point, then one WriteBase per base record. The
 * header's base and comment offsets are computed from the counts passed to WriteHeader, so the
 * points and records written afterwards have to match those counts.
 */
#include "support/scfwriter.h"

namespace {

char const Magic[] = ".scf";
char const Version[] = "2.00";
unsigned long const SampleWidth = 2;

void Zeros(FileWriter& out, long n) {
    // Sized to HeaderSize, so it covers the longest run of zeros asked for, the header padding of
    // HeaderSize - 44 bytes.
    static unsigned char const zeros[ScfWriter::HeaderSize] = {};
    out.AppendByte(zeros, n);
}

}  // namespace

void ScfWriter::WriteHeader(FileWriter& out, long samples, long bases) {
    // Base records follow the header and the points; for example, 1000 samples put them at 128 + 8
    // * 1000 = 8128.
    unsigned long baseOffset = static_cast<unsigned long>(HeaderSize + PointSize * samples);
    out.AppendByte(Magic, 4);
    out.AppendInteger(static_cast<unsigned long>(samples));
    out.AppendInteger(static_cast<unsigned long>(HeaderSize));  // sample offset
    out.AppendInteger(static_cast<unsigned long>(bases));
    Zeros(out, 8);  // left and right clip
    out.AppendInteger(bases > 0 ? baseOffset : 0UL);
    out.AppendInteger(0UL);  // comment size
    // An empty comment section after the bases.
    out.AppendInteger(bases > 0 ? baseOffset + static_cast<unsigned long>(BaseSize * bases) : 0UL);
    out.AppendByte(Version, 4);
    out.AppendInteger(SampleWidth);
    // The fields written so far fill 44 bytes; zeros pad the header out to HeaderSize.
    Zeros(out, HeaderSize - 44);  // code set, private data, spare
}

void ScfWriter::WritePoint(FileWriter& out, unsigned short a, unsigned short c, unsigned short g, unsigned short t) {
    out.AppendInteger(a);
    out.AppendInteger(c);
    out.AppendInteger(g);
    out.AppendInteger(t);
}

void ScfWriter::WriteBase(FileWriter& out, unsigned long peak, unsigned char const probability[4], char letter) {
    out.AppendInteger(peak);
    out.AppendByte(probability, 4);
    out.AppendByte(letter);
    Zeros(out, 3);
}
