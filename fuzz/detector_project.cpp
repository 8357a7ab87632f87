/*
 * Gives the fuzz targets two Files components. ProjectFiles is bound by Use to a model and paths
 * so that a reader can be called directly. RunFiles is kept as one static component that Restart
 * resets before each StartRun. StartRun applies the start-up defaults, the settings file, the
 * command line and the paths, then checks the resulting limits and ranks. The other functions
 * build and verify the small project, write ACE text and PHD letters for inputs, and check the
 * sites the readers made.
 */
#include "fuzz/detector_project.h"

#include "fuzz/harness.h"
#include "support/phdfile.h"
#include "detector/quorvalix.h"

// parameters must point at the member settings, which live exactly as long as the component.
ProjectFiles::ProjectFiles() {
    settings.SetRefID(".REF");
    parameters = &settings;
    verifiedTags = " verified both ";
    columnTags = " polymorphism both ";
    columnIndelTags = " indel ";
    manualTags = " genotype ";
}

// `model` is kept by address and must outlive every read that uses it.
void ProjectFiles::Use(Assembly& model, std::string const& ace, std::string const& phd, std::string const& poly) {
    assembly = &model;
    aceFile = ace.c_str();
    phdDirectory = phd.c_str();
    polyDirectory = poly.c_str();
}

// Built on first use and never changed, it holds the values of a freshly constructed RunFiles.
RunFiles const& RunFiles::Pristine() {
    static RunFiles const pristine;
    return pristine;
}

// Copies back member by member: a member that the settings or paths set but that is left out here
// would carry from one input into the next. rankThresholds has one entry for each rank from 1 to
// 5.
void RunFiles::Restart() {
    RunFiles const& p = Pristine();
    assembly = p.assembly;
    parameters = p.parameters;
    rcFile = p.rcFile;
    columnTags = p.columnTags;
    verifiedTags = p.verifiedTags;
    manualTags = p.manualTags;
    columnIndelTags = p.columnIndelTags;
    indelHetTag = p.indelHetTag;
    for (int k = 0; k < 5; ++k) rankThresholds[k] = p.rankThresholds[k];
    dateFormat = p.dateFormat;
    rankLimit = p.rankLimit;
    doUpdate = p.doUpdate;
    snpTag = p.snpTag;
    verbosity = p.verbosity;
    workDirectory = p.workDirectory;
    editDirectory = p.editDirectory;
    phdDirectory = p.phdDirectory;
    polyDirectory = p.polyDirectory;
    aceFile = p.aceFile;
    navFile = p.navFile;
    outFile = p.outFile;
    tempFile = p.tempFile;
}

void StartRun(Str const* commandLine) {
    Assembly model;
    Parameters settings;
    Quorvalix::SetStartUpDefaults(settings);
    static RunFiles files;
    // Restart comes before Initialize, so each input starts from the pristine members.
    files.Restart();
    // After a refused start, none of the checks below need to hold.
    if (Refused([&] {
            files.Initialize(&model, &settings);
            if (commandLine) settings.ParseFlags("COMMAND LINE ", *commandLine);
            files.SetParameters();
        }))
        return;
    long rankLimit = settings.GetRankLimit();
    if (rankLimit < 0 || rankLimit > 6) Finding("a rank limit outside 0 to 6");
    float limit = settings.GetScoreLimit();
    // For rank limit 3, the score limit must equal the float of Threshold(3), which is
    // rankThresholds[2]. Limits 0 and 6 fall to the range check, whose negated form also catches
    // NaN.
    if (rankLimit >= 1 && rankLimit <= 5) {
        if (limit != static_cast<float>(files.Threshold(rankLimit))) Finding("a score limit not its rank's threshold");
    } else if (!(limit >= 0.0f && limit <= 99.0f)) {
        Finding("a score limit outside 0 to 99");
    }
    if (settings.GetVerbosity() < 0 || settings.GetVerbosity() > 2) Finding("a verbosity outside 0 to 2");
    // Scores from -1 to 100 step one past each end of 0 to 99, so the edges must get a rank too.
    for (int score = -1; score <= 100; ++score) {
        int rank = files.GetScore(score, true);
        if (rank < 1 || rank > 6) Finding("a rank outside 1 to 6");
    }
}

void MakeProject() {
    WriteFuzzFile(FuzzSubfolder("edit_dir") + "a.ace.1", "AS 0 0\n");
    FuzzSubfolder("phd_dir");
    FuzzSubfolder("poly_dir");
}

