#include "export/callbuilder.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <unordered_map>

#include "support/basechannel.h"
#include "detector/contig.h"
#include "export/indelinterval.h"
#include "detector/reportlayout.h"
#include "support/strtext.h"

namespace {

std::string ReverseComplement(std::string const& bases) {
    std::string out(bases.rbegin(), bases.rend());
    for (char& base : out) base = ComplementBase(base);
    return out;
}

[[noreturn]] void Fault(std::string message) { throw ProjectFault{std::move(message)}; }

std::string Number(long value) { return std::to_string(value); }

// A tag's comment without the blanks that joining its lines leaves.
std::string Trimmed(std::string const& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The sequence a contig's positions count in: the re-called consensus, or
// the reference read in its own orientation.
class Coordinates {
public:
    explicit Coordinates(TextSequence& sequence) : sequence(sequence), complement(sequence.GetComplement()) {}

    bool IsComplementBase() const { return complement; }
    // The base at a column in contig orientation; 0 on a pad or outside.
    char Letter(long column) const {
        char letter = sequence.GetColumnLetter(column);
        return letter == '*' ? 0 : letter;
    }
    // The base at a column in the sequence's own orientation.
    char Base(long column) const { return complement ? ComplementBase(Letter(column)) : Letter(column); }
    long Position(long column) const { return sequence.GetSequencePosition(column); }
    // The bases of columns first..last, contig orientation, pads left out.
    std::string Bases(long first, long last) const {
        std::string bases;
        for (long column = first; column <= last; ++column)
            if (char letter = Letter(column)) bases += letter;
        return bases;
    }
    // The column of the base before an event over first..last in the
    // sequence's own orientation; -1 when the sequence has none there.
    long Anchor(long first, long last) const {
        if (!complement) {
            for (long column = first - 1; sequence.GetColumnLetter(column) != 0; --column)
                if (Letter(column)) return column;
        } else {
            for (long column = last + 1; sequence.GetColumnLetter(column) != 0; ++column)
                if (Letter(column)) return column;
        }
        return -1;
    }
    // An allele in contig orientation (anchor base first, then the event's
    // bases) in the sequence's own orientation.
    std::string Allele(char anchor, std::string const& event) const {
        if (!complement) return anchor + event;
        return std::string(1, ComplementBase(anchor)) + ReverseComplement(event);
    }
    // The whole sequence in its own orientation.
    std::string Whole() const {
        std::string bases;
        long n = sequence.GetLength();
        bases.reserve(static_cast<size_t>(n));
        for (long u = 1; u <= n; ++u) bases += sequence.GetBaseAt(u);
        return complement ? ReverseComplement(bases) : bases;
    }

private:
    TextSequence& sequence;
    bool complement;
};

// The sequence of a contig the report does not hold, which no run
// re-called: its reference read in its own orientation, else the ACE
// file's consensus without pads.
std::string AceSequence(Contig& contig) {
    TextSequence& reference = *contig.GetReferenceSequence();
    if (reference.IsValid()) return Coordinates(reference).Whole();
    std::string bases;
    for (long column = 0; column < contig.GetColumnCount(); ++column) {
        char letter = contig.GetColumnBase(column);
        if (letter != '*') bases += BaseChannel(letter) >= 0 ? letter : 'N';
    }
    return bases;
}

// The run's source rule, as the report records it ("1 3" or "/_").
struct SourceRule {
    bool on = false;
    char delimiterOrLength = 0;
    long start = 0;
};

SourceRule ParseSource(std::string const* value) {
    SourceRule rule;
    if (!value || value->empty()) return rule;
    rule.on = true;
    if (!ReportLayout::ParseSource(*value, rule.delimiterOrLength, rule.start))
        Fault("the report's source setting \"" + *value + "\" is not a range of characters");
    return rule;
}

// A read's bases over columns first..last (pads left out); false when the
// read does not reach both ends.
bool ReadEvent(Sequence const& read, long first, long last, std::string& event) {
    event.clear();
    if (read.GetColumnLetter(first) == 0 || read.GetColumnLetter(last) == 0) return false;
    for (long column = first; column <= last; ++column) {
        char letter = read.GetColumnLetter(column);
        if (letter != '*') event += letter;
    }
    return true;
}

// The index of an allele, added when new.
int AlleleIndex(std::vector<std::string>& alleles, std::string const& allele) {
    for (size_t i = 0; i < alleles.size(); ++i)
        if (alleles[i] == allele) return static_cast<int>(i);
    alleles.push_back(allele);
    return static_cast<int>(alleles.size() - 1);
}

}  // namespace

// Samples by name across all contigs.
struct CallBuilder::Grouping {
    SourceRule rule;
    std::map<std::string, int> samples;  // by name; indices made final after the last contig

