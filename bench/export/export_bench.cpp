// The page of traces of a project, timed against trelvik converting the
// same traces, and the page in a browser.
//
// Usage: export_bench DIR [runs] [--chromium PATH] [--detector FLAGS]
//
// DIR is a project with chromatograms after a detector run with -output,
// for example the 1,920-read one:
//   build/bench/analysis/make_project DIR --samples 96 --amplicons 20 --reads 1 --traces
//   build/detector/quorvalix -dir DIR -source 1 5 -indel -output
//
// Three whole programs take turns, one of each per round (trelvik, then
// quorvalix-export -html, then quorvalix-export -vcf), so that all see the
// same state of the machine and of its page cache:
//   - trelvik -overwrite converting every trace of DIR/chromat_dir into the
//     PHD and POLY files of a scratch project beside (DIR is not written);
//   - quorvalix-export -html: reading the report and the project, loading
//     every genotyped read's trace and writing the page (edit_dir/
//     quorvalix.html, or an index and a page per contig beyond 20 MB);
//   - quorvalix-export -vcf: the same without the page, so the difference
//     is what the page costs;
//   - quorvalix, the run that made the report (FLAGS, default "-source 1 5
//     -indel -output"), on a copy of DIR's project files beside.
// The figures are medians; the ratios are the medians of the rounds'
// ratios export -html / trelvik and export -vcf / quorvalix. Then the page's size, and, when Chromium is there, the
// time headless Chromium takes to load it: to the DOM (--dump-dom, the
// whole page parsed and serialised) and to a first screenshot (the page
// laid out and the window drawn), each against an empty page (the
// browser's own start-up).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "testkit/programs.h"

