// What the export hands on: the findings of one detector run (its report)
// joined with the project they came from (the ACE file, the reads' PHD
// files), in the form the VCF file and the page of traces both write out.
//
// Coordinates: a site's `position` is the VCF position, 1-based, in the
// contig's `sequence` (the re-called consensus, or the reference read in
// its own orientation when the contig holds one); `consensusPosition` is
// the position the report gives. A call's `readPosition` is the base
// number in the read's PHD file (trace order), as the report gives it.
#ifndef EXPORT_CALLSET_H
#define EXPORT_CALLSET_H

#include <string>
#include <vector>

// One setting of the run as the report records it: "-score" and "70".
struct RunSetting {
    std::string flag;
    std::string value;
};

// A read of a contig with what its PHD file holds, in trace order: base
// i + 1 of the file is bases[i], with qualities[i] and its peak at sample
// peaks[i] of the chromatogram.
struct ReadInfo {
    std::string name;
    int sample = -1;            // index into CallSet::samples
    bool complemented = false;  // aligned reverse-complemented in the contig
    std::string phdPath;
    std::string chromatFile;  // the PHD file's CHROMAT_FILE name; empty when it names none
    std::string bases;
    std::vector<int> qualities;
    std::vector<long> peaks;
};

// Why a read without an indel of its own in the report has no genotype at
// an indel site: bits of Call::unfit. Each is a filter of the VCF file
// (`id`), and `text` says it on the page.
enum UnfitReason {
    Unspanned = 1,     // its usable region does not reach past both ends of the indel
    AlignedIndel = 2,  // its aligned bases hold another length there than a read without the indel
};
struct UnfitText {
    int reason;
    char const* id;
    char const* text;
};
inline constexpr UnfitText UnfitTexts[] = {
    {Unspanned, "Unspanned", "its usable region does not span the indel"},
    {AlignedIndel, "AlignedIndel", "its aligned bases in the ACE file hold an indel there"},
};

// One read's genotype at one site.
struct Call {
    int read = -1;                 // index into ContigCalls::reads
    int alleles[2] = {-1, -1};     // indices into Site::alleles; -1 when unknown
    int score = -1;                // the read's score (or rank) at the site; -1 when the report gives none
    long readPosition = 0;         // base number in the PHD file, trace order
    std::string reportText;        // the genotype as the report writes it: "C T", "+- 2", "-- 3", "no indel"
    int unfit = 0;                 // UnfitReason bits of a read left without a genotype

    bool IsHeterozygous() const { return alleles[0] >= 0 && alleles[1] >= 0 && alleles[0] != alleles[1]; }
};

struct Site {
    enum Kind {
        Snp,       // a SNP site (detected, manual or both)
        Indel,     // an indel site (detected, or marked by hand)
        Verified,  // a verified site with no SNP or indel site at its position
    };
    Kind kind = Snp;
    bool detected = false;  // found by the detector (not only marked by hand)
    bool manual = false;    // marked by a consensus tag
    bool verified = false;  // a verified-site tag lies at its position
    long column = 0;        // alignment column (0-based)
    long consensusPosition = 0;
    long position = 0;  // VCF POS
    // alleles[0] is the reference allele; an indel's alleles begin with the
    // base before the event. "<INDEL>" stands for an indel whose bases the
    // traces do not give (found from a mixed trace alone).
    std::vector<std::string> alleles;
    int score = -1;       // the site's score, or its rank when the run gave ranks; -1 when none
    long indelLength = 0;  // of an indel site
    // An indel seen only in mixed traces stands where the detector put it,
    // which may be some bases off: it lies (or an equivalent place of it
    // does) within position + cipos[0] .. position + cipos[1].
    bool imprecise = false;
    long cipos[2] = {0, 0};
    std::string tagType;   // site marked by hand or verified: the tag's type
    std::string comment;   // and its comment
    // Grouped by sample in CallSet::samples order; within a sample, the
    // reads in the contig's order.
    std::vector<Call> calls;
};

struct ContigCalls {
    std::string name;
    // The sequence the positions count in: the re-called consensus without
    // pads, or the reference read's bases in its own orientation.
    std::string sequence;
    std::string referenceName;  // the reference read, when positions are its own
    // The reference read is complemented in the contig: its positions, its
    // alleles and `sequence` read the contig's reverse complement.
    bool reverse = false;
    std::vector<ReadInfo> reads;  // in the contig's order (by name)
    std::vector<Site> sites;      // by position
};

struct CallSet {
    std::string workDirectory;    // the project, as the report names it
    std::string reportPath;
    std::string aceFile;          // full name
    std::string chromatDirectory;  // where the reads' chromatograms are looked for
    std::string version;           // of the detector that wrote the report
    std::string build;
    std::string time;
    std::vector<RunSetting> settings;  // in the report's order
    bool ranks = false;                // scores are ranks 1 to 6
    std::vector<std::string> samples;
    std::vector<ContigCalls> contigs;  // in the ACE file's order
    // Reads with a PHD file that the run did not analyse, as no contig of
    // the ACE file holds them with another read (LeftOutReads), by name.
    std::vector<std::string> leftOut;
};

#endif
