// Files::WriteOutFile: the report of a run, in the text layout of labelled
// blocks with padded columns or in XML, to the report file or to standard
// output. Both layouts hold the same values in the same order.
#include <iostream>

#include "detector/contig.h"
#include "support/fatalerror.h"
#include "detector/files.h"
#include "detector/parameters.h"
#include "detector/reportlayout.h"
#include "support/standardoutput.h"
#include "support/vector.h"

namespace {

using namespace ReportLayout;

// Length of the well-formed UTF-8 character that starts at `text`, or 0.
// Surrogates, overlong forms and the non-characters U+FFFE and U+FFFF are
// not characters an XML document may hold.
long Utf8Length(unsigned char const* text) {
    // The lead byte fixes the length. C0, C1, F5 and above, and continuation bytes standing as
    // leads, give 0. For four of the leads the range of the second byte is narrowed: after E0 or
    // F0 it must be high enough to rule out an overlong form, after ED low enough to rule out a
    // surrogate, and after F4 low enough to stay at or below U+10FFFF.
    unsigned char c = text[0];
    long n = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A NUL that ends the string lies below every low bound, so a sequence cut short fails here or
    // in the loop before any byte past the NUL is read. For example, E2 82 AC gives 3, while E0 80
    // 80 fails here because 80 is below A0.
    if (text[1] < low || text[1] > high) return 0;
    for (long i = 2; i < n; ++i)
        if (text[i] < 0x80 || text[i] > 0xBF) return 0;
    // Only a three-byte form can reach this test, and text[2] is already known to be at most BF.
    // So it rejects exactly EF BF BE and EF BF BF.
    if (c == 0xEF && text[1] == 0xBF && text[2] >= 0xBE) return 0;
    return n;
}

// True when the byte cannot stand for itself in XML text.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c >= 0x7F || c == '&' || c == '<' || c == '>'; }

// Text as XML character data: the markup characters escaped, control
// bytes other than tab and line feed dropped, and each byte that begins no
// well-formed UTF-8 character replaced by U+FFFD. Text that needs none of
// this is written as it stands. (The only attribute values, the version
// and the build, are the program's own constants.)
void AppendXml(FileWriter& out, Str const& text) {
    unsigned char const* bytes = reinterpret_cast<unsigned char const*>(text.String());
    long n = text.Length();
    // clean counts the leading bytes that need no change. Text that is plain ASCII throughout ends
    // the scan at n and is written in a single call.
    long clean = 0;
    while (clean < n && !NeedsEscape(bytes[clean])) ++clean;
    if (clean == n) {
        out.Append(text);
        return;
    }
    // From the first byte that needs care, each byte is handled on its own. For example, "a<b"
    // writes "a", then "&lt;", then "b".
    out.AppendByte(text.String(), clean);
    for (long i = clean; i < n;) {
        unsigned char c = bytes[i];
        // A byte below 0x80 is one character. The three markup characters become entities; tab,
        // line feed and printable ASCII are copied; every other control byte, carriage return and
        // DEL among them, is dropped.
        if (c < 0x80) {
            ++i;
            if (c == '&') {
                out.Append("&amp;");
            } else if (c == '<') {
                out.Append("&lt;");
            } else if (c == '>') {
                out.Append("&gt;");
            } else if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n') {
                out.AppendByte(reinterpret_cast<char const*>(bytes) + i - 1, 1);
            }
            continue;
        }
        long k = Utf8Length(bytes + i);  // the NUL at the end stops a cut sequence
        // Only the bad lead byte is replaced and skipped, so the bytes after it are judged afresh
        // as leads. For example, E2 82 28 gives two replacements (for E2 and for the stray 82),
        // and then 28 is copied.
        if (k == 0) {
            out.Append("\xEF\xBF\xBD");
            ++i;
        } else {
            out.AppendByte(reinterpret_cast<char const*>(bytes) + i, k);
            i += k;
        }
    }
}

}  // namespace

