/*
 * FileWriter sends every byte through Store into a fixed block buffer. Each full block goes to
 * Emit, which writes all but the block's trailing whitespace and keeps that whitespace in `held`,
 * so RemoveEndBlankLines can still cut blank lines that span blocks. Sync and Close write `held`
 * first and then the buffer, which keeps the bytes in order. WriteOut records only the first
 * failure through Fail and writes nothing after it, so Close can report a partial file. CoutWriter
 * overrides the text operations to write to std::cout directly; its numbers come from stream
 * formatting except in the padded forms, which use Str's texts.
 */
#include "support/filewriter.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "support/charclass.h"

// A size of zero or less gives no buffer; size is then 0, and Store hands every call straight to
// Emit.
static char* NewBuffer(long n) { return n > 0 ? new char[n] : nullptr; }

FileWriter::FileWriter() : FileWriter(1024) {}

// A negative block size is clamped to 0, which leaves buffer, current and end all null.
FileWriter::FileWriter(long blockSize)
    : fd(-1),
      failed(false),
      error(0),
      buffer(NewBuffer(blockSize)),
      current(buffer),
      end(buffer + std::max(blockSize, 0L)),
      size(std::max(blockSize, 0L)),
      written(false) {}

FileWriter::~FileWriter() {
    if (fd >= 0) {
        // Held bytes belong to blocks already given to the file; only the
        // pending bytes are lost without Close().
        WriteOut(held.data(), static_cast<long>(held.size()));
        ::close(fd);
    }
    delete[] buffer;
}

// The new buffer is allocated before the old one is freed. Bytes pending in the old buffer are
// dropped, while `held` is kept.
void FileWriter::SetSize(long blockSize) {
    char* fresh = NewBuffer(blockSize);
    delete[] buffer;
    buffer = fresh;
    size = std::max(blockSize, 0L);
    current = buffer;
    end = buffer + size;
}

// Any file still open is closed without writing its pending bytes. All state is then reset, so an
// earlier failure does not carry over into the new file.
bool FileWriter::OpenFile(char const* path, int flags, unsigned mode) {
    if (fd >= 0) ::close(fd);
    fd = -1;
    current = buffer;
    held.clear();
    written = false;
    failed = false;
    error = 0;
    // With O_EXCL (Create), O_CREAT makes the open fail when the path exists. A null path never
    // reaches open and is recorded as EINVAL.
    if (path) fd = ::open(path, flags | O_WRONLY | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) {
        Fail(path ? errno : EINVAL);
        return false;
    }
    struct stat status;
    // Only an append to a non-empty file counts as already written. This stops RemoveEndBlankLines
    // from keeping a first whitespace byte that the file's earlier text makes unneeded.
    written = (flags & O_APPEND) && ::fstat(fd, &status) == 0 && status.st_size > 0;
    return true;
}

bool FileWriter::Open(Str const& path) { return OpenFile(path.String(), O_TRUNC, 0666); }
bool FileWriter::Open(char const* path) { return OpenFile(path, O_TRUNC, 0666); }
bool FileWriter::Reopen(Str const& path) { return OpenFile(path.String(), O_APPEND, 0666); }
bool FileWriter::Reopen(char const* path) { return OpenFile(path, O_APPEND, 0666); }

bool FileWriter::Create(Str const& path, int mode) {
    return OpenFile(path.String(), O_EXCL, static_cast<unsigned>(mode));
}

bool FileWriter::Sync() {
    if (fd < 0) return false;
    // Once `held` has been written, its whitespace is in the file, and later calls to
    // RemoveEndBlankLines can no longer remove it.
    if (!held.empty() || current != buffer) written = true;
    WriteOut(held.data(), static_cast<long>(held.size()));
    WriteOut(buffer, current - buffer);
    held.clear();
    current = buffer;
    // fsync runs only when every write succeeded, so the errno that is kept belongs to the first
    // failure.
    if (!failed && ::fsync(fd) != 0) Fail(errno);
    return !failed;
}

