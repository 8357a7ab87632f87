// Where quorvalix-export's VCF file puts the heterozygous indels a synthetic
// project planted (found only in mixed traces, so written as <INDEL> with
// CIPOS): for each read of each carrier, the record that holds it with the
// indel, set against the planted indel's equivalent positions.
#ifndef TESTKIT_INDELPLACEMENT_H
#define TESTKIT_INDELPLACEMENT_H

#include <string>
#include <vector>

#include "testkit/synthetic_project.h"

struct PlacedRead {
    std::string contig, read;
    bool complemented = false;
    HetIndel planted;
    std::vector<long> equivalent;  // HetIndelPositions of its amplicon
    // Its record: an <INDEL> record where the read's genotype (RGT) is 0/1.
    bool detected = false;
    long position = 0;  // POS
    long length = 0;    // INDELLEN
    bool imprecise = false;
    long low = 0, high = 0;  // CIPOS

    // POS minus the nearest equivalent position (0 at one).
    long Offset() const;
    // POS + CIPOS spans an equivalent position.
    bool Covered() const;
    // How many bases past the planted indel (in the read's direction, past
    // its last equivalent place there) the detector's column lies; the
    // column is the indel's first base for a forward read; for a
    // complemented read it is the deletion's last base, or the base before
    // an insertion (counting as the sequence does).
    long Late() const;
};

struct IndelPlacement {
    std::vector<PlacedRead> reads;  // every read of every carrier, by amplicon
    long records = 0;               // <INDEL> records
    long strayRecords = 0;          // of them, those with no carrier read of a planted indel
};

// `vcf`: the text of the VCF file the export wrote for the project.
IndelPlacement PlaceIndels(SyntheticProject const& project, std::string const& vcf);

#endif