// What the report takes from the run besides the settings and the model.
struct ReportRun {
    Str time;  // the run's start in the layout of the "date" setting
    // Taken from the run time as a time_t and written as the report's thumbprint.
    long thumbprint;
    Str currentDirectory;
    Str workDirectory;
    Str rcFile;
    Str snpTag;
    Str indelHetTag;
    // Zero when the run is limited by score; otherwise the command line shows this rank in place
    // of the score limit.
    long rankLimit;
};

namespace {

// Writes one report through a fixed order of calls: Header, CommandLine, WriteContig for each
// contig, then End. Header leaves the command-line section open, CommandLine closes it, and End
// closes the whole report. The writer, parameters, files and run are held by reference, so they
// must outlive the writer. Every block goes through the same Begin/End and Value helpers, which
// keeps the text and XML forms in step.
class ReportWriter {
public:
    // The layout choices are read from the parameters once, here. flankWidth pads a flank to its
    // bases plus FlankGap; for example, flanking 10 gives a width of 12.
    ReportWriter(FileWriter& out, Parameters& parameters, Files const& files, ReportRun const& run)
        : out(out),
          parameters(parameters),
          files(files),
          run(run),
          xml(parameters.DoXmlFile()),
          refFlag(parameters.GetRefFlag()),
          indels(parameters.DoIndel()),
          repeats(parameters.DoRepeats() != RepeatsOff),
          flanking(parameters.GetFlanking()),
          flankWidth(flanking + FlankGap),
          left(512L),
          right(512L) {}

    void Header();
    void CommandLine();
    void WriteContig(Contig& contig);
    // The text form closes the message that Header opened with BEGIN_MESSAGE.
    void End() { out.Append(xml ? "\n</report>\n" : "\nEND_MESSAGE\n"); }

private:
    // One entry of the command line: the flag's label padded to its column
    // in the text layout, an element in the XML layout.
    void BeginEntry(SettingName setting, char const* indent = "\n    ");
    // The text form has no closing mark: the next entry's line break, or END_COMMAND_LINE, ends
    // the entry.
    void EndEntry(SettingName setting) {
        if (!xml) return;
        out.Append("</");
        out.Append(settings[setting].element);
        out.Append('>');
    }
    void Entry(SettingName setting, Str const& value) {
        BeginEntry(setting);
        Text(value);
        EndEntry(setting);
    }

    // A value of a row: padded to the width in the text layout, a token in
    // the XML layout.
    void Value(Str const& text, long width) {
        if (xml) {
            AppendXml(out, text);
            out.Append(' ');
        } else {
            out.Append(text, width, false);
        }
    }
    void Value(long number, long width) {
        if (xml)
            out.AppendToken(number);
        else
            out.Append(number, width, false);
    }
    // A single letter, such as an allele, goes through the Str form so that it is escaped or
    // padded like any other text.
    void Value(char letter, long width) { Value(Str(letter, 1), width); }
    // A value written as it stands (escaped in XML).
    void Text(Str const& text) {
        if (xml)
            AppendXml(out, text);
        else
            out.Append(text);
    }
    // Numbers never need escaping, so both forms write them unpadded as they are.
    void Text(long number) { out.Append(number); }
    // The comment is written as free text with no padding, so it must be the last field of its
    // row.
    void Comment(Str const& comment) {
        out.Append(CommentGap(xml));
        Text(comment);
    }
    // The consensus position of a column, and the reference position when
    // the reference is shown.
    void Position(long column) {
        // Reads the contig fields that WriteContig sets, so it is only meaningful during
        // WriteContig. When the reference is shown, each row gets two position fields, one from
        // each sequence.
        Value(consensus->GetSequencePosition(column), PositionWidth);
        if (showReference) Value(reference->GetSequencePosition(column), PositionWidth);
    }
    long Score(int score) const { return files.GetScore(score, false); }

    void BeginBlock(BlockName block);
    void EndBlock(BlockName block);
    void BeginRow(BlockName block);
    void EndRow(BlockName block);

    void SnpSites(Contig& contig);
    void Genotypes(Contig& contig, BlockName block, bool manual);
    void Indels(Contig& contig);
    void ManualIndelSites(Contig& contig);
    void ManualIndelCalls(Contig& contig);
    void ManualGenotypes(Contig& contig);
    void VerifiedSites(Contig& contig);
    void Repeats(Contig& contig);
    void Samples(Contig& contig);
    void Coverage(Contig& contig);

