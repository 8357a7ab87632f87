/*
 * Groups the reads that stand at one column into Sources, one per sample key that is worked out
 * from the read names. Keys are numbers interned from ID text. keySource maps a key to its
 * Source's index in made for the current column, and usedKeys lets Clear undo only those entries.
 * SetParameters comes first, then SetReads once per contig. Each column then takes AddSequence or
 * AddSite calls, then GetProbability, then GetSecondBase or SetConsensusBase. Clear moves Sources
 * and list nodes into pools, so later columns reuse them.
 */
#include "detector/column.h"

#include <cmath>

#include "detector/parameters.h"
#include "detector/sequence.h"

// The SNP type masks the genotypes of the Sources.
static_assert(int{SnpHomozygous} == HomozygousVariant && int{SnpHeterozygous} == Heterozygous,
              "a SNP type's bits are the codes of the genotypes it calls");

// Clear runs first so that this column's Sources and nodes join the pools; each one is then
// deleted exactly once.
Column::~Column() {
    Clear();
    for (Source* source : pool) delete source;
    for (SLink<Source>* node : spareNodes) delete node;
    for (SLink<Sequence>* node : sourceNodes) delete node;
}

// Clear must run before keySource is emptied, because Clear indexes keySource through usedKeys.
void Column::SetParameters(Parameters& parameters) {
    parameters.GetSourceID(sourceIDChar, sourceIDPos);
    snpFlag = static_cast<signed char>(parameters.GetSnpFlag());
    hetOnly = snpFlag == SnpHeterozygous;
    Clear();
    keyNumbers.clear();
    keySource.clear();
    shortLength.assign(128, false);
    reads.clear();
    readKeys.clear();
    readNumbers.clear();
}

void Column::SetReads(std::vector<Sequence*> const& contigReads) {
    reads.clear();
    readKeys.clear();
    readNumbers.clear();
    for (Sequence* read : contigReads) Number(read);
    if (sourceIDChar == 0) return;
    // Every ID is interned in the first round, so that after the second each
    // read's keys hold every ID of the contig that it matches: a column's
    // Sources have only such IDs, so this groups as working the keys out
    // column by column does.
    for (int round = 0; round < 2; ++round)
        for (long r = 0; r < static_cast<long>(reads.size()); ++r) KeysOf(r);
}

// A read seen again keeps its first number. A new read gets an empty ReadKeys whose version -1
// differs from any keyVersion, so KeysOf computes its keys on first use.
long Column::Number(Sequence* read) {
    auto found = readNumbers.emplace(read, static_cast<long>(reads.size()));
    if (found.second) {
        reads.push_back(read);
        readKeys.emplace_back();
    }
    return found.first->second;
}

// Each Source is restarted before it joins the pool. The nodes after head are kept for Append to
// reuse.
void Column::Clear() {
    for (long key : usedKeys) keySource[key] = -1;
    usedKeys.clear();
    for (Source* source : made) {
        source->Start();
        pool.push_back(source);
    }
    made.clear();
    for (SLink<Source>* node = head->next; node; node = node->next) spareNodes.push_back(node);
    head->next = nullptr;
    current = head;
    length = 0;
}

void Column::Append(Source* source) {
    if (spareNodes.empty()) {
        SList<Source>::Append(source);
        return;
    }
    SLink<Source>* node = spareNodes.back();
    spareNodes.pop_back();
    *node = {nullptr, source};
    ToLast();
    current->next = node;
    ++length;
}

// With positions, the first ID of a given length below sourceIDChar (read as unsigned) records
// that length. Raising keyVersion then makes KeysOf recompute the keys of every read.
long Column::Intern(std::string const& id) {
    auto found = keyNumbers.emplace(id, static_cast<long>(keySource.size()));
    if (found.second) {
        keySource.push_back(-1);
        long length = static_cast<long>(id.size());
        if (sourceIDPos >= 0 && length < static_cast<unsigned char>(sourceIDChar) && !shortLength[length]) {
            shortLength[length] = true;
            ++keyVersion;  // reads seen before may start with this ID
        }
    }
    return found.first->second;
}

