/*
 * Add classifies each output once, recording the device and inode of the file it reaches or, for a
 * file still to be made, of its folder, plus the folder's own identity when it can be looked up.
 * The later checks compare only these records, so every output must be added before any check
 * runs. Check matches a project path against them, CheckOutside a project folder, CheckApart the
 * outputs against each other, and CheckWritable probes each one. A clash ends the run through
 * FatalError.
 */
#include "detector/outputfiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "support/fatalerror.h"
#include "support/writtenfile.h"

namespace {

// The folder a file is in, with its '/' ("./" for a bare name), and its
// name there.
Str FolderOf(Str const& file) {
    // For "out/r.txt" the last slash is at 3, so the folder is the first four characters, "out/";
    // with no slash the search gives a negative value and "./" stays.
    long slash = file.FindRight('/');
    Str folder("./");
    if (slash >= 0) folder.CopyLeft(file, slash + 1);
    return folder;
}

Str NameOf(Str const& file) {
    Str name;
    // With no slash the search gives -1, so the copy starts at 0 and the whole path is the name.
    name.CopyEnd(file, file.FindRight('/') + 1);
    return name;
}

}  // namespace

void OutputFiles::Add(char const* what, Str const& path) {
    Output output{what, path, Kind::Unwritable, Str(), Str(), 0, 0, 0, false, 0, 0};
    Str file;
    struct stat status = {};
    WrittenFile found = FindWrittenFile(path, file, &status);
    // Kept at once, since the stat calls below may overwrite errno.
    int const findError = errno;
    struct stat folder;
    int folderError = 0;
    // The folder is looked up for regular, new and other files alike, as CheckOutside needs it for
    // each of them.
    if (found != WrittenFile::Unknown) {
        if (::stat(FolderOf(file).String(), &folder) == 0) {
            output.placed = true;
            output.folderDevice = folder.st_dev;
            output.folderInode = folder.st_ino;
        } else {
            folderError = errno;
        }
    }
    if (found == WrittenFile::New) {
        // A new file: its folder tells whether it can be made, and names it
        // for the comparison with the other output.
        output.directory = FolderOf(file);
        output.name = NameOf(file);
        if (output.placed) {
            output.kind = Kind::New;
            // For a new file the folder's identity becomes the output's, which Check and
            // CheckApart pair with the name.
            status = folder;
        } else {
            output.error = folderError;
        }
    } else if (found == WrittenFile::Regular) {
        output.kind = Kind::Existing;
    } else if (found == WrittenFile::NotRegular &&
               (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISFIFO(status.st_mode))) {
        output.kind = Kind::Device;
    } else if (found == WrittenFile::NotRegular) {
        // What opening it for writing would answer.
        output.error = S_ISDIR(status.st_mode) ? EISDIR : S_ISLNK(status.st_mode) ? ELOOP : ENXIO;
    } else {
        output.error = findError;
    }
    output.device = status.st_dev;
    output.inode = status.st_ino;
    outputs.push_back(output);
}

bool OutputFiles::HasExisting() const { return Has(Kind::Existing); }

bool OutputFiles::Has(Kind kind) const {
    for (Output const& output : outputs)
        if (output.kind == kind) return true;
    return false;
}

// The file at `path` as a reader opening it reaches it: links followed.
void OutputFiles::Check(char const* what, Str const& path) const {
    // Devices and unwritable outputs are never compared, so with neither of the other kinds there
    // is nothing to find.
    if (!Has(Kind::Existing) && !Has(Kind::New)) return;
    Str file;
    struct stat status;
    WrittenFile found = FindWrittenFile(path, file, &status);
    if (found == WrittenFile::Regular || found == WrittenFile::NotRegular) {
        for (Output const& output : outputs)
            if (output.kind == Kind::Existing && output.device == status.st_dev && output.inode == status.st_ino)
                FatalError("ERROR: ", output.what, output.path, " is ", what, path);
    }
    // A project file that is not there yet clashes when a new output would be made in the same
    // folder under the same name, as with "out/r.txt" and "./out/r.txt".
    if (found != WrittenFile::New || !Has(Kind::New) || ::stat(FolderOf(file).String(), &status) != 0) return;
    Str name = NameOf(file);
    for (Output const& output : outputs)
        if (output.kind == Kind::New && output.device == status.st_dev && output.inode == status.st_ino &&
            output.name == name)
            FatalError("ERROR: ", output.what, output.path, " would be read as ", what, path);
}

void OutputFiles::CheckOutside(char const* what, Str const& directory) const {
    struct stat status;
    if (::stat(directory.String(), &status) != 0) return;
    for (Output const& output : outputs)
        if (output.placed && output.folderDevice == status.st_dev && output.folderInode == status.st_ino)
            FatalError("ERROR: ", output.what, output.path, " lies in ", what, directory,
                       ", whose files are the project's: no output goes there");
}

void OutputFiles::CheckApart() const {
    for (auto first = outputs.begin(); first != outputs.end(); ++first)
        for (auto second = first + 1; second != outputs.end(); ++second) {
            // Existing outputs carry empty names, so for them device and inode alone decide.
            bool comparable = first->kind == second->kind &&
                              (first->kind == Kind::Existing || first->kind == Kind::New);
            if (comparable && first->device == second->device && first->inode == second->inode &&
                first->name == second->name)
                FatalError("ERROR: ", first->what, first->path, " is ", second->what, second->path);
        }
}

// An existing file is opened for writing, neither truncated nor made, to
// learn whether it may be written; a new one asks its folder.
void OutputFiles::CheckWritable() const {
    for (Output const& output : outputs) {
        bool writable = output.kind == Kind::Device;
        int error = output.error;
        if (output.kind == Kind::New) {
            // Making an entry in a folder needs both write and search permission on it.
            writable = ::access(output.directory.String(), W_OK | X_OK) == 0;
            if (!writable) error = errno;
        }
        if (output.kind == Kind::Existing) {
            int fd = ::open(output.path.String(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            writable = fd >= 0;
            if (writable)
                ::close(fd);
            else
                error = errno;
        }
        if (!writable) FatalError("ERROR: can not create the file ", output.path, ": ", std::strerror(error));
    }
}
