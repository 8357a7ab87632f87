// quorvalix-export's main object: reads a project after a detector run (the
// report, the ACE file it names, the reads' PHD and POLY files) with the
// detector's own readers and settings, and writes the findings out as a
// VCF file, a FASTA file of the sequences its positions count in, and a
// page of the reads' traces at every call. It writes no project file.
#ifndef EXPORT_EXPORTER_H
#define EXPORT_EXPORTER_H

#include <string>

#include "export/callset.h"
#include "detector/contig.h"
#include "export/exportoptions.h"
#include "detector/files.h"
#include "detector/parameters.h"
#include "export/runreport.h"

class Exporter {
public:
    static char const* const Version;
    static char const* const Build;
    static char const* const Program;  // the name hidden files carry

    Exporter();
    // The whole run; false when it wrote everything asked for but could
    // not draw every trace. A fatal error is thrown as the integer 1 after
    // its message.
    bool Run(int argc, char** argv);
    static void ShowHelp();

private:
    std::string ReportPath() const;
    RunReport ReadReport(std::string const& path) const;
    void UseReportSettings(RunReport const& report, std::string const& path);
    void ReadProject();
    // The output's full name: its default in the edit directory, or the
    // name given ("-" stays).
    std::string OutputPath(ExportOptions::Output const& output, char const* defaultName);
    // Refuses outputs that are a file of the project or one another.
    void CheckOutputs(std::string const& reportPath);
    void Write(std::string const& path, std::string const& text, char const* what);
    // Names on standard error the reads the assembly left out.
    void NameLeftOutReads() const;
    static void CheckStandardOutput(char const* what);

    Assembly assembly;
    Files files;
    Parameters parameters;
    ExportOptions options;
    CallSet calls;
    std::string vcfPath, htmlPath, fastaPath;
};

#endif
