/*
 * Writes PHD files in pieces to a FileWriter, in file order: header, base lines, then the end
 * lines, with WriteTag giving one tag block at a time. ParseBase reads a base line back.
 * PhdTagKeeper is a line-at-a-time state machine: Begin, then Line for each line of the section,
 * then End at the end of the file. It builds the kept text in Kept and reports each foreign tag's
 * type, comment and position as that tag closes.
 */
#include "support/phdfile.h"

#include "support/charclass.h"
#include "support/parser.h"

char const* const PhdFile::Suffix = ".phd.1";
char const* const PhdFile::OwnSource = "SOURCE: quorValix";
char const* const PhdFile::DateFormat = "%M/%D/%y %h:%m:%s";

void PhdFile::WriteBegin(FileWriter& out, Str const& name) {
    out.Append("BEGIN_SEQUENCE ");
    out.Append(name);
    out.Append("\n\nBEGIN_COMMENT\n");
}

void PhdFile::WriteComment(FileWriter& out, char const* key, Str const& value) {
    out.Append(key);
    out.Append(": ");
    out.AppendLine(value);
}

void PhdFile::WriteComment(FileWriter& out, char const* key, long value) {
    out.Append(key);
    out.Append(": ");
    out.AppendLine(value);
}

void PhdFile::WriteBeginDna(FileWriter& out) { out.Append("END_COMMENT\n\nBEGIN_DNA\n"); }

void PhdFile::WriteHeader(FileWriter& out, PhdHeader const& header) {
    WriteBegin(out, header.name);
    WriteComment(out, "CHROMAT_FILE", header.chromatFile);
    WriteComment(out, "ABI_THUMBPRINT", 0L);
    WriteComment(out, "PHRED_VERSION", header.program);
    WriteComment(out, "CALL_METHOD", header.callMethod);
    WriteComment(out, "QUALITY_LEVELS", 99L);
    WriteComment(out, "TIME", header.time);
    WriteComment(out, "TRACE_ARRAY_MIN_INDEX", 0L);
    // The highest index is one below the sample count: 1000 samples give TRACE_ARRAY_MAX_INDEX
    // 999.
    WriteComment(out, "TRACE_ARRAY_MAX_INDEX", header.samples - 1);
    WriteComment(out, "CHEM", header.chemistry);
    WriteComment(out, "DYE", header.dye);
    WriteBeginDna(out);
}

void PhdFile::WriteBase(FileWriter& out, char base, long quality, long position) {
    // The line is built in a stack buffer and handed over in one AppendByte call: 'A', 40, 123
    // gives "A 40 123\n".
    char line[3 * Str::NumberSize];
    char* p = line;
    *p++ = base;
    *p++ = ' ';
    p += Str::IntegerText(quality, p);
    *p++ = ' ';
    p += Str::IntegerText(position, p);
    *p++ = '\n';
    out.AppendByte(line, p - line);
}

void PhdFile::WriteBase(FileWriter& out, char base, Str const& quality, long position) {
    out.AppendToken(base);
    out.AppendToken(quality);
    out.AppendLine(position);
}

void PhdFile::WriteEnd(FileWriter& out, bool lineFeed) {
    // With lineFeed false, the file ends without a final line feed.
    out.Append(lineFeed ? "END_DNA\nEND_SEQUENCE\n" : "END_DNA\nEND_SEQUENCE");
}

void PhdFile::WriteTag(FileWriter& out, Str const& type, long first, long last, Str const& date,
                       Str const& comment) {
    out.Append("\nBEGIN_TAG\nTYPE: ");
    out.Append(type);
    out.Append("\n");
    out.Append(OwnSource);
    out.Append("\nUNPADDED_READ_POS: ");
    out.AppendToken(first);
    out.Append(last);
    out.Append("\nDATE: ");
    out.Append(date);
    if (comment.HasContent()) {
        out.Append("\nBEGIN_COMMENT\n");
        out.Append(comment);
        out.Append("\nEND_COMMENT");
    }
    out.Append("\nEND_TAG\n");
}

bool PhdFile::ParseBase(Str& line, char& base, long& quality, long& position) {
    Parser parser(line);
    char const* from;
    char const* to;
    if (!parser.GetToken(from, to)) return false;
    // Only the first character of the token is kept, whatever its length.
    base = *from;
    // Stops at the first missing token. A token that is present but not a number still counts as
    // found, and its value comes from the general conversion.
    return parser.GetToken(quality) && parser.GetToken(position);
}

