/*
 * Matches the export's <INDEL> VCF records to the reads of each amplicon's deletion carriers.
 * PlaceIndels first builds one PlacedRead per carrier read, with its amplicon's planted indel and
 * equivalent positions, and indexes the reads by name. It then walks the VCF's data lines; for
 * each read that a record calls 0/1 on the read's own contig, it copies POS, INDELLEN, IMPRECISE
 * and CIPOS into that read. The PlacedRead methods then set those fields against the equivalent
 * positions. A later record naming the same read overwrites the fields an earlier one set.
 */
#include "testkit/indelplacement.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// Empty fields between two separators are kept as empty strings, but a trailing separator adds no
// empty last part, and empty text gives no parts at all.
std::vector<std::string> Split(std::string const& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at)) parts.push_back(part);
    return parts;
}

// The value of an INFO key ("" for a flag present), or false.
bool Info(std::string const& info, std::string const& key, std::string& value) {
    for (std::string const& item : Split(info, ';')) {
        size_t equals = item.find('=');
        // With no '=' in the item, find gives npos and substr takes the whole item, so a flag is
        // matched by its full text; the first matching item wins.
        if (item.substr(0, equals) != key) continue;
        value = equals == std::string::npos ? "" : item.substr(equals + 1);
        return true;
    }
    return false;
}

}  // namespace

// Keeps the signed difference with the smallest magnitude, and on a tie the earlier entry, since
// only a strictly smaller one replaces it. E.g. POS 132 with equivalent {130, 133} gives 2, then
// -1, so the result is -1.
long PlacedRead::Offset() const {
    long best = 0;
    bool any = false;
    for (long p : equivalent)
        if (!any || std::labs(position - p) < std::labs(best)) {
            best = position - p;
            any = true;
        }
    return best;
}

// Both ends are included, and low and high are offsets from POS: POS 130 with CIPOS -2,3 spans 128
// to 133. With no CIPOS both stay 0, so only POS itself can match.
bool PlacedRead::Covered() const {
    for (long p : equivalent)
        if (p >= position + low && p <= position + high) return true;
    return false;
}

long PlacedRead::Late() const {
    // A record exactly on an equivalent position is never late, whatever the read's direction.
    if (std::find(equivalent.begin(), equivalent.end(), position) != equivalent.end()) return 0;
    // HetIndelPositions pushes positions in ascending order, so back() is the rightmost equivalent
    // place and a forward read's lateness is measured from it.
    if (!complemented) return position - equivalent.back();
    // The column is the base after POS; read backwards it is the last base
    // of the leftmost deletion, or the base after the leftmost insertion.
    long column = position + 1;
    // Read backwards, a smaller column is later, so the difference is taken the other way round.
    // E.g. a deletion with front() 130 and length 2, and POS 125: column 126, inPlace 132, Late 6.
    long inPlace = planted.insertion ? equivalent.front() : equivalent.front() + planted.length;
    return inPlace - column;
}

IndelPlacement PlaceIndels(SyntheticProject const& project, std::string const& vcf) {
    IndelPlacement placement;
    std::map<std::string, size_t> readAt;  // carrier read -> index in placement.reads
    std::vector<PlantedAmplicon> const& amplicons = project.Amplicons();
    for (size_t a = 0; a < amplicons.size(); ++a) {
        PlantedAmplicon const& amplicon = amplicons[a];
        std::vector<HetIndel> const& kinds = project.Layout().hetIndels;
        HetIndel planted;
        // The same a % size cycling the project's constructor uses to plant amplicon a's indel;
        // with no kinds, the default HetIndel stays.
        if (!kinds.empty()) planted = kinds[a % kinds.size()];
        for (long s = 0; s < project.Layout().samples; ++s) {
            // Only deletion carriers get reads; deletionCarrier holds one entry per sample.
            if (!amplicon.deletionCarrier[static_cast<size_t>(s)]) continue;
            for (long k = 0; k < project.Layout().readsPerSample; ++k) {
                PlacedRead read;
                read.contig = amplicon.contig;
                read.read = project.ReadName(s, static_cast<long>(a), k);
                read.complemented = SyntheticProject::IsComplemented(k);
                read.planted = planted;
                read.equivalent = HetIndelPositions(amplicon);
                // The map stores an index rather than a pointer, because placement.reads
                // reallocates as it grows.
                readAt[read.read] = placement.reads.size();
                placement.reads.push_back(read);
            }
        }
    }
    for (std::string const& line : Split(vcf, '\n')) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = Split(line, '\t');
        // A record is counted only if it has the nine fixed columns plus at least one sample
        // column, and its ALT is <INDEL>.
        if (fields.size() < 10 || fields[4] != "<INDEL>") continue;
        ++placement.records;
        std::vector<std::string> keys = Split(fields[8], ':');
        // If RN or RGT is absent, its index equals keys.size(), which no sample's value list can
        // exceed, so every sample column is then skipped.
        size_t names = std::find(keys.begin(), keys.end(), "RN") - keys.begin();
        size_t genotypes = std::find(keys.begin(), keys.end(), "RGT") - keys.begin();
        std::string value;
        bool carrier = false;
        for (size_t column = 9; column < fields.size(); ++column) {
            std::vector<std::string> values = Split(fields[column], ':');
            if (names >= values.size() || genotypes >= values.size()) continue;
            std::vector<std::string> reads = Split(values[names], ','), calls = Split(values[genotypes], ',');
            // RN and RGT are parallel comma lists; entries past the shorter list are ignored.
            for (size_t r = 0; r < reads.size() && r < calls.size(); ++r) {
                auto it = readAt.find(reads[r]);
                if (calls[r] != "0/1" || it == readAt.end()) continue;
                PlacedRead& read = placement.reads[it->second];
                // A known read name reported on another contig does not count, so such a record
                // can still end up stray.
                if (read.contig != fields[0]) continue;
                carrier = true;
                read.detected = true;
                read.position = std::atol(fields[1].c_str());
                read.length = Info(fields[7], "INDELLEN", value) ? std::atol(value.c_str()) : 0;
                read.imprecise = Info(fields[7], "IMPRECISE", value);
                if (Info(fields[7], "CIPOS", value)) {
                    read.low = std::atol(value.c_str());
                    // CIPOS is "low,high": atol stops at the comma for low, and high is read from
                    // the character after it, e.g. "-3,4" gives -3 and 4. Without a comma, npos +
                    // 1 wraps to 0 and high equals low.
                    read.high = std::atol(value.c_str() + value.find(',') + 1);
                }
            }
        }
        // Stray means none of the record's 0/1 calls named a carrier read on its contig.
        if (!carrier) ++placement.strayRecords;
    }
    return placement;
}
