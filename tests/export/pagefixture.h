// A small project for the page's tests: the traces of five reads as SCF
// files in a temporary chromat_dir/ (one of them compressed, one missing),
// and the CallSet of a run over them.
//
//   ctg1: r1 (S1, forward), r2 (S1, complemented, r2.scf.gz), r3 (S2,
//         heterozygous at the SNP), r4 (S3, no trace file);
//         site 1 a SNP C/T at position 11 (all four reads, r3 C/T),
//         site 2 an indel A/AGG at position 20 (r1 heterozygous, r3),
//         site 3 a verified site without calls;
//   ctg2: r5 (S2); site 4 a SNP at position 5.
#ifndef TESTS_EXPORT_PAGEFIXTURE_H
#define TESTS_EXPORT_PAGEFIXTURE_H

#include <string>
#include <vector>

#include "export/callset.h"
#include "testkit/fixtures.h"

// A trace of one ideal peak per base, `spacing` samples apart (the first at
// `spacing`), 1000 high in the base's channel; `second` (a base letter)
// adds a peak of 600 in its channel under base `secondAt`.
TraceData PeakTrace(std::string const& bases, long spacing, long secondAt = -1, char second = 'N');

// The reverse complement of a sequence of A, C, G and T.
std::string ReverseComplement(std::string const& bases);

class PageProject {
public:
    PageProject();

    std::string ChromatDir() const { return dir / "chromat_dir"; }
    TempDir dir;
    CallSet calls;

    static long const Length = 30;  // bases of each read
    static long const Spacing = 12;
};

#endif
