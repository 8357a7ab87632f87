// The ACE reader: the input is the assembly file.
#include <string>

#include "fuzz/detector_project.h"
#include "fuzz/harness.h"

namespace {

std::string ace;
ProjectFiles* files;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzing(argc, argv);
    ace = FuzzFolder() + "edit.ace";
    CaptureConsole();
    // One component serves every input; Use rebinds it to each input's fresh model and paths.
    files = new ProjectFiles;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    ClearConsole();
    WriteFuzzFile(ace, data, size);
    Assembly model;
    // The PHD and POLY directories are the fuzz folder itself, which holds no such files.
    files->Use(model, ace, FuzzFolder(), FuzzFolder());
    // Sites are checked only after a read that was not refused.
    if (!Refused([] { files->ReadAceFile(); })) CheckSites(model);
    ExpectEntries(FuzzFolder(), {"home", "edit.ace"});
    return 0;
}
