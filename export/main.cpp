// quorvalix-export: a detector run's findings as a VCF file and a page of
// traces. Exit status 0 after a run that wrote everything asked for, -help
// and -version; 1 after a fatal error or when a trace could not be drawn;
// the signal number after a fatal signal.
#include <iostream>

#include "export/exporter.h"
#include "support/standardoutput.h"
#include "export/unexpectederror.h"

int main(int argc, char** argv) {
    StandardOutput::Watch();
    Exporter exporter;
    try {
        return exporter.Run(argc, argv) ? 0 : 1;
    } catch (int) {
        std::cerr << "\n\nQUORVALIX-EXPORT is terminating.\n" << std::endl;
        return 1;
    } catch (...) {
        ReportUnexpectedError(std::cerr);
        return 1;
    }
}
