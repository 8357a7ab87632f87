// A project file the system failed to read, or to give the status of (an
// I/O error, say): named as such with the system's reason, never taken for
// a file that ends early, holds bad content or is not there.
#ifndef DETECTOR_READFAILURE_H
#define DETECTOR_READFAILURE_H

#include "support/filereader.h"
#include "support/str.h"

// Prints "ERROR: can not read the file PATH: REASON" and throws 1.
[[noreturn]] void ReadFailure(Str const& path, int error);
// The same when a read of the reader's file failed; nothing otherwise.
void CheckRead(FileReader const& reader, Str const& path);
// The reader failed to open the file: prints MESSAGE PATH: REASON ("ERROR:
// can not open the ACE file PATH: Permission denied") and throws 1.
[[noreturn]] void OpenFailure(char const* message, Str const& path, FileReader const& reader);

#endif