bool FileWriter::SetMode(int mode) {
    if (fd < 0) return false;
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) Fail(errno);
    return !failed;
}

// On a writer that is not open, pending bytes are discarded and the result is false.
bool FileWriter::Close() {
    if (fd < 0) {
        current = buffer;
        held.clear();
        return false;
    }
    WriteOut(held.data(), static_cast<long>(held.size()));
    WriteOut(buffer, current - buffer);
    held.clear();
    current = buffer;
    // fd is cleared even when close fails, so a second Close returns false instead of closing the
    // descriptor again.
    if (::close(fd) != 0) Fail(errno);
    fd = -1;
    return !failed;
}

// Later failures keep the first errno, so GetErrorText explains the first thing that went wrong.
void FileWriter::Fail(int number) {
    if (!failed) error = number;
    failed = true;
}

// When nothing has failed, error is 0 and this returns the system's text for 0.
char const* FileWriter::GetErrorText() const { return std::strerror(error); }

bool FileWriter::Check(Str const& path) { return Check(path.String()); }

bool FileWriter::Check(char const* path) {
    struct stat status;
    return path && ::stat(path, &status) == 0;
}

// Short writes are resumed and EINTR is retried. A write that returns 0 is recorded as EIO so that
// the loop cannot spin forever.
void FileWriter::WriteOut(char const* bytes, long n) {
    if (fd < 0 || failed) return;
    while (n > 0) {
        ssize_t k = ::write(fd, bytes, static_cast<size_t>(n));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            Fail(k < 0 ? errno : EIO);
            return;
        }
        bytes += k;
        n -= k;
    }
}

// For example, with bytes "ab \n" (n = 4), kept is 2: `held` is written, then "ab", and `held`
// becomes " \n". A block that is all whitespace is added to `held` without writing anything.
void FileWriter::Emit(char const* bytes, long n) {
    long kept = n;
    while (kept > 0 && CharClass::IsSpace(static_cast<unsigned char>(bytes[kept - 1]))) --kept;
    if (kept == 0) {
        held.append(bytes, static_cast<size_t>(n));
        return;
    }
    WriteOut(held.data(), static_cast<long>(held.size()));
    WriteOut(bytes, kept);
    held.assign(bytes + kept, static_cast<size_t>(n - kept));
    written = true;
}

// For example, with size 4 and 3 bytes already buffered, storing 3 bytes copies 1, emits the full
// block of 4, then copies the other 2 into the empty buffer.
void FileWriter::Store(char const* bytes, long n) {
    if (n <= 0) return;
    if (size == 0) {
        Emit(bytes, n);
        return;
    }
    while (n > 0) {
        long k = std::min(n, static_cast<long>(end - current));
        std::memcpy(current, bytes, static_cast<size_t>(k));
        current += k;
        bytes += k;
        n -= k;
        if (current == end) {
            Emit(buffer, size);
            current = buffer;
        }
    }
}

// Writes n spaces in chunks the length of the literal. When n is zero or negative nothing is
// written, so a text wider than its width gets no padding.
void FileWriter::StoreSpaces(long n) {
    static char const spaces[] = "                                                                ";
    long const chunk = sizeof spaces - 1;
    for (; n > 0; n -= chunk) Store(spaces, std::min(n, chunk));
}

void FileWriter::StorePadded(char const* text, long n, long width, bool right) {
    if (right) StoreSpaces(width - n);
    Store(text, n);
    if (!right) StoreSpaces(width - n);
}