    int Sample(std::string const& name) {
        auto found = samples.find(name);
        if (found != samples.end()) return found->second;
        int index = static_cast<int>(samples.size());
        samples.emplace(name, index);
        return index;
    }
};

CallBuilder::CallBuilder(RunReport const& report, Assembly& assembly, std::string phdDirectory)
    : report(report), assembly(assembly), phdDirectory(std::move(phdDirectory)) {}

CallSet CallBuilder::Build() {
    Grouping grouping;
    grouping.rule = ParseSource(report.Setting("-source"));
    std::unordered_map<std::string, Contig*> byName;
    std::vector<Contig*> inFile;
    assembly.Begin();
    while (Contig* contig = assembly.GetNext()) {
        byName[Text(contig->GetName())] = contig;
        inFile.push_back(contig);
    }
    std::sort(inFile.begin(), inFile.end(),
              [](Contig* a, Contig* b) { return a->GetFileIndex() < b->GetFileIndex(); });

    std::unordered_map<std::string, ReportedContig const*> reported;
    for (ReportedContig const& contig : report.contigs) {
        if (!reported.emplace(contig.name, &contig).second)
            Fault("the report lists contig " + contig.name + " twice");
        if (!byName.count(contig.name)) Fault("the report lists contig " + contig.name + ", which the ACE file does not hold");
    }
    for (Contig* contig : inFile) {
        auto found = reported.find(Text(contig->GetName()));
        if (found == reported.end()) {
            if (contig->IsValid())
                Fault("the ACE file holds contig " + Text(contig->GetName()) + " of " + Number(contig->Length()) +
                      " reads, which the report does not list");
            ContigCalls single;
            single.name = Text(contig->GetName());
            single.sequence = AceSequence(*contig);
            calls.contigs.push_back(std::move(single));
            continue;
        }
        calls.contigs.push_back(BuildContig(*found->second, *contig, grouping));
    }

    // Samples in name order.
    std::vector<int> order(grouping.samples.size());
    int rank = 0;
    for (auto const& sample : grouping.samples) {
        order[static_cast<size_t>(sample.second)] = rank++;
        calls.samples.push_back(sample.first);
    }
    for (ContigCalls& contig : calls.contigs) {
        for (ReadInfo& read : contig.reads) read.sample = order[static_cast<size_t>(read.sample)];
        for (Site& site : contig.sites)
            std::stable_sort(site.calls.begin(), site.calls.end(), [&contig](Call const& a, Call const& b) {
                int sa = contig.reads[static_cast<size_t>(a.read)].sample;
                int sb = contig.reads[static_cast<size_t>(b.read)].sample;
                return sa != sb ? sa < sb : a.read < b.read;
            });
    }
    return std::move(calls);
}

namespace {

// The calls of one contig as they are made.
class ContigBuilder {
public:
    ContigBuilder(ReportedContig const& reported, Contig& contig, ContigCalls& out)
        : reported(reported),
          contig(contig),
          out(out),
          consensus(*contig.GetConsensusSequence()),
          coordinates(contig.GetReferenceSequence()->IsValid() ? *contig.GetReferenceSequence()
                                                               : *contig.GetConsensusSequence()) {
        contig.Begin();
        while (Sequence* read = contig.GetNext()) {
            readIndex[Text(read->GetName())] = static_cast<int>(reads.size());
            reads.push_back(read);
        }
        // The column of every consensus base.
        columnOf.assign(static_cast<size_t>(consensus.GetLength()) + 1, -1);
        for (long column = 0; column < contig.GetColumnCount(); ++column) {
            char letter = consensus.GetColumnLetter(column);
            if (letter != 0 && letter != '*') columnOf[static_cast<size_t>(consensus.GetSequencePosition(column))] = column;
        }
    }

