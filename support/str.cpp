/*
 * Implements Str, a heap text that owns a buffer of `size` bytes holding `length` bytes plus a
 * NUL, with length always below size. Assignment fits the buffer exactly, Copy only grows it, and
 * appends double it; every change rewrites the terminator. Failures are thrown as pointers to
 * constant texts. Parsers read integers held at the limits of a long and decimal or other floats,
 * and IntegerText and FloatText write number texts into a caller's array of NumberSize bytes.
 */
#include "support/str.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

#include "support/charclass.h"

// The cast keeps bytes above 127 from reaching CharClass as negative values.
static bool IsSpace(char ch) { return CharClass::IsSpace(static_cast<unsigned char>(ch)); }
static bool IsDigit(char ch) { return CharClass::IsDigit(static_cast<unsigned char>(ch)); }
// A null text counts as the empty text throughout.
static long TextLength(char const* text) { return text ? static_cast<long>(std::strlen(text)) : 0; }
static char const* Text(char const* text) { return text ? text : ""; }


// ---------------------------------------------------------------- errors

char const Str::AllocationError[] = "ERROR: String can not be allocated.";

void Str::AlError() { throw AllocationError; }
void Str::RaError() { throw "ERROR: String position is out of range"; }
void Str::NvError() { throw "ERROR: String parameter is invalid"; }

// Every buffer holds at least its terminator, so n must be 1 or more; the nothrow new turns a
// failed allocation into the AllocationError throw.
char* Str::Allocate(long n) {
    if (n < 1) NvError();
    char* block = new (std::nothrow) char[n];
    if (!block) AlError();
    return block;
}

// ---------------------------------------------------------------- growth rules

// Replaces the text by n bytes. Exact fit: the buffer becomes exactly n + 1
// bytes; grow only: a new buffer of n + 1 bytes only when the old one is
// too small. The text may lie in the old buffer.
void Str::SetText(char const* text, long n, bool exactFit) {
    // Example with size 10: exact fit and n 3 reallocate 4 bytes, while grow only and n 3 reuse
    // the buffer; grow only and n 10 reallocate 11.
    if (exactFit ? size != n + 1 : size <= n) {
        char* block = Allocate(n + 1);
        std::memcpy(block, text, n);
        delete[] buffer;
        buffer = block;
        size = n + 1;
    } else {
        // memmove, since the text may overlap the buffer.
        std::memmove(buffer, text, n);
    }
    buffer[n] = '\0';
    length = n;
}
void Str::Assign(char const* text, long n) { SetText(text, n, true); }
void Str::CopyBytes(char const* text, long n) { SetText(text, n, false); }

// Doubling: when the new length L does not fit, a buffer of 2L bytes.
void Str::AppendBytes(char const* text, long n) {
    if (n <= 0) return;
    long total = length + n;
    // Example: length 5 plus n 4 gives total 9; with size 8 the new buffer is 18 bytes.
    if (size <= total) {
        char* block = Allocate(2 * total);
        std::memcpy(block, buffer, length);
        // The old buffer is freed only after this copy, so appending a piece of this text to
        // itself works.
        std::memcpy(block + length, text, n);  // text may lie in the old buffer
        delete[] buffer;
        buffer = block;
        size = 2 * total;
    } else {
        std::memmove(buffer + length, text, n);
    }
    length = total;
    buffer[length] = '\0';
}

// ---------------------------------------------------------------- construction

Str::Str() : buffer(Allocate(1)), length(0), size(1) { buffer[0] = '\0'; }

// Room for `reserve` bytes, with the text empty.
Str::Str(long reserve) : buffer(nullptr), length(0), size(0) {
    if (reserve < 0) NvError();
    buffer = Allocate(reserve + 1);
    size = reserve + 1;
    buffer[0] = '\0';
}

// The copy keeps the other's capacity, not just its length.
Str::Str(Str const& other) : buffer(Allocate(other.size)), length(other.length), size(other.size) {
    std::memcpy(buffer, other.buffer, length + 1);
}