// Treats `held` followed by the buffer as one sequence. It finds the last byte that is not
// whitespace, then cuts just after the first newline that follows it. For example, "ab\n\n  \n"
// has its last non-whitespace byte at index 1, finds the newline at 2, and keeps 3 bytes. When no
// newline follows, for instance on an unterminated last line, nothing changes. Bytes already
// written to the file are never touched.
void FileWriter::RemoveEndBlankLines() {
    long heldLength = static_cast<long>(held.size());
    long total = heldLength + (current - buffer);
    auto at = [&](long i) { return i < heldLength ? held[i] : buffer[i - heldLength]; };
    long other = total - 1;  // the last byte that is not whitespace
    while (other >= 0 && CharClass::IsSpace(static_cast<unsigned char>(at(other)))) --other;
    if (other < 0 && !written) other = 0;  // only whitespace so far: keep the first byte
    long newline = other + 1;
    while (newline < total && at(newline) != '\n') ++newline;
    if (newline >= total) return;
    long keep = newline + 1;
    // When the cut falls inside `held`, the buffer's bytes all lie after it and are dropped.
    if (keep <= heldLength) {
        held.resize(static_cast<size_t>(keep));
        current = buffer;
    } else {
        current = buffer + (keep - heldLength);
    }
}

void FileWriter::Append(Str const& x) { Store(x.String(), x.Length()); }
// A null pointer writes nothing.
void FileWriter::Append(char const* x) { Store(x, x ? static_cast<long>(std::strlen(x)) : 0); }
void FileWriter::Append(char x) { Store(&x, 1); }
// IntegerText fills `text` and returns its length, which Store then writes.
void FileWriter::Append(long x) {
    char text[Str::NumberSize];
    Store(text, Str::IntegerText(x, text));
}

void FileWriter::Append(double x) {
    char text[Str::NumberSize];
    Store(text, Str::FloatText(x, text));
}

void FileWriter::AppendLine() { Store("\n", 1); }

// The qualified call skips virtual dispatch, so these bytes go through Store even when a derived
// class overrides Append.
void FileWriter::AppendLine(Str const& x) {
    FileWriter::Append(x);
    Store("\n", 1);
}

void FileWriter::AppendLine(char const* x) {
    FileWriter::Append(x);
    Store("\n", 1);
}

void FileWriter::AppendLine(char x) {
    Store(&x, 1);
    Store("\n", 1);
}

void FileWriter::AppendLine(long x) {
    FileWriter::Append(x);
    Store("\n", 1);
}

void FileWriter::AppendLine(double x) {
    FileWriter::Append(x);
    Store("\n", 1);
}

void FileWriter::AppendToken(Str const& x) { FileWriter::AppendToken(x, ' '); }
void FileWriter::AppendToken(char const* x) { FileWriter::AppendToken(x, ' '); }
void FileWriter::AppendToken(char x) { FileWriter::AppendToken(x, ' '); }
void FileWriter::AppendToken(long x) { FileWriter::AppendToken(x, ' '); }
void FileWriter::AppendToken(double x) { FileWriter::AppendToken(x, ' '); }

void FileWriter::AppendToken(Str const& x, char sep) {
    FileWriter::Append(x);
    Store(&sep, 1);
}

void FileWriter::AppendToken(char const* x, char sep) {
    FileWriter::Append(x);
    Store(&sep, 1);
}

void FileWriter::AppendToken(char x, char sep) {
    Store(&x, 1);
    Store(&sep, 1);
}

void FileWriter::AppendToken(long x, char sep) {
    FileWriter::Append(x);
    Store(&sep, 1);
}

void FileWriter::AppendToken(double x, char sep) {
    FileWriter::Append(x);
    Store(&sep, 1);
}

void FileWriter::AppendByte(char x) { Store(&x, 1); }
void FileWriter::AppendByte(char const* x, long n) { Store(x, n); }
void FileWriter::AppendByte(unsigned char x) { Store(reinterpret_cast<char const*>(&x), 1); }

void FileWriter::AppendByte(unsigned char const* x, long n) {
    Store(reinterpret_cast<char const*>(x), n);
}

// Conversion to unsigned is modular, so -2 becomes 65534 and is written as the bytes 0xFF 0xFE.
void FileWriter::AppendInteger(short x) { AppendInteger(static_cast<unsigned short>(x)); }

void FileWriter::AppendInteger(short const* x, long n) {
    for (long i = 0; i < n; ++i) AppendInteger(static_cast<unsigned short>(x[i]));
}

void FileWriter::AppendInteger(unsigned short x) {
    char b[2] = {static_cast<char>(x >> 8), static_cast<char>(x)};
    Store(b, 2);
}

