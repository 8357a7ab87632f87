#include "detector/pendingoutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include "support/fatalerror.h"
#include "support/writtenfile.h"

namespace {

char const Program[] = "quorvalix";  // in the names of its hidden files
long const BlockSize = 131072;

// The output is written as it stands: a device or a pipe (opening follows
// every link, /dev/stdout's to a pipe too), or a file there already in a
// folder where no file can be made.
bool WrittenAsItStands(Str const& path) {
    struct stat status;
    if (::stat(path.String(), &status) == 0 && !S_ISREG(status.st_mode)) return true;
    Str file;
    if (FindWrittenFile(path, file) != WrittenFile::Regular) return false;
    Str folder;
    long slash = file.FindRight('/');
    if (slash >= 0)
        folder.CopyLeft(file, slash + 1);
    else
        folder = "./";
    return ::access(folder.String(), W_OK | X_OK) != 0;
}

}  // namespace

PendingOutput::PendingOutput(Str const& path) : path(path), writer(BlockSize) {}

void PendingOutput::Prepare() {
    if (pending || guard) return;
    pending.emplace(writer, path, Program);
    if (pending->Open()) return;
    char const* reason = pending->GetErrorText();
    pending.reset();
    if (!WrittenAsItStands(path)) FatalError("ERROR: can not create the file ", path, ": ", reason);
    guard.emplace();
}

FileWriter& PendingOutput::Open() {
    Prepare();
    if (pending) return writer;
    guard->HoldWritten(path);
    if (writer.Open(path)) return writer;
    guard->Release();
    FatalError("ERROR: can not create the file ", path, ": ", writer.GetErrorText());
}

void PendingOutput::Close() {
    if (pending) {
        if (pending->Close()) return;
        char const* reason = pending->GetErrorText();
        pending.reset();  // removes the hidden file
        FatalError("ERROR: can not write file ", path, ": ", reason);
    }
    if (writer.Close()) {
        guard->Release();
        return;
    }
    // Whatever reached the file is not the whole of it.
    guard->Remove();
    FatalError("ERROR: can not write file ", path, ": ", writer.GetErrorText());
}

void PendingOutput::Replace() {
    if (!pending) return;
    bool replaced = pending->Replace();
    char const* reason = pending->GetErrorText();
    pending.reset();  // removes the hidden file unless it was renamed
    if (!replaced) FatalError("ERROR: can not rename file ", path, ": ", reason);
}