// Dereferences `other`, so it must not be null.
Str::Str(Str const* other) : Str(*other) {}

Str::Str(char const* text) : buffer(nullptr), length(TextLength(text)), size(length + 1) {
    buffer = Allocate(size);
    std::memcpy(buffer, Text(text), length + 1);
}

// A NUL character gives an empty text that still has room for `count` bytes.
Str::Str(char ch, long count) : buffer(nullptr), length(0), size(0) {
    if (count < 0) NvError();
    buffer = Allocate(count + 1);
    size = count + 1;
    if (ch != '\0') {
        std::memset(buffer, ch, count);
        length = count;
    }
    buffer[length] = '\0';
}

Str::~Str() { delete[] buffer; }

// ---------------------------------------------------------------- access

char Str::Get(long pos) const {
    // Only positions inside the text are valid; the terminator's position throws.
    if (pos < 0 || pos >= length) RaError();
    return buffer[pos];
}

bool Str::HasContent() const {
    for (long i = 0; i < length; ++i)
        if (!IsSpace(buffer[i])) return true;
    return false;
}

// The leading integer as atol reads it (white space, a sign, digits; 0 when
// there are none), but held at the limits of the type when the text's
// number lies beyond them: atol and atoi leave that case undefined. Readers
// refuse such numbers by testing the limits.
Str::operator long() const { return ParseInteger(buffer, buffer + length); }
int Str::ToInteger() const {
    long value = ParseInteger(buffer, buffer + length);
    // Held at the limits of an int, as the long value is held at those of a long.
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}
double Str::ToFloat() const { return ParseFloat(buffer, buffer + length); }

// Skips white space, reads one sign, then digits up to the first non-digit or `to`; no digits
// gives 0.
long Str::ParseAnyInteger(char const* from, char const* to) {
    char const* p = CharClass::ToNonSpace(from, to);
    bool negative = p != to && *p == '-';
    if (p != to && (*p == '-' || *p == '+')) ++p;
    // A negative number may reach |LONG_MIN|, one more than LONG_MAX, so the limit is computed
    // unsigned.
    unsigned long const limit = negative ? 0UL - static_cast<unsigned long>(LONG_MIN) : LONG_MAX;
    unsigned long magnitude = 0;
    bool beyond = false;
    for (; p != to && IsDigit(*p); ++p) {
        unsigned long digit = static_cast<unsigned long>(*p - '0');
        // Tests magnitude * 10 + digit > limit without overflowing. Example: with limit LONG_MAX
        // (ending ...807), magnitude 922337203685477580 and digit 8 exceed (limit - 8) / 10, so
        // the number is beyond. The remaining digits are still consumed.
        if (magnitude > (limit - digit) / 10)
            beyond = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (beyond) return negative ? LONG_MIN : LONG_MAX;
    // Negating in unsigned arithmetic lets a magnitude of |LONG_MIN| come back as LONG_MIN.
    return static_cast<long>(negative ? 0UL - magnitude : magnitude);
}

// A decimal number: from_chars rounds it as strtod does. A hexadecimal one,
// infinity, NaN, a '+' sign, no number or one beyond the range of a double:
// strtod itself, on a NUL-terminated copy.
double Str::ParseAnyFloat(char const* from, char const* to) {
    char const* p = CharClass::ToNonSpace(from, to);
    // from_chars takes a leading '-' but no '+', so only '-' is stepped over before testing the
    // first digit.
    char const* digits = p != to && *p == '-' ? p + 1 : p;
    // from_chars would read only the "0" of "0x1A", so hexadecimal texts go to strtod.
    bool hex = digits != to && *digits == '0' && digits + 1 != to && (digits[1] == 'x' || digits[1] == 'X');
    if (digits != to && (IsDigit(*digits) || *digits == '.') && !hex) {
        double value = 0;
        // A failed conversion, such as one out of range or a lone ".", falls through to strtod.
        if (std::from_chars(p, to, value).ec == std::errc()) return value;
    }
    // strtod needs a terminated text, and the range need not end in a NUL.
    std::string copy(p, static_cast<size_t>(to - p));
    return std::strtod(copy.c_str(), nullptr);
}

// Optional sign, digits with an optional fraction (or a fraction alone),
// an optional exponent, then the end or white space.
bool Str::IsNumber() const {
    // Reads from the start of the buffer, so leading white space fails. Examples: "-.5" and "1e5
    // x" are numbers; "3." and "e5" are not.
    char const* p = buffer;
    if (*p == '+' || *p == '-') ++p;
    if (IsDigit(*p)) {
        while (IsDigit(*p)) ++p;
        if (*p == '.') {
            ++p;
            if (!IsDigit(*p)) return false;
            while (IsDigit(*p)) ++p;
        }
    } else if (*p == '.') {
        ++p;
        if (!IsDigit(*p)) return false;
        while (IsDigit(*p)) ++p;
    } else {
        return false;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!IsDigit(*p)) return false;
        while (IsDigit(*p)) ++p;
    }
    return *p == '\0' || IsSpace(*p);
}

