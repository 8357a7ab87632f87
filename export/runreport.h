// The content of a detector report, text or XML, as read back: the run's
// header and settings, and per contig the rows of its blocks. Positions are
// the report's own (consensus positions; the reference's beside them when
// the report shows reference positions). Every row keeps its line number,
// so that a fault found later can name it.
#ifndef EXPORT_RUNREPORT_H
#define EXPORT_RUNREPORT_H

#include <string>
#include <vector>

#include "export/callset.h"

// What every row of a site block starts with.
struct ReportedRow {
    long line = 0;
    long position = 0;           // consensus position
    long referencePosition = 0;  // when the report shows reference positions, else 0
};

// A SNP site (POLY block).
struct ReportedSnp : ReportedRow {
    std::string leftFlank;
    std::string rightFlank;
    char alleles[2] = {0, 0};
    int score = 0;
};

// A read's genotype at a SNP site (GENOTYPE and COLUMNGENOTYPE blocks).
struct ReportedGenotype : ReportedRow {
    long readPosition = 0;
    std::string read;
    char alleles[2] = {0, 0};
    int score = 0;
};

// A read whose indel lies at an indel site (INDEL block).
struct ReportedIndel : ReportedRow {
    long readPosition = 0;
    std::string read;
    bool heterozygous = false;  // "+-"; "--" is a homozygous run of pads
    long length = 0;
};

// An indel marked by hand (POLYINDEL block). The flanks, the marked bases
// and the comment stand in `text` as the layout wrote them; their widths
// are told by the sequence they come from.
struct ReportedManualIndel : ReportedRow {
    std::string text;  // the row after its positions
    bool xml = false;
};

// A read at an indel marked by hand (COLUMNINDEL block): the tag is the
// run's tag for a read with an indel of its own nearby, else the marked
// indel's tag type.
struct ReportedIndelTag : ReportedRow {
    long readPosition = 0;
    std::string read;
    std::string tag;
};

// A genotype marked by hand on a read (MANUALGENOTYPE block).
struct ReportedManualGenotype : ReportedRow {
    long readPosition = 0;
    std::string read;
    std::string tagType;
    std::string comment;
};

// A verified site (VERIFIED block).
struct ReportedVerified : ReportedRow {
    std::string tagType;
    std::string comment;
};

// A read's usable region and quality (SAMPLE block), in trace order.
struct ReportedSample {
    long line = 0;
    std::string read;
    long left = 0;
    long right = 0;
    long averageQuality = 0;
};

struct ReportedContig {
    std::string name;
    bool hasReference = false;  // a REFERENCE line that names a read
    std::string reference;
    // Which blocks the report holds (a block switched off is left out).
    bool hasPoly = false;
    bool hasGenotype = false;
    bool hasColumnGenotype = false;
    bool hasIndel = false;
    bool hasSample = false;
    std::vector<ReportedSnp> snps;
    std::vector<ReportedGenotype> genotypes;        // detected sites
    std::vector<ReportedGenotype> columnGenotypes;  // manual sites
    std::vector<ReportedIndel> indels;
    std::vector<ReportedManualIndel> manualIndels;
    std::vector<ReportedIndelTag> indelTags;
    std::vector<ReportedManualGenotype> manualGenotypes;
    std::vector<ReportedVerified> verified;
    std::vector<ReportedSample> samples;
};

struct RunReport {
    bool xml = false;
    std::string version;
    std::string build;
    std::string thumbprint;
    std::string time;
    std::string currentDirectory;
    std::string rcFile;
    std::vector<RunSetting> settings;  // in the report's order, "-dir" first
    std::vector<ReportedContig> contigs;

    // The value of a setting, or null when the report does not record it.
    std::string const* Setting(char const* flag) const {
        for (RunSetting const& setting : settings)
            if (setting.flag == flag) return &setting.value;
        return nullptr;
    }
};

#endif
