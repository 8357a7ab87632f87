// Files::ReadSequenceFiles: fills every read of the valid contigs from its
// PHD file (calls, qualities, peak positions, tags) and its POLY file
// (secondary peaks, areas, channel amplitudes).
#include <cerrno>
#include <climits>
#include <iostream>
#include <vector>

#include "support/charclass.h"
#include "detector/contig.h"
#include "support/fatalerror.h"
#include "detector/files.h"
#include "support/phdfile.h"
#include "support/polyfile.h"
#include "detector/readfailure.h"
#include "detector/replacement.h"

// Reads the PHD and POLY files of one read after another through the one
// file reader of the run.
class SequenceFileReader {
public:
    SequenceFileReader(FileReader& reader, Str const& phdDirectory, Str const& polyDirectory,
                       Str const& manualTags, long verbosity, bool rewriting)
        : reader(reader),
          phdDirectory(phdDirectory),
          polyDirectory(polyDirectory),
          manualTags(manualTags),
          verbosity(verbosity),
          rewriting(rewriting) {}

    void ReadPhdFile(Contig& contig, Sequence& read);
    void ReadPolyFile(Sequence& read);

private:
    void AddManualGenotype(Contig& contig, Sequence& read);
    // A format error: the message, then the file and line on the same line.
    [[noreturn]] void FormatError(Str const& message, char const* kind, Str const& path);
    // A read that failed ends the run: the data would be incomplete.
    void CheckRead(Str const& path);
    // A POLY format error: "ERROR: WHAT in POLY file PATH", then as above.
    [[noreturn]] void PolyError(Str const& what, Str const& path);
    // A POLY line that stops before a field read, or holds no number or no
    // base letter there.
    [[noreturn]] void PolyFault(PolyFile::Parse fault, Str const& path);
    // The next base line of a POLY file, blank lines passed over; false at
    // the end of the file and at a last line without its line end, which a
    // writer stopped in the middle of the line leaves.
    bool GetPolyLine();

    FileReader& reader;
    Str const& phdDirectory;
    Str const& polyDirectory;
    Str const& manualTags;
    long verbosity;
    bool rewriting;  // the PHD files are rewritten from what is read here
    Str line;
    PhdTagKeeper keeper;
    // The POLY values of the read being read, by read base; handed to the
    // read only once the file has proved whole.
    std::vector<SiteData> polySites;
};

// Positions, qualities and areas are held in ints by the read model; a
// number beyond them is refused, never wrapped.
static bool IsInt(long value) { return value >= INT_MIN && value <= INT_MAX; }

void SequenceFileReader::FormatError(Str const& message, char const* kind, Str const& path) {
    long lineNumber = reader.GetLineNumber();
    reader.Close();
    // A read that failed ended the file early: its content is not at fault.
    ::CheckRead(reader, path);
    FatalError(message, "ERROR: invalid ", kind, " file ", path, ", line ", lineNumber);
}

void SequenceFileReader::CheckRead(Str const& path) {
    if (!reader.HasFailed()) return;
    reader.Close();
    ::CheckRead(reader, path);
}

void SequenceFileReader::ReadPhdFile(Contig& contig, Sequence& read) {
    // The file is rewritten later: its name must not lead out of the PHD
    // directory.
    Str name = read.GetPhdFile();
    if (name.Length() == 0) FatalError("ERROR: the ACE file names no PHD file for read ", read.GetName());
    if (!PhdFile::IsFileName(name))
        FatalError("ERROR: the PHD file ", name, " of read ", read.GetName(), " lies outside the PHD directory");
    Str path = phdDirectory + name;
    switch (reader.OpenRegular(path)) {
    case FileReader::Opened: break;
    case FileReader::NotOpened: OpenFailure("ERROR: cannot open the PHD file ", path, reader);
    case FileReader::NotRegular: FatalError("ERROR: cannot open the PHD file ", path, ": not a regular file");
    case FileReader::StatusFailed: ReadFailure(path, reader.GetError());
    }
    if (verbosity == 2) std::cerr << "    Reading file " << path << std::endl;

    Str header;
    bool begun = false;
    while (reader.GetLine(line)) {
        if (PhdFile::IsBeginDna(line)) {
            begun = true;
            break;
        }
        header.AppendLine(line);
    }
    if (!begun || reader.IsEndOfFile()) FormatError(Str("ERROR: invalid PHD file ") + path, "PHD", path);
    read.SetPhdHeader(header);

    long length = read.GetLength();
    long i = 1;
    SiteData data;
    data.Clear();
    bool dnaEnded = false;
    while (reader.GetTextLine(line)) {
        if (PhdFile::IsEndDna(line)) {
            dnaEnded = true;
            break;
        }
        if (i > length)
            FormatError(Str("ERROR: sequence in PHD file ") + path + " is longer than in ACE file.", "PHD", path);
        if (!PhdFile::ParseBase(line, data.base, data.quality, data.peakPosition))
            FormatError(Str("ERROR: Missing data in PHD file ") + path, "PHD", path);
        // Qualities and positions are written back as read: refuse what the
        // read model cannot hold exactly.
        if (!IsInt(data.quality) || !IsInt(data.peakPosition))
            FormatError(Str("ERROR: number out of range in PHD file ") + path, "PHD", path);
        read.SetPhdSite(static_cast<int>(i), data);
        ++i;
    }
    if (i <= length)
        FormatError(Str("ERROR: sequence in PHD file ") + path + " is shorter than in ACE file.", "PHD", path);
    // Without it the file was cut short, maybe inside its last base line.
    if (!dnaEnded) FormatError(Str("ERROR: no END_DNA line in PHD file ") + path, "PHD", path);

    keeper.Begin();
    while (reader.GetLine(line))
        if (keeper.Line(line)) AddManualGenotype(contig, read);
    if (keeper.End()) AddManualGenotype(contig, read);
    CheckRead(path);
    // The file is written back from what was read here: a NUL byte would
    // cut a line of it short.
    if (rewriting) Replacement::CheckSource(reader, path);
    // A rewrite from a damaged tag section would bury the lines after the
    // open block inside it, or lose them.
    if (rewriting && keeper.HasUnclosedTag())
        FormatError(Str("ERROR: a tag block in PHD file ") + path + " has no END_TAG line.", "PHD", path);
    read.SetPhdTags(keeper.Kept());
    reader.Close();
}

