#include "support/settingsfile.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "support/directory.h"
#include "support/fatalerror.h"

namespace {

[[noreturn]] void Unreadable(Str const& path, int error) {
    FatalError("ERROR: can not read the settings file ", path, ": ", std::strerror(error));
}

// Opens `path` when it is there; false when it is not, or when a folder on
// the way may not be searched, which hides whether it is there: then the
// search goes on after a warning, as it would were the file not there.
bool OpenIfThere(FileReader& reader, Str const& path) {
    switch (reader.OpenRegular(path)) {
    case FileReader::Opened: return true;
    case FileReader::NotRegular: FatalError("ERROR: the settings file ", path, " is not a regular file");
    case FileReader::StatusFailed: Unreadable(path, reader.GetError());
    case FileReader::NotOpened: break;
    }
    int error = reader.GetError();
    bool missing = error == ENOENT || error == ENOTDIR;
    struct stat status;
    // A link that names no file, and a file that may not be read, are
    // there all the same.
    if ((missing || error == EACCES) && ::lstat(path.String(), &status) != 0) {
        if (errno == EACCES) {
            std::cerr << "WARNING: can not look for the settings file " << path << ": " << std::strerror(errno)
                      << " - skipping it." << std::endl;
            return false;
        }
        if (missing) return false;
    }
    Unreadable(path, error);
}

}  // namespace

std::vector<Str> SettingsFile::Paths(Str const& currentDirectory, char const* name) {
    std::vector<Str> paths = {currentDirectory + Str(name)};
    // Without a home directory this would be the working directory again.
    Str home = Directory::GetHomeDirectory();
    if (home.Length() > 0) paths.push_back(home + Str(name));
    if (char const* variable = std::getenv("QUORVALIX_PATH")) paths.push_back(Str(variable) + Str(name));
    return paths;
}

SettingsFile::Result SettingsFile::Open(FileReader& reader, Str const& currentDirectory, char const* name,
                                        Str& path) {
    for (Str const& place : Paths(currentDirectory, name)) {
        path = place;
        if (OpenIfThere(reader, path)) return Opened;
    }
    if (std::getenv("QUORVALIX_PATH")) return PathNotFound;
    path.Clear();
    return NotFound;
}

void SettingsFile::Close(FileReader& reader, Str const& path) {
    reader.Close();
    if (reader.HasFailed()) Unreadable(path, reader.GetError());
}
