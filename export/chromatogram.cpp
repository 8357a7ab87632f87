#include "chromatogram.h"

#include "callset.h"
#include "phdfile.h"
#include "trace.h"

bool Chromatogram::Load(TraceReader& reader, std::string const& directory, ReadInfo const& read) {
    for (auto& channel : owned) channel.reset();
    for (auto& channel : channels) channel = nullptr;
    samples = 0;
    problem.clear();
    if (read.chromatFile.empty()) {
        problem = "its PHD file " + read.phdPath + " names no trace file";
        return false;
    }
    if (!PhdFile::IsFileName(Str(read.chromatFile.c_str())) || read.chromatFile.find('\0') != std::string::npos) {
        problem = "its PHD file " + read.phdPath + " names the trace file " + read.chromatFile +
                  ", which is no plain file name";
        return false;
    }
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += read.chromatFile;
    bool loaded = reader.ReadTraceFile(Str(path.c_str()));
    if (reader.AddedGzip()) path += ".gz";
    if (!loaded) {
        if (reader.ReadFailed())
            problem = "can not read trace file " + path + ": " + reader.GetReadError();
        else if (reader.WasMissing())
            problem = "trace file " + path + " is not there";
        else
            problem = "invalid trace file " + path;
        return false;
    }
    unsigned short* taken[4];
    reader.GetTraces(taken, samples);
    for (int ch = 0; ch < 4; ++ch) {
        owned[ch].reset(taken[ch]);
        channels[ch] = taken[ch];
    }
    for (long peak : read.peaks) {
        if (peak < 0 || peak >= samples) {
            problem = "trace file " + path + " holds " + std::to_string(samples) +
                      " samples, but the PHD file puts a peak at sample " + std::to_string(peak);
            return false;
        }
    }
    return true;
}