// ---------------------------------------------------------------- capacity

void Str::Clear() {
    // The buffer and its capacity stay.
    length = 0;
    buffer[0] = '\0';
}

// Sets the capacity to exactly n bytes, cutting the text to n - 1 if it is longer; example: length
// 10 and SetSize(4) keep 3 bytes.
void Str::SetSize(long n) {
    if (n < 1) NvError();
    if (size == n) return;
    char* block = Allocate(n);
    if (length > n - 1) length = n - 1;
    std::memcpy(block, buffer, length);
    block[length] = '\0';
    delete[] buffer;
    buffer = block;
    size = n;
}

// Only makes room for n bytes plus the terminator; the text and its length stay, and the buffer
// never shrinks.
void Str::SetLength(long n) {
    if (n < 0) NvError();
    if (size > n) return;
    char* block = Allocate(n + 1);
    std::memcpy(block, buffer, length + 1);
    delete[] buffer;
    buffer = block;
    size = n + 1;
}

// ---------------------------------------------------------------- comparison

bool Str::Compare(char const* x) const {
    // An empty or null key is a prefix of every text.
    if (!x || x[0] == '\0') return true;
    if (buffer[0] != x[0]) return false;  // most lines differ at once from a key
    long n = TextLength(x);
    // A prefix test: the key must fit in the text and match its first bytes.
    return n <= length && std::strncmp(buffer, x, n) == 0;
}
bool Str::Compare(Str const& x) const { return Compare(x.buffer); }
bool Str::Compare(Str const* x) const { return Compare(x->buffer); }

bool Str::Compare(char const* x, long pos) const {
    // pos must lie inside the text, so an empty Str always throws; a null key matches as an empty
    // one.
    if (pos < 0 || pos >= length) RaError();
    long n = TextLength(x);
    return n <= length - pos && std::strncmp(buffer + pos, Text(x), n) == 0;
}
bool Str::Compare(Str const& x, long pos) const { return Compare(x.buffer, pos); }
bool Str::Compare(Str const* x, long pos) const { return Compare(x->buffer, pos); }

bool Str::CompareRight(char const* x) const {
    long n = TextLength(x);
    // The text must be strictly longer than the key: "a.poly" ends in ".poly", but ".poly" itself
    // does not.
    return length > n && std::strcmp(buffer + length - n, Text(x)) == 0;
}
bool Str::CompareRight(Str const& x) const { return CompareRight(x.buffer); }
bool Str::CompareRight(Str const* x) const { return CompareRight(x->buffer); }
bool Str::CompareRight(char ch) const { return length > 0 && buffer[length - 1] == ch; }