// A foreign tag has ended: of a manual-genotype type and with a position,
// it fixes the read's genotype at that base.
void SequenceFileReader::AddManualGenotype(Contig& contig, Sequence& read) {
    if (!keeper.HasTagPosition()) return;
    Str type = keeper.TagType();
    Str key(" ");
    key.Append(type);
    key.Append(' ');
    if (!manualTags.Contains(key)) return;
    long position = keeper.TagPosition();
    long length = read.GetLength();
    if (position < 1 || position > length) {
        std::cerr << "WARNING: the " << type << " tag at position " << position << " of read " << read.GetName()
                  << " lies outside the read - skipping it." << std::endl;
        return;
    }
    long base = read.GetComplement() ? length - position + 1 : position;
    contig.AddManualGenotype(
        new ManualGenotype(read.GetAlignedPosition(base), position, read.GetName(), type, keeper.TagComment()));
}

// Complement of an upper-case letter: A and T swap, C and G swap.
static char const complementLetters[] = "TBGDEFCHIJKLMNOPQRSAUVWXYZ";

bool SequenceFileReader::GetPolyLine() {
    for (;;) {
        long lineEnds = reader.GetLineNumber();
        if (!reader.GetLine(line)) return false;
        if (reader.GetLineNumber() == lineEnds) return false;
        char const* text = line.String();
        if (CharClass::ToNonSpace(text, text + line.Length()) != text + line.Length()) return true;
    }
}

// A number of a POLY line the read model holds as it stands: 0 or more
// (-1 too where `placeholder`: writers put it for a peak or area that is
// not there), up to the largest int.
static bool InRange(long value, bool placeholder = false) {
    return value >= (placeholder ? -1 : 0) && value <= INT_MAX;
}

void SequenceFileReader::PolyError(Str const& what, Str const& path) {
    FormatError(Str("ERROR: ") + what + " in POLY file " + path, "poly", path);
}

void SequenceFileReader::PolyFault(PolyFile::Parse fault, Str const& path) {
    PolyError(fault == PolyFile::NotANumber ? "not a number"
              : fault == PolyFile::NotABase ? "not a base letter"
                                            : "missing data",
              path);
}

