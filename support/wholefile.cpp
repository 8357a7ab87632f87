/*
 * Opens a path without blocking and, only for a regular file within the limit, reads it whole. The
 * static Read chains Open and the member Read and trims the string to the bytes read. The
 * descriptor stays in the object until the destructor closes it.
 */
#include "support/wholefile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WholeFile::~WholeFile() {
    if (fd >= 0) ::close(fd);
}

WholeFile::Found WholeFile::Open(char const* path, uint64_t limit) {
    // O_NONBLOCK keeps the open from waiting on a FIFO or device, and O_CLOEXEC keeps the
    // descriptor from child processes.
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat status;
    if (fd < 0) {
        error = errno;
        // A dangling link fails stat but passes lstat, so it ends as Failed rather than Missing.
        if (::stat(path, &status) == 0) {
            if (!S_ISREG(status.st_mode)) return Refused;
        } else if (::lstat(path, &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            return Missing;
        }
        return Failed;
    }
    if (::fstat(fd, &status) != 0) {
        error = errno;
        return Failed;
    }
    if (!S_ISREG(status.st_mode)) return Refused;
    size = static_cast<uint64_t>(status.st_size);
    return size > limit ? Refused : Loaded;
}

WholeFile::Found WholeFile::Read(unsigned char* to, uint64_t& got) {
    got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, to + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return Failed;
        }
        // Zero bytes ends the loop early when the file has shrunk since it was opened.
        if (n == 0) break;
        got += static_cast<uint64_t>(n);
    }
    return Loaded;
}

WholeFile::Found WholeFile::Read(char const* path, uint64_t limit, std::string& text, int& error) {
    WholeFile file;
    Found found = file.Open(path, limit);
    uint64_t got = 0;
    if (found == Loaded) {
        text.resize(file.Size());
        found = file.Read(reinterpret_cast<unsigned char*>(&text[0]), got);
    }
    // Without Loaded, got stays 0 and text is left empty.
    text.resize(got);
    error = file.Error();
    return found;
}