bool Str::Contains(char const* x) const {
    // Unlike Compare, an empty or null key is never contained.
    return TextLength(x) > 0 && std::strstr(buffer, x) != nullptr;
}
bool Str::Contains(Str const& x) const { return Contains(x.buffer); }
bool Str::Contains(Str const* x) const { return Contains(x->buffer); }
bool Str::Contains(char ch) const { return ch != '\0' && std::strchr(buffer, ch) != nullptr; }

bool Str::operator==(char const* x) const { return std::strcmp(buffer, Text(x)) == 0; }
bool Str::operator==(Str const& x) const { return std::strcmp(buffer, x.buffer) == 0; }
// True only for a text of exactly that one character.
bool Str::operator==(char ch) const { return length == 1 && buffer[0] == ch; }
bool Str::operator!=(char const* x) const { return !(*this == x); }
bool Str::operator<(Str const& x) const { return std::strcmp(buffer, x.buffer) < 0; }
bool Str::Equals(Str const& x) const { return *this == x; }
bool Str::Equals(Str const* x) const { return *this == *x; }
bool Str::IsLessThan(Str const* x) const { return std::strcmp(buffer, x->buffer) < 0; }
bool Str::IsGreaterThan(Str const* x) const { return std::strcmp(buffer, x->buffer) > 0; }

bool Str::Find(char ch, long& pos) const {
    // `pos` is both the start of the search and, on a hit, the result; on a miss it stays as it
    // was.
    if (pos < 0 || pos >= length || ch == '\0') return false;
    char const* hit = static_cast<char const*>(std::memchr(buffer + pos, ch, length - pos));
    if (!hit) return false;
    pos = hit - buffer;
    return true;
}

long Str::FindRight(char ch) const {
    for (long i = length - 1; i >= 0; --i)
        if (buffer[i] == ch) return i;
    // -1 when the character is absent.
    return -1;
}

// ---------------------------------------------------------------- assignment

Str& Str::operator=(Str const& x) {
    Assign(x.buffer, x.length);
    return *this;
}
Str& Str::operator=(char const* x) {
    Assign(Text(x), TextLength(x));
    return *this;
}
Str& Str::operator=(char x) {
    // Assigning NUL gives the empty text.
    Assign(&x, x != '\0' ? 1 : 0);
    return *this;
}
Str& Str::operator=(long x) {
    char text[NumberSize];
    // IntegerText writes the digits into `text`, and the exact-fit assignment then copies them.
    Assign(text, IntegerText(x, text));
    return *this;
}
Str& Str::operator=(double x) {
    char text[NumberSize];
    Assign(text, FloatText(x, text));
    return *this;
}

void Str::Copy(Str const& x) { CopyBytes(x.buffer, x.length); }
void Str::Copy(Str const* x) { CopyBytes(x->buffer, x->length); }
void Str::Copy(char const* x) { CopyBytes(Text(x), TextLength(x)); }
// Copy differs from assignment only in keeping a larger buffer.
void Str::Copy(char x) { CopyBytes(&x, x != '\0' ? 1 : 0); }
void Str::Copy(long x) {
    char text[NumberSize];
    CopyBytes(text, IntegerText(x, text));
}
void Str::Copy(double x) {
    char text[NumberSize];
    CopyBytes(text, FloatText(x, text));
}

void Str::Copy(char const* x, long n) {
    if (n < 0) NvError();
    // The text ends at a NUL within the n bytes, if there is one.
    long real = x ? static_cast<long>(strnlen(x, n)) : 0;
    CopyBytes(Text(x), real);
}

void Str::CopyLeft(char const* src, long n) {
    if (n < 0) NvError();
    long available = TextLength(src);
    // n 0 means the whole text, and so does an n beyond it: ("abcdef", 0) and ("abc", 10) both
    // copy everything.
    if (n == 0 || n > available) n = available;
    CopyBytes(Text(src), n);
}
void Str::CopyLeft(Str const& src, long n) { CopyLeft(src.buffer, n); }
void Str::CopyLeft(Str const* src, long n) { CopyLeft(src->buffer, n); }