// Keys are cached until keyVersion changes. The first ID is the read's own key. In delimiter mode
// every later ID is interned; with positions, a later ID is only looked up, and only when an ID of
// its length has been seen.
Column::ReadKeys const& Column::KeysOf(long number) {
    ReadKeys& keys = readKeys[number];
    if (keys.version == keyVersion) return keys;
    keys.own = -1;
    keys.others.clear();
    for (std::string const& id : reads[number]->GetSourceIDs(sourceIDChar, sourceIDPos)) {
        if (keys.own < 0) {
            keys.own = Intern(id);
        } else if (sourceIDPos < 0) {
            keys.others.push_back(Intern(id));
        } else if (shortLength[id.size()]) {
            // A shorter ID is one only where a name that ends early made it.
            auto found = keyNumbers.find(id);
            if (found != keyNumbers.end()) keys.others.push_back(found->second);
        }
    }
    keys.version = keyVersion;
    return keys;
}

ColumnSite ColumnSite::Of(Sequence& read, int number) {
    ColumnSite site;
    read.GetScores(site.het, site.hom);
    site.read = number;
    bool stores = false;
    site.secondBase = read.PeekSecondBase(stores);
    site.flags = static_cast<unsigned char>((read.GetComplement() ? complemented : 0) | (stores ? storesSecondary : 0));
    return site;
}

// Take returns true only when the read raised a strand maximum, and only then is its secondary
// stored.
void Column::AddSequence(Sequence* read) {
    ColumnSite site = ColumnSite::Of(*read, static_cast<int>(Number(read)));
    if (Take(read, site)) read->GetSecondBase();  // stores a background secondary upper-cased
}

void Column::AddSite(ColumnSite const& site, long column) {
    Sequence* read = reads[site.read];
    if (!Take(read, site) || !(site.flags & ColumnSite::storesSecondary)) return;
    read->IsSite(column);
    read->GetSecondBase();
}

// The read joins the Source with the smallest index in made among all its keys. For example, if
// the own key maps to 2 and another key maps to 0, Source 0 takes the read. With no sample IDs, or
// an empty own key, every read starts a new Source that no key points to.
bool Column::Take(Sequence* read, ColumnSite const& site) {
    bool complement = site.flags & ColumnSite::complemented;
    long own = -1;
    if (sourceIDChar != 0) {
        ReadKeys const& keys = KeysOf(site.read);
        long first = keys.own >= 0 ? keySource[keys.own] : -1;
        for (long key : keys.others) {
            long index = keySource[key];
            if (index >= 0 && (first < 0 || index < first)) first = index;
        }
        if (first >= 0) return made[first]->Take(read, site.het, site.hom, complement, site.secondBase);
        own = keys.own;
    }
    Source* source;
    if (pool.empty()) {
        source = new Source(&sourceNodes);
    } else {
        source = pool.back();
        pool.pop_back();
    }
    if (own >= 0) {
        keySource[own] = static_cast<long>(made.size());
        usedKeys.push_back(own);
    }
    made.push_back(source);
    Append(source);
    return source->Take(read, site.het, site.hom, complement, site.secondBase);
}

// For example, Source values summing to 0.06 over 3 Sources give 0.02, which is raised to 0.05.
float Column::Frequency() {
    if (made.empty()) return 0;
    float sum = 0;
    Begin();
    while (Source* source = GetNext()) sum += source->GetMinProbability();
    float f = sum / Length();
    return f < 0.05 ? 0.05f : f;
}

// GetScores accumulates the largest totals across Sources. Genotypes are masked by snpFlag, so a
// column with no called genotype of the wanted type scores 0. When maxHetTotal equals its offset
// and maxHomTotal is far below its own, the result is 1 - 1/2 = 0.5.
float Column::GetProbability() {
    float f = Frequency();
    float maxHomTotal = 0, maxHetTotal = 0;
    char best = 0;
    Begin();
    while (Source* source = GetNext()) {
        char g = static_cast<char>(source->GetScores(maxHomTotal, maxHetTotal, f) & snpFlag);
        if (g > best) best = g;
    }
    if (best == 0) return 0;
    if (hetOnly && maxHomTotal > 4.6f) maxHomTotal = 4.6f;
    return static_cast<float>(1 - 1 / (1 + std::exp(maxHetTotal - 7.5810998322) + std::exp(maxHomTotal - 8.5684864858)));
}

// Among Sources not called homozygous reference, the one with the largest p wins, and the first
// wins a tie. The consensus is returned when no Source qualifies.
char Column::GetSecondBase(char consensus) {
    char base = consensus;
    float best = 0;
    Begin();
    while (Source* source = GetNext()) {
        char b = 0;
        float p = 0;
        char g = source->GetSecondBase(consensus, b, p);
        if (g != HomozygousReference && p > best) {
            base = b;
            best = p;
        }
    }
    return base;
}

void Column::SetConsensusBase(char consensus) {
    Begin();
    while (Source* source = GetNext()) source->SetConsensusBase(consensus);
}
