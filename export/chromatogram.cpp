/*
 * Finds and loads one read's trace for drawing. Names builds the file names to try from the PHD
 * file's CHROMAT_FILE. Load tries them in order with the TraceReader, takes over the four channel
 * arrays, and then checks the trace against the PHD file's peaks and bases before it answers true.
 * Each Load first clears the last trace and problem, so Channels, Samples and Problem always
 * describe the latest call.
 */
#include "export/chromatogram.h"

#include "export/callset.h"
#include "support/phdfile.h"
#include "converter/trace.h"
#include "export/tracematch.h"

std::vector<std::string> Chromatogram::Names(std::string const& directory, std::string const& chromatFile) {
    // An empty name, a name PhdFile does not take as a file name, or one holding a NUL byte gives
    // no names. Load then reports it, and CheckOutputs looks for nothing.
    if (chromatFile.empty() || !PhdFile::IsFileName(Str(chromatFile.c_str())) ||
        chromatFile.find('\0') != std::string::npos)
        return {};
    std::string name = directory;
    if (!name.empty() && name.back() != '/') name += '/';
    name += chromatFile;
    // The converter names a read after its trace without the trace's
    // extension: NAME is NAME.ab1, say, when there is no NAME.
    std::vector<std::string> names = {name};
    std::string extensions = TraceReader::NameExtensions;
    // Each pass takes the word from `at` up to the next space in the extension list and then moves
    // past that space.
    for (size_t at = 1; at < extensions.size(); at = extensions.find(' ', at) + 1)
        names.push_back(name + extensions.substr(at, extensions.find(' ', at) - at));
    return names;
}

bool Chromatogram::Load(TraceReader& reader, std::string const& directory, ReadInfo const& read) {
    // Clears the last trace before anything can fail, so a failed Load never leaves an earlier
    // read's channels behind.
    for (auto& channel : owned) channel.reset();
    for (auto& channel : channels) channel = nullptr;
    samples = 0;
    problem.clear();
    if (read.chromatFile.empty()) {
        problem = "its PHD file " + read.phdPath + " names no trace file";
        return false;
    }
    std::vector<std::string> names = Names(directory, read.chromatFile);
    if (names.empty()) {
        problem = "its PHD file " + read.phdPath + " names the trace file " + read.chromatFile +
                  ", which is no plain file name";
        return false;
    }
    std::string path;
    bool loaded = false;
    // Only a missing file sends the search on to the next name; a file that is there but cannot be
    // read or is invalid ends the search with that file.
    for (std::string const& name : names) {
        path = name;
        loaded = reader.ReadTraceFile(Str(path.c_str()));
        if (loaded || !reader.WasMissing()) break;
    }
    // In the message that no candidate is there, the plain first name stands for all of them.
    std::string const& name = names.front();
    // The reader may have taken NAME.gz, so the messages name the file it actually read.
    if (reader.AddedGzip()) path += ".gz";
    if (!loaded) {
        if (reader.ReadFailed())
            problem = "can not read trace file " + path + ": " + reader.GetReadError();
        else if (reader.WasMissing())
            problem = "trace file " + name + " is not there (nor with .abi, .ab1 or .scf, plain or .gz)";
        else
            problem = "invalid trace file " + path;
        return false;
    }
    // GetTraces hands over four arrays; the unique_ptrs own them from here, and `channels` gives
    // the read-only view.
    unsigned short* taken[4];
    reader.GetTraces(taken, samples);
    for (int ch = 0; ch < 4; ++ch) {
        owned[ch].reset(taken[ch]);
        channels[ch] = taken[ch];
    }
    // Every peak of the PHD file must be a sample of this trace, or drawing around it would index
    // past the channels.
    for (long peak : read.peaks) {
        if (peak < 0 || peak >= samples) {
            problem = "trace file " + path + " holds " + std::to_string(samples) +
                      " samples, but the PHD file puts a peak at sample " + std::to_string(peak);
            return false;
        }
    }
    Str letters;
    Vector<long> qualities, positions;
    reader.GetSequence(letters, qualities, positions);
    std::string calls(letters.String(), static_cast<std::size_t>(letters.Length()));
    std::vector<long> callPeaks(positions.Array(), positions.Array() + letters.Length());
    // Compares the trace's own base calls and peaks with the PHD file's, which catches a file that
    // has the right name but holds another read.
    std::string mismatch = TraceMatch::Check(channels, samples, calls, callPeaks, read);
    if (!mismatch.empty()) {
        problem = "trace file " + path + " is not this read's: " + mismatch;
        return false;
    }
    return true;
}