void Str::CopyMid(Str const& src, long pos, long n) {
    if (n < 0) NvError();
    // pos may equal the length, which copies nothing; n is clipped to the bytes after pos.
    if (pos < 0 || pos > src.length) RaError();
    if (n > src.length - pos) n = src.length - pos;
    CopyBytes(src.buffer + pos, n);
}
void Str::CopyMid(Str const* src, long pos, long n) { CopyMid(*src, pos, n); }

void Str::CopyEnd(char const* src, long pos) {
    long available = TextLength(src);
    // pos may equal the text's length, giving an empty copy.
    if (pos < 0 || pos > available) RaError();
    CopyBytes(Text(src) + pos, available - pos);
}
void Str::CopyEnd(Str const& src, long pos) { CopyEnd(src.buffer, pos); }
void Str::CopyEnd(Str const* src, long pos) { CopyEnd(src->buffer, pos); }

// The caller owns the returned new[] block and releases it with delete[].
char* Str::CopyToChar() const {
    char* text = Allocate(length + 1);
    std::memcpy(text, buffer, length + 1);
    return text;
}

// ---------------------------------------------------------------- appends

Str Str::operator+(Str const& x) const {
    // The sum's capacity is exactly the two lengths plus 1; the second memcpy brings x's
    // terminator along.
    Str sum(length + x.length);
    std::memcpy(sum.buffer, buffer, length);
    std::memcpy(sum.buffer + length, x.buffer, x.length + 1);
    sum.length = length + x.length;
    return sum;
}

void Str::Append(Str const& x) { AppendBytes(x.buffer, x.length); }
void Str::Append(Str const* x) { AppendBytes(x->buffer, x->length); }
void Str::Append(char const* x) { AppendBytes(Text(x), TextLength(x)); }
// Appending NUL appends nothing, so AppendLine('\0') adds only the line end and AppendToken drops
// a NUL separator.
void Str::Append(char x) { AppendBytes(&x, x != '\0' ? 1 : 0); }
void Str::Append(long x) {
    char text[NumberSize];
    AppendBytes(text, IntegerText(x, text));
}
void Str::Append(double x) {
    char text[NumberSize];
    AppendBytes(text, FloatText(x, text));
}

void Str::AppendLine() { Append('\n'); }
void Str::AppendLine(Str const& x) { Append(x), Append('\n'); }
void Str::AppendLine(Str const* x) { Append(x), Append('\n'); }
void Str::AppendLine(char const* x) { Append(x), Append('\n'); }
void Str::AppendLine(char x) { Append(x), Append('\n'); }
void Str::AppendLine(long x) { Append(x), Append('\n'); }
void Str::AppendLine(double x) { Append(x), Append('\n'); }

void Str::AppendToken(Str const& x, char sep) { Append(x), Append(sep); }
void Str::AppendToken(Str const* x, char sep) { Append(x), Append(sep); }
void Str::AppendToken(char const* x, char sep) { Append(x), Append(sep); }
void Str::AppendToken(char x, char sep) { Append(x), Append(sep); }
void Str::AppendToken(long x, char sep) { Append(x), Append(sep); }
void Str::AppendToken(double x, char sep) { Append(x), Append(sep); }

// ---------------------------------------------------------------- editing

void Str::Replace(char const* x, long pos, long n) {
    // Overwrites, from pos, the first n bytes of x (fewer if x ends sooner), lengthening the text
    // if they run past its end; example: "abcdef" with ("XYZ", 4, 3) becomes "abcdXYZ". pos must
    // be inside the text.
    if (n < 0) NvError();
    if (pos < 0 || pos >= length) RaError();
    long count = x ? static_cast<long>(strnlen(x, n)) : 0;
    // Growing could free the buffer x lies in, so a piece of this text is replaced from a copy.
    if (x >= buffer && x < buffer + size) {  // a piece of this text: work on a copy
        Str copy;
        copy.CopyBytes(x, count);
        Replace(copy.buffer, pos, count);
        return;
    }
    long total = pos + count;
    if (total > length) {
        if (size <= total) {
            // Grows by doubling as appends do, keeping the old bytes.
            char* block = Allocate(2 * total);
            std::memcpy(block, buffer, length);
            delete[] buffer;
            buffer = block;
            size = 2 * total;
        }
        length = total;
        buffer[length] = '\0';
    }
    std::memcpy(buffer + pos, x, count);
}
void Str::Replace(Str const& x, long pos, long n) { Replace(x.buffer, pos, n); }
void Str::Replace(Str const* x, long pos, long n) { Replace(x->buffer, pos, n); }

