/*
 * Runs one export in a fixed order. It parses the command line and finds and parses the report. It
 * takes the ACE file and the quality, window, group and reference settings from the report into
 * the detector's Parameters. It then reads the ACE and sequence files, re-calls each valid contig,
 * builds the CallSet, and writes the FASTA file, the VCF file and the page. Parameters, Files and
 * Assembly are shared state: Files is set up from Parameters, and SetParameters is called again
 * after each change so that its paths follow. CheckOutputs runs before any output is written.
 */
#include "export/exporter.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstring>
#include <iostream>

#include "export/callbuilder.h"
#include "export/chromatogram.h"
#include "support/commandline.h"
#include "support/ctime.h"
#include "export/fastawriter.h"
#include "support/fatalerror.h"
#include "support/fatalsignal.h"
#include "export/htmlpage.h"
#include "export/leftoutreads.h"
#include "detector/outputfiles.h"
#include "support/pendingfile.h"
#include "support/phdfile.h"
#include "support/polyfile.h"
#include "detector/quorvalix.h"
#include "export/reportreader.h"
#include "support/standardoutput.h"
#include "support/strtext.h"
#include "export/vcfwriter.h"
#include "support/wholefile.h"

char const* const Exporter::Version = "1.00";
char const* const Exporter::Build = "2026.12.12";
char const* const Exporter::Program = "quorvalix-export";

namespace {

// A report is text of a few megabytes; more than this is no report.
uint64_t const MaxReportSize = uint64_t(1) << 30;

}  // namespace

Exporter::Exporter() {
    InstallSignalExit(Quorvalix::ContactLine);
    // The parameters start from the detector's start-up defaults; the report's settings override
    // some of them later.
    Quorvalix::SetStartUpDefaults(parameters);
}

void Exporter::ShowHelp() {
    std::cerr << "quorvalix-export [options]\n\n"
                 "Reads a project after a quorvalix run and writes its findings as a VCF file\n"
                 "and as a page of every read's trace at every call.\n\n"
                 " -dir DIR       the project directory (default: the current one, or the\n"
                 "                project of the edit directory it is started in)\n"
                 " -report FILE   the report of the run, text or XML (default: the file\n"
                 "                quorvalix -output writes, edit_dir/quorvalix.out)\n"
                 " -vcf [FILE]    write the VCF file (default edit_dir/quorvalix.vcf;\n"
                 "                - for standard output)\n"
                 " -html [FILE]   write the page of traces (default edit_dir/quorvalix.html;\n"
                 "                - for standard output)\n"
                 " -fasta [FILE]  write the sequences the VCF positions count in\n"
                 "                (default edit_dir/quorvalix.fasta; - for standard output)\n"
                 " -flank N       bases drawn on each side of a call (1 - 50, default 10)\n"
                 " -help (-h)     print this information\n"
                 " -version       print the version\n\n"
                 " Without -vcf and -html the VCF file and the page are written.\n"
                 " A FILE without a '/' lies in the edit directory; one with a path is taken\n"
                 " from the current directory.\n"
              << CommandLine::Rule() << "\n"
              << std::endl;
}

