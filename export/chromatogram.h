// One read's chromatogram, loaded for drawing: the file its PHD file names
// (CHROMAT_FILE) in the chromatogram directory, plain or compressed (NAME
// or NAME.gz), its four channels kept. When the trace cannot be drawn,
// Problem says why in one line that names the trace.
#ifndef EXPORT_CHROMATOGRAM_H
#define EXPORT_CHROMATOGRAM_H

#include <memory>
#include <string>
#include <vector>

class TraceReader;
struct ReadInfo;

class Chromatogram {
public:
    Chromatogram() = default;
    Chromatogram(Chromatogram const&) = delete;
    Chromatogram& operator=(Chromatogram const&) = delete;

    // Loads the trace of `read` from `directory` with `reader`. False when
    // there is none to draw: no name, a name that is no plain file name (a
    // PHD file never leads out of the directory), no such file, a file that
    // cannot be read or holds no trace, a trace too short for the peak
    // positions of the PHD file, or one whose bases are not the PHD file's
    // (TraceMatch).
    bool Load(TraceReader& reader, std::string const& directory, ReadInfo const& read);
    // The names a trace is looked for under, in this order: `chromatFile`
    // (a PHD file's CHROMAT_FILE) in `directory`, then with each extension
    // the converter drops from a trace's name; the reader takes each plain
    // or with ".gz". None for a name that is empty or no plain file name,
    // which is never looked for.
    static std::vector<std::string> Names(std::string const& directory, std::string const& chromatFile);

    unsigned short const* const* Channels() const { return channels; }  // A, C, G, T
    long Samples() const { return samples; }
    // Why the last Load answered false: "trace file chromat_dir/r1.scf is
    // not there".
    std::string const& Problem() const { return problem; }

private:
    std::unique_ptr<unsigned short[]> owned[4];
    unsigned short const* channels[4] = {nullptr, nullptr, nullptr, nullptr};
    long samples = 0;
    std::string problem;
};

#endif