    void Sites() {
        CheckReference();
        CheckSamples();
        Snps();
        Indels();
        ManualIndels();
        VerifiedSites();
        std::stable_sort(out.sites.begin(), out.sites.end(), [](Site const& a, Site const& b) {
            return a.position != b.position ? a.position < b.position : a.kind < b.kind;
        });
    }

    std::vector<Sequence*> reads;

private:
    std::string Where(ReportedRow const& row) const {
        return "line " + Number(row.line) + " of the report (contig " + reported.name + ", position " +
               Number(row.position) + ")";
    }

    Sequence& Read(std::string const& name, ReportedRow const& row) { return Read(name, Where(row)); }
    Sequence& Read(std::string const& name, std::string const& where) {
        auto found = readIndex.find(name);
        if (found == readIndex.end())
            Fault(where + " names read " + name + ", which the contig does not hold in the ACE file");
        return *reads[static_cast<size_t>(found->second)];
    }
    int IndexOf(Sequence& read) { return readIndex[Text(read.GetName())]; }

    // The consensus column of a reported position.
    long Column(ReportedRow const& row) const {
        if (row.position < 1 || row.position >= static_cast<long>(columnOf.size()) ||
            columnOf[static_cast<size_t>(row.position)] < 0)
            Fault(Where(row) + ": the consensus of the ACE file has no base " + Number(row.position));
        return columnOf[static_cast<size_t>(row.position)];
    }

    // The reference the report shows is the contig's.
    void CheckReference() {
        TextSequence* reference = contig.GetReferenceSequence();
        if (reported.hasReference && (!reference->IsValid() || Text(reference->GetName()) != reported.reference))
            Fault("the report names " + reported.reference + " the reference of contig " + reported.name +
                  ", which the ACE file does not");
        if (reference->IsValid()) out.referenceName = Text(reference->GetName());
    }

    // Every read's usable region is the one the run found.
    void CheckSamples() {
        for (ReportedSample const& sample : reported.samples) {
            Sequence& read = Read(sample.read, "line " + Number(sample.line) + " of the report (contig " +
                                                   reported.name + ", the SAMPLE row of read " + sample.read + ")");
            if (read.GetLeftLimit() != sample.left || read.GetRightLimit() != sample.right ||
                read.GetAverageQuality() != sample.averageQuality)
                Fault("line " + Number(sample.line) + " of the report gives read " + sample.read + " the bases " +
                      Number(sample.left) + " to " + Number(sample.right) + " of quality " +
                      Number(sample.averageQuality) + "; its PHD file gives " + Number(read.GetLeftLimit()) + " to " +
                      Number(read.GetRightLimit()) + " of quality " + Number(read.GetAverageQuality()));
        }
    }

    // The site's place in the coordinates; false, after a warning, when the
    // sequence the positions count in has no base there.
    bool Place(Site& site, long anchor, ReportedRow const& row) {
        if (anchor < 0 || !coordinates.Letter(anchor)) {
            std::cerr << "WARNING: the site at position " << row.position << " of contig " << reported.name
                      << " lies outside the bases of the reference read " << out.referenceName
                      << ": it is left out." << std::endl;
            return false;
        }
        site.position = coordinates.Position(anchor);
        return true;
    }

