// A whole file read into memory, of at most a size limit. It is opened
// without waiting and has to be a regular file: a pipe, a device, a socket
// or a directory is refused at once, never waited on as opening or reading
// it could be.
#ifndef SUPPORT_WHOLEFILE_H
#define SUPPORT_WHOLEFILE_H

#include <cstdint>
#include <string>

class WholeFile {
public:
    // What was found: the file, no file of the name, a file refused (no
    // regular file, or larger than the limit), or a failure to read it
    // (Error tells why).
    enum Found { Loaded, Missing, Refused, Failed };

    WholeFile() = default;
    ~WholeFile();
    WholeFile(WholeFile const&) = delete;
    WholeFile& operator=(WholeFile const&) = delete;

    // Opens the file: Loaded when it is a regular file of at most `limit`
    // bytes. A name that cannot be opened is Missing when nothing has it,
    // Refused when it is no regular file, else Failed: so is a link that
    // names nothing.
    Found Open(char const* path, uint64_t limit);
    // The open file, for a caller that reads it in blocks of its own.
    int Descriptor() const { return fd; }
    uint64_t Size() const { return size; }
    int Error() const { return error; }
    // Reads the open file into `to`, which has room for Size() bytes: `got`
    // is what there was (less when the file has shrunk since it was opened).
    Found Read(unsigned char* to, uint64_t& got);
    // Opens and reads a file into `text`.
    static Found Read(char const* path, uint64_t limit, std::string& text, int& error);

private:
    int fd = -1;
    uint64_t size = 0;
    int error = 0;
};

#endif