bool Exporter::Run(int argc, char** argv) {
    std::cerr << "\nQUORVALIX-EXPORT  Version " << Version << std::endl;
    CommandLine line(argc, argv);
    // When the command line is answered by itself (the help lambda is given for that), the run
    // ends here with true and reads nothing.
    if (line.Answers(Build, [] { ShowHelp(); })) return true;
    options.Parse(line.GetWords());
    files.Initialize(&assembly, &parameters);
    // -dir goes through the detector's own flag parser, so the project directory is resolved as
    // the detector resolves it.
    if (!options.directory.empty()) parameters.ParseFlags("COMMAND LINE ", Str(" -dir ") + options.directory.c_str());
    // The report names the ACE file; until it is read, a name that asks no
    // search of the edit directory.
    parameters.SetAceFile(Str("."));
    // Files recomputes its paths from the settings so far; ReportPath depends on the edit
    // directory and out-file name they give.
    files.SetParameters();

    std::string reportPath = ReportPath();
    RunReport report = ReadReport(reportPath);
    UseReportSettings(report, reportPath);
    ReadProject();
    try {
        // Joins the report with the assembly and the PHD directory. A ProjectFault means the
        // report speaks of things this project does not hold, and that is fatal.
        calls = CallBuilder(report, assembly, Text(files.GetPhdDirectory())).Build();
    } catch (ProjectFault const& fault) {
        FatalError("ERROR: the report ", reportPath, " does not belong to the project of ", files.GetAceFileName(),
                   ": ", fault.message);
    }
    calls.workDirectory = Text(files.GetWorkDirectory());
    calls.reportPath = reportPath;
    calls.aceFile = Text(files.GetAceFileName());
    calls.chromatDirectory = calls.workDirectory + "chromat_dir/";
    calls.version = report.version;
    calls.build = report.build;
    calls.time = report.time;
    calls.settings = report.settings;
    // Scores count as ranks whenever the report records a -rank setting, whatever its value.
    calls.ranks = report.Setting("-rank") != nullptr;
    LeftOutReads leftOut(files.GetPhdDirectory(), parameters.GetRefID(), parameters.GetGroupID());
    // A failure here only warns: the outputs are still written, just without naming the left-out
    // reads.
    if (!leftOut.Find(assembly, calls.leftOut))
        std::cerr << "WARNING: " << leftOut.Problem() << "; the reads the assembly left out are not named"
                  << std::endl;

    // An output that is off gets an empty path, so its comparisons with "-" below stay false.
    vcfPath = OutputPath(options.vcf, "quorvalix.vcf");
    htmlPath = OutputPath(options.html, "quorvalix.html");
    fastaPath = OutputPath(options.fasta, "quorvalix.fasta");
    // Every output is checked before any is written.
    CheckOutputs(reportPath);

    if (options.fasta.on) Write(fastaPath, FastaWriter::Text(calls), "FASTA file");
    if (options.vcf.on) {
        CTime now;
        // The VCF file names the FASTA file only when that file goes to disk; FASTA on standard
        // output has no path to name.
        std::string fasta = options.fasta.on && fastaPath != "-" ? fastaPath : std::string();
        VcfWriter vcf(calls, Text(now.GetString("%Y%M%D")), std::string(Program) + " " + Version, fasta);
        Write(vcfPath, vcf.Text(), "VCF file");
    }
    // Stays true when no page is asked for, so only traces that could not be drawn or files that
    // could not be written make Run answer false.
    bool drawn = true;
    if (options.html.on) {
        HtmlPage page(calls, options.flank);
        if (htmlPath == "-") {
            drawn = page.Write(std::cout);
            CheckStandardOutput("page");
        } else {
            std::cerr << "Writing the page " << htmlPath << std::endl;
            // Page failures do not end the run: Write reports each one on standard error and
            // answers false.
            drawn = page.Write(htmlPath);
        }
    }
    // Comes after every output, so the warning is the last thing on standard error.
    NameLeftOutReads();
    return drawn;
}

// Last on standard error, where it is read: the reads the run did not
// analyse. A warning: the outputs are right for the reads that were.
void Exporter::NameLeftOutReads() const {
    if (calls.leftOut.empty()) return;
    size_t count = calls.leftOut.size();
    std::cerr << "WARNING: " << count << (count == 1 ? " read" : " reads") << " of " << files.GetPhdDirectory()
              << " left out of the assembly: no contig of " << calls.aceFile << " holds "
              << (count == 1 ? "it" : "them") << " with another read, so " << (count == 1 ? "it has" : "they have")
              << " no call at all (which is not a wild type)" << std::endl;
    for (std::string const& name : calls.leftOut) std::cerr << "WARNING: left out: " << name << std::endl;
}

