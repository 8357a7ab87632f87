/*
 * Implements the out-of-line parts of the Parser cursor: moving it (Begin, Next, Previous,
 * SkipBack, Contains), the separator- and line-based readers, and the decimal check behind
 * GetDecimal. The readers copy their piece into the caller's target through Store and move the
 * cursor past it, and past its separator for fields and lines, so calls in a row walk the text
 * from left to right. With no string set, the readers and movers return false or do nothing; AtEnd
 * treats a NUL under the cursor as the end.
 */
#include "support/parser.h"

#include <cstring>

#include "support/charclass.h"

static bool IsSpace(char ch) { return CharClass::IsSpace(static_cast<unsigned char>(ch)); }
// A null text counts as empty, so Contains(nullptr) returns false before strstr is reached.
static long TextLength(char const* text) { return text ? static_cast<long>(std::strlen(text)) : 0; }

Parser::Parser() : string(nullptr), position(nullptr) {}
Parser::Parser(Str& text) : string(&text), position(text.buffer) {}

void Parser::SetString(Str& text) {
    string = &text;
    position = text.buffer;
}

void Parser::Begin() {
    if (string) position = string->buffer;
}

// Results replace the target's text; a target too small for the piece gets
// a buffer of twice its length.
void Parser::Store(Str& target, char const* from, long n) {
    // A piece of n bytes needs n + 1 with its terminator, hence <=: size 8 and n 8 gets a 16-byte
    // buffer.
    if (target.size <= n) {
        // Allocated before the old buffer is freed, so if Allocate throws, the target is left as
        // it was.
        char* block = Str::Allocate(2 * n);
        delete[] target.buffer;
        target.buffer = block;
        target.size = 2 * n;
    }
    std::memmove(target.buffer, from, n);
    target.buffer[n] = '\0';
    target.length = n;
}

// Whether a token is a decimal number, in the syntax strtod reads.
static bool IsDecimalText(char const* from, char const* to) {
    // Moves p over a run of digits and returns whether there was at least one.
    auto digits = [to](char const*& p) {
        char const* start = p;
        while (p != to && CharClass::IsDigit(static_cast<unsigned char>(*p))) ++p;
        return p != start;
    };
    char const* p = from;
    if (p != to && (*p == '-' || *p == '+')) ++p;
    bool whole = digits(p);
    // The comma operator steps over the '.' and then asks for digits: "5." passes on its whole
    // part, ".5" on its fraction, and "." alone fails at the next line.
    bool fraction = p != to && *p == '.' && (++p, digits(p));
    if (!whole && !fraction) return false;
    if (p != to && (*p == 'e' || *p == 'E')) {
        // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" are
        // rejected.
        if (++p != to && (*p == '-' || *p == '+')) ++p;
        if (!digits(p)) return false;
    }
    // Anything left after the number rejects the token, as in "12abc".
    return p == to;
}

// A token that is no plain integer: its syntax, then the general conversion.
Parser::Decimal Parser::GetAnyDecimal(double& value) {
    char const* from;
    char const* to;
    // Reached only after GetPlainInteger has failed and left the cursor in place, so this reads
    // the same token again.
    if (!GetToken(from, to)) return NoToken;
    if (!IsDecimalText(from, to)) return NotDecimal;
    value = Str::ParseFloat(from, to);
    return IsDecimal;
}

bool Parser::Next(int n) {
    if (!string) return false;
    char* end = string->buffer + string->length;
    // Past the end, the cursor clamps to the end. Landing exactly on the end also returns false:
    // with length 5 and the cursor at 3, Next(2) stops at 5 and returns false.
    if (n > end - position) {
        position = end;
        return false;
    }
    position += n;
    return position < end;
}

bool Parser::Previous(int n) {
    if (!string) return false;
    // Going back past the start clamps the cursor to the start and returns false.
    if (n > position - string->buffer) {
        position = string->buffer;
        return false;
    }
    position -= n;
    return true;
}

bool Parser::SkipSpaces() {
    if (AtEnd()) return false;
    while (IsSpace(*position)) ++position;
    return *position != '\0';
}

bool Parser::GetToken(Str& target) {
    char const* from;
    char const* to;
    if (!GetToken(from, to)) {
        target.Clear();
        return false;
    }
    Store(target, from, to - from);
    return true;
}

bool Parser::GetToken(Str& target, char separator) {
    if (AtEnd()) {
        target.Clear();
        return false;
    }
    char* start = position;
    while (*position != '\0' && *position != separator) ++position;
    Store(target, start, position - start);
    // The separator is consumed. A last field with no separator leaves the cursor on the NUL, so
    // "a,b" yields "a", then "b", then false. "a,,b" yields an empty second field with true.
    if (*position != '\0') ++position;
    return true;
}

bool Parser::SkipToken(char separator, int n) {
    for (int i = 0; i < n; ++i) {
        if (AtEnd()) return false;
        while (*position != '\0' && *position != separator) ++position;
        // A field with no closing separator makes the skip fail, even though the cursor has moved
        // to the end.
        if (*position == '\0') return false;
        ++position;
    }
    return true;
}

// Goes to the start of the previous word. In "ab cd" with the cursor at the end, it steps to 'd',
// runs back to the space, then steps forward onto 'c'.
void Parser::SkipBack() {
    if (!string) return;
    char* start = string->buffer;
    if (position > start) --position;
    while (position > start && IsSpace(*position)) --position;
    while (position > start && !IsSpace(*position)) --position;
    if (IsSpace(*position)) ++position;
}

bool Parser::GetLine(Str& target) {
    if (AtEnd()) {
        target.Clear();
        return false;
    }
    char* start = position;
    while (*position != '\0' && *position != '\n') ++position;
    Store(target, start, position - start);
    // The line feed is consumed but not stored, and a last line without one is still returned.
    if (*position == '\n') ++position;
    return true;
}

bool Parser::GetRight(Str& target) {
    if (AtEnd()) {
        target.Clear();
        return false;
    }
    char* start = position;
    position = string->buffer + string->length;
    Store(target, start, position - start);
    return true;
}

bool Parser::Contains(char const* text) {
    if (!string || TextLength(text) == 0) return false;
    // The search starts at the text's beginning, not at the cursor. A hit moves the cursor to it;
    // a miss leaves the cursor where it was.
    char* hit = std::strstr(string->buffer, text);
    if (!hit) return false;
    position = hit;
    return true;
}