void Str::DeleteRight(long n) {
    if (n < 0) NvError();
    // Removes the last n bytes, or all of them when n reaches the length.
    length = n >= length ? 0 : length - n;
    buffer[length] = '\0';
}

void Str::DeleteEnd(long pos) {
    // Keeps the first pos bytes; pos must be below the length, so cutting to the full length
    // throws.
    if (pos < 0 || pos >= length) RaError();
    length = pos;
    buffer[length] = '\0';
}

// toupper in the C locale, the programs' only one: a to z.
void Str::UpperCase() {
    for (long i = 0; i < length; ++i)
        if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
}

// Trims white space from both ends in place, shifting the rest to the start.
void Str::RemoveEndSpaces() {
    long last = length;
    while (last > 0 && IsSpace(buffer[last - 1])) --last;
    long first = 0;
    while (first < last && IsSpace(buffer[first])) ++first;
    length = last - first;
    std::memmove(buffer, buffer + first, length);
    buffer[length] = '\0';
}

// Replaces the text by n copies of ch; a NUL gives the empty text. A regrown buffer keeps none of
// the old text, since all of it is overwritten.
void Str::Fill(char ch, long n) {
    if (n < 0) NvError();
    if (ch == '\0') n = 0;
    if (size <= n) {
        char* block = Allocate(2 * n);
        delete[] buffer;
        buffer = block;
        size = 2 * n;
    }
    std::memset(buffer, ch, n);
    length = n;
    buffer[length] = '\0';
}

// Byte by byte, in place.
void Str::Reverse() {
    for (long i = 0, j = length - 1; i < j; ++i, --j) {
        char ch = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = ch;
    }
}

// ---------------------------------------------------------------- number texts

char* Str::ConvertInteger(long value) {
    // The caller owns the new[] block, sized exactly to the digits.
    char scratch[NumberSize];
    long n = IntegerText(value, scratch);
    char* text = Allocate(n + 1);
    std::memcpy(text, scratch, n + 1);
    return text;
}

char* Str::ConvertFloat(double value) {
    // The caller owns the new[] block of NumberSize bytes.
    char* text = Allocate(NumberSize);
    FloatText(value, text);
    return text;
}