std::string Exporter::ReportPath() const {
    // With no -report, the detector's default output file is used. An absolute name stays as it
    // is, a name with a '/' counts from the current directory, and a bare name lies in the edit
    // directory. For example, "runs/q.out" becomes the current directory followed by "runs/q.out".
    std::string name = options.report;
    if (name.empty()) return Text(files.GetOutFileName());
    if (name[0] == '/') return name;
    if (name.find('/') != std::string::npos) return Text(files.GetCurrentDirectory()) + name;
    return Text(files.GetEditDirectory()) + name;
}

RunReport Exporter::ReadReport(std::string const& path) const {
    std::string text;
    int error = 0;
    // The size limit keeps an oversized or non-regular file from being read whole; each outcome
    // other than success is fatal with its own message.
    WholeFile::Found found = WholeFile::Read(path.c_str(), MaxReportSize, text, error);
    if (found == WholeFile::Missing)
        FatalError("ERROR: there is no report ", path,
                   " (quorvalix writes it with -output; name another one with -report)");
    if (found == WholeFile::Refused) FatalError("ERROR: the report ", path, " is not a regular file of a report's size");
    if (found == WholeFile::Failed) FatalError("ERROR: can not read the report ", path, ": ", std::strerror(error));
    // The check comes before parsing, so a wrong file gets a plain message instead of a parse
    // fault at some line.
    if (!ReportReader::IsReport(text))
        FatalError("ERROR: ", path, " is no quorvalix report: it begins with neither BEGIN_MESSAGE nor an XML report");
    try {
        return ReportReader::Parse(text);
    } catch (ReportFault const& fault) {
        FatalError("ERROR: invalid report ", path, ", line ", fault.line, ": ", fault.message);
    }
}

// The settings of the run that decide what the readers build: the ACE
// file, the read group, the reference and the trimming.
void Exporter::UseReportSettings(RunReport const& report, std::string const& path) {
    std::string const* ace = report.Setting("-ace");
    // Nothing can be read without the ACE file.
    if (!ace || ace->empty()) FatalError("ERROR: the report ", path, " names no ACE file");
    parameters.SetAceFile(Str(ace->c_str()));
    Str flags(" -update off");
    // Both settings must be recorded as single words, because they go back through the flag
    // parser. For example, -quality 20 and -window 5 build " -update off -quality 20 -window 5",
    // which sets how contigs are re-called.
    for (char const* flag : {"-quality", "-window"}) {
        std::string const* value = report.Setting(flag);
        if (!value || value->empty() || value->find_first_of(" \t") != std::string::npos)
            FatalError("ERROR: the report ", path, " records no ", flag, " setting");
        flags.Append(" ");
        flags.Append(flag);
        flags.Append(" ");
        flags.Append(value->c_str());
    }
    parameters.ParseFlags(Str("the report ") + path.c_str(), flags);
    std::string const* group = report.Setting("-group");
    // A report without -group sets an empty group instead of keeping the default.
    parameters.SetGroupID(Str(group ? group->c_str() : ""));
    std::string const* reference = report.Setting("-ref");
    // -refcomp is used when there is no -ref; either one names the reference read.
    if (!reference) reference = report.Setting("-refcomp");
    if (reference) parameters.SetRefID(Str(reference->c_str()));
    // Files recomputes the ACE file's full name from the name just set.
    files.SetParameters();
    struct stat status;
    // Only a missing ACE file is caught here, so the message can name the report; other stat
    // failures are left to ReadAceFile.
    if (::stat(files.GetAceFileName().String(), &status) != 0 && errno == ENOENT)
        FatalError("ERROR: the report ", path, " names the ACE file ", files.GetAceFileName(), ", which is not there");
}

void Exporter::ReadProject() {
    files.ReadAceFile();
    files.ReadSequenceFiles();
    assembly.Begin();
    // Re-calls each valid contig with the quality limit and window the report records, so that the
    // consensus matches the run's.
    while (Contig* contig = assembly.GetNext())
        if (contig->IsValid()) contig->Recall(parameters.GetQualityLimit(), parameters.GetWindow());
}

