/*
 * Supplies the helpers declared in project_test.h. It lists a project directory in sorted order
 * and builds PHD and POLY texts whose peaks line up base for base. It drops progress-counter lines
 * from captured messages. It also starts the program under test with a fixed environment,
 * optionally through a shell that sends its standard output to a file.
 */
#include "tests/detector/project_test.h"

#include <dirent.h>

#include <algorithm>
#include <sstream>
#include <vector>

// Gathers the entries with readdir, drops "." and "..", sorts them with std::sort and appends each
// followed by one blank. A directory holding b and a gives "a b ", and an empty directory or one
// that cannot be opened gives an empty string.
std::string TestProject::List(std::string const& dir) const {
    std::vector<std::string> names;
    // A directory that fails to open is not reported; the list simply stays empty.
    if (DIR* handle = opendir(Path(dir).c_str())) {
        while (dirent* entry = readdir(handle)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(handle);
    }
    std::sort(names.begin(), names.end());
    std::string list;
    for (std::string const& name : names) list += name + " ";
    return list;
}

std::string PhdText(std::string const& name, std::string const& bases, std::string const& tags) {
    std::string text = "BEGIN_SEQUENCE " + name + "\n\nBEGIN_COMMENT\n\nCHROMAT_FILE: " + name +
                       "\nTIME: Mon Jan  2 10:10:10 2006\nEND_COMMENT\n\nBEGIN_DNA\n";
    // Base i (from 0) gets quality 20 + (i + 1) % 30 and peak 10 (i + 1). For example, bases "ac"
    // give the lines "a 21 10" and "c 22 20", and the thirtieth base wraps back to quality 20.
    for (size_t i = 0; i < bases.size(); ++i)
        text += std::string(1, bases[i]) + " " + std::to_string(20 + (i + 1) % 30) + " " +
                std::to_string(10 * (i + 1)) + "\n";
    return text + "END_DNA\n" + tags + "END_SEQUENCE\n";
}

std::string PolyText(std::string const& name, std::string const& bases) {
    // The header line carries the read name and five fields of 1.
    std::string text = name + " 1 1 1 1 1\n";
    for (size_t i = 0; i < bases.size(); ++i)
        text += std::string(1, bases[i]) + " " + std::to_string(10 * (i + 1)) + " 500 0 N 0 0 0 40 30 20 10\n";
    return text;
}

std::string WithoutProgress(std::string const& messages) {
    std::string kept;
    std::istringstream lines(messages);
    std::string line;
    while (std::getline(lines, line))
        if (line.find("% done\033[A") == std::string::npos) kept += line + "\n";
    return kept;
}

RunResult RunQuorvalix(std::vector<std::string> const& args, std::string const& cwd,
                       std::vector<std::string> const& env, std::string const& out, double timeout) {
    // TZ=UTC makes date texts independent of the host's zone. verify_asan_link_order=0 stops
    // AddressSanitizer from refusing to start when another library is preloaded ahead of its
    // runtime.
    std::vector<std::string> environment = {"TZ=UTC", std::string("LD_PRELOAD=") + QUORVALIX_FAULTS,
                                            "ASAN_OPTIONS=verify_asan_link_order=0"};
    // The caller's entries come after the three fixed ones.
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<std::string> argv = {QUORVALIX_PROGRAM};
    // With an output file, the shell runs the program through exec, so no shell process stays
    // around. The program path arrives as $0 and the arguments appended next as "$@", and the
    // redirection sends standard output into the named file.
    if (!out.empty()) argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > " + out, QUORVALIX_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, cwd, environment, timeout);
}