    Call MakeCall(Sequence& read, long readPosition, std::string text) {
        Call call;
        call.read = IndexOf(read);
        call.readPosition = readPosition;
        call.reportText = std::move(text);
        return call;
    }

    void Snps() {
        std::multimap<long, ReportedGenotype const*> detected, manual;
        for (ReportedGenotype const& row : reported.genotypes) detected.emplace(row.position, &row);
        for (ReportedGenotype const& row : reported.columnGenotypes) manual.emplace(row.position, &row);
        TextSequence& flankSource = reported.hasReference ? *contig.GetReferenceSequence() : consensus;
        for (ReportedSnp const& snp : reported.snps) {
            long column = Column(snp);
            Str left, right;
            int width = static_cast<int>(snp.leftFlank.size());
            flankSource.GetFlankingSequence(left, right, column, column, width);
            if (Text(left) != snp.leftFlank || Text(right) != snp.rightFlank)
                Fault(Where(snp) + " shows the flanks " + snp.leftFlank + "/" + snp.rightFlank +
                      "; the reads of the project give " + Text(left) + "/" + Text(right));
            Site site;
            site.kind = Site::Snp;
            site.column = column;
            site.consensusPosition = snp.position;
            site.score = snp.score;
            auto detectedRows = detected.equal_range(snp.position);
            auto manualRows = manual.equal_range(snp.position);
            site.detected = detectedRows.first != detectedRows.second;
            site.manual = manualRows.first != manualRows.second;
            // With the genotype blocks left out of the report, a site is
            // taken as found by the detector.
            if (!site.detected && !site.manual) site.detected = reported.hasGenotype || !reported.hasColumnGenotype;
            if (!Place(site, column, snp)) continue;
            if (site.manual) MarkedSnp(site);
            site.alleles.push_back(std::string(1, coordinates.Base(column)));
            for (char allele : snp.alleles)
                AlleleIndex(site.alleles, std::string(1, coordinates.IsComplementBase() ? ComplementBase(allele) : allele));
            auto rows = site.detected && detectedRows.first != detectedRows.second ? detectedRows : manualRows;
            for (auto it = rows.first; it != rows.second; ++it) {
                ReportedGenotype const& row = *it->second;
                Sequence& read = Read(row.read, row);
                if (!read.IsValidSite(column) || read.GetSequencePosition() != row.readPosition)
                    Fault(Where(row) + " gives read " + row.read + " base " + Number(row.readPosition) +
                          " there; the ACE file aligns another base of it, or none");
                Call call = MakeCall(read, row.readPosition, std::string(1, row.alleles[0]) + " " + row.alleles[1]);
                call.score = row.score;
                for (int k = 0; k < 2; ++k) {
                    char allele = coordinates.IsComplementBase() ? ComplementBase(row.alleles[k]) : row.alleles[k];
                    call.alleles[k] = AlleleIndex(site.alleles, std::string(1, allele));
                }
                site.calls.push_back(call);
            }
            out.sites.push_back(std::move(site));
        }
    }

    // The type and comment of the consensus tag that marks a SNP site.
    void MarkedSnp(Site& site) {
        contig.StartManualSites();
        while (ManualSite* marked = contig.GetManualSite())
            if (marked->GetPosition() == site.column) {
                site.tagType = Text(marked->GetTagName());
                site.comment = Trimmed(Text(marked->GetComment()));
                return;
            }
    }

    // The column of a read's indel from the position the report gives.
    long IndelColumn(Sequence& read, long readPosition) const {
        long n = read.GetLength();
        long aligned = read.GetComplement() ? n - readPosition + 1 : readPosition;
        if (aligned < 1 || aligned > n) return -1;
        return read.GetAlignedPosition(aligned);
    }

