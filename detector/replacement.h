// A project file replaced by a new version without ever being lost: the new
// bytes go to a temporary file created beside the file (in its directory, so
// the rename cannot cross file systems), which is closed and checked, given
// its permissions and synced when asked, and kept complete until it is
// renamed over the file: a run makes every new version before it replaces
// the first file. Whatever fails, the temporary file is removed and the file
// keeps its bytes; so it is when SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the
// run (InterruptGuard).
#ifndef DETECTOR_REPLACEMENT_H
#define DETECTOR_REPLACEMENT_H

#include "support/fileio.h"
#include "support/interruptguard.h"
#include "support/str.h"

class Replacement {
public:
    // The temporary names tried, past the first, before the run gives up.
    static long const LastNumber = 999;

    // Opens a temporary file for the writer in the directory of `target`:
    // `tempName` followed by the first number from `number` up that names
    // no file there; `number` then holds the next one, so that the run's
    // temporary files, all there at once, each take a number of their own.
    // `tempName` names the process (its id), so a file of that name is one
    // a killed run left, never a live run's. Prints the failure and throws
    // 1.
    Replacement(FileWriter& writer, Str const& target, Str const& tempName, long& number);
    // Closes the writer if it still writes the temporary file, and removes
    // that file unless Replace has put it in place.
    ~Replacement();
    Replacement(Replacement const&) = delete;
    Replacement& operator=(Replacement const&) = delete;

    // The written bytes, complete: synced when `sync` is set, given the
    // permission bits `mode`, the writer closed. Prints the failure and
    // throws 1, the temporary file removed.
    void Complete(int mode, bool sync);
    // Renames the complete temporary file over the target. Prints the
    // failure and throws 1; the target is then unchanged.
    void Replace();

    // Before a run rewrites anything: the file exists, is a regular file and
    // may be written. Its permission bits, for the new version to keep.
    // Prints the failure and throws 1.
    static int CheckTarget(Str const& path);
    // After reading the file a new version is made from: every byte came
    // through (no read error, no NUL byte, which cuts its line short).
    // Prints the fault and throws 1.
    static void CheckSource(FileReader const& reader, Str const& path);

private:
    [[noreturn]] void Fail(char const* message, Str const& path, char const* reason);

    FileWriter& writer;
    Str target;
    Str temp;
    bool writing;  // the writer is open on the temporary file
    bool made;     // the temporary file exists and is ours to remove
    InterruptGuard guard;  // removes it when a signal ends the run; after Replace its name names no file
};

#endif
