/*
 * Builds aligned sequences from padded text and answers questions about alignment columns.
 * MapPositions gives each sequence a position map from padded index to base position, and every
 * column query goes through it after the offset is subtracted. TextSequence keeps only bases.
 * Sequence keeps a read's per-base arrays, which the ACE reader sizes through SetSequence and
 * which SetPhdSite and SetPolySite then fill. SetPolySite compares against the peak positions that
 * SetPhdSite stores, so the PHD lines must come first. IsSite records the current site, and the
 * per-site calls that follow it read that site.
 */
#include "detector/sequence.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "detector/contig.h"
#include "detector/markedsite.h"

// True for letters to which BaseChannel gives a channel; callers store every other letter as 'N'.
static bool IsBaseLetter(char ch) { return BaseChannel(ch) >= 0; }

// Amplitudes are held in 32 bits; larger values are held at the limit.
static int ClampToInt(long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Number of bases (characters other than the pad '*') of a padded text.
static long BaseCount(char const* text, long count) {
    long bases = 0;
    for (long i = 0; i < count; ++i)
        if (text[i] != '*') ++bases;
    return bases;
}

// Fills the position map of a padded text and hands every base, with its
// position, to `store`.
template <class T, class Store>
static void MapPositions(char const* text, long count, T* map, Store store) {
    // Example: "A*CG" gives the map 1, -1, 2, 3, and a leading pad gives 0 because -0 is 0.
    T u = 0;
    for (long i = 0; i < count; ++i) {
        if (text[i] == '*') {
            map[i] = -u;
            continue;
        }
        map[i] = ++u;
        store(u, text[i]);
    }
}

template <class T>
static T* NewZeroed(long count) {
    // At least one element, so an empty text still gets an array; the trailing ()
    // value-initialises it, which is why every per-base array starts zeroed.
    return new T[count > 0 ? count : 1]();
}

template <class T>
static void Release(T*& array) {
    // Nulling the pointer lets Free run again, as it does in SetSequence and then in the
    // destructor.
    delete[] array;
    array = nullptr;
}

void SiteData::Clear() {
    base = 'N';
    peakPosition = 0;
    quality = 0;
    calledArea = 0;
    uncalledArea = 0;
    for (long& amplitude : channelAmplitudes) amplitude = 0;
}

// ---------------------------------------------------------------- TextSequence

TextSequence::~TextSequence() { Free(); }

void TextSequence::Free() {
    Release(bases);
    Release(positionMap);
}

void TextSequence::SetAttributes(Str const& newName, long newOffset, bool isComplement) {
    name = newName;
    offset = newOffset;
    complement = isComplement;
}

void TextSequence::SetSequence(Str& text) {
    text.UpperCase();
    SetSequence(text.String(), text.Length());
}

void TextSequence::SetSequence(char const* text, long count) {
    Free();
    paddedLength = count;
    length = BaseCount(text, count);
    // The array is 1-based, and the entries [0] and [length + 1] stay 0.
    bases = NewZeroed<char>(length + 2);
    positionMap = NewZeroed<long>(count);
    MapPositions(text, count, positionMap, [this](long u, char ch) { bases[u] = IsBaseLetter(ch) ? ch : 'N'; });
    // Resets the current site, so GetBase before any IsSite reads bases[0].
    currentPosition = 0;
}

long TextSequence::IndexOf(long column) const {
    // Example: with offset 10, column 12 is padded index 2.
    long i = column - offset;
    return i >= 0 && i < paddedLength ? i : -1;
}

bool TextSequence::IsSite(long column) {
    long i = IndexOf(column);
    if (i < 0) return false;
    // The current position is updated even on a pad, where it holds zero or a negative value.
    currentPosition = positionMap[i];
    return currentPosition >= 1;
}

char TextSequence::GetColumnLetter(long column) const {
    long i = IndexOf(column);
    if (i < 0) return 0;
    return positionMap[i] >= 1 ? bases[positionMap[i]] : '*';
}

// The short-circuit reads bases only when the column holds a base.
bool TextSequence::IsValidSite(long column) { return IsSite(column) && bases[currentPosition] != 'N'; }

long TextSequence::GetSequencePosition() const {
    // Example: with length 10, alignment position 3 is position 8 of the complement.
    return complement ? length - currentPosition + 1 : currentPosition;
}

long TextSequence::GetSequencePosition(long column) const {
    long i = IndexOf(column);
    if (i < 0) return 0;
    long m = positionMap[i];
    // In complement orientation the base before a pad is alignment base -m + 1, which is length +
    // m; with length 10, a pad after base 3 gives 7.
    if (!complement) return m >= 1 ? m : -m;
    return m >= 1 ? length - m + 1 : length + m;
}

long TextSequence::GetAlignedPosition(long column, long step) const {
    long i = IndexOf(column);
    if (i < 0) return 0;
    long m = positionMap[i];
    // A pad stands for the base before it in the sequence's own orientation: -m forward, or the
    // alignment base after it, 1 - m, on the complement.
    if (!complement) {
        if (m < 0) m = -m;
    } else if (m <= 0) {
        m = 1 - m;
    }
    long u = m + step;
    if (u <= 0 || u >= length) return 0;
    // A base at position u sits at padded index u - 1 or later, so the search starts there.
    for (long j = u - 1; j < paddedLength; ++j)
        if (positionMap[j] == u) return j + offset;
    return 0;
}

void TextSequence::GetFlankingSequence(Str& left, Str& right, long first, long second, int width) const {
    if (width < 0) width = 0;
    left.Fill(' ', width);
    right.Fill(' ', width);
    long i1 = IndexOf(first);
    long i2 = IndexOf(second);
    if (i1 < 0 || i2 < 0) return;
    char* out = left.String();
    long m1 = positionMap[i1];
    if (m1 <= 0) m1 = 1 - m1;  // a pad: the base after it
    // Example: with m1 = 5 and width 3, left gets bases 2 to 4; with m1 = 3 and width 5, bases 1
    // and 2 fill the last two slots behind three blanks.
    if (width < m1) {
        for (long k = 0; k < width; ++k) out[k] = bases[m1 - width + k];
    } else if (m1 > 1) {
        for (long k = 1; k < m1; ++k) out[width - m1 + k] = bases[k];
    }
    out = right.String();
    long m2 = positionMap[i2];
    if (m2 <= 0) m2 = 1 - m2;
    // The right flank starts one base past m2, and any slots past the last base stay blank.
    for (long k = 0; k < width && m2 + 1 + k <= length; ++k) out[k] = bases[m2 + 1 + k];
}

void TextSequence::GetIndelSequence(Str& text, long first, long second) const {
    text.Clear();
    long i1 = IndexOf(first);
    long i2 = IndexOf(second);
    if (i1 < 0 || i2 < 0) return;
    long from = positionMap[i1];
    if (from <= 0) from = 1 - from;
    long to = positionMap[i2];
    if (to < 0) to = -to;
    // A span of pads only, such as pads between bases 3 and 4 at both ends, gives from 4 and to 3,
    // so text stays empty.
    if (from >= 1 && from <= to && to <= length) text.Copy(bases + from, to - from + 1);
}

bool TextSequence::GetIndelSegment(Str& text, long column, char reverse) const {
    long i = IndexOf(column);
    if (i < 0) return false;
    long m = positionMap[i];
    if (m <= 0) m = complement ? 1 - m : -m;
    if (!reverse) {
        // Forward copies bases m to m + 199, and the copy must end before the last base.
        if (m < 1 || m + 200 >= length) return false;
        text.Copy(bases + m, 200);
        return true;
    }
    // Backward copies bases m - 199 to m, which needs m of at least 200, and reversing makes the
    // text run from m downwards.
    if (m - 199 <= 0 || m > length) return false;
    text.Copy(bases + m - 199, 200);
    text.Reverse();
    return true;
}

// -------------------------------------------------------------------- Sequence

Sequence::~Sequence() { Free(); }

void Sequence::Free() {
    Release(positionMap);
    Release(calls);
    Release(secondaries);
    Release(qualities);
    for (int*& channel : amplitudes) Release(channel);
    Release(primaryAmplitude);
    Release(secondaryAmplitude);
    Release(primaryLocal);
    Release(areaRatio);
    Release(flags);
    Release(genotypes);
    Release(phdBases);
    Release(phdQualities);
    Release(peakPositions);
    // Also releases the heights and score arrays of the read phases.
    FreePhaseArrays();
}

void Sequence::SetAttributes(Str const& newName, long newOffset, bool isComplement) {
    name = newName;
    offset = newOffset;
    complement = isComplement;
}

void Sequence::SetSequence(Str const& text) {
    Free();
    char const* bases = text.String();
    paddedLength = text.Length();
    length = BaseCount(bases, paddedLength);
    long size = length + 2;
    positionMap = NewZeroed<int>(paddedLength);
    calls = NewZeroed<char>(size);
    secondaries = NewZeroed<char>(size);
    qualities = NewZeroed<signed char>(size);
    for (int*& channel : amplitudes) channel = NewZeroed<int>(size);
    primaryAmplitude = NewZeroed<int>(size);
    secondaryAmplitude = NewZeroed<int>(size);
    primaryLocal = NewZeroed<float>(size);
    areaRatio = NewZeroed<float>(size);
    flags = NewZeroed<char>(size);
    genotypes = NewZeroed<char>(size);
    phdBases = NewZeroed<char>(size);
    phdQualities = NewZeroed<int>(size);
    peakPositions = NewZeroed<int>(size);

    MapPositions(bases, paddedLength, positionMap, [this](int u, char ch) {
        // Unlike TextSequence's pointer overload, each letter is upper-cased before the test.
        char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        calls[u] = IsBaseLetter(upper) ? upper : 'N';
    });
    // With peakPositions[0] left at 0, SetPolySite's neighbour test has a bound on each side of
    // the first and last base.
    peakPositions[length + 1] = 50000;  // sentinel after the last peak
    leftLimit = 0;
    // These are the default limits until SetQualityLimits runs.
    rightLimit = length - 1;
}

// Each array has the size of one channel's amplitudes, whose memory Phase2
// gives back: the next read's arrays take their place.
void Sequence::AllocatePhaseArrays() {
    // Freeing first keeps a second allocation for the same read from leaking.
    FreePhaseArrays();
    long size = length + 2;
    primaryHeight = NewZeroed<float>(size);
    primaryHeightAsSecondary = NewZeroed<float>(size);
    secondaryHeight = NewZeroed<float>(size);
    secondaryHeightAsPrimary = NewZeroed<float>(size);
    secondaryLocal = NewZeroed<float>(size);
}

void Sequence::FreeHeights() {
    Release(primaryHeight);
    Release(primaryHeightAsSecondary);
    Release(secondaryHeight);
    Release(secondaryHeightAsPrimary);
    Release(secondaryLocal);
}

void Sequence::FreePhaseArrays() {
    FreeHeights();
    Release(hetScores);
    Release(homScores);
}

void Sequence::SetQualityLimits(long left, long right) {
    // The arguments are 1-based padded indices, so the map is read at index - 1.
    if (left >= 1 && left <= paddedLength && right >= 1 && right <= paddedLength) {
        long l = positionMap[left - 1];
        leftLimit = l < 0 ? -l : l;      // a pad: the base before it
        long r = positionMap[right - 1];
        rightLimit = r < 0 ? 1 - r : r;  // a pad: the base after it
    } else if (left < 0 && right < 0) {
        leftLimit = 1;
        rightLimit = length - 1;
    } else {
        // A rightLimit of 0 marks the failure, and GetLeftLimit and GetRightLimit test for it.
        rightLimit = 0;
        valid = false;
    }
}

void Sequence::SetPhdSite(int line, SiteData const& data) {
    if (line < 1 || line > length) return;
    phdBases[line] = data.base;
    peakPositions[line] = static_cast<int>(data.peakPosition);
    phdQualities[line] = static_cast<int>(data.quality);
    // Example: 95 becomes 0, 75 becomes 59, and 40 is kept.
    long capped = data.quality;
    if (capped >= 91)
        capped = 0;
    else if (capped >= 60)
        capped = 59;
    else if (capped < SCHAR_MIN)
        capped = SCHAR_MIN;  // held at the limit, never wrapped
    qualities[complement ? length - line + 1 : line] = static_cast<signed char>(capped);
}

void Sequence::SetPolySite(int k, SiteData const& data) {
    if (k < 1 || k > length) return;
    for (int c = 0; c < 4; ++c) amplitudes[c][k] = ClampToInt(data.channelAmplitudes[c]);
    char secondary = data.base;
    if (secondary == calls[k]) {
        secondary = 'N';
    } else if (secondary != 'N') {
        // The secondary peak must lie nearer to this base's peak than halfway
        // to either neighbouring peak.
        // In double: no position from a file can overflow here.
        long j = complement ? length - k + 1 : k;
        // The uncalled peak p must lie halfway between the called peak c and x = 2p - c. Example:
        // with neighbours 100 and 120 and c at 110, p = 113 gives x = 116 and the secondary is
        // kept; p = 116 gives x = 122 and it is dropped.
        double x = 2.0 * data.peakPosition - peakPositions[j];
        if (!(peakPositions[j - 1] < x && x < peakPositions[j + 1])) secondary = 'N';
    }
    secondaries[k] = secondary;
    // An area ratio is kept only for a surviving secondary with a nonzero called area.
    if (secondary == 'N' || data.calledArea == 0)
        areaRatio[k] = 0;
    else
        areaRatio[k] = data.uncalledArea / data.calledArea;
    int primary = BaseChannel(calls[k]);
    primaryAmplitude[k] = primary >= 0 ? amplitudes[primary][k] : 0;
    // A secondary amplitude is recorded only when the call itself has a channel.
    int other = primary >= 0 ? BaseChannel(secondary) : -1;
    secondaryAmplitude[k] = other >= 0 ? amplitudes[other][k] : 0;
}

long Sequence::GetLeftLimit() const {
    // On the complement the limits swap ends: with length 100, alignment limits 5 to 90 become 11
    // to 96 in trace orientation.
    if (!complement || rightLimit == 0) return leftLimit;
    return length - rightLimit + 1;
}

long Sequence::GetRightLimit() const {
    if (!complement || leftLimit == 0) return rightLimit;
    return length - leftLimit + 1;
}

Str Sequence::GetSourceID(char delimiterOrLength, long start) const {
    Str id;
    if (start >= 0) {
        // Read as unsigned, so lengths up to 255 stay positive.
        long idLength = static_cast<unsigned char>(delimiterOrLength);
        // A start beyond the name gives no identifier: the read matches no sample.
        if (start <= name.Length()) id.CopyMid(name, start, idLength);
        return id;
    }
    char delimiter = delimiterOrLength;
    long first = 0;
    if (!name.Find(delimiter, first)) return id;
    long second = first + 1;
    if (!name.Find(delimiter, second)) return id;
    id.CopyMid(name, first, second - first + 1);
    return id;
}

std::vector<std::string> Sequence::GetSourceIDs(char delimiterOrLength, long start) const {
    std::vector<std::string> ids;
    char const* text = name.String();
    long length = name.Length();
    if (start < 0) {
        long previous = -1;
        for (long p = 0; p < length; ++p) {
            if (text[p] != delimiterOrLength) continue;
            // Each identifier includes both delimiters: "a_b_c" with '_' gives "_b_".
            if (previous >= 0) ids.emplace_back(text + previous, p - previous + 1);
            previous = p;
        }
    } else if (start < length) {
        long idLength = static_cast<unsigned char>(delimiterOrLength);
        ids.emplace_back(text + start, std::min(length - start, idLength));
        // Example: start 2 and length 3 on "abcdef" give "cde", then "c" and "cd".
        for (size_t cut = 1; cut < ids[0].size(); ++cut) ids.push_back(ids[0].substr(0, cut));
    }
    return ids;
}

bool Sequence::IsSite(long column) {
    // The column is kept even when it is outside the read, because PeekSecondBase reads it.
    currentColumn = column;
    long i = column - offset;
    if (i < 0 || i >= paddedLength) return false;
    currentPosition = positionMap[i];
    // Unlike TextSequence::IsSite, a read's 'N' call is not a site.
    return currentPosition >= 1 && calls[currentPosition] != 'N';
}

bool Sequence::IsValidSite(long column) {
    return IsSite(column) && leftLimit <= currentPosition && currentPosition <= rightLimit;
}

long Sequence::GetSequencePosition() const {
    return complement ? length - currentPosition + 1 : currentPosition;
}

long Sequence::GetAlignedPosition(long position) const {
    // Returns -1 where TextSequence returns 0.
    for (long j = position > 0 ? position - 1 : 0; j < paddedLength; ++j)
        if (positionMap[j] == position) return j + offset;
    return -1;
}

long Sequence::GetCoordinate(long position) const {
    // Positions 0 and length + 1 are accepted and reach the sentinel entries.
    if (position < 0 || position > length + 1) return 0;
    return peakPositions[complement ? length - position + 1 : position];
}

char Sequence::GetColumnLetter(long column) const {
    long i = column - offset;
    if (i < 0 || i >= paddedLength) return 0;
    return positionMap[i] >= 1 ? calls[positionMap[i]] : '*';
}

void Sequence::GetPhdData(long line, char& base, long& quality, long& position) const {
    // The line must lie between 0 and length + 1, because no bounds are checked.
    base = phdBases[line];
    quality = phdQualities[line];
    position = peakPositions[line];
}

void Sequence::SetGenotype(char consensus, char variant, char genotype, float probability) {
    // Works on the site of the last IsSite or IsValidSite.
    long u = currentPosition;
    genotypes[u] = genotype;
    primaryLocal[u] = probability;
    switch (genotype) {
        case HomozygousReference:
            // ChangedCall holds two flag bits, and either one marks the change.
            if (flags[u] & ChangedCall) genotypes[u] = ChangedReference;
            calls[u] = secondaries[u] = consensus;
            break;
        case HomozygousVariant:
            // The variant genotype counts as changed where the read's doubted call, or the
            // secondary it swapped with, is not the variant.
            if (((flags[u] & WeakConsensus) && calls[u] != variant) ||
                ((flags[u] & SwappedCall) && secondaries[u] != variant))
                genotypes[u] = ChangedVariant;
            calls[u] = secondaries[u] = variant;
            break;
        case Heterozygous:
            // The alphabetically lower letter goes into calls and the other into secondaries.
            calls[u] = consensus < variant ? consensus : variant;
            secondaries[u] = consensus < variant ? variant : consensus;
            break;
        default:
            break;
    }
}

int Sequence::GetScore() const { return ProbabilityScore(primaryLocal[currentPosition]); }

char Sequence::GetSecondBase() {
    bool stores = false;
    char base = PeekSecondBase(stores);
    if (stores) secondaries[currentPosition] = base;
    return base;
}

char Sequence::PeekSecondBase(bool& stores) const {
    stores = false;
    long u = currentPosition;
    char base = calls[u];
    // Without a contig, or where the call differs from the column's consensus, the call itself is
    // the proposed base.
    if (!contig || contig->GetColumnBase(currentColumn) != base) return base;
    base = secondaries[u];
    if (!(base & BackgroundMark)) return base;
    stores = true;
    return static_cast<char>(base & ~(BackgroundMark | 0x80));  // the mark and the high bit cleared: upper case
}