    void Indels() {
        std::map<long, std::vector<ReportedIndel const*>> byPosition;
        for (ReportedIndel const& row : reported.indels) byPosition[row.position].push_back(&row);
        for (auto const& group : byPosition) {
            std::vector<ReportedIndel const*> const& rows = group.second;
            ReportedIndel const& first = *rows.front();
            // A run of pads fixes the site's column exactly; an indel seen
            // in a mixed trace is placed at the consensus position.
            long column = -1;
            for (ReportedIndel const* row : rows)
                if (!row->heterozygous) {
                    column = IndelColumn(Read(row->read, *row), row->readPosition);
                    break;
                }
            if (column < 0) column = Column(first);
            if (consensus.GetSequencePosition(column) != first.position)
                Fault(Where(first) + ": the ACE file aligns the indel of read " + first.read +
                      " at consensus position " + Number(consensus.GetSequencePosition(column)));
            Site site;
            site.kind = Site::Indel;
            site.detected = true;
            site.column = column;
            site.consensusPosition = first.position;
            site.indelLength = first.length;
            std::vector<std::pair<Sequence*, ReportedIndel const*>> listed;
            long runEnd = column;  // the last column of the longest run of pads
            bool homozygous = false;
            for (ReportedIndel const* row : rows) {
                Sequence& read = Read(row->read, *row);
                listed.push_back({&read, row});
                if (row->heterozygous) continue;
                homozygous = true;
                if (IndelColumn(read, row->readPosition) != column || read.GetColumnLetter(column + 1) != '*')
                    Fault(Where(*row) + " gives read " + row->read + " a run of pads after base " +
                          Number(row->readPosition) + ", which the ACE file does not");
                long end = column + 1;
                while (read.GetColumnLetter(end + 1) == '*') ++end;
                runEnd = std::max(runEnd, end);
            }
            // The other reads with a base at the site's column.
            std::vector<Sequence*> others;
            for (Sequence* read : reads) {
                bool isListed = false;
                for (auto const& entry : listed) isListed = isListed || entry.first == read;
                char letter = read->GetColumnLetter(column);
                if (!isListed && letter != 0 && letter != '*') others.push_back(read);
            }
            if (homozygous)
                PadRunAlleles(site, column + 1, runEnd, listed, others, first);
            else
                TraceAlleles(site, column, listed, others, first);
        }
    }

    // An indel the assembler aligned as a run of pads: every allele is the
    // bases a read holds over the run's columns.
    void PadRunAlleles(Site& site, long first, long last,
                       std::vector<std::pair<Sequence*, ReportedIndel const*>> const& listed,
                       std::vector<Sequence*> const& others, ReportedRow const& row) {
        long anchor = coordinates.Anchor(first, last);
        if (!Place(site, anchor, row)) return;
        char base = coordinates.Letter(anchor);
        site.alleles.push_back(coordinates.Allele(base, coordinates.Bases(first, last)));
        // Without the indel: what most of the other reads hold there.
        std::map<std::string, int> counts;
        std::vector<std::string> seen;
        std::string event;
        for (Sequence* read : others)
            if (read->IsValidSite(site.column) && ReadEvent(*read, first, last, event) && counts[event]++ == 0)
                seen.push_back(event);
        std::string without = seen.empty() ? coordinates.Bases(first, last) : seen.front();
        for (std::string const& candidate : seen)
            if (counts[candidate] > counts[without]) without = candidate;
        int withoutIndex = AlleleIndex(site.alleles, coordinates.Allele(base, without));
        for (auto const& entry : listed) {
            Sequence& read = *entry.first;
            ReportedIndel const& indel = *entry.second;
            ReadEvent(read, first, last, event);
            if (indel.heterozygous) event.clear();
            int with = AlleleIndex(site.alleles, coordinates.Allele(base, event));
            Call call = MakeCall(read, indel.readPosition,
                                 std::string(indel.heterozygous ? "+- " : "-- ") + Number(indel.length));
            call.alleles[0] = indel.heterozygous ? withoutIndex : with;
            call.alleles[1] = with;
            site.calls.push_back(call);
        }
        for (Sequence* read : others) AddWithout(site, *read, first, last, without.size(), withoutIndex);
        out.sites.push_back(std::move(site));
    }

