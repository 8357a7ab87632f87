/*
 * Builds the detector's main object and drives one run. The constructor installs the fatal-signal
 * exit with the contact line, then sets the start-up defaults. Run binds the files to the assembly
 * and settings and parses the command line. It then either clears the detector's tags or reads the
 * ACE file, checks and opens the outputs, reads the sequence files, processes every contig and
 * writes each update and output, in that order. ShowHelp prints the option table through Row,
 * which pads each field to a fixed column.
 */
#include "detector/quorvalix.h"

#include <iostream>
#include <string>

#include "support/commandline.h"
#include "support/fatalsignal.h"

// It begins with a space so it can follow the sentence of an error banner directly.
char const* const Quorvalix::ContactLine =
    " Please report it to the quorvalix developers, with the command line and the project files used.";

namespace {

// One row of the option table: the long flag from column 1, its short form
// from column 12, the function from column 20 and the argument from column
// 48, each padded to the next; rows that show a value pad the argument to
// column 67.
std::ostream& Row(char const* flag, char const* shortFlag, char const* function, char const* argument,
                  bool value) {
    // For "-ace": " -ace" is five characters and is padded to 12, then "(-a)" is appended and the
    // row padded to 20. Resize also cuts: a flag longer than 11 characters would be cut short.
    std::string row = " ";
    row += flag;
    row.resize(12, ' ');
    row += shortFlag;
    row.resize(20, ' ');
    row += function;
    row.resize(48, ' ');
    row += argument;
    // Only rows that show a value are padded here, so the default the caller streams after the
    // returned stream lands in the default column. Rows such as "-group" pass true but stream
    // nothing, and end in spaces.
    if (value) row.resize(67, ' ');
    // The newline comes first, so the table's header line needs none of its own and the footer's
    // "\n\n" closes the last row.
    return std::cerr << "\n" << row;
}

char const* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

Quorvalix::Quorvalix() {
    InstallSignalExit(ContactLine);
    SetStartUpDefaults(parameters);
}

void Quorvalix::SetStartUpDefaults(Parameters& parameters) {
    parameters.SetVersion("5.04");
    parameters.SetBuild("2006.02.07");
    parameters.SetAceDir("edit_dir/");
    parameters.SetPhdDir("phd_dir/");
    parameters.SetPolyDir("poly_dir/");
    parameters.SetOutFile("quorvalix.out");
    parameters.SetNavFile("quorvalix.nav");
    parameters.SetRefID(".REF");
    parameters.SetScoreLimit(70.0f);
    parameters.SetQualityLimit(25);
    parameters.SetWindow(20);
    parameters.SetSnpTag("genotype");
    parameters.SetFlanking(10);
}

void Quorvalix::Run(int argc, char** argv) {
    std::cerr << "\nQUORVALIX  Version " << parameters.GetVersion() << std::endl;
    files.Initialize(&assembly, &parameters);
    CommandLine line(argc, argv);
    // A true result ends the run before any flag is parsed or any project file is read.
    if (line.Answers(parameters.GetBuild(), [this] { ShowHelp(); })) return;
    parameters.ParseFlags("COMMAND LINE ", line.GetWords());
    // This runs after the flags are parsed, so the files see the values the flags gave.
    files.SetParameters();
    if (parameters.DoClearTags()) {
        files.ClearTags();
        // Clearing tags reads no sequence files and processes no contig.
        return;
    }
    files.ReadAceFile();
    // The outputs are checked and opened before the PHD and POLY files are read and the contigs
    // processed.
    files.CheckOutputs();
    files.OpenOutputs();
    files.ReadSequenceFiles();
    assembly.Process(parameters);
    files.UpdateAceFile();
    files.UpdatePhdFiles();
    files.WriteNavFile();
    files.WriteOutFile();
    // Replacement comes last, after every update and output file has been written.
    files.ReplaceFiles();
}

void Quorvalix::ShowHelp() {
    Parameters const& p = parameters;
    std::cerr << " flag               function                    arguments          default"
              << "\n ---------------    ------------------------    ---------------    -------";
    Row("-ace", "(-a)", "set ace file", "ace file", false);
    Row("-blocks", "", "set/remove output blocks", "+/- block name", false);
    Row("-clear", "", "remove Quorvalix tags", "", false);
    Row("-dir", "(-d)", "set data directory", "directory", true) << p.GetWorkDirectory();
    Row("-flanking", "(-f)", "set site flanking length", "0 - 50", true) << p.GetFlanking();
    Row("-group", "(-g)", "select reads", "regular exp.", true);
    Row("-help", "(-h)", "print this information", "", false);
    Row("-indel", "(-i)", "mark indels", "* on/off", true) << OnOff(p.DoIndel());
    // Any repeat mode other than off is shown as on.
    Row("-ms", "", "mark microsatellites", "* on/off", true) << OnOff(p.DoRepeats() != RepeatsOff);
    Row("-nav", "(-n)", "set navigation file", "* file/on/off", true) << p.GetNavFile();
    Row("-output", "(-o)", "set output file", "* file/on/off", true) << p.GetOutFile();
    Row("-quality", "(-q)", "set quality limit", "0 - 50", true) << p.GetQualityLimit();
    Row("-rank", "(-r)", "set rank limit", "* 1 - 6", true) << p.GetRankLimit();
    Row("-ref", "", "show reference positions", "* ref ID/on/off", true) << p.GetRefID();
    // Both reference rows show the same reference ID.
    Row("-refcomp", "", "compare with reference", "* ref ID/on/off", true) << p.GetRefID();
    Row("-source", "(-s)", "set source ID positions", "posn1 posn2", false);
    Row("-score", "", "set score limit", "0 - 99", true) << p.GetScoreLimit();
    Row("-snp", "", "mark SNPs", "* het/hom/on/off", true) << p.GetSnpType();
    Row("-tag", "(-t)", "set tag type", "g / p / r", true) << p.GetSnpTag();
    Row("-update", "", "update ace and phd files", "* on/off", true) << OnOff(p.DoUpdate());
    Row("-verbosity", "(-v)", "set verbosity", "0 / 1 / 2", true) << p.GetVerbosity();
    Row("-version", "", "print Quorvalix version", "", false);
    Row("-window", "(-w)", "set window length", "5 - 50", true) << p.GetWindow();
    Row("-xml", "", "print output in XML", "* on/off", true) << OnOff(p.DoXmlFile());
    std::cerr << "\n\n * The argument is optional."
              << "\n" << CommandLine::Rule() << "\n" << std::endl;
}
