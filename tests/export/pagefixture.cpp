/*
 * Builds the project that the page tests share: each read's bases, qualities and peak places, its
 * SCF trace under the chromat directory, and a CallSet of two contigs. Each site holds calls whose
 * read index points into its own contig's read list. MakeRead records the same peak places that
 * PeakTrace draws, one every Spacing samples starting at Spacing, so base i of a read sits at
 * sample Spacing*(i+1) of its trace.
 */
#include "tests/export/pagefixture.h"

#include <algorithm>

namespace {

// A read of the project and its trace, in trace order.
ReadInfo MakeRead(std::string const& name, int sample, bool complemented, std::string const& bases) {
    ReadInfo read;
    read.name = name;
    read.sample = sample;
    read.complemented = complemented;
    read.phdPath = "phd_dir/" + name + ".phd.1";
    read.chromatFile = name + ".scf";
    read.bases = bases;
    // Qualities rise 20, 21, ... so each base's quality can be told apart. Peak i lies at
    // Spacing*(i+1), which gives 12, 24, ... 360 for the 30 bases.
    for (std::size_t i = 0; i < bases.size(); ++i) {
        read.qualities.push_back(static_cast<int>(20 + i));
        read.peaks.push_back(PageProject::Spacing * static_cast<long>(i + 1));
    }
    return read;
}

// The alleles index the site's allele list: 0,1 on the SNP {C, T} is the C/T that the report text
// gives.
Call MakeCall(int read, int a, int b, int score, long readPosition, std::string const& text) {
    Call call;
    call.read = read;
    call.alleles[0] = a;
    call.alleles[1] = b;
    call.score = score;
    call.readPosition = readPosition;
    call.reportText = text;
    return call;
}

Site MakeSite(Site::Kind kind, long position, std::vector<std::string> const& alleles, int score) {
    Site site;
    site.kind = kind;
    // A site is either detected or verified, never both.
    site.detected = kind != Site::Verified;
    site.verified = kind == Site::Verified;
    site.position = site.consensusPosition = position;
    // The column is the zero-based place of the one-based position, so position 11 is column 10.
    site.column = position - 1;
    site.alleles = alleles;
    site.score = score;
    return site;
}

}  // namespace

TraceData PeakTrace(std::string const& bases, long spacing, long secondAt, char second) {
    TraceData t;
    // The trace ends one spacing past the last peak, so 30 bases at spacing 12 take 372 samples
    // and the last peak at 360 keeps room for its tail.
    long samples = spacing * static_cast<long>(bases.size() + 1);
    for (auto& channel : t.channels) channel.assign(static_cast<std::size_t>(samples), 0);
    auto peak = [&](int channel, long at, int height) {
        // A letter without a dye channel draws nothing.
        if (channel < 0) return;
        // Each peak spans seven samples at height*(16-d*d)/16: 1000 at the peak, 937 one sample
        // away, 437 three away. Samples are assigned rather than added, so a second letter in the
        // same channel replaces the first peak there.
        for (long d = -3; d <= 3; ++d)
            t.channels[channel][static_cast<std::size_t>(at + d)] = height * static_cast<int>(16 - d * d) / 16;
    };
    for (std::size_t i = 0; i < bases.size(); ++i) {
        long at = spacing * static_cast<long>(i + 1);
        peak(DyeChannel(bases[i]), at, 1000);
        if (static_cast<long>(i) == secondAt) peak(DyeChannel(second), at, 600);
        t.peaks.push_back(static_cast<uint32_t>(at));
        t.qualities.push_back(30);
    }
    t.letters = bases;
    return t;
}

std::string ReverseComplement(std::string const& bases) {
    std::string out(bases.rbegin(), bases.rend());
    // Complements a base by indexing with its dye channel, so only letters whose channel is 0 to 3
    // are taken.
    for (char& c : out) c = "TGCA"[DyeChannel(c)];
    return out;
}

PageProject::PageProject() {
    // The contig reads ctg1 forward; base 10 (position 11) is the SNP's C.
    std::string const ctg1 = "ACGTTGCAAGCTTACGGATCCAGTACGTCA";
    std::string const ctg2 = "TTGATCCGAAGTCATGCATGCCAATTGGCA";
    MakeDir(ChromatDir());
    calls.workDirectory = dir.Path();
    calls.reportPath = dir / "edit_dir/quorvalix.out";
    calls.aceFile = dir / "edit_dir/project.ace";
    calls.chromatDirectory = ChromatDir();
    calls.version = "1.0";
    calls.time = "Sat Jan  2 03:04:05 2027";
    calls.settings = {{"-score", "70"}, {"-source", "1 2"}, {"-indel", ""}};
    calls.samples = {"S1", "S2", "S3"};

    ContigCalls one;
    one.name = "ctg1";
    one.sequence = ctg1;
    one.reads = {MakeRead("r1", 0, false, ctg1), MakeRead("r2", 0, true, ReverseComplement(ctg1)),
                 MakeRead("r3", 1, false, ctg1), MakeRead("r4", 2, false, ctg1)};
    // r1 and r3 are written plain and r2 gzip-compressed; r4 gets no trace file.
    WriteFile(ChromatDir() + "/r1.scf", ScfFile(PeakTrace(ctg1, Spacing), '3', 2));
    WriteFile(ChromatDir() + "/r2.scf.gz", GzipMember(ScfFile(PeakTrace(ReverseComplement(ctg1), Spacing), '2', 2)));
    // r3's trace adds a T peak of 600 under base 10, the SNP's position 11, to match its C/T call.
    WriteFile(ChromatDir() + "/r3.scf", ScfFile(PeakTrace(ctg1, Spacing, 10, 'T'), '3', 2));
    Site snp = MakeSite(Site::Snp, 11, {"C", "T"}, 99);
    // r2 runs against the contig, so position 11 is its base 30-10 = 20 counted from its own
    // start.
    snp.calls = {MakeCall(0, 0, 0, 98, 11, "C C"), MakeCall(1, 0, 0, 98, Length - 10, "C C"),
                 MakeCall(2, 0, 1, 97, 11, "C T"), MakeCall(3, 0, 0, 90, 11, "C C")};
    Site indel = MakeSite(Site::Indel, 20, {"A", "AGG"}, 95);
    indel.indelLength = 2;
    // Only r1 and r3 are called at the indel: r1 as heterozygous for the two-base insertion, r3 as
    // without it.
    indel.calls = {MakeCall(0, 0, 1, 80, 20, "+- 2"), MakeCall(2, 0, 0, 85, 20, "no indel")};
    // The verified site has no calls and a score of -1.
    Site verified = MakeSite(Site::Verified, 25, {"G"}, -1);
    verified.tagType = "verified";
    verified.comment = "checked";
    one.sites = {snp, indel, verified};

    ContigCalls two;
    two.name = "ctg2";
    two.sequence = ctg2;
    two.reads = {MakeRead("r5", 1, false, ctg2)};
    WriteFile(ChromatDir() + "/r5.scf", ScfFile(PeakTrace(ctg2, Spacing), '3', 2));
    Site other = MakeSite(Site::Snp, 5, {"T", "C"}, 88);
    // Read index 0 is r5, the only read of ctg2.
    other.calls = {MakeCall(0, 1, 1, 99, 5, "C C")};
    two.sites = {other};

    calls.contigs = {one, two};
}