    // An indel seen only in mixed traces: its length is known, its bases
    // are not.
    void TraceAlleles(Site& site, long column, std::vector<std::pair<Sequence*, ReportedIndel const*>> const& listed,
                      std::vector<Sequence*> const& others, ReportedRow const& row) {
        long anchor = coordinates.Anchor(column, column);
        if (!Place(site, anchor, row)) return;
        site.alleles = {std::string(1, coordinates.Base(anchor)), "<INDEL>"};
        IndelInterval interval(out.sequence, site.position, site.indelLength);
        for (auto const& entry : listed) interval.AddRead(entry.first->GetComplement() == coordinates.IsComplementBase());
        site.imprecise = true;
        site.cipos[0] = interval.Low();
        site.cipos[1] = interval.High();
        for (auto const& entry : listed) {
            Call call = MakeCall(*entry.first, entry.second->readPosition, "+- " + Number(entry.second->length));
            call.alleles[0] = 0;
            call.alleles[1] = 1;
            site.calls.push_back(call);
        }
        // The indel may take the reported base and the bases after it, as
        // many as its length.
        long last = column;
        for (long bases = 1; bases < site.indelLength && consensus.GetColumnLetter(last + 1) != 0;)
            if (consensus.GetColumnLetter(++last) != '*') ++bases;
        for (Sequence* read : others) AddWithout(site, *read, column, last, ConsensusBases(column, last), 0);
        out.sites.push_back(std::move(site));
    }

    // The consensus bases over columns first..last.
    size_t ConsensusBases(long first, long last) const {
        size_t count = 0;
        for (long column = first; column <= last; ++column) {
            char letter = consensus.GetColumnLetter(column);
            count += letter != 0 && letter != '*';
        }
        return count;
    }

    // Why a read the report gives no indel of its own at an indel over
    // columns first..last has no genotype there (UnfitReason bits; 0 when
    // it is genotyped without the indel): its usable region must hold a
    // base before the indel and one after it, and its aligned bases there
    // be as many as a read without the indel holds (`bases`).
    static int Unfit(Sequence const& read, long first, long last, size_t bases) {
        int unfit = 0;
        long n = read.GetLength(), left = read.GetLeftLimit(), right = read.GetRightLimit();
        long from = read.GetComplement() ? n - right + 1 : left;
        long to = read.GetComplement() ? n - left + 1 : right;
        long firstColumn = left >= 1 && left <= right ? read.GetAlignedPosition(from) : -1;
        long lastColumn = firstColumn >= 0 ? read.GetAlignedPosition(to) : -1;
        if (firstColumn < 0 || firstColumn >= first || lastColumn <= last) unfit |= Unspanned;
        std::string event;
        if (ReadEvent(read, first, last, event) && event.size() != bases) unfit |= AlignedIndel;
        return unfit;
    }

    // A read with a base at an indel site's column that the report gives no
    // indel: genotyped without the indel (allele `without`) where its
    // usable region spans the indel and its aligned bases hold none; else
    // listed without a genotype where it is usable at the column or its
    // aligned bases hold an indel, and left out otherwise.
    void AddWithout(Site& site, Sequence& read, long first, long last, size_t bases, int without) {
        bool usable = read.IsValidSite(site.column);
        int unfit = Unfit(read, first, last, bases);
        if (!usable && !(unfit & AlignedIndel)) return;
        if (!usable) unfit |= Unspanned;
        Call call = MakeCall(read, read.GetSequencePosition(), unfit ? "no genotype" : "no indel");
        call.unfit = unfit;
        if (!unfit) call.alleles[0] = call.alleles[1] = without;
        site.calls.push_back(call);
    }

