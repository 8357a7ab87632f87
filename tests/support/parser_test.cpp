/*
 * Checks Parser, a cursor over a Str, through its readers: tokens split at white space, fields at
 * one separator with empties kept, lines at line feeds, and numbers read as long, double or a
 * whole decimal. It also covers cursor moves, skips, search, and copies into Str targets of any
 * length. Tokens, Fields and Lines drain a fresh parser until its reader returns false. Where
 * behaviour must match, a second parser reads the same text in step, and Get() compares the
 * character under both cursors.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/parser.h"

// Every token the parser gives until it reports the end.
static std::vector<std::string> Tokens(Str& text) {
    Parser parser(text);
    std::vector<std::string> tokens;
    Str token;
    while (parser.GetToken(token)) tokens.push_back(token.String());
    return tokens;
}

// Like Tokens, but splits only at separator; the cases below show that empty fields and the white
// space inside fields are kept.
static std::vector<std::string> Fields(Str& text, char separator) {
    Parser parser(text);
    std::vector<std::string> fields;
    Str field;
    while (parser.GetToken(field, separator)) fields.push_back(field.String());
    return fields;
}

static std::vector<std::string> Lines(Str& text) {
    Parser parser(text);
    std::vector<std::string> lines;
    Str line;
    while (parser.GetLine(line)) lines.push_back(line.String());
    return lines;
}

using Texts = std::vector<std::string>;

TEST(ParserGetToken, SplitsAtWhiteSpace) {
    struct {
        char const* text;
        Texts tokens;
    } const cases[] = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"  ab\t\tcd \n e\r\n", {"ab", "cd", "e"}},
        {"BS 1 20\n", {"BS", "1", "20"}},
    };
    for (auto const& c : cases) {
        Str text(c.text);
        EXPECT_EQ(Tokens(text), c.tokens) << '"' << c.text << '"';
    }
}

// The forms without a copy read the same tokens and leave the cursor where
// GetToken(Str&) leaves it.
TEST(ParserGetToken, ViewsAndNumbersAsTheCopies) {
    char const* const texts[] = {"", "  ", "g 12 36", " t\t-8  +40x\n", "a 99999999999999999999 1.5e3 x",
                                 "12abc 0x1A .5 - inf", "x\r\n",
                                 "-0 007 -12 123456789012345678 1234567890123456789 999999999999999 1000000000000000",
                                 "-9223372036854775808 9223372036854775808 --1 -x 12\t-3\r\n"};
    for (char const* t : texts) {
        SCOPED_TRACE(t);
        Str text(t);
        // copies is the reference; views, longs and doubles read the same text with the other
        // GetToken overloads and must agree with it on every pass, including the final one that
        // finds nothing.
        Parser copies(text);
        Parser views(text);
        Parser longs(text);
        Parser doubles(text);
        Str token;
        for (;;) {
            bool found = copies.GetToken(token);
            char const* from = nullptr;
            char const* to = nullptr;
            EXPECT_EQ(views.GetToken(from, to), found);
            EXPECT_EQ(std::string(from, to), token.String());
            // Preset to -1, so an overload that left it untouched would show up against Str's own
            // long conversion of the copied token.
            long integer = -1;
            EXPECT_EQ(longs.GetToken(integer), found);
            EXPECT_EQ(integer, static_cast<long>(token));
            double number = -1;
            EXPECT_EQ(doubles.GetToken(number), found);
            double expected = token.ToFloat();
            // memcmp compares bits, so -0 must keep its sign and a NaN must match itself, which ==
            // would not allow.
            EXPECT_EQ(std::memcmp(&number, &expected, sizeof number), 0) << number << " for " << token.String();
            // The same character under every cursor means each overload stopped where the copying
            // GetToken stopped.
            EXPECT_EQ(views.Get(), copies.Get());
            EXPECT_EQ(longs.Get(), copies.Get());
            EXPECT_EQ(doubles.Get(), copies.Get());
            if (!found) break;
        }
    }
}

// A decimal number as a whole token, and its value as strtod gives it; any
// other token is told, and the cursor moves past it all the same.
TEST(ParserGetDecimal, WholeDecimalNumbersOnly) {
    Str text("12 -0 +5 1.5 .5 5. 1e3 -2.5E-2 123456789012345678 999999999999999 -1.000000 "
             "nan inf 0x10 1e . - 12abc e5 1.2.3 --1");
    Parser parser(text);
    Parser tokens(text);
    Str token;
    int decimals = 0;
    while (tokens.GetToken(token)) {
        SCOPED_TRACE(token.String());
        double value = 0;
        Parser::Decimal kind = parser.GetDecimal(value);
        // The first 11 tokens, 12 through -1.000000, are decimals; the remaining 10 are refused,
        // among them nan, inf and 0x10, which strtod would read whole.
        if (decimals < 11) {
            ASSERT_EQ(kind, Parser::IsDecimal);
            double expected = std::strtod(token.String(), nullptr);
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value;
        } else {
            EXPECT_EQ(kind, Parser::NotDecimal);
        }
        EXPECT_EQ(parser.Get(), tokens.Get());
        ++decimals;
    }
    EXPECT_EQ(decimals, 21);
    double value = 0;
    EXPECT_EQ(parser.GetDecimal(value), Parser::NoToken);
}

TEST(ParserGetToken, StepsPastOneSeparatorOnly) {
    Str text("ab   cd");
    Parser parser(text);
    Str token("stale");
    ASSERT_TRUE(parser.GetToken(token));
    EXPECT_STREQ(token.String(), "ab");
    Str rest;
    ASSERT_TRUE(parser.GetRight(rest));
    EXPECT_STREQ(rest.String(), "  cd");  // the cursor is on the second space
    parser.Begin();
    // After Begin, the first call rereads ab; the second skips the remaining spaces before cd.
    parser.GetToken(token);
    ASSERT_TRUE(parser.GetToken(token));
    EXPECT_STREQ(token.String(), "cd");
    EXPECT_FALSE(parser.GetToken(token));
    EXPECT_STREQ(token.String(), "");
    EXPECT_EQ(parser.Get(), '\0');
}

TEST(ParserGetToken, SeparatedFieldsKeepEmptiesAndSpaces) {
    // A trailing separator adds no empty field, so "a," gives one field, yet a lone "," still
    // gives one empty field; an empty text gives none.
    struct {
        char const* text;
        char separator;
        Texts fields;
    } const cases[] = {
        {"a,,b", ',', {"a", "", "b"}},
        {"a,", ',', {"a"}},
        {",", ',', {""}},
        {" a ,b c", ',', {" a ", "b c"}},
        {"x\ty", '\t', {"x", "y"}},
        {"", ',', {}},
    };
    for (auto const& c : cases) {
        Str text(c.text);
        EXPECT_EQ(Fields(text, c.separator), c.fields) << '"' << c.text << '"';
    }
}

TEST(ParserGetLine, SplitsAtLineFeeds) {
    // Only the line feed splits: \r stays on its line, a last line without \n is still given, and
    // a final \n adds no empty line.
    struct {
        char const* text;
        Texts lines;
    } const cases[] = {
        {"", {}},
        {"x\n", {"x"}},
        {"x", {"x"}},
        {"x\n\ny", {"x", "", "y"}},
        {"a\r\nb\r\n", {"a\r", "b\r"}},
        {"\n", {""}},
    };
    for (auto const& c : cases) {
        Str text(c.text);
        EXPECT_EQ(Lines(text), c.lines) << '"' << c.text << '"';
    }
}

TEST(ParserCursor, NextPreviousAndSkipSpaces) {
    Str text("abc");
    Parser parser(text);
    // Next and Previous return true only when they land on a character; moving past either end
    // stops the cursor at that end, as Previous(4) from 'b' leaves it on 'a'.
    EXPECT_TRUE(parser.Next(2));
    EXPECT_EQ(parser.Get(), 'c');
    EXPECT_FALSE(parser.Next(1));  // lands exactly on the end
    EXPECT_EQ(parser.Get(), '\0');
    EXPECT_FALSE(parser.Next(5));
    EXPECT_EQ(parser.Get(), '\0');
    EXPECT_TRUE(parser.Previous(3));
    EXPECT_EQ(parser.Get(), 'a');
    EXPECT_FALSE(parser.Previous(1));
    EXPECT_EQ(parser.Get(), 'a');
    parser.Next(1);
    EXPECT_FALSE(parser.Previous(4));
    EXPECT_EQ(parser.Get(), 'a');

    Str spaced("  \tz ");
    Parser skipper(spaced);
    EXPECT_TRUE(skipper.SkipSpaces());
    EXPECT_EQ(skipper.Get(), 'z');
    skipper.Next(1);
    EXPECT_FALSE(skipper.SkipSpaces());
}

TEST(ParserSkip, TokensFieldsAndBack) {
    Str text("a  b c");
    Parser parser(text);
    EXPECT_TRUE(parser.SkipToken(1));
    EXPECT_EQ(parser.Get(), ' ');  // the white space after the token stays
    EXPECT_TRUE(parser.SkipToken(1));
    Str token;
    parser.GetToken(token);
    EXPECT_STREQ(token.String(), "c");
    parser.Begin();
    EXPECT_FALSE(parser.SkipToken(4));

    Str fields("a,b,c");
    Parser fieldParser(fields);
    EXPECT_TRUE(fieldParser.SkipToken(',', 2));
    fieldParser.GetToken(token, ',');
    EXPECT_STREQ(token.String(), "c");
    fieldParser.Begin();
    EXPECT_FALSE(fieldParser.SkipToken(',', 3));

    Str words("ab cd ef");
    Parser back(words);
    back.GetToken(token);
    // SkipBack moves the cursor so that the next GetToken reads the token just read again, first
    // ab, then cd.
    back.SkipBack();
    back.GetToken(token);
    EXPECT_STREQ(token.String(), "ab");
    back.GetToken(token);
    back.SkipBack();
    back.GetToken(token);
    EXPECT_STREQ(token.String(), "cd");
}

TEST(ParserContains, SearchesTheWholeText) {
    Str text("xab cd");
    Parser parser(text);
    Str token;
    parser.GetToken(token);
    parser.GetToken(token);
    // Contains searches from the start of the text, not from the cursor, and on a hit sets the
    // cursor on the match's first character.
    ASSERT_TRUE(parser.Contains("ab"));  // lies before the cursor
    EXPECT_EQ(parser.Get(), 'a');
    Str rest;
    parser.GetRight(rest);
    EXPECT_STREQ(rest.String(), "ab cd");
    // The first GetRight moved the cursor to the end, so the second finds nothing and leaves rest
    // empty.
    EXPECT_FALSE(parser.GetRight(rest));
    EXPECT_STREQ(rest.String(), "");
    parser.Begin();
    parser.Next(2);
    EXPECT_FALSE(parser.Contains(""));
    EXPECT_FALSE(parser.Contains("zz"));
    EXPECT_EQ(parser.Get(), 'b');
}

TEST(ParserResults, LongPiecesGrowTheTarget) {
    std::string longWord(5000, 'w');
    Str text((longWord + " " + longWord + "x\n").c_str());
    Parser parser(text);
    Str token("short");
    ASSERT_TRUE(parser.GetToken(token));
    EXPECT_EQ(std::string(token.String()), longWord);
    // The second token is the word plus x, 5001 characters; the whole first line is 5000 + 1 +
    // 5001 = 10002 characters without its line feed.
    ASSERT_TRUE(parser.GetToken(token));
    EXPECT_EQ(token.Length(), 5001);
    parser.Begin();
    ASSERT_TRUE(parser.GetLine(token));
    EXPECT_EQ(token.Length(), 10002);
}
