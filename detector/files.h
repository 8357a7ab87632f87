// Project-file component of the variant detector: the settings file, the
// directory layout and file names of a run, and the state shared by the
// readers and writers of the project files.
#ifndef DETECTOR_FILES_H
#define DETECTOR_FILES_H

#include <regex.h>

#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/ctime.h"
#include "support/fileio.h"
#include "detector/pendingoutput.h"
#include "support/progress.h"
#include "detector/replacement.h"
#include "support/str.h"

class Assembly;
class Contig;
class Parameters;
class PhdTagKeeper;
class Sequence;

class OutputFiles;

class Files {
public:
    Files();
    ~Files();
    Files(Files const&) = delete;
    Files& operator=(Files const&) = delete;

    // Keeps the two pointers, then finds and reads ".quorvalixrc".
    void Initialize(Assembly* assembly, Parameters* parameters);
    // Copies settings into the component, resolves and checks every path.
    void SetParameters();
    // The score itself, or its rank 1 to 6 when asked or when ranks are on.
    int GetScore(int score, bool asRank) const;
    // Full name of an output: a bare name lies in the edit directory, a
    // name with a path is taken from the current directory, and its
    // directory must be writable. `message` begins the error for a name
    // that ends in '/'.
    Str ResolveFile(Str const& name, char const* message);
    // The names SetParameters resolved.
    Str const& GetWorkDirectory() const { return workDirectory; }
    Str const& GetEditDirectory() const { return editDirectory; }
    Str const& GetPhdDirectory() const { return phdDirectory; }
    Str const& GetPolyDirectory() const { return polyDirectory; }
    Str const& GetAceFileName() const { return aceFile; }
    Str const& GetOutFileName() const { return outFile; }
    Str const& GetCurrentDirectory() const { return currentDirectory; }
    // Where the settings file is looked for, in order.
    std::vector<Str> GetSettingsFilePaths() const;

    void ReadAceFile();
    // Before anything is written: neither the report nor the navigation
    // file, where the run writes them, is the ACE file or a PHD or POLY
    // file of a read of the assembly, they are not one file, and each can
    // be made. Prints the fault and throws 1.
    void CheckOutputs();
    // Before the project is rewritten: makes the report and the navigation
    // file the run writes, each under a hidden name until it is complete,
    // so that one that cannot be made ends the run (prints the file and
    // throws 1) with the project as it was.
    void OpenOutputs();
    void ReadSequenceFiles();

    // The detector's findings written back as tags: consensus tags in the
    // ACE file, read tags in every PHD file of the valid contigs. Each
    // rewrite first drops the tags of an earlier run.
    void UpdateAceFile();
    void UpdatePhdFiles();
    // Removes the detector's tags from the ACE file and from every PHD
    // file it names.
    void ClearTags();
    // The sites as consensus regions, when the navigation file is on.
    void WriteNavFile();
    // The report, text or XML, to its file or to standard output.
    void WriteOutFile();
    // The new versions that the writers above (or ClearTags) made, each
    // complete under its hidden name, put in place of their files: the ACE
    // file, the PHD files, the navigation file, the report. Until the first
    // is renamed a failure leaves every file as it was.
    void ReplaceFiles();
    // Removes the new versions not yet in place, and the hidden report and
    // navigation file. Each of the writers above, and ReplaceFiles, does
    // so when it fails, so that a failed run leaves the files it found.
    void DiscardFiles();

    // One tag from the tag members, appended to the writer.
    void WriteAceTag(long first, long last);
    void WritePhdTag(long first, long last);

protected:
    // Held through a step that writes: when the step fails (an exception
    // passes), DiscardFiles.
    class DiscardOnFailure {
    public:
        explicit DiscardOnFailure(Files& files) : files(files), failing(std::uncaught_exceptions()) {}
        ~DiscardOnFailure() {
            if (std::uncaught_exceptions() > failing) files.DiscardFiles();
        }
        DiscardOnFailure(DiscardOnFailure const&) = delete;
        DiscardOnFailure& operator=(DiscardOnFailure const&) = delete;

    private:
        Files& files;
        int failing;  // exceptions on their way when the step began
    };

    void ReadSettingsFile();
    // Applies one line; false when it holds no known key or a key that
    // names a directory, a file or a tag type lacks its value. "flag" lines
    // are gathered into `flags`.
    bool ReadSettingsLine(Str& flags);
    // Prints the failed test and throws 1.
    void CheckDirectory(Str const& path, bool read, bool write);
    void FindAceFile();
    // The report and the navigation file, those of them the run writes.
    OutputFiles Outputs() const;
    // The run's temporary name for a rewrite of a file: the same in every
    // directory; Replacement makes the file in the target's directory, the
    // name followed by a number.
    Str TempName() const;
    // A new version of the project file at `path`, opened for the writer
    // and kept, once complete, until ReplaceFiles.
    Replacement& NewVersion(Str const& path);
    // Every file the update will replace may be replaced.
    void CheckUpdateTargets();
    // The permission bits the check found for a file (checked now when it
    // was not checked before).
    int TargetMode(Str const& path);
    void WriteAceTags(Contig& contig);
    void WritePhdTags(Contig& contig, Sequence& read);
    void WriteGenotypeTags(Contig& contig, Sequence& read);
    bool SetGenotypeTag(Sequence& read);
    void WriteIndelTags(Contig& contig, Sequence& read);
    void WriteManualIndelTags(Contig& contig, Sequence& read);
    void WriteDataNeededTags(Sequence& read);
    void WritePhdHead(Sequence& read);
    void ReadClearedPhdFile(Str const& path, PhdTagKeeper& keeper);
    void ClearPhdFile(Str const& path);
    // The report or the navigation file at `path`, made now unless
    // OpenOutputs made it.
    static PendingOutput& PrepareOutput(std::optional<PendingOutput>& output, Str const& path);

    Assembly* assembly;
    Directory directory;
    FileReader reader;
    FileWriter writer;
    CoutWriter coutWriter;
    Str line;
    Str token;
    Parser parser;
    CTime runTime;
    Progress progress;
    Parameters* parameters;
    Str currentDirectory;
    Str workDirectory;
    Str editDirectory;
    Str phdDirectory;
    Str polyDirectory;
    Str rcFile;
    Str aceFile;
    Str navFile;
    Str outFile;
    Str tempFile;
    Str snpTag;
    // Blank-framed type lists: " type1 type2 ".
    Str columnTags;
    Str verifiedTags;
    Str manualTags;
    Str columnIndelTags;
    Str indelHetTag;
    long rankThresholds[5];
    long rankLimit;
    bool doUpdate;
    long verbosity;
    regex_t groupRegex;
    bool groupRegexOn;  // groupRegex holds a compiled expression to release
    Str tagContig;
    Str tagType;
    Str tagDate;
    Str tagComment;
    Str dateFormat;
    std::unordered_map<std::string, int> targetModes;  // by path, from CheckUpdateTargets
    std::optional<PendingOutput> reportOutput;
    std::optional<PendingOutput> navOutput;
    // The project files' new versions, in the order they are put in place.
    // Declared after the writer: one still being written closes it as it
    // goes.
    std::deque<Replacement> rewrites;
    long tempNumber = 0;  // the first number tried for the next temporary file
};

#endif
