// The report or the navigation file of a run. A file (one there already,
// or one to be made) is written whole under a hidden name beside the file
// it replaces (behind links, the file they name; PendingFile), made before
// the project is rewritten, so that an output that can not be made stops
// the run with the project untouched, and renamed into place with the
// project's new files, once all are complete: until then the file keeps
// its old bytes, and a signal or a failure removes the hidden file. A
// device or a pipe (/dev/stdout, a FIFO a reader waits on) is opened at the
// end and written as it stands, and so is a file there already, found
// writable, in a folder where no file can be made: the only way to write
// it.
#ifndef DETECTOR_PENDINGOUTPUT_H
#define DETECTOR_PENDINGOUTPUT_H

#include <optional>

#include "support/fileio.h"
#include "support/interruptguard.h"
#include "support/pendingfile.h"
#include "support/str.h"

class PendingOutput {
public:
    explicit PendingOutput(Str const& path);
    PendingOutput(PendingOutput const&) = delete;
    PendingOutput& operator=(PendingOutput const&) = delete;

    // Makes the hidden file. Prints "ERROR: can not create the file PATH:
    // REASON" and throws 1 when it cannot be made.
    void Prepare();
    // The writer for the content: the hidden file, or the output itself,
    // opened now (prints the message above and throws 1 when it cannot be).
    FileWriter& Open();
    // Closes the writer: the file is complete. One that could not be
    // written whole ("ERROR: can not write file PATH: REASON") is removed, its old
    // version kept; written as it stands, it is removed as a signal would
    // remove it. Then throws 1.
    void Close();
    // Puts the complete hidden file in place (nothing to do for a file
    // written as it stands). One that can not be renamed ("ERROR: can not
    // rename file PATH: REASON") is removed, its old version kept, and 1 thrown.
    void Replace();

private:
    Str path;
    FileWriter writer;
    std::optional<PendingFile> pending;  // the hidden file; none: written as it stands
    // Written as it stands: a signal removes what is written (never a
    // device), until Finish.
    std::optional<InterruptGuard> guard;
};

#endif
