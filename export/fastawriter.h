// The sequences the positions of the VCF file count in, as FASTA: one
// record per contig with bases, named as the VCF file names it, 60 bases
// a line.
#ifndef EXPORT_FASTAWRITER_H
#define EXPORT_FASTAWRITER_H

#include <string>

#include "export/callset.h"

class FastaWriter {
public:
    static std::string Text(CallSet const& calls);
};

#endif
