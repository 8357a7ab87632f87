/*
 * Parses a detector report, in the text or the XML layout, into a RunReport. Parse uses the first
 * line to pick a reader. TextReport walks the text line by line with one cursor, reading the
 * header, the command line and then each contig's blocks. XmlReport first has XmlScanner build a
 * tree of Elements, then walks the contig elements in it. Both readers pass each block row's text
 * to a RowReader, whose Layout decides where position fields end and how wide gaps are, so a row
 * is parsed the same way in either layout. Problems are raised through Fault, which throws a
 * ReportFault carrying a line number.
 */
#include "export/reportreader.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "detector/reportlayout.h"

namespace {

using namespace ReportLayout;

// Throwing lets a fault found deep in a nested reader unwind straight to Parse's caller;
// [[noreturn]] lets callers use it after a check without supplying a fallback value.
[[noreturn]] void Fault(long line, std::string message) { throw ReportFault{line, std::move(message)}; }

// Rows are read by column in std::string: Parser's tokens lose their columns and take signs no report writes.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Also true for empty text, because find_first_not_of returns npos on an empty string; blank lines
// and an all-blank rest are treated alike.
bool IsBlankText(std::string const& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The words of a text, split at blanks.
std::vector<std::string> Words(std::string const& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        // A word is pushed only when the inner loop moved past start, so leading and trailing
        // blanks produce no empty words; for example "  TIME  a b " gives TIME, a and b.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// A whole number of at most 15 digits (no sign): positions, scores and
// lengths are never negative.
bool ToNumber(std::string const& word, long& value) {
    // An empty word is rejected so that a missing field is not read as 0; the 15-digit cap keeps
    // the accumulated value below 10^15.
    if (word.empty() || word.size() > 15) return false;
    // The value is written while digits are read, so on failure it holds part of a number; callers
    // must check the result, as Number does.
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        // Leading zeros are accepted: "042" accumulates 0, 4, 42.
        value = value * 10 + (c - '0');
    }
    return true;
}

// Turns a failed conversion into a fault that names the field through `what` and quotes the word
// it got.
long Number(std::string const& word, long line, char const* what) {
    long value;
    if (!ToNumber(word, value)) Fault(line, std::string("the ") + what + " \"" + word + "\" is not a number");
    return value;
}

char Allele(std::string const& word, long line) {
    // Any single character is accepted; the letter is not checked against a set of bases.
    if (word.size() != 1) Fault(line, "the allele \"" + word + "\" is not one letter");
    return word[0];
}

// The layout-specific pieces: how a row's fields are separated.
struct Layout {
    // True for the XML layout and false for the text layout, fixed when a contig's RowReader is
    // made.
    bool xml;
    // The end of a position field: the blanks of its padding (text) or the
    // blank after its token (XML) included; `end` is where its digits end.
    size_t FieldEnd(std::string const& row, size_t start, size_t& end) const {
        // In the XML layout the field is the token itself, and the returned start of the next
        // field skips the one blank after it.
        end = start;
        if (xml) {
            while (end < row.size() && !IsBlank(row[end])) ++end;
            // At the end of the row, end itself is returned, so the caller never gets an index
            // past the row's size.
            return end < row.size() ? end + 1 : end;
        }
        // A position of ten digits or more fills its field: what follows
        // may begin at once.
        while (end < row.size() && row[end] >= '0' && row[end] <= '9') ++end;
        // A field that starts with no digit is taken to the end of its token instead, so Number
        // then faults quoting that token rather than an empty word.
        if (end == start)
            while (end < row.size() && !IsBlank(row[end])) ++end;
        // With digits followed by padding, the field spans PositionWidth characters from start;
        // when the digits are longer than that, the field ends right after them.
        size_t width = std::max<size_t>(PositionWidth, end - start);
        // Clamped to the row's size so a short last field still gives a valid index.
        return std::min(row.size(), start + width);
    }
    // Blanks after a flank or an allele in a SNP row, and before a comment.
    size_t Gap() const { return static_cast<size_t>(ReportLayout::Gap(xml)); }
    // The comment gap is a string, so its length is the number of characters skipped before a
    // comment.
    size_t CommentGap() const { return std::strlen(ReportLayout::CommentGap(xml)); }
};

// Reads the positions a site row starts with: the consensus position, and
// the reference position when the contig shows one. `next` is where the
// row goes on.
void RowPositions(std::string const& row, long line, bool reference, Layout const& layout, ReportedRow& out,
                  size_t& next) {
    size_t end;
    // `next` becomes the start of the field after the consensus position, and the following
    // readers continue from there.
    next = layout.FieldEnd(row, 0, end);
    out.line = line;
    out.position = Number(row.substr(0, end), line, "position");
    // A second position field exists only when the contig's REFERENCE names a read; otherwise
    // referencePosition stays 0.
    if (reference) {
        size_t start = next;
        next = layout.FieldEnd(row, start, end);
        out.referencePosition = Number(row.substr(start, end - start), line, "reference position");
    }
}

// The rest of a row after a run of known words: a comment set off by the
// layout's gap, or nothing.
std::string Comment(std::string const& rest, Layout const& layout) {
    // A rest no longer than the gap holds no comment; the check also keeps substr's start within
    // the string, since a start past the end would throw.
    if (rest.size() <= layout.CommentGap()) return std::string();
    return rest.substr(layout.CommentGap());
}

// Splits the words of a row off its start: `count` words, then the rest
// (without the blank that ends the last word).
std::vector<std::string> Leading(std::string const& row, size_t start, size_t count, std::string& rest, long line,
                                 char const* block) {
    std::vector<std::string> words;
    size_t i = start;
    // Words are taken one at a time from `start`; running out of row before `count` words are
    // found faults, naming the block.
    while (words.size() < count) {
        while (i < row.size() && IsBlank(row[i])) ++i;
        size_t begin = i;
        while (i < row.size() && !IsBlank(row[i])) ++i;
        if (i == begin) Fault(line, std::string("a row of the ") + block + " block lacks a field");
        words.push_back(row.substr(begin, i - begin));
    }
    // The rest begins at the first character after the last word, which is where Comment counts
    // its gap from and what IsBlankText checks.
    rest = row.substr(i);
    return words;
}

// The rows of the blocks, the same in both layouts once the row's text is
// known.
class RowReader {
public:
    // The reader holds only the layout, so one RowReader serves every block of a contig.
    RowReader(Layout layout) : layout(layout) {}

    void Snp(std::string const& row, long line, ReportedContig& contig) {
        ReportedSnp snp;
        size_t next;
        RowPositions(row, line, contig.hasReference, layout, snp, next);
        // The flanks may hold blanks where the sequence ends, so they are
        // found by their width: both are as wide, and everything else of
        // the row has a fixed width once the score is known.
        size_t scoreStart = row.find_last_of(" \t");
        // The score is the last word, so the row's last blank comes just before it; a last blank
        // inside the positions means there is no score. A row ending in a blank gives an empty
        // score, which Number rejects.
        if (scoreStart == std::string::npos || scoreStart < next) Fault(line, "a SNP row lacks its score");
        snp.score = static_cast<int>(Number(row.substr(scoreStart + 1), line, "score"));
        size_t gap = layout.Gap();
        // Counts the characters from the first flank up to the score: two flanks, two one-letter
        // alleles and four gaps.
        size_t middle = scoreStart + 1 - next;  // flank, gap, allele, gap, allele, gap, flank, gap
        // An odd remainder would make the two flanks unequal, so the row cannot be split as a SNP
        // row.
        if (middle < 2 + 4 * gap || (middle - 2 - 4 * gap) % 2 != 0) Fault(line, "a SNP row is not laid out as one");
        // Example with gap 2 and middle 30: flank = (30 - 2 - 8) / 2 = 10, first allele at
        // next+12, second at next+15, right flank at next+18..27, blanks at next+28..29, score at
        // next+30.
        size_t flank = (middle - 2 - 4 * gap) / 2;
        size_t first = next + flank + gap;
        size_t second = first + 1 + gap;
        size_t right = second + 1 + gap;
        // Each gap (before the first allele, after each allele and after the right flank) must be
        // all blanks, which confirms the split; the last gap ends at scoreStart, so every index
        // stays inside the row.
        for (size_t blank : {first - gap, first + 1, second + 1, right + flank})
            for (size_t k = 0; k < gap; ++k)
                if (!IsBlank(row[blank + k])) Fault(line, "a SNP row is not laid out as one");
        // The flanks are kept exactly as written, including any blanks where the sequence ends.
        snp.leftFlank = row.substr(next, flank);
        snp.alleles[0] = row[first];
        snp.alleles[1] = row[second];
        snp.rightFlank = row.substr(right, flank);
        // A blank where an allele should be means the widths did not fit, so this faults rather
        // than storing a blank allele.
        if (IsBlank(snp.alleles[0]) || IsBlank(snp.alleles[1])) Fault(line, "a SNP row lacks an allele");
        contig.snps.push_back(snp);
    }

    // The target vector and block name are passed in so that GENOTYPE and COLUMNGENOTYPE rows
    // share this reader and are stored in their own lists.
    void Genotype(std::string const& row, long line, ReportedContig& contig, std::vector<ReportedGenotype>& rows,
                  char const* block) {
        ReportedGenotype genotype;
        size_t next;
        RowPositions(row, line, contig.hasReference, layout, genotype, next);
        std::string rest;
        // In order: read position, read name, the two alleles and the score.
        std::vector<std::string> words = Leading(row, next, 5, rest, line, block);
        genotype.readPosition = Number(words[0], line, "read position");
        genotype.read = words[1];
        genotype.alleles[0] = Allele(words[2], line);
        genotype.alleles[1] = Allele(words[3], line);
        genotype.score = static_cast<int>(Number(words[4], line, "score"));
        // Anything other than blanks after the five fields faults.
        if (!IsBlankText(rest)) Fault(line, std::string("a row of the ") + block + " block has more fields than it should");
        rows.push_back(genotype);
    }

    void Indel(std::string const& row, long line, ReportedContig& contig) {
        ReportedIndel indel;
        size_t next;
        RowPositions(row, line, contig.hasReference, layout, indel, next);
        std::string rest;
        std::vector<std::string> words = Leading(row, next, 4, rest, line, "INDEL");
        indel.readPosition = Number(words[0], line, "read position");
        indel.read = words[1];
        // "+-" marks a heterozygous indel; "--" leaves the default false; any other kind faults.
        if (words[2] == "+-")
            indel.heterozygous = true;
        else if (words[2] != "--")
            Fault(line, "the indel kind \"" + words[2] + "\" is neither +- nor --");
        indel.length = Number(words[3], line, "indel length");
        if (!IsBlankText(rest)) Fault(line, "a row of the INDEL block has more fields than it should");
        contig.indels.push_back(indel);
    }

    void ManualIndel(std::string const& row, long line, ReportedContig& contig) {
        ReportedManualIndel indel;
        size_t next;
        RowPositions(row, line, contig.hasReference, layout, indel, next);
        // Everything after the positions is kept raw because the widths of its parts depend on the
        // sequence; only the positions are checked here.
        indel.text = row.substr(next);
        // Records the layout so that whoever splits `text` later knows which spacing applies.
        indel.xml = layout.xml;
        contig.manualIndels.push_back(indel);
    }

    void IndelTag(std::string const& row, long line, ReportedContig& contig) {
        ReportedIndelTag tag;
        size_t next;
        RowPositions(row, line, contig.hasReference, layout, tag, next);
        std::string rest;
        // Read position, read name and tag; the rest of the row is not examined here.
        std::vector<std::string> words = Leading(row, next, 3, rest, line, "COLUMNINDEL");
        tag.readPosition = Number(words[0], line, "read position");
        tag.read = words[1];
        tag.tag = words[2];
        contig.indelTags.push_back(tag);
    }

    void ManualGenotype(std::string const& row, long line, ReportedContig& contig) {
        ReportedManualGenotype genotype;
        size_t next;
        RowPositions(row, line, contig.hasReference, layout, genotype, next);
        std::string rest;
        std::vector<std::string> words = Leading(row, next, 3, rest, line, "MANUALGENOTYPE");
        genotype.readPosition = Number(words[0], line, "read position");
        genotype.read = words[1];
        genotype.tagType = words[2];
        // The comment is whatever follows the layout's comment gap after the tag type.
        genotype.comment = Comment(rest, layout);
        contig.manualGenotypes.push_back(genotype);
    }

    void Verified(std::string const& row, long line, ReportedContig& contig) {
        ReportedVerified verified;
        size_t next;
        RowPositions(row, line, contig.hasReference, layout, verified, next);
        std::string rest;
        // A single word, the tag type; the rest may hold a comment.
        verified.tagType = Leading(row, next, 1, rest, line, "VERIFIED")[0];
        verified.comment = Comment(rest, layout);
        contig.verified.push_back(verified);
    }

    void Sample(std::string const& row, long line, ReportedContig& contig) {
        ReportedSample sample;
        std::string rest;
        // Sample rows have no position fields, so their words start at column 0 and the line is
        // stored directly, since ReportedSample is not a ReportedRow.
        std::vector<std::string> words = Leading(row, 0, 4, rest, line, "SAMPLE");
        sample.line = line;
        sample.read = words[0];
        sample.left = Number(words[1], line, "left limit");
        sample.right = Number(words[2], line, "right limit");
        sample.averageQuality = Number(words[3], line, "average quality");
        contig.samples.push_back(sample);
    }

    // One row of a block.
    void Row(BlockName block, std::string const& row, long line, ReportedContig& contig) {
        // blocks[block].name supplies the block's own name for the fault messages shared by the
        // two genotype blocks.
        switch (block) {
        case PolyBlock: Snp(row, line, contig); break;
        case GenotypeBlock: Genotype(row, line, contig, contig.genotypes, blocks[block].name); break;
        case ColumnGenotypeBlock: Genotype(row, line, contig, contig.columnGenotypes, blocks[block].name); break;
        case IndelBlock: Indel(row, line, contig); break;
        case PolyIndelBlock: ManualIndel(row, line, contig); break;
        case ColumnIndelBlock: IndelTag(row, line, contig); break;
        case ManualGenotypeBlock: ManualGenotype(row, line, contig); break;
        case VerifiedBlock: Verified(row, line, contig); break;
        case SampleBlock: Sample(row, line, contig); break;
        default: break;  // MICROSATELLITE and COVERAGE rows are not exported.
        }
    }

    // Marks a block as present.
    static void Start(BlockName block, ReportedContig& contig) {
        // The flag is set when a block starts, even if it has no rows, so a present but empty
        // block is told apart from an absent one; only these five blocks get a flag.
        if (block == PolyBlock) contig.hasPoly = true;
        if (block == GenotypeBlock) contig.hasGenotype = true;
        if (block == ColumnGenotypeBlock) contig.hasColumnGenotype = true;
        if (block == IndelBlock) contig.hasIndel = true;
        if (block == SampleBlock) contig.hasSample = true;
    }

private:
    Layout layout;
};

// ---------------------------------------------------------------- text

class TextReport {
public:
    // Keeps a reference to the text, so the string must outlive the reader.
    explicit TextReport(std::string const& text) : text(text) {}

    RunReport Read() {
        RunReport report;
        // The very first line must be BEGIN_MESSAGE; unlike the later keys, which NextText finds
        // past blank lines, no blank line may come before it.
        if (!Next() || current != "BEGIN_MESSAGE") Fault(1, "the report does not begin with BEGIN_MESSAGE");
        Expect("BEGIN_HEADER");
        ReadHeader(report);
        Expect("BEGIN_COMMAND_LINE");
        ReadCommandLine(report);
        // Reads contigs until END_MESSAGE; anything else at this level faults.
        for (;;) {
            if (!NextText()) Fault(lineNumber, "the report ends before END_MESSAGE");
            if (current == "END_MESSAGE") break;
            if (current != "BEGIN_CONTIG") Fault(lineNumber, "\"" + current + "\" stands where a contig or END_MESSAGE belongs");
            report.contigs.push_back(ReadContig());
        }
        while (NextText()) Fault(lineNumber, "text follows END_MESSAGE");
        return report;
    }

private:
    // The next line into `current`; false at the end. A line feed ends
    // every line; a last line without one is a line all the same.
    bool Next() {
        if (position >= text.size()) return false;
        size_t end = text.find('\n', position);
        if (end == std::string::npos) end = text.size();
        current = text.substr(position, end - position);
        if (!current.empty() && current.back() == '\r') current.pop_back();
        // Steps past the line feed; with none left, position becomes size + 1, which still stops
        // the next call. Example "A\nB": lines "A" (position 2) and "B" (position 4), then false.
        // A text ending in a line feed gives no extra empty line.
        position = end + 1;
        // Counts every line, blank ones included, starting at 1, so faults name lines of the file.
        ++lineNumber;
        return true;
    }
    // The next line that is not empty.
    bool NextText() {
        while (Next())
            if (!IsBlankText(current)) return true;
        return false;
    }
    void Expect(char const* key) {
        // Blank lines before the key are skipped; any other line faults.
        if (!NextText() || current != key) Fault(lineNumber, std::string("expected ") + key);
    }

    // A key padded to `width` and its value, which may hold blanks.
    static std::string Value(std::string const& line, size_t key, size_t width) {
        // Skips only the spaces that pad the key up to `width`, so blanks past that column are
        // kept as part of the value.
        size_t start = key;
        while (start < line.size() && start < width && line[start] == ' ') ++start;
        return line.substr(start);
    }

    void ReadHeader(RunReport& report) {
        for (;;) {
            if (!Next()) Fault(lineNumber, "the report ends in its header");
            if (current == "END_HEADER") break;
            std::vector<std::string> words = Words(current);
            // Blank lines and lines made only of dashes are skipped as separators.
            if (words.empty() || current.find_first_not_of('-') == std::string::npos) continue;
            std::string const& key = words[0];
            if (key == "QUORVALIX") {
                // The version line must be exactly five words with "Version" and "Build" in their
                // places.
                if (words.size() != 5 || words[1] != "Version" || words[3] != "Build")
                    Fault(lineNumber, "the version line is not laid out as one");
                report.version = words[2];
                report.build = words[4];
            } else if (key == "QUORVALIX_THUMBPRINT") {
                report.thumbprint = Value(current, key.size(), HeaderKeyWidth);
            } else if (key == "TIME") {
                report.time = Value(current, key.size(), HeaderKeyWidth);
            } else if (key == "CURRENT_DIRECTORY") {
                report.currentDirectory = Value(current, key.size(), HeaderKeyWidth);
            } else if (key == "RC_FILE") {
                report.rcFile = Value(current, key.size(), HeaderKeyWidth);
            } else {
                Fault(lineNumber, "the header line \"" + current + "\" is none a report has");
            }
        }
        // Only the version line is required; the other header keys are optional.
        if (report.version.empty()) Fault(lineNumber, "the header has no version line");
    }

    void ReadCommandLine(RunReport& report) {
        for (;;) {
            if (!Next()) Fault(lineNumber, "the report ends in its command line");
            if (current == "END_COMMAND_LINE") break;
            if (IsBlankText(current)) continue;
            // Each entry is a space, then a flag beginning with a dash.
            if (current.size() < 2 || current[0] != ' ' || current[1] != '-')
                Fault(lineNumber, "the command-line entry \"" + current + "\" does not begin with a flag");
            size_t end = 1;
            while (end < current.size() && !IsBlank(current[end])) ++end;
            // The flag runs from column 1 to the first blank, dash included; the value is padded
            // out to column 1 + SettingWidth.
            report.settings.push_back({current.substr(1, end - 1), Value(current, end, 1 + SettingWidth)});
        }
    }

    ReportedContig ReadContig() {
        ReportedContig contig;
        // The name is the line right after BEGIN_CONTIG, read with Next rather than NextText, so a
        // blank line there faults.
        if (!Next() || IsBlankText(current)) Fault(lineNumber, "a contig has no name");
        contig.name = current;
        RowReader rows(Layout{false});
        for (;;) {
            if (!NextText()) Fault(lineNumber, "the report ends inside contig " + contig.name);
            if (current == "END_CONTIG") break;
            // Rows are parsed as they are read, so a REFERENCE line must come before the blocks
            // whose rows depend on hasReference; "None" means no reference positions are shown.
            if (current.compare(0, 11, "REFERENCE  ") == 0) {
                contig.reference = current.substr(11);
                contig.hasReference = contig.reference != "None";
                continue;
            }
            if (current.compare(0, 6, "BEGIN_") != 0)
                Fault(lineNumber, "\"" + current + "\" stands where a block or END_CONTIG belongs");
            std::string name = current.substr(6);
            BlockName block = BlockNamed(name);
            // BlockNamed gives BlockCount for a name it does not know.
            if (block == BlockCount) Fault(lineNumber, "the block " + name + " is none a report has");
            RowReader::Start(block, contig);
            std::string end = "END_" + name;
            // Inside a block every line is read, blank ones are skipped, and only an exact END_
            // line for this block closes it.
            for (;;) {
                if (!Next()) Fault(lineNumber, "the report ends inside the block " + name);
                if (current == end) break;
                if (IsBlankText(current)) continue;
                rows.Row(block, current, lineNumber, contig);
            }
        }
        return contig;
    }

    // A reference to the caller's text, which must outlive the reader.
    std::string const& text;
    size_t position = 0;
    long lineNumber = 0;
    std::string current;
};

// ---------------------------------------------------------------- XML

// An element of the XML layout: its name, its text (entities decoded, the
// text of its children left out) and its children.
struct Element {
    std::string name;
    // The line on which the start tag began, counted from 1.
    long line = 0;
    // Holds all of the element's direct text, including the whitespace between its children.
    std::string text;
    std::vector<Element> children;
};

// The XML a report is written in: elements, text, character references
// and the five named entities, a declaration, comments. Attributes are
// read past.
class XmlScanner {
public:
    // Keeps a reference to the text, which must outlive the scanner.
    explicit XmlScanner(std::string const& text) : text(text) {}

    Element Document() {
        SkipMisc();
        // After the prolog, the next character must open the root element.
        if (position >= text.size() || text[position] != '<') Fault(line, "no XML element");
        Element root = ReadElement(0);
        SkipMisc();
        // Only blanks, declarations and comments may follow the root element.
        if (position < text.size()) Fault(line, "text follows the report element");
        return root;
    }

private:
    // Blanks, the declaration and comments between elements.
    void SkipMisc() {
        for (;;) {
            while (position < text.size() && IsBlank(text[position])) Advance();
            // "<?" covers the declaration and processing instructions; the loop repeats so that
            // several of these and comments may come in any order.
            if (text.compare(position, 2, "<?") == 0) {
                SkipPast("?>");
            } else if (text.compare(position, 4, "<!--") == 0) {
                SkipPast("-->");
            } else {
                return;
            }
        }
    }
    void Advance() {
        // Counting lines here keeps fault lines and Element::line in step with the file.
        if (text[position] == '\n') ++line;
        ++position;
    }
    void SkipPast(char const* end) {
        size_t found = text.find(end, position);
        // Markup that is never closed faults instead of skipping to the end.
        if (found == std::string::npos) Fault(line, std::string("no ") + end + " closes the markup");
        while (position < found + std::strlen(end)) Advance();
    }

    std::string Name() {
        size_t start = position;
        // A name stops at a blank, '>', '/' or '<'; an empty name, as in "</>", faults.
        while (position < text.size() && !IsBlank(text[position]) && text[position] != '>' &&
               text[position] != '/' && text[position] != '<')
            ++position;
        if (position == start) Fault(line, "an element has no name");
        return text.substr(start, position - start);
    }

    Element ReadElement(int depth) {
        // Recursion is capped at 16 levels below the root, so deeper nesting faults rather than
        // recursing further.
        if (depth > 16) Fault(line, "the elements nest deeper than a report's");
        Element element;
        element.line = line;
        ++position;  // '<'
        element.name = Name();
        // Attributes: quoted values may hold '>'.
        while (position < text.size() && text[position] != '>') {
            char c = text[position];
            if (c == '"' || c == '\'') {
                Advance();
                while (position < text.size() && text[position] != c) Advance();
                // An unclosed quote runs to the end of the text, and the check below then faults.
                if (position >= text.size()) break;
            }
            Advance();
        }
        if (position >= text.size()) Fault(line, "the start tag of " + element.name + " is not closed");
        // A '/' just before '>' marks an empty element such as <a/>, which has no content or end
        // tag.
        bool empty = text[position - 1] == '/';
        ++position;
        if (empty) return element;
        for (;;) {
            if (position >= text.size()) Fault(line, "the element " + element.name + " is not closed");
            char c = text[position];
            if (c == '<') {
                // The end tag must name this element; blanks may come before its '>'.
                if (text.compare(position, 2, "</") == 0) {
                    position += 2;
                    std::string name = Name();
                    while (position < text.size() && IsBlank(text[position])) Advance();
                    if (name != element.name || position >= text.size() || text[position] != '>')
                        Fault(line, "the element " + element.name + " is closed by </" + name + ">");
                    ++position;
                    return element;
                }
                if (text.compare(position, 4, "<!--") == 0) {
                    SkipPast("-->");
                    continue;
                }
                // CDATA text is copied as it stands, with no entity decoding.
                if (text.compare(position, 9, "<![CDATA[") == 0) {
                    size_t end = text.find("]]>", position);
                    if (end == std::string::npos) Fault(line, "a CDATA section is not closed");
                    for (size_t i = position + 9; i < end; ++i) element.text += text[i];
                    while (position < end + 3) Advance();
                    continue;
                }
                // Any other '<' opens a child; the child's text is kept on the child and is not
                // added to this element's text.
                element.children.push_back(ReadElement(depth + 1));
            } else if (c == '&') {
                element.text += Reference();
            } else {
                element.text += c;
                Advance();
            }
        }
    }

    // A character or entity reference, as UTF-8.
    std::string Reference() {
        size_t end = text.find(';', position);
        // The ';' must come within 12 characters of the '&'.
        if (end == std::string::npos || end - position > 12) Fault(line, "an & begins no reference");
        std::string name = text.substr(position + 1, end - position - 1);
        position = end + 1;
        if (name == "amp") return "&";
        if (name == "lt") return "<";
        if (name == "gt") return ">";
        if (name == "quot") return "\"";
        if (name == "apos") return "'";
        unsigned long code = 0;
        // "#x" or "#X" starts a hexadecimal reference; digits therefore start at index 2, and at
        // index 1 for a decimal one.
        bool hex = name.size() > 1 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X');
        size_t digits = hex ? 2 : 1;
        // Only the five named entities and numeric references are known; "&#;" and "&#x;" have no
        // digits and fault too.
        if (name.empty() || name[0] != '#' || name.size() <= digits) Fault(line, "unknown entity &" + name + ";");
        for (size_t i = digits; i < name.size(); ++i) {
            char c = name[i];
            int value = c >= '0' && c <= '9' ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
            if (value < 0) Fault(line, "the reference &" + name + "; is not a number");
            code = code * (hex ? 16 : 10) + value;
            // Checking after each digit keeps the code bounded, so it cannot grow without limit
            // over many digits.
            if (code > 0x10FFFF) Fault(line, "the reference &" + name + "; is beyond Unicode");
        }
        std::string out;
        // Encodes as UTF-8 by range; example "&#233;": 233 < 0x800 gives 0xC0 | 3 = 0xC3 and 0x80
        // | 41 = 0xA9.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        return out;
    }

    std::string const& text;
    size_t position = 0;
    // Lines are counted from 1.
    long line = 1;
};

class XmlReport {
public:
    explicit XmlReport(std::string const& text) : text(text) {}

    RunReport Read() {
        // The scanner builds the whole tree before any of it is interpreted.
        Element root = XmlScanner(text).Document();
        if (root.name != "report") Fault(root.line, "the root element is <" + root.name + ">, not <report>");
        RunReport report;
        // Marks the report as XML so that later readers of the report know its layout.
        report.xml = true;
        ReadRootAttributes(report);
        for (Element const& child : root.children) {
            if (child.name == "header") {
                // Unknown header items are passed over without a fault.
                for (Element const& item : child.children) {
                    if (item.name == "thumbprint") report.thumbprint = item.text;
                    if (item.name == "time") report.time = item.text;
                    if (item.name == "current_dir") report.currentDirectory = item.text;
                    if (item.name == "rc_file") report.rcFile = item.text;
                }
            } else if (child.name == "command_line") {
                for (Element const& item : child.children) {
                    // Maps a setting's element name to its flag; null for a name the mapping
                    // lacks, which faults.
                    char const* flag = FlagOfElement(item.name);
                    if (!flag) Fault(item.line, "the setting <" + item.name + "> is none a report has");
                    report.settings.push_back({flag, item.text});
                }
            } else if (child.name == "contig") {
                report.contigs.push_back(ReadContig(child));
            } else {
                Fault(child.line, "the element <" + child.name + "> is none a report has");
            }
        }
        return report;
    }

private:
    // The version and build, from the start tag's attributes.
    void ReadRootAttributes(RunReport& report) {
        // Element drops attributes, so the root's version and build are found by scanning the raw
        // text again for its start tag.
        size_t start = text.find("<report");
        // When "<report" is missing, end stays npos and the fault below is raised.
        size_t end = start == std::string::npos ? start : text.find('>', start);
        if (end == std::string::npos) Fault(0, "the report element has no start tag");
        std::string tag = text.substr(start, end - start);
        report.version = Attribute(tag, "version");
        report.build = Attribute(tag, "build");
        if (Attribute(tag, "program") != "Quorvalix" || report.version.empty())
            Fault(1, "the report element names no Quorvalix version");
    }
    static std::string Attribute(std::string const& tag, char const* name) {
        // Matches only attributes written after a single space and in double quotes; any other
        // spelling counts as missing.
        std::string key = std::string(" ") + name + "=\"";
        size_t at = tag.find(key);
        if (at == std::string::npos) return std::string();
        size_t begin = at + key.size();
        size_t end = tag.find('"', begin);
        return end == std::string::npos ? std::string() : tag.substr(begin, end - begin);
    }

    // Rows are parsed in document order, so reference_name must come before the blocks whose rows
    // depend on hasReference.
    ReportedContig ReadContig(Element const& element) {
        ReportedContig contig;
        RowReader rows(Layout{true});
        for (Element const& child : element.children) {
            if (child.name == "contig_name") {
                contig.name = child.text;
            } else if (child.name == "reference_name") {
                contig.reference = child.text;
                contig.hasReference = child.text != "None";
            } else {
                // BlockOfElement gives BlockCount for an element it does not know.
                BlockName block = BlockOfElement(child.name);
                if (block == BlockCount) Fault(child.line, "the element <" + child.name + "> is none a report has");
                RowReader::Start(block, contig);
                for (Element const& row : child.children) {
                    // A manual indel's row ends on a line of its own.
                    std::string content = row.text;
                    while (!content.empty() && IsBlank(content.back())) content.pop_back();
                    rows.Row(block, content, row.line, contig);
                }
            }
        }
        // A contig element without a contig_name faults.
        if (contig.name.empty()) Fault(element.line, "a contig has no name");
        return contig;
    }

    // A reference to the caller's text, used again by ReadRootAttributes.
    std::string const& text;
};

}  // namespace

bool ReportReader::IsReport(std::string const& text) {
    size_t end = text.find('\n');
    // With no line feed, substr(0, npos) takes the whole text as the first line.
    std::string first = text.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    // Only the first line is checked: any text starting with "<?xml" passes here, and XmlReport
    // then checks that the root is <report>.
    return first == "BEGIN_MESSAGE" || first.compare(0, 5, "<?xml") == 0 || first.compare(0, 7, "<report") == 0;
}

RunReport ReportReader::Parse(std::string const& text) {
    if (!IsReport(text)) Fault(1, "this is no quorvalix report");
    // A text-layout report starts with BEGIN_MESSAGE; every other report that passed IsReport is
    // read as XML.
    if (text.compare(0, 13, "BEGIN_MESSAGE") == 0) return TextReport(text).Read();
    return XmlReport(text).Read();
}