// Writes the digits and a NUL into `text` and returns their count without the NUL.
long Str::IntegerText(long value, char* text) {
    // The magnitude as unsigned, so that the most negative value has one too.
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    long digits = 1;
    // Counts digits: 12345 gives 5. The cap of 20 stops the bound before 10^20, beyond unsigned
    // long.
    for (unsigned long bound = 10; digits < 20 && magnitude >= bound; bound *= 10) ++digits;
    long n = digits + (value < 0 ? 1 : 0);
    // Written from the end, straight into the text.
    char* p = text + n;
    *p = '\0';
    // Holds the two-digit text of each k from 0 to 99 at indexes 2k and 2k + 1.
    static char const pairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
        "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
    while (magnitude >= 100) {  // two digits at a time
        // Example 12345: 45 is written first, then 23, and the single 1 remains for the last step.
        unsigned long pair = magnitude % 100 * 2;
        magnitude /= 100;
        *--p = pairs[pair + 1];
        *--p = pairs[pair];
    }
    if (magnitude >= 10) {
        *--p = pairs[magnitude * 2 + 1];
        *--p = pairs[magnitude * 2];
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    // The sign goes in the slot counted for it in n.
    if (value < 0) *--p = '-';
    return n;
}

// At most 15 significant digits, no trailing zeros: fixed notation for
// decimal exponents -6 to 15, else d.ddde+XX.
long Str::FloatText(double value, char* text) {
    char* out = text;
    double x = value;
    if (std::isnan(x)) {
        std::strcpy(text, "nan");
        return 3;
    }
    // Negative zero prints as "0" too.
    if (x == 0) {
        std::strcpy(text, "0");
        return 1;
    }
    if (x < 0) {
        *out++ = '-';
        x = -x;
    }
    if (std::isinf(x)) {
        std::strcpy(out, "inf");
        return out + 3 - text;
    }

    // Normalise to a mantissa in [1, 10), always from the starting value and
    // the accumulated power of ten.
    long exponent = 0;
    if (x < 2.2250738585072014e-308) {  // below the normal range: the power of ten would overflow
        x *= 1e16;
        exponent = -16;
    }
    double m = x;
    double divisor = 1;
    // Example: 1234.5 gives exponent 3 and mantissa 1.2345.
    while (m >= 10) {
        ++exponent;
        divisor *= 10;
        m = x / divisor;
    }
    double start = m;
    double factor = 1;
    while (m < 1) {
        --exponent;
        factor *= 10;
        m = start * factor;
    }
    if (m >= 10) {  // the product can land on 10 itself
        m /= 10;
        ++exponent;
    }

    // Sixteen digits: fifteen to print and one to round on.
    int digits[16];
    for (int& d : digits) {
        int digit = static_cast<int>(m);
        // The clamps keep rounding error in m from giving a digit outside 0 to 9.
        if (digit > 9) digit = 9;
        if (digit < 0) digit = 0;
        d = digit;
        m = (m - digit) * 10;
    }

    int count;  // significant digits
    // Rounds half up on the sixteenth digit, carrying through nines; when every digit is 9, the
    // result is 1 at the next power of ten. After a carry at i, the digits beyond i are zeros and
    // are dropped.
    if (digits[15] >= 5) {
        int i = 14;
        while (i >= 0 && digits[i] == 9) digits[i--] = 0;
        if (i < 0) {
            digits[0] = 1;
            count = 1;
            ++exponent;
        } else {
            ++digits[i];
            count = i + 1;
        }
    } else {
        count = 15;
        while (count > 1 && digits[count - 1] == 0) --count;
    }

    // Example: 1.5e20 prints as "1.5e+20" and 2.5e-7 as "2.5e-07".
    if (exponent < -6 || exponent > 15) {
        *out++ = static_cast<char>('0' + digits[0]);
        *out++ = '.';
        for (int i = 1; i < count; ++i) *out++ = static_cast<char>('0' + digits[i]);
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        long e = exponent < 0 ? -exponent : exponent;
        // A third exponent digit for exponents of 100 or more, reachable near the limits of a
        // double.
        if (e >= 100) *out++ = static_cast<char>('0' + e / 100);
        *out++ = static_cast<char>('0' + e / 10 % 10);
        *out++ = static_cast<char>('0' + e % 10);
    } else if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        // Example: 0.00125 has exponent -3, so "0." is followed by two zeros and then "125".
        for (long i = 0; i < -exponent - 1; ++i) *out++ = '0';
        for (int i = 0; i < count; ++i) *out++ = static_cast<char>('0' + digits[i]);
    } else {
        // Examples: 1200 (exponent 3, two digits) pads to "1200"; 12.5 (exponent 1, three digits)
        // becomes "12.5".
        for (long i = 0; i <= exponent; ++i) *out++ = i < count ? static_cast<char>('0' + digits[i]) : '0';
        if (count > exponent + 1) {
            *out++ = '.';
            for (long i = exponent + 1; i < count; ++i) *out++ = static_cast<char>('0' + digits[i]);
        }
    }
    *out = '\0';
    return out - text;
}

// Writes the text as its NUL-terminated String().
std::ostream& operator<<(std::ostream& out, Str const& text) { return out << text.String(); }
