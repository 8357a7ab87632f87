/*
 * Turns a failed open, status query or read of a project file into a fatal error that names the
 * path and the system's reason from strerror.
 */
#include "detector/readfailure.h"

#include <cstring>

#include "support/fatalerror.h"

void ReadFailure(Str const& path, int error) {
    FatalError("ERROR: can not read the file ", path, ": ", std::strerror(error));
}

void CheckRead(FileReader const& reader, Str const& path) {
    if (reader.HasFailed()) ReadFailure(path, reader.GetError());
}

void OpenFailure(char const* message, Str const& path, FileReader const& reader) {
    FatalError(message, path, ": ", std::strerror(reader.GetError()));
}