// ---------------------------------------------------------------- tag section

void PhdTagKeeper::Begin() {
    // Only the kept text and the section flags are reset; the tag details are reset by
    // StartForeign when a foreign block begins.
    kept.Clear();
    state = Outside;
    blank = false;
    unclosed = false;
}

void PhdTagKeeper::StartForeign() {
    // Token 2 of the TYPE line: SkipToken passes "TYPE:", so "TYPE: polymorphism" gives
    // "polymorphism".
    tagType.Clear();
    Parser parser(typeLine);
    parser.SkipToken(1);
    parser.GetToken(tagType);
    tagComment.Clear();
    inComment = false;
    hasPosition = false;
    tagPosition = 0;
}

// A line inside a kept tag block: copied, and looked at for the tag's
// position and comment. True at the END_TAG line.
bool PhdTagKeeper::ForeignLine(Str const& line) {
    // The line is copied before it is tested, so the END_TAG line itself is kept too.
    kept.AppendLine(line);
    // This is tested before the comment state, so an END_TAG line inside an open comment still
    // closes the block.
    if (line.Compare("END_TAG")) {
        state = Outside;
        return true;
    }
    if (inComment) {
        if (line.Compare("END_COMMENT"))
            inComment = false;
        else
            tagComment.Append(line);
    } else if (line.Compare("BEGIN_COMMENT")) {
        inComment = true;
    } else if (line.Compare("UNPADDED_READ_POS:")) {
        // The leading number of the word after the key.
        char const* end = line.String() + line.Length();
        // Skips the first word (the key) and reads the leading number after it:
        // "UNPADDED_READ_POS: 12 40" gives 12. A later such line overwrites an earlier one.
        char const* after = CharClass::ToSpace(CharClass::ToNonSpace(line.String(), end), end);
        tagPosition = Str::ParseInteger(after, end);
        hasPosition = true;
    }
    return false;
}

bool PhdTagKeeper::Line(Str const& line) {
    // The flag is set, but the line is still handled by the current state; in a foreign block it
    // is copied like any other line.
    if (state != Outside && line.Compare("BEGIN_TAG")) unclosed = true;
    switch (state) {
    case TypeLine:
        // The TYPE line is held back, because whether the block is kept depends on the source line
        // that follows.
        typeLine = line;
        state = SourceLine;
        return false;
    case SourceLine:
        // A block with the detector's own source line is dropped, every line of it up to END_TAG.
        if (line.Compare(PhdFile::OwnSource)) {
            state = Own;
        } else {
            // Emits the empty line and the BEGIN_TAG line held back until the source was known.
            // Blank lines before a BEGIN_TAG are absorbed into this one empty line.
            kept.Append("\nBEGIN_TAG\n");
            kept.AppendLine(typeLine);
            kept.AppendLine(line);
            StartForeign();
            state = Foreign;
        }
        return false;
    case Foreign:
        return ForeignLine(line);
    case Own:
        if (line.Compare("END_TAG")) state = Outside;
        return false;
    case Outside:
        break;
    }
    // A blank line is only noted here. At most one empty line is written, and only before the next
    // kept line, so blank lines at the end disappear.
    if (!line.HasContent()) {
        blank = true;
        return false;
    }
    if (line.Compare("BEGIN_TAG")) {
        state = TypeLine;
    } else if (!line.Compare("END_SEQUENCE")) {
        if (blank) kept.AppendLine();
        kept.AppendLine(line);
    }
    blank = false;
    return false;
}

bool PhdTagKeeper::End() {
    State was = state;
    state = Outside;
    if (was != Outside) unclosed = true;
    switch (was) {
    // A block cut off here is written out as far as it was read; an own block cut off (default) is
    // dropped.
    case TypeLine:  // keep what there is of a cut-off block
        kept.Append("\nBEGIN_TAG\n");
        return false;
    case SourceLine:
        kept.Append("\nBEGIN_TAG\n");
        kept.AppendLine(typeLine);
        return false;
    case Foreign:
        // The foreign block's lines are already kept, so returning true lets the caller still
        // collect the unfinished tag.
        return true;
    default:
        return false;
    }
}