void CheckProject(char const* settingsFile) {
    if (settingsFile)
        ExpectEntries(FuzzFolder(), {"home", "edit_dir", "phd_dir", "poly_dir", settingsFile});
    else
        ExpectEntries(FuzzFolder(), {"home", "edit_dir", "phd_dir", "poly_dir"});
    ExpectEntries(FuzzFolder() + "edit_dir/", {"a.ace.1"});
    ExpectEntries(FuzzFolder() + "phd_dir/", {});
    ExpectEntries(FuzzFolder() + "poly_dir/", {});
    ExpectEntries(FuzzFolder() + "home/", {});
}

// For bases "acgt", n is "4". The contig line reads "CO C1 4 2 1 U", both AF lines place their
// read at column 1, and each QA line "QA 1 4 1 4" keeps all four bases.
std::string TwoReadAce(std::string const& bases, std::string const& forwardPhd, std::string const& complementedPhd) {
    std::string n = std::to_string(bases.size());
    std::string ace = "AS 1 2\n\nCO C1 " + n + " 2 1 U\n" + bases + "\n\nBQ\n20\n\nAF f U 1\nAF r C 1\n";
    for (char const* read : {"f", "r"})
        ace += std::string("\nRD ") + read + " " + n + " 0 0\n" + bases + "\n\nQA 1 " + n + " 1 " + n +
               "\nDS CHROMAT_FILE: " + read + " PHD_FILE: " + (*read == 'f' ? forwardPhd : complementedPhd) +
               " TIME: Mon Jan  2 10:10:10 2006\n\n";
    return ace;
}

std::string BaseLetters(std::string const& text, std::vector<long>* positions) {
    std::string bases;
    // BEGIN_DNA counts only at the text's start or after a line end, and at then moves to the end
    // of that line. Without BEGIN_DNA the loop is skipped.
    std::size_t at = text.compare(0, 9, "BEGIN_DNA") == 0 ? 0 : text.find("\nBEGIN_DNA");
    if (at != std::string::npos) at = text.find('\n', at + 1);
    // The 100000 cap bounds the letters taken from one text. Without END_DNA, the loop ends at the
    // text's last line end.
    while (at != std::string::npos && at + 1 < text.size() && bases.size() < 100000) {
        std::size_t start = at + 1;
        at = text.find('\n', start);
        std::string line = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (line.compare(0, 7, "END_DNA") == 0) break;
        // Blank lines give neither a letter nor a position.
        if (line.find_first_not_of(" \t\r\v\f") == std::string::npos) continue;
        char letter = line[0];
        // A line such as "x 20 100" gives 'n'.
        bases += std::string("acgtnACGTN").find(letter) == std::string::npos ? 'n' : letter;
        if (positions) {
            Str parsed(line.c_str());
            char base = 0;
            long quality = 0, position = 0;
            // A line that fails to parse still adds 0, so there is one position per letter.
            positions->push_back(PhdFile::ParseBase(parsed, base, quality, position) ? position : 0);
        }
    }
    if (bases.empty()) {
        bases = "n";
        // The lone "n" gets position 0, so the letters and positions keep the same length.
        if (positions) positions->assign(1, 0);
    }
    return bases;
}

void CheckSites(Assembly& model) {
    model.Begin();
    while (Contig* contig = model.GetNext()) {
        long columns = contig->GetColumnCount();
        auto inContig = [columns](ManualSite* site) {
            long start = 0;
            long end = 0;
            site->GetPositions(start, end);
            // Positions are 0-based columns, so end must be below the column count.
            if (start < 0 || end < start || end >= columns) Finding("a consensus tag site outside its contig");
        };
        contig->StartVerifiedSites();
        while (ManualSite* site = contig->GetVerifiedSite()) inContig(site);
        contig->StartManualIndels();
        while (ManualSite* site = contig->GetManualIndel()) inContig(site);
        contig->StartManualGenotypes();
        while (ManualGenotype* site = contig->GetManualGenotype()) {
            Sequence* read = nullptr;
            contig->Begin();
            // Reads are matched by name; when two share a name, the last one wins.
            while (Sequence* s = contig->GetNext())
                if (s->GetName() == site->GetName()) read = s;
            if (!read) Finding("a manual genotype of no read");
            if (site->GetSeqPosition() < 1 || site->GetSeqPosition() > read->GetLength())
                Finding("a manual genotype outside its read");
        }
    }
}