void FileWriter::AppendInteger(unsigned short const* x, long n) {
    for (long i = 0; i < n; ++i) AppendInteger(x[i]);
}

void FileWriter::AppendInteger(long x) { AppendInteger(static_cast<unsigned long>(x)); }

void FileWriter::AppendInteger(long const* x, long n) {
    for (long i = 0; i < n; ++i) AppendInteger(static_cast<unsigned long>(x[i]));
}

// Only the low 32 bits are written, most significant first: 0x01020304 becomes 01 02 03 04.
void FileWriter::AppendInteger(unsigned long x) {
    char b[4] = {static_cast<char>(x >> 24), static_cast<char>(x >> 16), static_cast<char>(x >> 8),
                 static_cast<char>(x)};
    Store(b, 4);
}

void FileWriter::AppendInteger(unsigned long const* x, long n) {
    for (long i = 0; i < n; ++i) AppendInteger(x[i]);
}

// Writes the value's raw bytes in host order, sizeof x bytes of them.
void FileWriter::AppendFloat(float x) { Store(reinterpret_cast<char const*>(&x), sizeof x); }

void FileWriter::AppendFloat(float const* x, long n) {
    if (n > 0) Store(reinterpret_cast<char const*>(x), n * static_cast<long>(sizeof *x));
}

void FileWriter::AppendFloat(double x) { Store(reinterpret_cast<char const*>(&x), sizeof x); }

void FileWriter::AppendFloat(double const* x, long n) {
    if (n > 0) Store(reinterpret_cast<char const*>(x), n * static_cast<long>(sizeof *x));
}

// Writes Length() + 1 bytes from String(), so the byte after the text is included as its NUL
// ending.
void FileWriter::AppendString(Str const& x) { Store(x.String(), x.Length() + 1); }

// A null pointer still writes the NUL byte alone, which is read back as an empty string.
void FileWriter::AppendString(char const* x) {
    if (x) Store(x, static_cast<long>(std::strlen(x)));
    Store("", 1);
}

// For example, "abcdef" at width 4 gives "abcd", and "ab" at width 4 gives "ab" plus two spaces.
void FileWriter::AppendField(Str const& x, long width) {
    if (width <= 0) return;
    long n = std::min(x.Length(), width);
    Store(x.String(), n);
    StoreSpaces(width - n);
}

void FileWriter::AppendField(char const* x, long width) {
    if (width <= 0) return;
    // strnlen reads at most `width` bytes, so a field of `width` bytes with no NUL is still
    // measured.
    long n = x ? static_cast<long>(strnlen(x, static_cast<size_t>(width))) : 0;
    Store(x, n);
    StoreSpaces(width - n);
}

void FileWriter::Append(Str const& x, long width, bool right) {
    StorePadded(x.String(), x.Length(), width, right);
}

void FileWriter::Append(char const* x, long width, bool right) {
    StorePadded(x, x ? static_cast<long>(std::strlen(x)) : 0, width, right);
}

void FileWriter::Append(char x, long width, bool right) { StorePadded(&x, 1, width, right); }

void FileWriter::Append(long x, long width, bool right) {
    char text[Str::NumberSize];
    StorePadded(text, Str::IntegerText(x, text), width, right);
}

void FileWriter::Append(double x, long width, bool right) {
    char text[Str::NumberSize];
    StorePadded(text, Str::FloatText(x, text), width, right);
}

FileWriter& FileWriter::operator<<(Str const& x) {
    FileWriter::Append(x);
    return *this;
}

FileWriter& FileWriter::operator<<(char const* x) {
    FileWriter::Append(x);
    return *this;
}

FileWriter& FileWriter::operator<<(char x) {
    Store(&x, 1);
    return *this;
}

FileWriter& FileWriter::operator<<(long x) {
    FileWriter::Append(x);
    return *this;
}

FileWriter& FileWriter::operator<<(double x) {
    FileWriter::Append(x);
    return *this;
}


// ---------------------------------------------------------------- CoutWriter

