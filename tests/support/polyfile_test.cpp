/*
 * Checks PolyFile's writing of a header and base lines, its reading of a header into four
 * amplitude factors, and its reading of base lines into a PolyLine with those factors applied.
 * Every reader returns a PolyFile::Parse code: Parsed, or the reason a line was refused. ParseLine
 * reads a whole line, while ParsePosition followed by ParseRest on one Parser reads the same line
 * in two steps.
 */
#include <gtest/gtest.h>

#include <climits>

#include "support/polyfile.h"
#include "tests/support/written.h"

TEST(PolyFile, WrittenLines) {
    long amplitudes[4] = {120, 0, 3400, 7};
    std::string text = Written([&](FileWriter& out) {
        PolyFile::WriteHeader(out, "r1");
        PolyFile::WriteLine(out, 'a', 12, 5000, 'G', 13, 400, amplitudes);
        PolyFile::WriteLine(out, 'N', 24, 0, 'N', 0, 0, amplitudes);
        PolyFile::WriteSyntheticLine(out, 'A', 12);
        PolyFile::WriteSyntheticLine(out, 'T', 24);
        PolyFile::WriteSyntheticLine(out, 'N', 36);
    });
    // Each written line has a 0 after each area; a synthetic line puts its amplitude only in the
    // column of its base, A first and T fourth, and N gets none.
    EXPECT_EQ(text,
              "r1 1 1 1 1 1\n"
              "a 12 5000 0 G 13 400 0 120 0 3400 7\n"
              "N 24 0 0 N 0 0 0 120 0 3400 7\n"
              "A 12 300000 1 N  -1  -1 -1 60000 0 0 0\n"
              "T 24 300000 1 N  -1  -1 -1 0 0 0 60000\n"
              "N 36 300000 1 N  -1  -1 -1 0 0 0 0\n");
}

// A header gives the factors; a first line that is no header (too few
// numbers, a base line, a number below 0 or none at all, a factor no double
// holds) is told.
TEST(PolyFile, HeaderFactors) {
    struct Case {
        char const* line;
        double factors[4];
    } cases[] = {
        {"r 1 1 1 1 1", {1, 1, 1, 1}},
        {"r 2 4 4 4 4", {2, 2, 2, 2}},
        {"r 0 5 5 5 5", {1, 1, 1, 1}},
        {"r 2 0 4 4 4", {1, 2, 2, 2}},
        {"3730.ab1 1.0 1.0 1.0 1.0 1.0", {1, 1, 1, 1}},
        {"r 1 1 1 1 1 more", {1, 1, 1, 1}},
    };
    // Each factor is a later column divided by the first number, and a zero on either side gives
    // 1: "r 2 4 4 4 4" gives 4 / 2 = 2 in every column, while "r 2 0 4 4 4" gives 1 for column 0.
    for (Case const& c : cases) {
        Str line(c.line);
        double factors[4];
        EXPECT_EQ(PolyFile::ParseHeader(line, factors), PolyFile::Parsed) << c.line;
        for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(factors[k], c.factors[k]) << c.line << " column " << k;
    }
    struct {
        char const* line;
        PolyFile::Parse result;
    } const refused[] = {
        {"", PolyFile::FieldMissing},
        {"r", PolyFile::FieldMissing},
        {"r 1 1 1 1", PolyFile::FieldMissing},
        {"A 12 300000 1 N  -1  -1 -1 60000 0 0 0", PolyFile::NotANumber},
        {"C 1068 13530 0 N 0 0 0 59 28 54 1353", PolyFile::NotANumber},
        {"r 1 -1 1 1 1", PolyFile::NotANumber},
        {"r -1 1 1 1 1", PolyFile::NotANumber},
        {"r nan 1 1 1 1", PolyFile::NotANumber},
        {"r 1 1 1 1 inf", PolyFile::NotANumber},
        {"r 1 1 zz 1 1", PolyFile::NotANumber},
        {"r 1e-320 1 1 1 1", PolyFile::NotANumber},  // a factor beyond a double
        {"hello world", PolyFile::NotANumber},
        // Beyond an int, as the base lines' numbers may not be.
        {"s02f 99999999999 1 1 1 1", PolyFile::OutOfRange},
        {"r 2147483648 1 1 1 1", PolyFile::OutOfRange},
        {"r 1 1 1 1 1e300", PolyFile::OutOfRange},
    };
    for (auto const& c : refused) {
        Str line(c.line);
        double factors[4];
        EXPECT_EQ(PolyFile::ParseHeader(line, factors), c.result) << c.line;
    }
    // The largest int, 2147483647, is still accepted; one more is OutOfRange.
    Str largest("r 2147483647 2147483647 1 1 1");
    double factors[4];
    EXPECT_EQ(PolyFile::ParseHeader(largest, factors), PolyFile::Parsed);
}