namespace {

// Runs the command in `dir` with both output streams on /dev/null; true
// when it exits with status 0.
bool Run(std::vector<std::string> const& argv, std::string const& dir, RunResult& times) {
    ChildSetup setup;
    setup.cwd = dir;
    setup.out = Stream::Null;
    setup.err = Stream::Null;
    times = RunChild(argv, setup);
    return times.status == 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Series {
    Series(char const* name, std::vector<std::string> command) : name(name), command(std::move(command)) {}
    char const* name;
    std::vector<std::string> command;
    std::vector<double> wall, user, system;
    long peakKiB = 0;
};

void Print(Series const& s) {
    std::printf("  %-22s wall %.3f s  user %.3f s  system %.3f s  peak %.1f MiB\n", s.name, Median(s.wall),
                Median(s.user), Median(s.system), s.peakKiB / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [runs] [--chromium PATH] [--detector FLAGS]\n", argv[0]);
        return 2;
    }
    char* full = realpath(argv[1], nullptr);
    if (!full) {
        std::fprintf(stderr, "%s: no project %s\n", argv[0], argv[1]);
        return 2;
    }
    std::string dir = full;
    std::free(full);
    int runs = 5;
    std::string chromium = FindProgram("chromium");
    std::string detectorFlags = "-source 1 5 -indel -output";
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--chromium") == 0 && i + 1 < argc)
            chromium = argv[++i];
        else if (std::strcmp(argv[i], "--detector") == 0 && i + 1 < argc)
            detectorFlags = argv[++i];
        else if (std::atoi(argv[i]) > 0)
            runs = std::atoi(argv[i]);
        else {
            std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
            return 2;
        }
    }

    // trelvik's scratch project: the traces of DIR, its own PHD and POLY files.
    TempDir scratch;
    MakeDir(scratch / "phd_dir");
    MakeDir(scratch / "poly_dir");
    if (symlink((dir + "/chromat_dir").c_str(), (scratch / "chromat_dir").c_str()) != 0) return 1;
    long traces = static_cast<long>(ListDir(dir + "/chromat_dir").size());
    // The detector's scratch project: a copy of DIR's files, which its runs
    // rewrite.
    TempDir copy;
    for (char const* sub : {"edit_dir", "phd_dir", "poly_dir"})
        if (RunProgram({"/bin/cp", "-r", dir + "/" + sub, copy.Path()}, "/").status != 0) return 1;
    std::vector<std::string> detector = {QUORVALIX_PROGRAM, "-dir", copy.Path()};
    for (size_t at = 0; at < detectorFlags.size();) {
        size_t end = detectorFlags.find(' ', at);
        if (end == std::string::npos) end = detectorFlags.size();
        if (end > at) detector.push_back(detectorFlags.substr(at, end - at));
        at = end + 1;
    }

    std::vector<Series> series = {
        {"trelvik", {TRELVIK_PROGRAM, "-dir", scratch.Path(), "-overwrite"}},
        {"quorvalix-export -html", {QUORVALIX_EXPORT, "-dir", dir, "-html"}},
        {"quorvalix-export -vcf", {QUORVALIX_EXPORT, "-dir", dir, "-vcf", scratch / "bench.vcf"}},
        {"quorvalix", detector},
    };
    std::vector<double> ratio, vcfRatio;
    for (int i = 0; i <= runs; ++i) {  // round 0 warms the page cache
        std::vector<double> wall;
        for (Series& s : series) {
            RunResult t;
            if (!Run(s.command, dir, t)) {
                std::fprintf(stderr, "%s failed (status %d)\n", s.command[0].c_str(), t.status);
                return 1;
            }
            wall.push_back(t.wall);
            if (i == 0) continue;
            s.wall.push_back(t.wall), s.user.push_back(t.user), s.system.push_back(t.system);
            s.peakKiB = std::max(s.peakKiB, t.peakKiB);
        }
        if (i > 0) ratio.push_back(wall[1] / wall[0]);
        if (i > 0) vcfRatio.push_back(wall[2] / wall[3]);
    }
    std::printf("%ld traces in %s, %d rounds, medians:\n", traces, dir.c_str(), runs);
    for (Series const& s : series) Print(s);
    std::printf("  export -html / trelvik: %.2f (median of the rounds' ratios)\n", Median(ratio));
    std::printf("  export -vcf / quorvalix: %.2f (median of the rounds' ratios)\n", Median(vcfRatio));

    // The page: one file, or an index and a page per contig.
    std::vector<std::string> pages;
    long bytes = 0;
    for (std::string const& name : ListDir(dir + "/edit_dir"))
        if (name.compare(0, 9, "quorvalix") == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
            pages.push_back(dir + "/edit_dir/" + name);
            bytes += static_cast<long>(ReadFile(pages.back()).size());
        }
    std::string page = dir + "/edit_dir/quorvalix.html";
    std::printf("page: %zu file(s), %.2f MB in all; %s %.2f MB\n", pages.size(), bytes / 1e6, page.c_str(),
                ReadFile(page).size() / 1e6);

    if (chromium.empty()) {
        std::printf("no chromium: the page's loading is not timed\n");
        return 0;
    }
    TempDir browser;
    WriteFile(browser / "empty.html", "<!DOCTYPE html><title>empty</title><p>empty\n");
    std::vector<std::string> flags = {chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                                      "--no-first-run", "--disable-background-networking",
                                      "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                                      "--window-size=1200,1600"};
    std::printf("headless chromium (%d runs each, medians):\n", runs);
    for (char const* how : {"--dump-dom", "--screenshot"}) {
        for (std::string const& target : {browser / "empty.html", page}) {
            std::vector<double> wall;
            for (int i = 0; i < runs; ++i) {
                std::vector<std::string> command = flags;
                command.push_back("--user-data-dir=" + browser / ("profile" + std::to_string(i)));
                command.push_back(std::strcmp(how, "--screenshot") == 0 ? "--screenshot=" + browser / "shot.png" : how);
                command.push_back("file://" + target);
                RunResult t;
                if (!Run(command, browser.Path(), t)) {
                    std::fprintf(stderr, "chromium failed on %s\n", target.c_str());
                    return 1;
                }
                wall.push_back(t.wall);
            }
            std::printf("  %-12s %-40s %.2f s\n", how, target.c_str(), Median(wall));
        }
    }
    return 0;
}