    FileWriter& out;
    Parameters& parameters;
    Files const& files;
    ReportRun const& run;
    bool xml;
    int refFlag;
    bool indels;
    bool repeats;
    long flanking;
    long flankWidth;
    // Buffers the flanking bases are fetched into for each row; they are reused across rows and
    // contigs.
    Str left;
    Str right;
    // The contig being written.
    TextSequence* consensus = nullptr;
    TextSequence* reference = nullptr;
    TextSequence* flankSource = nullptr;
    bool showReference = false;
    long nameWidth = 0;
};

// Text blocks start after a blank line. END_ then follows either the last row's line feed or, for
// an empty block, the BEGIN line's own line feed, so no blank line comes before END_.
void ReportWriter::BeginBlock(BlockName block) {
    if (xml) {
        out.Append("\n    <");
        out.Append(blocks[block].element);
        out.Append('>');
    } else {
        out.Append("\n\nBEGIN_");
        out.Append(blocks[block].name);
        out.Append('\n');
    }
}

void ReportWriter::EndBlock(BlockName block) {
    if (xml) {
        out.Append("\n    </");
        out.Append(blocks[block].element);
        out.Append('>');
    } else {
        out.Append("END_");
        out.Append(blocks[block].name);
    }
}

// Text rows need no opening mark; the line feed that EndRow writes separates them.
void ReportWriter::BeginRow(BlockName block) {
    if (!xml) return;
    out.Append("\n      <");
    out.Append(blocks[block].row);
    out.Append('>');
}

void ReportWriter::EndRow(BlockName block) {
    if (!xml) {
        out.Append('\n');
        return;
    }
    out.Append("</");
    out.Append(blocks[block].row);
    out.Append('>');
}

// Lists every SNP site the contig yields, without the detected or manual filter that Genotypes
// applies. The flanks come from flankSource and are padded to flankWidth, so the alleles line up
// in columns.
void ReportWriter::SnpSites(Contig& contig) {
    BeginBlock(PolyBlock);
    contig.StartSnpSites();
    while (SnpSite* site = contig.GetSnpSite()) {
        long column = site->GetPosition();
        char a = 0, b = 0;
        site->GetGenotype(a, b);
        // The same column is passed as both first and last, so the flanks surround a single base.
        flankSource->GetFlankingSequence(left, right, column, column, static_cast<int>(flanking));
        BeginRow(PolyBlock);
        Position(column);
        Value(left, flankWidth);
        Value(a, AlleleWidth);
        Value(b, AlleleWidth);
        Value(right, flankWidth);
        Text(Score(site->GetScore()));
        EndRow(PolyBlock);
    }
    EndBlock(PolyBlock);
}

// Every read usable at each detected (or manual) SNP site, with its call.
void ReportWriter::Genotypes(Contig& contig, BlockName block, bool manual) {
    BeginBlock(block);
    contig.StartSnpSites();
    while (SnpSite* site = contig.GetSnpSite()) {
        // The genotype block takes detected sites and the column-genotype block takes manual ones.
        // The site loop is shared, so only this test tells the two blocks apart.
        if (manual ? !site->IsManual() : !site->IsDetected()) continue;
        long column = site->GetPosition();
        // The read list is walked again for each site, so the work grows as sites times reads.
        // Only reads usable at the column give a row.
        contig.Begin();
        while (Sequence* read = contig.GetNext()) {
            if (!read->IsValidSite(column)) continue;
            char a = 0, b = 0;
            read->GetGenotype(a, b);
            BeginRow(block);
            Position(column);
            Value(read->GetSequencePosition(), PositionWidth);
            Value(read->GetName(), nameWidth);
            Value(a, AlleleWidth);
            Value(b, AlleleWidth);
            Text(Score(read->GetScore()));
            EndRow(block);
        }
    }
    EndBlock(block);
}

// Gives a row only for the reads that report an indel at the site's column, with the position,
// size and kind taken from the read.
void ReportWriter::Indels(Contig& contig) {
    BeginBlock(IndelBlock);
    contig.StartIndelSites();
    while (MarkedSite* site = contig.GetIndelSite()) {
        long column = site->GetPosition();
        contig.Begin();
        while (Sequence* read = contig.GetNext()) {
            if (!read->IsIndelSite(column)) continue;
            long position = 0, size = 0;
            char kind = 0;
            read->GetIndel(position, size, kind);
            BeginRow(IndelBlock);
            Position(column);
            Value(position, PositionWidth);
            // In XML the name is a bare token, followed by the kind mark with a blank on each
            // side. In text the padded name already ends in blanks, so the mark only needs one
            // blank after it. "+-" marks a heterozygous indel and "--" any other kind.
            if (xml) {
                Text(read->GetName());
                out.Append(kind == HeterozygousIndel ? " +- " : " -- ");
            } else {
                Value(read->GetName(), nameWidth);
                out.Append(kind == HeterozygousIndel ? "+- " : "-- ");
            }
            Text(size);
            EndRow(IndelBlock);
        }
    }
    EndBlock(IndelBlock);
}

void ReportWriter::ManualIndelSites(Contig& contig) {
    BeginBlock(PolyIndelBlock);
    Str bases;
    contig.StartManualIndels();
    while (ManualSite* site = contig.GetManualIndel()) {
        long first = 0, last = 0;
        site->GetPositions(first, last);
        // The flanks surround the whole manual indel from first to last, and GetIndelSequence
        // supplies the bases written between them.
        flankSource->GetFlankingSequence(left, right, first, last, static_cast<int>(flanking));
        flankSource->GetIndelSequence(bases, first, last);
        BeginRow(PolyIndelBlock);
        Position(first);
        Value(left, flankWidth);
        Text(bases);
        // Neither the indel bases nor the right flank is padded. Two blanks in text, or one in
        // XML, keep them apart.
        out.Append(xml ? " " : "  ");
        Text(right);
        if (site->HasComment()) Comment(site->GetComment());
        // The row is closed here rather than through EndRow, so in XML the closing tag stands on
        // its own indented line after any comment.
        if (xml)
            out.Append("\n      </indel_site>");
        else
            out.Append('\n');
    }
    EndBlock(PolyIndelBlock);
}

// Each read at each manual indel: near an indel of its own it gets the
// heterozygous-indel tag, usable there the indel's own tag type.
void ReportWriter::ManualIndelCalls(Contig& contig) {
    BeginBlock(ColumnIndelBlock);
    contig.StartManualIndels();
    while (ManualSite* site = contig.GetManualIndel()) {
        long column = site->GetPosition();
        Str type = site->GetTagName();
        contig.Begin();
        while (Sequence* read = contig.GetNext()) {
            // The tag starts as the site's own tag type. The near-indel test runs first, so a read
            // near an indel of its own gets a row even where IsValidSite would reject it.
            Str const* tag = &type;
            if (read->IsNearIndel(column))
                tag = &run.indelHetTag;
            else if (!read->IsValidSite(column))
                continue;
            BeginRow(ColumnIndelBlock);
            Position(column);
            Value(read->GetSequencePosition(), PositionWidth);
            Value(read->GetName(), nameWidth);
            Text(*tag);
            EndRow(ColumnIndelBlock);
        }
    }
    EndBlock(ColumnIndelBlock);
}

void ReportWriter::ManualGenotypes(Contig& contig) {
    BeginBlock(ManualGenotypeBlock);
    contig.StartManualGenotypes();
    // Each manual genotype names its read itself, so no read loop is needed; its stored sequence
    // position fills the read-position column.
    while (ManualGenotype* site = contig.GetManualGenotype()) {
        BeginRow(ManualGenotypeBlock);
        Position(site->GetPosition());
        Value(site->GetSeqPosition(), PositionWidth);
        Value(site->GetName(), nameWidth);
        Text(site->GetTagName());
        if (site->HasComment()) Comment(site->GetComment());
        EndRow(ManualGenotypeBlock);
    }
    EndBlock(ManualGenotypeBlock);
}

void ReportWriter::VerifiedSites(Contig& contig) {
    BeginBlock(VerifiedBlock);
    contig.StartVerifiedSites();
    // One row per verified site: the position, then its tag, then its comment if it has one.
    while (ManualSite* site = contig.GetVerifiedSite()) {
        BeginRow(VerifiedBlock);
        Position(site->GetPosition());
        Text(site->GetTagName());
        if (site->HasComment()) Comment(site->GetComment());
        EndRow(VerifiedBlock);
    }
    EndBlock(VerifiedBlock);
}

// Run lengths count consensus positions, also when the reference is shown.
void ReportWriter::Repeats(Contig& contig) {
    BeginBlock(RepeatBlock);
    contig.StartRepeatSites();
    while (RepeatSite* site = contig.GetRepeatSite()) {
        long first = 0, end = 0, unit = 0;
        site->GetRepeat(first, end, unit);
        BeginRow(RepeatBlock);
        Position(first);
        out.Append("  ");
        // end is the column just past the run, as RepeatSearch records it, so the difference of
        // the two positions is the run's length. For example, a run at consensus positions 20 to
        // 31 has end at 32 and length 12.
        Value(consensus->GetSequencePosition(end) - consensus->GetSequencePosition(first), RepeatLengthWidth);
        Text(unit);
        EndRow(RepeatBlock);
    }
    EndBlock(RepeatBlock);
}

void ReportWriter::Samples(Contig& contig) {
    BeginBlock(SampleBlock);
    // One row per read of the contig. The average quality is cast to long, which drops any
    // fraction: 37.9 is written as 37.
    contig.Begin();
    while (Sequence* read = contig.GetNext()) {
        BeginRow(SampleBlock);
        Value(read->GetName(), nameWidth);
        Value(read->GetLeftLimit(), PositionWidth);
        Value(read->GetRightLimit(), PositionWidth);
        Text(static_cast<long>(read->GetAverageQuality()));
        EndRow(SampleBlock);
    }
    EndBlock(SampleBlock);
}

// Runs of equal depth: first position, last position, depth.
void ReportWriter::Coverage(Contig& contig) {
    BeginBlock(CoverageBlock);
    Vector<long> coverage;
    contig.GetCoverage(coverage);
    long* runs = coverage.Array();
    // The vector holds one triple per run in the order first position, depth, last position; the
    // row writes them as first, last, depth. The bound skips a trailing partial triple: with 7
    // entries, rows start only at 0 and 3.
    for (long i = 0; i + 2 < coverage.Length(); i += 3) {
        BeginRow(CoverageBlock);
        Value(runs[i], PositionWidth);
        Value(runs[i + 2], PositionWidth);
        Text(runs[i + 1]);
        EndRow(CoverageBlock);
    }
    EndBlock(CoverageBlock);
}

void ReportWriter::WriteContig(Contig& contig) {
    consensus = contig.GetConsensusSequence();
    reference = contig.GetReferenceSequence();
    // The reference is used only when the run asks for one and this contig's reference is valid.
    // Otherwise positions and flanks come from the consensus alone.
    showReference = refFlag != NoReference && reference->IsValid();
    flankSource = showReference ? reference : consensus;
    // nameWidth is reset for each contig to its longest read name plus NameGap; for example, a
    // longest name of 12 gives 15. Names therefore align within a contig but not across contigs.
    nameWidth = 0;
    contig.Begin();
    while (Sequence* read = contig.GetNext())
        if (read->GetName().Length() > nameWidth) nameWidth = read->GetName().Length();
    nameWidth += NameGap;

    if (xml) {
        out.Append("\n\n  <contig>\n    <contig_name>");
        AppendXml(out, consensus->GetName());
        out.Append("</contig_name>");
        // When a reference is asked for but this contig has none, the reference line still appears
        // with None, so every contig of such a run carries one.
        if (refFlag != NoReference) {
            out.Append("\n    <reference_name>");
            if (showReference)
                AppendXml(out, reference->GetName());
            else
                out.Append("None");
            out.Append("</reference_name>");
        }
    } else {
        out.Append("\n\nBEGIN_CONTIG\n");
        out.Append(consensus->GetName());
        if (refFlag != NoReference) {
            out.Append("\nREFERENCE  ");
            out.Append(showReference ? reference->GetName() : Str("None"));
        }
    }
    // Blocks are written in BlockName order, each only when its print setting is on. The indel and
    // repeat blocks also need their detection to have been enabled for the run.
    if (parameters.PrintPoly()) SnpSites(contig);
    if (parameters.PrintGenotype()) Genotypes(contig, GenotypeBlock, false);
    if (parameters.PrintColumnGenotype()) Genotypes(contig, ColumnGenotypeBlock, true);
    if (parameters.PrintIndel() && indels) Indels(contig);
    if (parameters.PrintPolyIndel()) ManualIndelSites(contig);
    if (parameters.PrintColumnIndel()) ManualIndelCalls(contig);
    if (parameters.PrintManualGenotype()) ManualGenotypes(contig);
    if (parameters.PrintVerified()) VerifiedSites(contig);
    if (parameters.PrintRepeat() && repeats) Repeats(contig);
    if (parameters.PrintSample()) Samples(contig);
    if (parameters.PrintCoverage()) Coverage(contig);
    out.Append(xml ? "\n  </contig>" : "\nEND_CONTIG");
}

// Opens the report and leaves the command-line section open for CommandLine to fill. The rc-file
// line appears only when that name is not empty.
void ReportWriter::Header() {
    if (xml) {
        out.Append("<?xml version=\"1.0\" standalone=\"yes\"?>\n<report program=\"Quorvalix\" version=\"");
        out.Append(parameters.GetVersion());
        out.Append("\" build=\"");
        out.Append(parameters.GetBuild());
        out.Append("\">\n  <header>\n    <thumbprint>");
        out.Append(run.thumbprint);
        out.Append("</thumbprint>\n    <time>");
        AppendXml(out, run.time);
        out.Append("</time>\n    <current_dir>");
        AppendXml(out, run.currentDirectory);
        out.Append("</current_dir>");
        if (run.rcFile.Length() > 0) {
            out.Append("\n    <rc_file>");
            AppendXml(out, run.rcFile);
            out.Append("</rc_file>");
        }
        out.Append("\n  </header>\n  <command_line>");
        return;
    }
    out.Append("BEGIN_MESSAGE\n\nBEGIN_HEADER\n");
    out.Append("---------------------------------------------------------\nQUORVALIX    Version ");
    out.Append(parameters.GetVersion());
    out.Append("          Build ");
    out.Append(parameters.GetBuild());
    out.Append("\n---------------------------------------------------------\n");
    // Keys are padded to HeaderKeyWidth so that all the header values start in one column.
    out.Append("QUORVALIX_THUMBPRINT", HeaderKeyWidth, false);
    out.AppendLine(run.thumbprint);
    out.Append("TIME", HeaderKeyWidth, false);
    out.AppendLine(run.time);
    out.Append("CURRENT_DIRECTORY", HeaderKeyWidth, false);
    out.AppendLine(run.currentDirectory);
    if (run.rcFile.Length() > 0) {
        out.Append("RC_FILE", HeaderKeyWidth, false);
        out.AppendLine(run.rcFile);
    }
    out.Append("END_HEADER\n\nBEGIN_COMMAND_LINE");
}

// indent only affects the XML form. The text form always starts a new line with one blank and then
// pads the flag to SettingWidth.
void ReportWriter::BeginEntry(SettingName setting, char const* indent) {
    if (xml) {
        out.Append(indent);
        out.Append('<');
        out.Append(settings[setting].element);
        out.Append('>');
    } else {
        out.Append("\n ");
        out.Append(settings[setting].flag, SettingWidth, false);
    }
}

// The settings in force, the same entries under the same conditions in
// both layouts.
void ReportWriter::CommandLine() {
    Entry(DirSetting, run.workDirectory);
    Entry(AceSetting, parameters.GetAceFile());
    if (parameters.GetSnpFlag() == SnpOff) Entry(SnpSetting, parameters.GetSnpType());
    // Exactly one of the score and rank entries is written: rank when a rank limit is set, score
    // otherwise.
    if (run.rankLimit == 0) {
        BeginEntry(ScoreSetting);
        out.Append(static_cast<double>(parameters.GetScoreLimit()));  // each sink's own number text
        EndEntry(ScoreSetting);
    } else {
        BeginEntry(RankSetting);
        out.Append(run.rankLimit);
        EndEntry(RankSetting);
    }
    BeginEntry(QualitySetting);
    out.Append(static_cast<long>(parameters.GetQualityLimit()));
    EndEntry(QualitySetting);
    BeginEntry(WindowSetting);
    out.Append(static_cast<long>(parameters.GetWindow()));
    EndEntry(WindowSetting);
    Entry(TagSetting, run.snpTag);
    char delimiterOrLength = 0;
    long start = 0;
    parameters.GetSourceID(delimiterOrLength, start);
    // A zero delimiterOrLength means no source setting is in force, so the entry is left out.
    if (delimiterOrLength != 0) Entry(SourceSetting, SourceText(delimiterOrLength, start));
    if (parameters.GetGroupID().Length() > 0) Entry(GroupSetting, parameters.GetGroupID());
    // The reference flag chooses between the ref and refcomp entries; with any other flag neither
    // is written.
    if (refFlag == ShowReference) Entry(RefSetting, parameters.GetRefID());
    if (refFlag == CompareReference) Entry(RefCompSetting, parameters.GetRefID());
    if (parameters.DoNavFile()) {
        // In XML the nav entry is indented deeper than the other entries.
        BeginEntry(NavSetting, "\n      ");
        Text(parameters.GetNavFile());
        EndEntry(NavSetting);
    }
    out.Append(xml ? "\n  </command_line>" : "\nEND_COMMAND_LINE");
}

// The run's time in the layout the settings file's "date" key names.
char const* DatePattern(Str const& setting) {
    // Any setting other than these five gets the last pattern.
    if (setting == "YYMD") return "%Y/%M/%D %h:%m:%s";
    if (setting == "YMD") return "%y/%M/%D %h:%m:%s";
    if (setting == "MDYY") return "%M/%D/%Y %h:%m:%s";
    if (setting == "MDY") return "%M/%D/%y %h:%m:%s";
    if (setting == "DMYY") return "%D/%M/%Y %h:%m:%s";
    return "%D/%M/%y %h:%m:%s";
}

}  // namespace

