// make_traces DIR: writes the chromatogram of every read of the project DIR
// that lacks one, drawn from its PHD and POLY files: for each
// phd_dir/NAME.phd.1 with its poly_dir/NAME.poly, chromat_dir/CHROMAT (the
// PHD file's CHROMAT_FILE name) with a bell at each base's peak position as
// high as the POLY file's amplitudes. For projects whose reads came without
// their traces, such as the bundled example.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/filetree.h"
#include "testkit/idealtrace.h"
#include "support/phdfile.h"
#include "support/polyfile.h"

namespace {

bool MakeTrace(std::string const& dir, std::string const& phdName) {
    std::string name = phdName.substr(0, phdName.size() - std::string(PhdFile::Suffix).size());
    std::ifstream phd(dir + "/phd_dir/" + phdName);
    std::ifstream poly(dir + "/poly_dir/" + name + PolyFile::Suffix);
    if (!phd || !poly) {
        std::fprintf(stderr, "%s: no PHD or POLY file\n", name.c_str());
        return false;
    }
    std::string line, chromat;
    while (std::getline(phd, line) && line != "BEGIN_DNA")
        if (line.compare(0, 14, "CHROMAT_FILE: ") == 0) chromat = line.substr(14);
    if (chromat.empty() || chromat.find('/') != std::string::npos) {
        std::fprintf(stderr, "%s: the PHD file names no trace file\n", name.c_str());
        return false;
    }
    std::getline(poly, line);
    Str header(line.c_str());
    double factors[4];
    if (PolyFile::ParseHeader(header, factors) != PolyFile::Parsed) {
        std::fprintf(stderr, "%s: the POLY file has no header line\n", name.c_str());
        return false;
    }
    std::vector<TracePeak> peaks;
    while (std::getline(phd, line) && !PhdFile::IsEndDna(Str(line.c_str()))) {
        TracePeak peak;
        std::string polyText;
        std::getline(poly, polyText);
        Str base(line.c_str()), values(polyText.c_str());
        PolyLine polyLine;
        if (!PhdFile::ParseBase(base, peak.base, peak.quality, peak.position) ||
            PolyFile::ParseLine(values, factors, polyLine) != PolyFile::Parsed) {
            std::fprintf(stderr, "%s: a base without its PHD or POLY line\n", name.c_str());
            return false;
        }
        for (int c = 0; c < 4; ++c) peak.amplitudes[c] = polyLine.amplitudes[c];
        peaks.push_back(peak);
    }
    std::string path = dir + "/chromat_dir/" + chromat;
    struct stat status;
    if (stat(path.c_str(), &status) == 0 || stat((path + ".gz").c_str(), &status) == 0) return true;
    return WriteIdealTrace(path, peaks);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_traces DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    mkdir((dir + "/chromat_dir").c_str(), 0755);
    bool made = true;
    for (std::string const& name : ListDir(dir + "/phd_dir"))
        if (name.size() > 6 && name.compare(name.size() - 6, 6, PhdFile::Suffix) == 0) made = MakeTrace(dir, name) && made;
    return made ? 0 : 1;
}
