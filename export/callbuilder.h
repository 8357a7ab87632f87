// Joins a detector report with the project it was made from: every site
// and genotype of the report placed at its column of the ACE file's
// alignment, given its alleles from the consensus (or the reference read)
// and the reads, and every read its sample by the run's source rule. What
// does not fit (a contig, a read, a flank, a usable region the project
// does not hold as the report has it) means the report is not the
// project's, and is refused.
#ifndef EXPORT_CALLBUILDER_H
#define EXPORT_CALLBUILDER_H

#include <string>

#include "export/callset.h"
#include "export/runreport.h"

class Assembly;
class Contig;

// The report and the project do not belong together; the text says where.
struct ProjectFault {
    std::string message;
};

class CallBuilder {
public:
    // The assembly as the detector's readers left it, each contig's reads
    // sorted and its consensus re-called (Contig::Recall).
    // `phdDirectory` is where the reads' PHD files lie.
    CallBuilder(RunReport const& report, Assembly& assembly, std::string phdDirectory);
    // Throws ProjectFault. Sites that have no position in the reference
    // read are named on standard error and left out.
    CallSet Build();

private:
    struct Grouping;
    ContigCalls BuildContig(ReportedContig const& reported, Contig& contig, Grouping& grouping);

    RunReport const& report;
    Assembly& assembly;
    std::string phdDirectory;
    CallSet calls;
};

#endif
