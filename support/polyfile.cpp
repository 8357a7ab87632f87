/*
 * Writes .poly lines and parses them back. The header is the read name and five numbers.
 * ParseHeader divides each of the last four by the first to get one factor per amplitude column,
 * and ParseLine scales the four amplitudes by those factors. Parsing returns the first problem it
 * meets (a missing field, a non-number, a value out of range or a bad base) and stops there.
 */
#include "support/polyfile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

char const* const PolyFile::Suffix = ".poly";

// Truncation toward zero, held at the limits of a long.
static long Truncate(double value) {
    // Values at or beyond ±2^63 clamp rather than overflow the cast: 1e30 gives LONG_MAX. The
    // comparison uses 2^63 because LONG_MAX itself has no exact double.
    if (value >= 9223372036854775808.0) return LONG_MAX;
    if (value <= -9223372036854775808.0) return LONG_MIN;
    return static_cast<long>(value);
}

void PolyFile::WriteHeader(FileWriter& out, Str const& name) {
    out.Append(name);
    // All five header numbers are written as 1, so reading the file back gives factors of 1.0.
    out.Append(" 1 1 1 1 1\n");
}

void PolyFile::WriteLine(FileWriter& out, char base, long position, long calledArea, char uncalledBase,
                         long uncalledPosition, long uncalledArea, long const amplitudes[4]) {
    // The line is put together here and handed over at once.
    char line[12 * Str::NumberSize];
    char* p = line;
    *p++ = base;
    *p++ = ' ';
    p += Str::IntegerText(position, p);
    *p++ = ' ';
    p += Str::IntegerText(calledArea, p);
    // The fixed field written after each area is what ParseRest skips with SkipToken(1).
    p = std::copy_n(" 0 ", 3, p);
    *p++ = uncalledBase;
    *p++ = ' ';
    p += Str::IntegerText(uncalledPosition, p);
    *p++ = ' ';
    p += Str::IntegerText(uncalledArea, p);
    p = std::copy_n(" 0 ", 3, p);
    for (int k = 0; k < 4; ++k) {
        p += Str::IntegerText(amplitudes[k], p);
        *p++ = k < 3 ? ' ' : '\n';
    }
    out.AppendByte(line, p - line);
}

void PolyFile::WriteSyntheticLine(FileWriter& out, char base, long position) {
    out.AppendToken(base);
    out.Append(position);
    // The uncalled fields are fixed, with N as the uncalled base. The amplitude columns follow in
    // A, C, G, T order, and the called base's column gets 60000.
    out.Append(" 300000 1 N  -1  -1 -1 ");
    switch (base) {
    case 'A': out.Append("60000 0 0 0\n"); break;
    case 'C': out.Append("0 60000 0 0\n"); break;
    case 'G': out.Append("0 0 60000 0\n"); break;
    case 'T': out.Append("0 0 0 60000\n"); break;
    default: out.Append("0 0 0 0\n"); break;
    }
}

// The next field as a number.
static inline PolyFile::Parse NextNumber(Parser& parser, double& value) {
    // Integers and decimals pass; "nan", "inf", hexadecimal and trailing junk give NotANumber.
    switch (parser.GetDecimal(value)) {
    case Parser::NoToken: return PolyFile::FieldMissing;
    case Parser::NotDecimal: return PolyFile::NotANumber;
    case Parser::IsDecimal: break;
    }
    return PolyFile::Parsed;
}

// A header number: 0 or more (NotANumber below), up to the largest int.
static PolyFile::Parse NextHeaderNumber(Parser& parser, double& value) {
    PolyFile::Parse result = NextNumber(parser, value);
    if (result != PolyFile::Parsed) return result;
    // A negative value gives NotANumber, and 3e9 gives OutOfRange.
    if (value < 0) return PolyFile::NotANumber;
    return value > INT_MAX ? PolyFile::OutOfRange : PolyFile::Parsed;
}

PolyFile::Parse PolyFile::ParseHeader(Str& line, double factors[4]) {
    Parser parser(line);
    parser.SkipToken(1);  // the read name
    double reference = 0;
    Parse result = NextHeaderNumber(parser, reference);
    if (result != Parsed) return result;
    for (int k = 0; k < 4; ++k) {
        double scale = 0;
        if ((result = NextHeaderNumber(parser, scale)) != Parsed) return result;
        // A zero reference, or a zero scale, gives a factor of 1. The header "r 2 4 1 2 0" gives
        // factors 2, 0.5, 1, 1.
        factors[k] = reference == 0 ? 1.0 : scale / reference;
        if (factors[k] == 0) factors[k] = 1.0;
        // Both numbers are finite, but a tiny reference can overflow the quotient: 1e-300 and 1e10
        // give infinity.
        if (!std::isfinite(factors[k])) return NotANumber;
    }
    return Parsed;
}

PolyFile::Parse PolyFile::ParseLine(Str& line, double const factors[4], PolyLine& values) {
    Parser parser(line);
    Parse result = ParsePosition(parser, values.position);
    return result == Parsed ? ParseRest(parser, factors, values) : result;
}

PolyFile::Parse PolyFile::ParsePosition(Parser& parser, long& position) {
    // Skips the called base. The position is stored even on failure, as 0 when no number was read.
    parser.SkipToken(1);
    double number = 0;
    Parse result = NextNumber(parser, number);
    position = Truncate(number);
    return result;
}

// Upper case as toupper has it in the C locale.
static char UpperCase(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

PolyFile::Parse PolyFile::ParseRest(Parser& parser, double const factors[4], PolyLine& values) {
    double number = 0;
    Parse result = NextNumber(parser, number);
    if (result != Parsed) return result;
    values.calledArea = Truncate(number);
    parser.SkipToken(1);
    char const* from;
    char const* to;
    if (!parser.GetToken(from, to)) return FieldMissing;
    // Upper-cased before the check, so 'a' is accepted as 'A'; any token longer than one character
    // is NotABase.
    values.uncalledBase = UpperCase(*from);
    if (to - from != 1 || !std::strchr("ACGTN", values.uncalledBase)) return NotABase;
    if (values.uncalledBase == 'N') {
        // For N, the three fields after it are skipped unchecked and both uncalled values are 0.
        parser.SkipToken(3);
        values.uncalledPosition = 0;
        values.uncalledArea = 0;
    } else {
        if ((result = NextNumber(parser, number)) != Parsed) return result;
        values.uncalledPosition = Truncate(number);
        if ((result = NextNumber(parser, number)) != Parsed) return result;
        values.uncalledArea = Truncate(number);
        parser.SkipToken(1);
    }
    for (int k = 0; k < 4; ++k) {
        if ((result = NextNumber(parser, number)) != Parsed) return result;
        // Scaled, then truncated: an amplitude of 250 with a factor of 0.5 gives 125.
        values.amplitudes[k] = Truncate(number * factors[k]);
    }
    return Parsed;
}
