// The POLY peak file: a header line "name X t1 t2 t3 t4", then one line of
// twelve fields per called base in trace order:
//   base position calledArea 0 uncalledBase uncalledPosition uncalledArea 0 A C G T
// This is the one place that knows the layout; the converter and the
// synthetic writer write POLY files through it and the detector reads them.
#ifndef SUPPORT_POLYFILE_H
#define SUPPORT_POLYFILE_H

#include "support/filewriter.h"
#include "support/parser.h"
#include "support/str.h"

// The values of one base line as the detector uses them.
struct PolyLine {
    long position;          // column 2
    long calledArea;        // column 3
    char uncalledBase;      // column 5, upper case
    long uncalledPosition;  // column 6; 0 when the uncalled base is 'N'
    long uncalledArea;      // column 7; 0 when the uncalled base is 'N'
    long amplitudes[4];     // columns 9 to 12 (A, C, G, T) times their factors
};

class PolyFile {
public:
    static char const* const Suffix;  // ".poly", after the read name

    // "name 1 1 1 1 1\n": every amplitude factor 1.
    static void WriteHeader(FileWriter& out, Str const& name);
    // A base line computed from a trace.
    static void WriteLine(FileWriter& out, char base, long position, long calledArea, char uncalledBase,
                          long uncalledPosition, long uncalledArea, long const amplitudes[4]);
    // A base line for an ideal synthetic peak of the given letter.
    static void WriteSyntheticLine(FileWriter& out, char base, long position);

    // How a line's fields read: whole, stopped before a field that is read,
    // holding a field that is no decimal number (Parser::GetDecimal) where
    // a number is read, an uncalled base that is no one letter of A, C, G,
    // T and N (either case), or a header number beyond the largest int.
    enum Parse { Parsed, FieldMissing, NotANumber, NotABase, OutOfRange };

    // The four amplitude factors t_k / X of a header line; all 1 when X is
    // 0, and a factor of exactly 0 becomes 1. Fields 2 to 6 must be numbers
    // of 0 or more, and every factor finite (else NotANumber, or
    // FieldMissing for a line that stops short), each number no more than
    // 2147483647, as the base lines' (else OutOfRange).
    static Parse ParseHeader(Str& line, double factors[4]);
    // A whole base line.
    static Parse ParseLine(Str& line, double const factors[4], PolyLine& values);
    // The same in two steps on one parser of the line, for a reader that
    // reads the rest only of a line it joins to a base: columns 1 and 2
    // (the position), then columns 3 to 12. Numbers are truncated toward
    // zero and held at the limits of a long.
    static Parse ParsePosition(Parser& parser, long& position);
    static Parse ParseRest(Parser& parser, double const factors[4], PolyLine& values);
};

#endif