    // The marked bases and the comment of a manual indel's row. The flank
    // width is not in the report: it is the width at which the row's flanks
    // are those of the sequence they come from.
    bool MarkedStretch(ReportedManualIndel const& row, long first, long& last, std::string& bases,
                       std::string& comment) const {
        TextSequence& source = reported.hasReference ? *contig.GetReferenceSequence() : consensus;
        size_t gap = row.xml ? 1 : 2;
        std::string const& text = row.text;
        for (int width = 0; width <= 50; ++width) {
            size_t w = static_cast<size_t>(width);
            Str left, right, marked;
            source.GetFlankingSequence(left, right, first, first, width);
            if (text.size() < w + gap + 1 || text.compare(0, w, Text(left)) != 0 ||
                text.find_first_not_of(' ', w) != w + gap)
                continue;
            size_t end = text.find(' ', w + gap);
            std::string word = text.substr(w + gap, end == std::string::npos ? std::string::npos : end - w - gap);
            long position = row.position + static_cast<long>(word.size()) - 1;
            if (position >= static_cast<long>(columnOf.size()) || columnOf[static_cast<size_t>(position)] < 0) continue;
            last = columnOf[static_cast<size_t>(position)];
            source.GetIndelSequence(marked, first, last);
            source.GetFlankingSequence(left, right, first, last, width);
            size_t after = w + gap + word.size();
            if (Text(marked) != word || text.compare(after, gap, std::string(gap, ' ')) != 0) continue;
            size_t at = after + gap;
            if (text.compare(at, w, Text(right)) != 0) continue;
            bases = word;
            comment = text.size() > at + w ? text.substr(at + w) : std::string();
            return true;
        }
        return false;
    }

    // Indels marked by hand: the marked consensus bases are what the other
    // allele lacks. A read tagged with the marked indel's type is usable
    // there without an indel; any other tag marks a read with an indel of
    // its own nearby, which carries it.
    void ManualIndels() {
        std::multimap<long, ReportedIndelTag const*> tags;
        for (ReportedIndelTag const& row : reported.indelTags) tags.emplace(row.position, &row);
        for (ReportedManualIndel const& row : reported.manualIndels) {
            long first = Column(row), last = first;
            std::string marked, comment;
            if (!MarkedStretch(row, first, last, marked, comment))
                Fault(Where(row) + ": the marked indel's flanks and bases are not those of the consensus");
            Site site;
            site.kind = Site::Indel;
            site.manual = true;
            site.column = first;
            site.consensusPosition = row.position;
            site.comment = Trimmed(comment);
            auto rows = tags.equal_range(row.position);
            // The tag type: the ACE file's, where the settings name it; else
            // the tag of the reads that are not the run's default tag for a
            // read with an indel nearby.
            contig.StartManualIndels();
            while (ManualSite* candidate = contig.GetManualIndel())
                if (candidate->GetPosition() == first) site.tagType = Text(candidate->GetTagName());
            for (auto it = rows.first; it != rows.second && site.tagType.empty(); ++it)
                if (it->second->tag != "heterozygoteIndel") site.tagType = it->second->tag;
            std::string bases = coordinates.Bases(first, last);
            site.indelLength = static_cast<long>(marked.size());
            long anchor = coordinates.Anchor(first, last);
            if (!Place(site, anchor, row)) continue;
            char base = coordinates.Letter(anchor);
            if (bases.empty())
                site.alleles = {std::string(1, coordinates.Base(anchor)), "<INDEL>"};
            else
                site.alleles = {coordinates.Allele(base, bases), coordinates.Allele(base, "")};
            for (auto it = rows.first; it != rows.second; ++it) {
                ReportedIndelTag const& tag = *it->second;
                Sequence& read = Read(tag.read, tag);
                bool without = tag.tag == site.tagType;
                int unfit = without ? Unfit(read, first, last, ConsensusBases(first, last)) : 0;
                Call call = MakeCall(read, tag.readPosition, unfit ? "no genotype" : tag.tag);
                call.unfit = unfit;
                if (!unfit) {
                    call.alleles[0] = 0;
                    call.alleles[1] = without ? 0 : 1;
                }
                site.calls.push_back(call);
            }
            out.sites.push_back(std::move(site));
        }
    }