void SequenceFileReader::ReadPolyFile(Sequence& read) {
    Str path = polyDirectory + read.GetName() + PolyFile::Suffix;
    // A read without its POLY file (none there, or no regular file) is left
    // out; one the system fails to open (an I/O error, no permission) stops
    // the run: its read would be left out without a word of why.
    switch (reader.OpenRegular(path)) {
    case FileReader::Opened: break;
    case FileReader::NotOpened:
        if (reader.GetError() != ENOENT) ReadFailure(path, reader.GetError());
        [[fallthrough]];
    case FileReader::NotRegular:
        std::cerr << "    Unable to open file " << path << " - skipping.\n";
        read.SetValid(false);
        return;
    case FileReader::StatusFailed: ReadFailure(path, reader.GetError());
    }
    if (verbosity == 2) std::cerr << "    Reading file " << path << std::endl;

    // A file that is there must begin with its header: a base line taken
    // for one would scale every amplitude by its numbers. A first line
    // without its line end is a file cut short: it joins no base below.
    double factors[4] = {1.0, 1.0, 1.0, 1.0};
    if (GetPolyLine()) {
        PolyFile::Parse header = PolyFile::ParseHeader(line, factors);
        if (header == PolyFile::OutOfRange) PolyError("number out of range", path);
        if (header != PolyFile::Parsed) PolyError("no header line", path);
    }

    // The lines come in trace order: a complemented read is walked from its
    // last base down, and its bases are named by their number in the trace.
    // A base that no line joins at its peak keeps the cleared values; but a
    // line must lie between the peaks of the bases before and after it
    // (other base callers list a peak a sample or two beside the base's),
    // or the base has no line at all: one was lost from the file.
    long length = read.GetLength();
    bool complement = read.GetComplement();
    long step = complement ? -1 : 1;
    long i = complement ? length : 1;
    SiteData cleared;
    cleared.Clear();
    polySites.assign(static_cast<size_t>(length + 1), cleared);
    long joined = 0;  // bases that a line gave values
    long previousPeak = LONG_MIN;  // of the base before i in trace order
    bool near = false;  // a line passed over lay between that peak and i's
    while (i >= 1 && i <= length && GetPolyLine()) {
        Parser parser(line);
        long position = 0;
        PolyFile::Parse parsed = PolyFile::ParsePosition(parser, position);
        if (parsed != PolyFile::Parsed) PolyFault(parsed, path);
        if (!InRange(position)) PolyError("number out of range", path);
        long peak = 0;
        while (i >= 1 && i <= length) {
            peak = read.GetCoordinate(i);
            if (position <= peak) break;
            bool last = i + step < 1 || i + step > length;  // a line after it is its own
            if (!near && !last && position >= read.GetCoordinate(i + step)) {
                Str what("no line for base ");
                what.Append(complement ? length - i + 1 : i);
                PolyError(what, path);
            }
            previousPeak = peak;
            near = false;
            i += step;
        }
        if (i < 1 || i > length) break;
        if (position < peak) {  // a line of no base
            near = near || position > previousPeak;
            continue;
        }

        PolyLine values;
        parsed = PolyFile::ParseRest(parser, factors, values);
        if (parsed != PolyFile::Parsed) PolyFault(parsed, path);
        bool inRange = InRange(values.calledArea, true) && InRange(values.uncalledPosition, true) &&
                       InRange(values.uncalledArea, true);
        for (long amplitude : values.amplitudes) inRange = inRange && InRange(amplitude);
        if (!inRange) PolyError("number out of range", path);
        SiteData& data = polySites[static_cast<size_t>(i)];
        data.quality = 0;
        data.calledArea = static_cast<float>(values.calledArea);
        data.base = values.uncalledBase;
        if (complement && data.base >= 'A' && data.base <= 'Z') data.base = complementLetters[data.base - 'A'];
        data.peakPosition = values.uncalledPosition;
        data.uncalledArea = static_cast<float>(values.uncalledArea);
        for (int k = 0; k < 4; ++k)
            data.channelAmplitudes[complement ? 3 - k : k] = values.amplitudes[k];
        ++joined;
        previousPeak = peak;
        near = false;
        i += step;
    }
    CheckRead(path);
    reader.Close();
    // A file that gives the read nothing, or stops short of its last base
    // in trace order (a writer stopped while it wrote), would pass for
    // peaks that are not there: the read goes on as one without its file.
    if (length > 0 && (joined == 0 || (i >= 1 && i <= length))) {
        std::cerr << "    POLY file " << path
                  << (joined == 0 ? " gives none of the read's bases a value" : " ends before the read's last base")
                  << " - skipping.\n";
        read.SetValid(false);
        return;
    }
    for (long k = 1; k <= length; ++k) read.SetPolySite(static_cast<int>(k), polySites[static_cast<size_t>(k)]);
}

void Files::ReadSequenceFiles() {
    std::cerr << "Reading the PHD and POLY files." << std::endl;
    SequenceFileReader files(reader, phdDirectory, polyDirectory, manualTags, verbosity, doUpdate);
    assembly->Begin();
    while (Contig* contig = assembly->GetNext()) {
        if (!contig->IsValid()) {
            std::cerr << "  " << contig->GetName() << " is an invalid contig. Skipping." << std::endl;
            continue;
        }
        std::cerr << "  Reading information for contig " << contig->GetName() << std::endl;
        progress.Set(contig->Length(), 100.0);
        progress.Begin();
        contig->Begin();
        while (Sequence* read = contig->GetNext()) {
            if (verbosity < 2) progress.Next();
            files.ReadPhdFile(*contig, *read);
            files.ReadPolyFile(*read);
        }
    }
}
