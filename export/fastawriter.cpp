#include "export/fastawriter.h"

// Writes each contig that has a sequence as a FASTA record of 60-base lines; append takes what is
// left at the end, so 130 bases give lines of 60, 60 and 10.
std::string FastaWriter::Text(CallSet const& calls) {
    std::string out;
    for (ContigCalls const& contig : calls.contigs) {
        if (contig.sequence.empty()) continue;  // as the VCF file's header leaves it out
        out += '>';
        out += contig.name;
        out += '\n';
        for (size_t at = 0; at < contig.sequence.size(); at += 60) {
            out.append(contig.sequence, at, 60);
            out += '\n';
        }
    }
    return out;
}