TEST(PolyFile, BaseLines) {
    double ones[4] = {1, 1, 1, 1};
    PolyLine values;
    Str synthetic("A 12 300000 1 N  -1  -1 -1 60000 0 0 0");
    ASSERT_EQ(PolyFile::ParseLine(synthetic, ones, values), PolyFile::Parsed);
    EXPECT_EQ(values.position, 12);
    EXPECT_EQ(values.calledArea, 300000);
    EXPECT_EQ(values.uncalledBase, 'N');
    // Past an uncalled N, the -1 columns are not read, so position and area come out 0.
    EXPECT_EQ(values.uncalledPosition, 0);
    EXPECT_EQ(values.uncalledArea, 0);
    EXPECT_EQ(values.amplitudes[0], 60000);
    EXPECT_EQ(values.amplitudes[3], 0);

    Str converter("c 40 900 0 g 41 300 0 7.9 -7.9 12 13 extra");
    double factors[4] = {1, 1, 2, 0.5};
    // The base is upper-cased, and each amplitude is multiplied by its factor and truncated toward
    // zero: 7.9 gives 7, -7.9 gives -7, 12 * 2 = 24, and 13 * 0.5 = 6.5 gives 6.
    ASSERT_EQ(PolyFile::ParseLine(converter, factors, values), PolyFile::Parsed);
    EXPECT_EQ(values.uncalledBase, 'G');
    EXPECT_EQ(values.uncalledPosition, 41);
    EXPECT_EQ(values.uncalledArea, 300);
    EXPECT_EQ(values.amplitudes[0], 7);
    EXPECT_EQ(values.amplitudes[1], -7);
    EXPECT_EQ(values.amplitudes[2], 24);
    EXPECT_EQ(values.amplitudes[3], 6);
    // A second parser over the same line: ParsePosition reads up to the position, 40, and
    // ParseRest reads on from there with the same result as ParseLine.
    Parser parser(converter);
    long position = 0;
    EXPECT_EQ(PolyFile::ParsePosition(parser, position), PolyFile::Parsed);
    EXPECT_EQ(position, 40);
    ASSERT_EQ(PolyFile::ParseRest(parser, factors, values), PolyFile::Parsed);  // from where the position left it
    EXPECT_EQ(values.amplitudes[2], 24);

    Str lowerN("c 40 900 0 n 0 0 0 1 2 3 4");
    // A lower-case n counts as N, so its columns are skipped too.
    ASSERT_EQ(PolyFile::ParseLine(lowerN, ones, values), PolyFile::Parsed);
    EXPECT_EQ(values.uncalledBase, 'N');
    EXPECT_EQ(values.amplitudes[3], 4);

    // TraceTuner's numbers have fractions; whole numbers are truncated.
    Str traceTuner("A  78  12061.500000  1.000187  T  73  9573.900000  0.793863  411.000000  82.5  6.93e2  942.000000");
    ASSERT_EQ(PolyFile::ParseLine(traceTuner, ones, values), PolyFile::Parsed);
    EXPECT_EQ(values.calledArea, 12061);
    EXPECT_EQ(values.uncalledArea, 9573);
    EXPECT_EQ(values.amplitudes[1], 82);
    EXPECT_EQ(values.amplitudes[2], 693);

    // Numbers no long can hold are held at the limits (the reader refuses
    // them as out of range).
    Str huge("c 40 1e300 0 N 0 0 0 1e300 -1e300 5 99999999999999999999");
    ASSERT_EQ(PolyFile::ParseLine(huge, ones, values), PolyFile::Parsed);
    // 1e300 and the 20-digit number clamp to LONG_MAX, and -1e300 to LONG_MIN.
    EXPECT_EQ(values.calledArea, LONG_MAX);
    EXPECT_EQ(values.amplitudes[0], LONG_MAX);
    EXPECT_EQ(values.amplitudes[1], LONG_MIN);
    EXPECT_EQ(values.amplitudes[3], LONG_MAX);

    // A field read that is missing, holds no decimal number or no base
    // letter. Beyond an uncalled N columns 6 to 8 are not read.
    struct Case {
        char const* line;
        PolyFile::Parse parse;
    } const cases[] = {
        {"c 40 900 0 g 41 300 0 1 2 3", PolyFile::FieldMissing},
        {"c", PolyFile::FieldMissing},
        {"c 40 900", PolyFile::FieldMissing},
        {"c zz 900 0 N 0 0 0 1 2 3 4", PolyFile::NotANumber},
        {"c 40 zz 0 N 0 0 0 1 2 3 4", PolyFile::NotANumber},
        {"c 40 900 0 g 41 12abc 0 1 2 3 4", PolyFile::NotANumber},
        {"c 40 900 0 N 0 0 0 1 nan 3 4", PolyFile::NotANumber},
        {"c 40 900 0 N 0 0 0 1 2 inf 4", PolyFile::NotANumber},
        {"c 40 900 0 N 0 0 0 1 2 3 0x10", PolyFile::NotANumber},
        {"c 40 900 0 N 0 0 0 1 2 3 1e", PolyFile::NotANumber},
        {"c 40 900 0 N 0 0 0 1 2 3 .", PolyFile::NotANumber},
        {"c 40 900 0", PolyFile::FieldMissing},
        {"c 40 900 0 zz 41 300 0 1 2 3 4", PolyFile::NotABase},
        {"c 40 900 0 R 41 300 0 1 2 3 4", PolyFile::NotABase},
        {"c 40 900 0 -C 41 300 0 1 2 3 4", PolyFile::NotABase},
        {"c 40 900 zz N zz zz zz 1 2 3 4", PolyFile::Parsed},
        {"c 40 -1.0 0 N 0 0 0 +1 .5 3. -0 junk", PolyFile::Parsed},
    };
    // zz in the fourth column passes because that column is not checked. So do signs, a leading or
    // trailing point, and text after the twelfth field. R and -C are refused as bases, and one
    // amplitude short is FieldMissing.
    for (Case const& c : cases) {
        Str line(c.line);
        EXPECT_EQ(PolyFile::ParseLine(line, ones, values), c.parse) << c.line;
    }
}
