// The findings as VCF 4.2: one record per site, one column per sample.
#ifndef EXPORT_VCFWRITER_H
#define EXPORT_VCFWRITER_H

#include <string>

#include "export/callset.h"

class VcfWriter {
public:
    // `date`: the fileDate value (YYYYMMDD); `source`: the program and its
    // version; `fasta`: the FASTA file of the sequences, named in the header
    // when it is written too (empty: none).
    VcfWriter(CallSet const& calls, std::string date, std::string source, std::string fasta);
    std::string Text() const;

    // A value as a VCF field may hold it: blanks, separators and the
    // percent sign percent-encoded.
    static std::string Encode(std::string const& value);

private:
    void Header(std::string& out) const;
    void Record(std::string& out, ContigCalls const& contig, Site const& site) const;
    // The sample columns of one record.
    void Samples(std::string& out, ContigCalls const& contig, Site const& site, int& genotyped, int& reads) const;
    bool Passes(Site const& site) const;

    CallSet const& calls;
    std::string date;
    std::string source;
    std::string fasta;
    long scoreLimit = 0;  // the run's score limit, or its rank limit when it gave ranks
};

#endif