std::string Exporter::OutputPath(ExportOptions::Output const& output, char const* defaultName) {
    if (!output.on) return std::string();
    // "-" is kept as it is; an empty name takes the default, which ResolveFile then makes a full
    // name.
    if (output.name == "-") return output.name;
    Str name(output.name.empty() ? defaultName : output.name.c_str());
    return Text(files.ResolveFile(name, "ERROR: no output file specified in "));
}

void Exporter::CheckOutputs(std::string const& reportPath) {
    OutputFiles outputs;
    // Outputs going to standard output are never checked as files.
    if (options.vcf.on && vcfPath != "-") outputs.Add("the VCF file ", Str(vcfPath.c_str()));
    if (options.html.on && htmlPath != "-") {
        outputs.Add("the page ", Str(htmlPath.c_str()));
        // The contigs' pages beside it, should the page be split.
        for (size_t k = 1; k <= calls.contigs.size(); ++k)
            outputs.Add("the page ", Str(HtmlPage::ContigPagePath(htmlPath, static_cast<long>(k)).c_str()));
    }
    if (options.fasta.on && fastaPath != "-") outputs.Add("the FASTA file ", Str(fastaPath.c_str()));
    // Every file the run reads or looks for, as it is there or by its name,
    // and the folders the project's reads are kept in.
    outputs.Check("the report ", Str(reportPath.c_str()));
    outputs.Check("the ACE file ", files.GetAceFileName());
    for (Str const& path : files.GetSettingsFilePaths()) outputs.Check("the settings file ", path);
    assembly.Begin();
    while (Contig* contig = assembly.GetNext()) {
        contig->Begin();
        while (Sequence* read = contig->GetNext()) {
            outputs.Check("the PHD file ", files.GetPhdDirectory() + read->GetPhdFile());
            outputs.Check("the POLY file ", files.GetPolyDirectory() + read->GetName() + PolyFile::Suffix);
        }
    }
    for (ContigCalls const& contig : calls.contigs)
        for (ReadInfo const& read : contig.reads)
            for (std::string const& name : Chromatogram::Names(calls.chromatDirectory, read.chromatFile)) {
                outputs.Check("the chromatogram ", Str(name.c_str()));
                outputs.Check("the chromatogram ", Str((name + ".gz").c_str()));
            }
    // Then the project's reading folders are checked, then that the outputs differ from one
    // another, and last that they can be written.
    outputs.CheckOutside("the chromatogram directory ", Str(calls.chromatDirectory.c_str()));
    outputs.CheckOutside("the PHD directory ", files.GetPhdDirectory());
    outputs.CheckOutside("the POLY directory ", files.GetPolyDirectory());
    outputs.CheckApart();
    outputs.CheckWritable();
}

// After a write to standard output: a failure ends the run, with the
// system's reason for the first failed write.
void Exporter::CheckStandardOutput(char const* what) {
    // The stream's fail state covers every earlier write to it, so one check after the write and
    // flush is enough.
    if (!std::cout)
        FatalError("ERROR: can not write the ", what, " to standard output: ", StandardOutput::GetErrorText());
}

// Writes an output whole under a hidden name and puts it in place, or to
// standard output.
void Exporter::Write(std::string const& path, std::string const& text, char const* what) {
    if (path == "-") {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushed now, so that a failed write shows in the check just after.
        std::cout.flush();
        CheckStandardOutput(what);
        return;
    }
    std::cerr << "Writing the " << what << " " << path << std::endl;
    FileWriter writer(262144L);
    // Open, Close and Replace can each fail; any failure is fatal and gives PendingFile's error
    // text.
    PendingFile pending(writer, Str(path.c_str()), Program, PendingFile::HiddenName::Fitted);
    if (!pending.Open()) FatalError("ERROR: can not write file ", path, ": ", pending.GetErrorText());
    writer.AppendByte(text.data(), static_cast<long>(text.size()));
    if (!pending.Close() || !pending.Replace())
        FatalError("ERROR: can not write file ", path, ": ", pending.GetErrorText());
}
