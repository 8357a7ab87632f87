#include "detector/replacement.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "support/fatalerror.h"
#include "detector/readfailure.h"

Replacement::Replacement(FileWriter& writer, Str const& target, Str const& tempName, long& number)
    : writer(writer), target(target), writing(false), made(false) {
    Str prefix;
    long slash = target.FindRight('/');
    if (slash >= 0) prefix.CopyLeft(target, slash + 1);
    prefix.Append(tempName);
    // Exclusive: never a file that someone else made or still writes. A
    // name a killed run left behind is passed over for the next number.
    // The guard holds each name before it is tried, so that a signal
    // leaves no file made a moment before.
    for (long first = number;; ++number) {
        temp = prefix;
        temp.Append(number);
        guard.Hold(temp);
        if (writer.Create(temp)) break;
        guard.Release();
        if (errno != EEXIST || number - first == LastNumber) {
            writer.Close();
            FatalError("ERROR: can not create the temporary file ", temp, ": ", writer.GetErrorText());
        }
    }
    ++number;
    writing = made = true;
}

Replacement::~Replacement() {
    if (writing) writer.Close();
    if (made) ::unlink(temp.String());
}

void Replacement::Fail(char const* message, Str const& path, char const* reason) {
    if (writing) writer.Close();
    if (made) ::unlink(temp.String());
    guard.Release();
    writing = made = false;
    FatalError(message, path, ": ", reason);
}

void Replacement::Complete(int mode, bool sync) {
    if ((sync && !writer.Sync()) || !writer.SetMode(mode) || !writer.Close())
        Fail("ERROR: can not write file ", target, writer.GetErrorText());
    writing = false;
}

void Replacement::Replace() {
    if (::rename(temp.String(), target.String()) != 0) Fail("ERROR: can not rename file ", target, std::strerror(errno));
    made = false;
    guard.Release();
}

// A status query that failed because the name leads to no file: none by
// that name, a part of the path that is no directory or may not be
// searched, links in a loop, a name too long. Any other failure (an I/O
// error) says nothing about the file's being there.
static bool LeadsNowhere(int error) {
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP || error == ENAMETOOLONG;
}

// Opening the file for writing answers whether it may be written, and the
// status of the open descriptor what it is; a file that does not open is
// told apart by its status.
int Replacement::CheckTarget(Str const& path) {
    struct stat status;
    int fd = ::open(path.String(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    bool writable = fd >= 0;
    int openError = errno;
    bool found = writable ? ::fstat(fd, &status) == 0 : ::stat(path.String(), &status) == 0;
    int error = errno;
    if (writable) ::close(fd);
    if (!found && !LeadsNowhere(error)) ReadFailure(path, error);
    if (!found) FatalError("ERROR: can not find the file ", path, ": ", std::strerror(error));
    if (!S_ISREG(status.st_mode)) FatalError("ERROR: not a regular file: ", path);
    if (!writable) FatalError("ERROR: can not write to file ", path, ": ", std::strerror(openError));
    return static_cast<int>(status.st_mode & 07777);
}

void Replacement::CheckSource(FileReader const& reader, Str const& path) {
    CheckRead(reader, path);
    if (reader.GetNulLine() > 0)
        FatalError("ERROR: line ", reader.GetNulLine(), " of ", path,
                   " holds a NUL byte, which a rewrite would lose");
}
