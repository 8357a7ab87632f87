// The command line of quorvalix-export.
#ifndef EXPORT_EXPORTOPTIONS_H
#define EXPORT_EXPORTOPTIONS_H

#include <string>

#include "support/str.h"

struct ExportOptions {
    // An output: asked for or not, and its name as given ("" for the
    // default, "-" for standard output).
    struct Output {
        bool on = false;
        std::string name;
    };
    std::string directory;  // -dir
    std::string report;     // -report; "" for the report the detector writes by default
    Output vcf;
    Output html;
    Output fasta;
    int flank = 10;

    // The words of the command line (as CommandLine joins them). Prints
    // the fault and throws 1 for a bad one. Without -vcf and -html the
    // VCF file and the page are written; -fasta adds its file.
    void Parse(Str const& words);
};

#endif
