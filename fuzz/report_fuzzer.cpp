// The report reader, and the report joined with a project: the input is
// read as a detector report, text or XML; what reads as one is joined with
// the example project's model (read once) and written out as VCF and FASTA.
// A refusal is a ReportFault or a ProjectFault; the VCF file must have as
// many columns on every line as its header names.
#include <sstream>
#include <string>

#include "export/callbuilder.h"
#include "detector/contig.h"
#include "fuzz/detector_project.h"
#include "export/fastawriter.h"
#include "fuzz/harness.h"
#include "export/reportreader.h"
#include "export/vcfwriter.h"

namespace {

Assembly* model;

void CheckVcf(std::string const& vcf) {
    std::istringstream in(vcf);
    size_t columns = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 2, "##") == 0) continue;
        size_t count = 1;
        for (char c : line) count += c == '\t';
        if (line[0] == '#')
            columns = count;
        else if (count != columns)
            Finding("a VCF record of " + std::to_string(count) + " columns under a header of " +
                    std::to_string(columns));
        if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) Finding("a broken line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzing(argc, argv);
    CaptureConsole();
    model = new Assembly;
    ProjectFiles files;
    std::string example = EXAMPLE_PROJECT;
    files.Use(*model, example + "edit_dir/example.ace", example + "phd_dir/", example + "poly_dir/");
    files.ReadAceFile();
    files.ReadSequenceFiles();
    model->Begin();
    while (Contig* contig = model->GetNext()) contig->Recall(25, 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    ClearConsole();
    std::string text(reinterpret_cast<char const*>(data), size);
    RunReport report;
    try {
        report = ReportReader::Parse(text);
    } catch (ReportFault const& fault) {
        if (fault.message.empty()) Finding("a fault without a message");
        return 0;
    }
    try {
        CallSet calls = CallBuilder(report, *model, "phd_dir/").Build();
        calls.settings = report.settings;
        CheckVcf(VcfWriter(calls, "20260101", "fuzz", "").Text());
        FastaWriter::Text(calls);
    } catch (ProjectFault const& fault) {
        if (fault.message.empty()) Finding("a project fault without a message");
    }
    return 0;
}