void Files::WriteOutFile() {
    DiscardOnFailure discard(*this);
    FileWriter* out = &coutWriter;
    PendingOutput* output = nullptr;
    // With file output the report goes through a pending output prepared for the report file;
    // otherwise it goes to the standard-output writer.
    if (parameters->DoFileOutput()) {
        std::cerr << "Writing the output file " << outFile << "\n" << std::endl;
        output = &PrepareOutput(reportOutput, outFile);
        out = &output->Open();
    } else {
        std::cerr << "Writing to standard output.\n" << std::endl;
    }
    // run is built once, so every contig shares one time text. The writer only holds it by
    // reference, which is why it lives here until the report is done.
    ReportRun run{runTime.GetString(DatePattern(dateFormat)),
                  static_cast<long>(runTime.GetTimeT()),
                  currentDirectory,
                  workDirectory,
                  rcFile,
                  snpTag,
                  indelHetTag,
                  rankLimit};
    ReportWriter report(*out, *parameters, *this, run);
    report.Header();
    report.CommandLine();
    assembly->Begin();
    // Contigs that are not valid are left out of the report entirely.
    while (Contig* contig = assembly->GetNext())
        if (contig->IsValid()) report.WriteContig(*contig);
    report.End();
    // A report file is finished by closing its pending output. For standard output, a failed close
    // ends the run with an error rather than leaving the report silently incomplete.
    if (output) {
        output->Close();
    } else if (!coutWriter.Close()) {
        FatalError("ERROR: can not write the report to standard output: ", StandardOutput::GetErrorText());
    }
}

