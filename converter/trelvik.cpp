/*
 * Fills in the converter's fixed settings and installs a signal exit when constructed, then Run
 * goes from banner through command line to writing the sequence files, with the project files
 * working from the parsed settings.
 */
#include "converter/trelvik.h"

#include <iostream>

#include "support/commandline.h"
#include "support/fatalsignal.h"

char const* const Trelvik::ContactLine =
    " Please report it to the quorvalix developers, with the command line and the trace files used.";

Trelvik::Trelvik() {
    InstallSignalExit(ContactLine);
    parameters.SetVersion("1.00");
    parameters.SetBuild("2006.02.07");
    parameters.SetChromatDir("chromat_dir/");
    parameters.SetAceDir("edit_dir/");
    parameters.SetPhdDir("phd_dir/");
    parameters.SetPolyDir("poly_dir/");
}

bool Trelvik::Run(int argc, char** argv) {
    std::cerr << "\nTRELVIK   Version " << parameters.GetVersion() << std::endl;
    files.Initialize(&parameters);
    CommandLine line(argc, argv);
    // When the command line is answered on its own (with the build string and the help text), the
    // run ends as a success and nothing is converted.
    if (line.Answers(parameters.GetBuild(), [this] { ShowHelp(); })) return true;
    parameters.ParseFlags("COMMAND LINE ", line.GetWords());
    // Comes after ParseFlags so that the files take the flags given on the command line.
    files.SetParameters();
    return files.WriteSequenceFiles();
}

void Trelvik::ShowHelp() {
    std::cerr << " flag               function"
              << "\n ---------------    ----------------------------"
              << "\n -dir       (-d)    set the data directory"
              << "\n -help      (-h)    print this information"
              << "\n -list      (-l)    set the chomat list file"
              << "\n -overwrite (-o)    overwrite existing files"
              << "\n -version           print Trelvik version"
              << "\n"
              << CommandLine::Rule() << "\n"
              << std::endl;
}
