// Where the VCF file puts heterozygous indels found only in mixed traces,
// against where they were planted.
//
// Usage: indel_position_bench [--seeds N] [--first SEED] [--samples S]
//
// For each seed a synthetic project of 48 amplicons (make_project
// --het-indels: deletions and insertions of 1 to 12 bases, in a tandem
// repeat and not, one in each amplicon), S samples (default 8, one in
// eight carries the indel) with a forward and a complemented read each;
// then quorvalix -source 1 5 -indel -output and quorvalix-export -vcf.
// Every read of a carrier is looked up in the <INDEL> records: found or
// not, with the right length or not, and whether POS + CIPOS spans the
// planted position or a place equivalent to it (in a repeat). Prints the
// counts, the offset of POS from the nearest equivalent place, how late
// the detector put each indel in its read's direction (by length) and the
// widths of the intervals.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testkit/indelplacement.h"
#include "testkit/programs.h"

namespace {

bool Run(std::vector<std::string> const& argv, std::string const& dir) {
    ChildSetup setup;
    setup.cwd = dir;
    setup.out = Stream::Null;
    setup.err = Stream::Capture;
    RunResult result = RunChild(argv, setup);
    if (result.status == 0) return true;
    std::fprintf(stderr, "%s failed in %s: %s\n", argv[0].c_str(), dir.c_str(), result.err.c_str());
    return false;
}

struct Tally {
    long reads = 0, detected = 0, rightLength = 0, imprecise = 0, covered = 0;
    void Add(PlacedRead const& read) {
        ++reads;
        if (!read.detected) return;
        ++detected;
        rightLength += read.length == read.planted.length;
        imprecise += read.imprecise;
        covered += read.imprecise && read.Covered();
    }
    void Print(char const* name) const {
        std::printf("  %-26s %6ld %8ld %8ld %8ld %8ld\n", name, reads, detected, rightLength, imprecise, covered);
    }
};

void Histogram(char const* name, std::map<long, long> const& counts) {
    std::printf("  %-8s", name);
    for (auto const& entry : counts) std::printf(" %ld:%ld", entry.first, entry.second);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    long seeds = 50, first = 1;
    ProjectLayout layout;
    layout.samples = 8;
    layout.amplicons = 48;
    layout.readsPerSample = 2;
    layout.hetIndels = HetIndelCycle();
    for (int i = 1; i < argc; i += 2) {
        long value = i + 1 < argc ? std::atol(argv[i + 1]) : 0;
        if (value < 1) {
            std::fprintf(stderr, "usage: %s [--seeds N] [--first SEED] [--samples S]\n", argv[0]);
            return 2;
        }
        if (std::strcmp(argv[i], "--seeds") == 0)
            seeds = value;
        else if (std::strcmp(argv[i], "--first") == 0)
            first = value;
        else if (std::strcmp(argv[i], "--samples") == 0)
            layout.samples = value;
        else
            return std::fprintf(stderr, "unknown option %s\n", argv[i]), 2;
    }

    Tally all, byKind[2][2], byOrientation[2];
    std::map<long, long> offsets[2], widths;
    std::map<long, std::map<long, long>> lateByLength;
    long records = 0, stray = 0;
    std::vector<std::string> misses;
    for (long seed = first; seed < first + seeds; ++seed) {
        layout.seed = static_cast<unsigned long>(seed);
        SyntheticProject project(layout);
        TempDir dir;
        if (!project.Write(dir.Path()) ||
            !Run({QUORVALIX_PROGRAM, "-source", "1", "5", "-indel", "-output"}, dir.Path()) ||
            !Run({QUORVALIX_EXPORT, "-vcf"}, dir.Path()))
            return 1;
        IndelPlacement placement = PlaceIndels(project, ReadFile(dir.Path() + "/edit_dir/quorvalix.vcf"));
        records += placement.records;
        stray += placement.strayRecords;
        for (PlacedRead const& read : placement.reads) {
            all.Add(read);
            byKind[read.planted.insertion][read.planted.inRepeat].Add(read);
            byOrientation[read.complemented].Add(read);
            if (!read.detected) continue;
            offsets[read.complemented][read.Offset()]++;
            lateByLength[read.planted.length][read.Late()]++;
            widths[read.high - read.low]++;
            if (!read.Covered())
                misses.push_back("seed " + std::to_string(seed) + " " + read.contig + " " + read.read + " POS " +
                                 std::to_string(read.position) + " CIPOS " + std::to_string(read.low) + "," +
                                 std::to_string(read.high));
        }
    }

    std::printf("%ld projects (seeds %ld to %ld), %ld samples, 48 amplicons, 2 reads a sample\n", seeds, first,
                first + seeds - 1, layout.samples);
    std::printf("  %-26s %6s %8s %8s %8s %8s\n", "carrier reads", "reads", "found", "length", "CIPOS", "covered");
    all.Print("all");
    char const* kinds[2][2] = {{"deletions, no repeat", "deletions in a repeat"},
                               {"insertions, no repeat", "insertions in a repeat"}};
    for (int insertion = 0; insertion < 2; ++insertion)
        for (int repeat = 0; repeat < 2; ++repeat) byKind[insertion][repeat].Print(kinds[insertion][repeat]);
    byOrientation[0].Print("forward reads");
    byOrientation[1].Print("complemented reads");
    std::printf("<INDEL> records %ld, of them without a carrier read %ld\n", records, stray);
    std::printf("POS minus the nearest equivalent position (offset:reads):\n");
    Histogram("forward", offsets[0]);
    Histogram("compl.", offsets[1]);
    std::printf("bases late in the read's direction, by length (late:reads):\n");
    for (auto const& entry : lateByLength) {
        char name[16];
        std::snprintf(name, sizeof name, "%ld", entry.first);
        Histogram(name, entry.second);
    }
    std::printf("CIPOS width (high - low: reads):\n");
    Histogram("", widths);
    std::printf("not covered: %zu\n", misses.size());
    for (std::string const& miss : misses) std::printf("  %s\n", miss.c_str());
    return misses.empty() ? 0 : 1;
}