static void PutPadded(char const* text, long n, long width, bool right) {
    for (long i = n; right && i < width; ++i) std::cout.put(' ');
    std::cout.write(text, n);
    for (long i = n; !right && i < width; ++i) std::cout.put(' ');
}

// Standard output is never closed here; a failed write to it is reported.
bool CoutWriter::Close() { return static_cast<bool>(std::cout.flush()); }

// write takes the length directly, so bytes after an embedded NUL are printed too.
void CoutWriter::Append(Str const& x) { std::cout.write(x.String(), x.Length()); }
void CoutWriter::Append(char const* x) {
    if (x) std::cout << x;
}
void CoutWriter::Append(char x) { std::cout << x; }
// This uses stream formatting, so a number can look different from the Str text that the padded
// form at Append(long, width, right) prints.
void CoutWriter::Append(long x) { std::cout << x; }
void CoutWriter::Append(double x) { std::cout << x; }

void CoutWriter::AppendLine() { std::cout << '\n'; }

void CoutWriter::AppendLine(Str const& x) {
    CoutWriter::Append(x);
    std::cout << '\n';
}

void CoutWriter::AppendLine(char const* x) {
    CoutWriter::Append(x);
    std::cout << '\n';
}

void CoutWriter::AppendLine(char x) { std::cout << x << '\n'; }
void CoutWriter::AppendLine(long x) { std::cout << x << '\n'; }
void CoutWriter::AppendLine(double x) { std::cout << x << '\n'; }

void CoutWriter::AppendToken(Str const& x) { CoutWriter::AppendToken(x, ' '); }
void CoutWriter::AppendToken(char const* x) { CoutWriter::AppendToken(x, ' '); }
void CoutWriter::AppendToken(char x) { CoutWriter::AppendToken(x, ' '); }
void CoutWriter::AppendToken(long x) { CoutWriter::AppendToken(x, ' '); }
void CoutWriter::AppendToken(double x) { CoutWriter::AppendToken(x, ' '); }

void CoutWriter::AppendToken(Str const& x, char sep) {
    CoutWriter::Append(x);
    std::cout << sep;
}

void CoutWriter::AppendToken(char const* x, char sep) {
    CoutWriter::Append(x);
    std::cout << sep;
}

void CoutWriter::AppendToken(char x, char sep) { std::cout << x << sep; }
void CoutWriter::AppendToken(long x, char sep) { std::cout << x << sep; }
void CoutWriter::AppendToken(double x, char sep) { std::cout << x << sep; }

void CoutWriter::AppendByte(char x) { std::cout.put(x); }

// A count of zero or less prints nothing.
void CoutWriter::AppendByte(char const* x, long n) {
    if (n > 0) std::cout.write(x, n);
}

void CoutWriter::Append(Str const& x, long width, bool right) {
    PutPadded(x.String(), x.Length(), width, right);
}

void CoutWriter::Append(char const* x, long width, bool right) {
    PutPadded(x ? x : "", x ? static_cast<long>(std::strlen(x)) : 0, width, right);
}

void CoutWriter::Append(char x, long width, bool right) { PutPadded(&x, 1, width, right); }

void CoutWriter::Append(long x, long width, bool right) {
    char text[Str::NumberSize];
    PutPadded(text, Str::IntegerText(x, text), width, right);
}

void CoutWriter::Append(double x, long width, bool right) {
    char text[Str::NumberSize];
    PutPadded(text, Str::FloatText(x, text), width, right);
}

// The qualified call prints through this class's Append, skipping virtual dispatch to any further
// override.
FileWriter& CoutWriter::operator<<(Str const& x) {
    CoutWriter::Append(x);
    return *this;
}

FileWriter& CoutWriter::operator<<(char const* x) {
    CoutWriter::Append(x);
    return *this;
}

FileWriter& CoutWriter::operator<<(char x) {
    std::cout << x;
    return *this;
}

FileWriter& CoutWriter::operator<<(long x) {
    std::cout << x;
    return *this;
}

FileWriter& CoutWriter::operator<<(double x) {
    std::cout << x;
    return *this;
}