    // A verified site flags the site at its column, or stands alone.
    void VerifiedSites() {
        for (ReportedVerified const& row : reported.verified) {
            long column = Column(row);
            Site* flagged = nullptr;
            for (Site& site : out.sites)
                if (site.kind != Site::Verified && site.consensusPosition == row.position) flagged = &site;
            if (flagged) {
                flagged->verified = true;
                if (flagged->tagType.empty()) {
                    flagged->tagType = row.tagType;
                    flagged->comment = Trimmed(row.comment);
                }
                continue;
            }
            Site site;
            site.kind = Site::Verified;
            site.verified = true;
            site.column = column;
            site.consensusPosition = row.position;
            site.tagType = row.tagType;
            site.comment = Trimmed(row.comment);
            if (!Place(site, column, row)) continue;
            site.alleles.push_back(std::string(1, coordinates.Base(column)));
            out.sites.push_back(std::move(site));
        }
    }

    ReportedContig const& reported;
    Contig& contig;
    ContigCalls& out;
    TextSequence& consensus;
    Coordinates coordinates;
    std::unordered_map<std::string, int> readIndex;
    std::vector<long> columnOf;  // by consensus position
};

std::string ChromatFile(Str const& header) {
    std::string text = Text(header);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.compare(0, 13, "CHROMAT_FILE:") == 0) {
            size_t begin = line.find_first_not_of(" \t", 13);
            size_t last = line.find_last_not_of(" \t\r");
            return begin == std::string::npos ? std::string() : line.substr(begin, last - begin + 1);
        }
        at = end + 1;
    }
    return std::string();
}

}  // namespace

ContigCalls CallBuilder::BuildContig(ReportedContig const& reported, Contig& contig, Grouping& grouping) {
    ContigCalls out;
    out.name = reported.name;
    ContigBuilder builder(reported, contig, out);
    TextSequence& reference = *contig.GetReferenceSequence();
    Coordinates coordinates(reference.IsValid() ? reference : *contig.GetConsensusSequence());
    out.sequence = coordinates.Whole();
    out.reverse = coordinates.IsComplementBase();

    // The reads and their samples, grouped as the run grouped them: a read
    // joins the first sample whose identifier it holds.
    std::vector<std::pair<std::string, int>> groups;
    for (Sequence* read : builder.reads) {
        ReadInfo info;
        info.name = Text(read->GetName());
        info.complemented = read->GetComplement();
        info.phdPath = phdDirectory + Text(read->GetPhdFile());
        info.chromatFile = ChromatFile(read->GetPhdHeader());
        long n = read->GetLength();
        info.bases.reserve(static_cast<size_t>(n));
        for (long line = 1; line <= n; ++line) {
            char base;
            long quality, peak;
            read->GetPhdData(line, base, quality, peak);
            info.bases += base;
            info.qualities.push_back(static_cast<int>(quality));
            info.peaks.push_back(peak);
        }
        SourceRule const& rule = grouping.rule;
        int sample = -1;
        if (rule.on) {
            std::vector<std::string> ids = read->GetSourceIDs(rule.delimiterOrLength, rule.start);
            for (auto const& group : groups)
                if (std::find(ids.begin(), ids.end(), group.first) != ids.end()) {
                    sample = group.second;
                    break;
                }
            if (sample < 0) {
                std::string id = ids.empty() ? std::string() : ids[0];
                // A delimited identifier names the sample without its
                // delimiters.
                std::string name = rule.start < 0 && id.size() >= 2 ? id.substr(1, id.size() - 2) : id;
                sample = grouping.Sample(!name.empty() ? name : info.name);
                if (!id.empty()) groups.push_back({id, sample});
            }
        } else {
            sample = grouping.Sample(info.name);
        }
        info.sample = sample;
        out.reads.push_back(std::move(info));
    }
    builder.Sites();
    return out;
}
