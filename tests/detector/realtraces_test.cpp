// The pipeline guide (docs/guide.md) on real traces, run as the file holds
// it: its shell blocks, indentation and all, in bash, on two samples of one
// amplicon, each read forward and reverse. trelvik converts them, Debian's
// MIRA assembles them into an ACE file, quorvalix must take the PHD names
// from MIRA's DS lines and find the two homozygous differences between the
// samples, and the report must read as the guide shows it. Around it, what
// the guide tells a user to do when things go wrong: trace names with a
// blank and with a character MIRA warns about renamed, traces without
// quality values named and called again with TraceTuner, a read MIRA leaves
// out named by the check and placed by its quality clip, a sample that MIRA
// leaves out or sets apart placed by mapping the reads onto a reference,
// the reads a trimmed reference cuts short named, the contigs listed with
// their reads, the grouping of reads into samples shown before the run, and
// a variant all samples share found against the reference. Beside it, the
// guide's commands that need no assembler: the copying and renaming of
// traces, the checks against the detector's own grouping, the check of the
// clips and the consensus reference on small ACE files, and every shell
// block parsed as the raw file holds it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/basechannel.h"
#include "detector/column.h"
#include "detector/contig.h"
#include "testkit/idealtrace.h"
#include "testkit/model_test.h"
#include "detector/parameters.h"
#include "testkit/programs.h"
#include "tests/detector/reads.h"
#include "detector/sequence.h"
#include "detector/source.h"

namespace {

std::string const traces = std::string(QUORVALIX_SHARED_DATA) + "/projects/cutepeaks/";
char const* const reads[] = {"A_forward", "A_reverse", "B_forward", "B_reverse"};

std::string Lines(std::vector<std::string> const& lines) {
    std::string text;
    for (std::string const& line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> SplitLines(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string Replace(std::string text, std::string const& from, std::string const& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string const guideFile = std::string(QUORVALIX_SOURCE_DIR) + "/docs/guide.md";

// The shell blocks (fenced as sh) of a Markdown file, each as the raw file
// holds it, the indentation of its list item kept: a reader may copy it so.
std::vector<std::string> ShellBlocks(std::string const& file) {
    std::vector<std::string> blocks;
    std::string block;
    bool inside = false;
    for (std::string const& line : SplitLines(TempDir::ReadFile(file))) {
        size_t fence = line.find("```");
        bool blank = fence != std::string::npos && line.find_first_not_of(' ') == fence;
        if (!inside && blank && line.substr(fence) == "```sh") {
            inside = true;
            block.clear();
        } else if (inside && blank && line.substr(fence) == "```") {
            inside = false;
            blocks.push_back(block);
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

std::vector<std::string> GuideBlocks() { return ShellBlocks(guideFile); }

// The guide's block that holds `text`; it must be the only one.
std::string Step(std::vector<std::string> const& blocks, std::string const& text) {
    std::string found;
    int count = 0;
    for (std::string const& block : blocks)
        if (block.find(text) != std::string::npos) {
            found = block;
            ++count;
        }
    EXPECT_EQ(count, 1) << "the guide's shell blocks holding " << text;
    return found;
}

// A block of the guide without its first line, which must be `first`, the
// setting of a variable: each case of a test sets it itself.
std::string Unset(std::string const& block, std::string const& first) {
    size_t end = block.find('\n');
    EXPECT_EQ(block.substr(0, end), first) << block;
    return end == std::string::npos ? "" : block.substr(end + 1);
}

// What the guide's walk-through on the real traces needs and misses here,
// or nothing.
std::string WhatTheGuideMisses() {
    if (!Exists(traces)) return "no sample traces at " + traces;
    if (FindProgram("mira").empty()) return "MIRA (Debian's mira-assembler) is not installed";
    if (!Exists("/bin/bash")) return "no /bin/bash to run the guide's commands";
    return "";
}

// The guide's shell blocks of the walk-through, each found by a text only it
// holds: the traces copied from the folder `from`, a reference of one's own
// from `referenceFasta`.
struct GuideSteps {
    GuideSteps(std::string const& from, std::string const& referenceFasta)
        : setup(Replace(Step(blocks, "mkdir -p \"$p\""), "/path/to/cutepeaks", from)),
          fasta(Step(blocks, "reads.fasta.qual")),
          assemble(Step(blocks, "genome,denovo")),
          check(Step(blocks, "comm -23")),
          clip(Step(blocks, "-CL:qc=yes")),
          samples(Step(blocks, "LC_ALL=C sort")),
          detect(Step(blocks, "quorvalix $samples -indel -output")),
          consensus(Step(blocks, "R AG Y CT K GT")),
          reference(Replace(Step(blocks, "cp /path/to/reference.fasta"), "/path/to/reference.fasta", referenceFasta)),
          map(Step(blocks, "genome,mapping")),
          cutShort(Step(blocks, "cut short: ")),
          compare(Step(blocks, "-refcomp")) {}
    std::vector<std::string> const blocks = GuideBlocks();
    std::string const setup, fasta, assemble, check, clip, samples, detect, consensus, reference, map, cutShort,
        compare;
};

// The first plain fenced block of the guide after `text`, without the
// indentation of its list item.
std::string GuideShows(std::string const& text) {
    std::string guide = TempDir::ReadFile(guideFile);
    size_t at = guide.find(text);
    if (at == std::string::npos || (at = guide.find("```\n", at)) == std::string::npos) return "";
    size_t indent = at - guide.rfind('\n', at) - 1;
    std::string shown;
    for (std::string const& line : SplitLines(guide.substr(at + 4))) {
        std::string unindented = line.substr(std::min({indent, line.size(), line.find_first_not_of(' ')}));
        if (unindented == "```") break;
        shown += unindented + "\n";
    }
    return shown;
}

// The contig lines of the guide's assembly check, each contig with its
// reads in name order, in the order printed; the other lines, in order,
// must be `others`.
std::vector<std::string> Contigs(std::string const& out, std::string const& others) {
    std::vector<std::string> contigs;
    std::string rest;
    for (std::string const& line : SplitLines(out)) {
        size_t colon = line.find(": ");
        if (colon == std::string::npos || line.find_first_of(" \"") < colon) {
            rest += line + "\n";
            continue;
        }
        std::istringstream in(line.substr(colon + 2));
        std::vector<std::string> names;
        for (std::string name; in >> name;) names.push_back(name);
        std::sort(names.begin(), names.end());
        std::string contig = line.substr(0, colon + 1);
        for (std::string const& name : names) contig += " " + name;
        contigs.push_back(contig);
    }
    EXPECT_EQ(rest, others);
    return contigs;
}

std::string Directory(std::string const& program) { return program.substr(0, program.rfind('/')); }

// Runs blocks of the guide one after another in one bash, which stops at the
// first command that fails; the home directory is `home`, and the programs
// are found on PATH.
RunResult Guide(std::string const& home, std::vector<std::string> const& blocks) {
    std::string script = "set -e\n";
    for (std::string const& block : blocks) script += block;
    char const* path = std::getenv("PATH");
    return RunProgram({"/bin/bash", "-c", script}, home,
                      {"PATH=" + Directory(QUORVALIX_TRELVIK) + ":" + Directory(QUORVALIX_PROGRAM) + ":" +
                       Directory(QUORVALIX_WENDLARIC) + ":" + Directory(QUORVALIX_EXPORT) + ":" +
                       (path ? path : "/usr/bin:/bin")});
}

// A copy of a read's PHD and POLY files under another name, its first and
// last `noise` bases made random calls of quality 4: a trace with bad ends.
void WriteNoisyCopy(std::string const& project, std::string const& read, std::string const& copy, size_t noise) {
    std::vector<std::string> phd = SplitLines(ReadFile(project + "phd_dir/" + read + ".phd.1"));
    std::vector<std::string> poly = SplitLines(ReadFile(project + "poly_dir/" + read + ".poly"));
    size_t dna = 0;
    while (dna < phd.size() && phd[dna] != "BEGIN_DNA") ++dna;
    ++dna;
    size_t bases = poly.size() - 1;
    ASSERT_GT(bases, 2 * noise);
    ASSERT_EQ(phd.at(dna + bases), "END_DNA");
    std::minstd_rand random(7);
    for (size_t k = 0; k < bases; ++k) {
        if (k >= noise && k < bases - noise) continue;
        char base = ChannelLetters[random() % 4];
        std::string& call = phd[dna + k];
        call = std::string(1, base) + " 4" + call.substr(call.find(' ', 2));
        poly[1 + k][0] = base;
    }
    WriteFile(project + "phd_dir/" + copy + ".phd.1", Replace(Lines(phd), read, copy));
    WriteFile(project + "poly_dir/" + copy + ".poly", Replace(Lines(poly), read, copy));
}

// A copy of a read's PHD and POLY files under another name, without its
// bases `first` to `first + count - 1` (from 1): a read of a sample that
// carries a deletion.
void WriteCopyWithDeletion(std::string const& project, std::string const& read, std::string const& copy,
                           size_t first, size_t count) {
    std::vector<std::string> phd = SplitLines(ReadFile(project + "phd_dir/" + read + ".phd.1"));
    std::vector<std::string> poly = SplitLines(ReadFile(project + "poly_dir/" + read + ".poly"));
    size_t dna = 0;
    while (dna < phd.size() && phd[dna] != "BEGIN_DNA") ++dna;
    ++dna;
    ASSERT_GT(poly.size(), first + count);
    ASSERT_EQ(phd.at(dna + poly.size() - 1), "END_DNA");
    phd.erase(phd.begin() + dna + first - 1, phd.begin() + dna + first - 1 + count);
    poly.erase(poly.begin() + first, poly.begin() + first + count);
    WriteFile(project + "phd_dir/" + copy + ".phd.1", Replace(Lines(phd), read, copy));
    WriteFile(project + "poly_dir/" + copy + ".poly", Replace(Lines(poly), read, copy));
}

// Makes the consensus base `position` (unpadded, from 1) of a contig of an
// ACE file, which must be `base`, the mixed letter `mixed`, as MIRA writes
// one at times where every read calls the same base.
void MakeMixed(std::string const& file, std::string const& contig, size_t position, char base, char mixed) {
    std::vector<std::string> lines = SplitLines(ReadFile(file));
    size_t k = std::find_if(lines.begin(), lines.end(),
                            [&contig](std::string const& line) { return line.rfind("CO " + contig + " ", 0) == 0; }) -
               lines.begin();
    for (size_t count = 0; ++k < lines.size() && !lines[k].empty();)
        for (char& c : lines[k])
            if (c != '*' && ++count == position) {
                ASSERT_EQ(c, base) << "consensus base " << position;
                c = mixed;
                WriteFile(file, Lines(lines));
                return;
            }
    FAIL() << "no consensus base " << position << " in " << contig;
}

// The bases of the reads of a contig beyond the ends of its consensus,
// pads left out: before it those of the read that begins first, after it
// those of the read that ends last.
std::pair<std::string, std::string> BasesBeyond(std::string const& file, std::string const& contig) {
    std::vector<std::string> lines = SplitLines(ReadFile(file));
    long length = 0;
    std::map<std::string, long> starts;
    std::map<std::string, std::string> reads;
    bool inContig = false;
    for (size_t k = 0; k < lines.size(); ++k) {
        std::istringstream in(lines[k]);
        std::string key, name;
        long number = 0;
        in >> key >> name >> number;
        if (key == "CO") {
            inContig = name == contig;
            if (inContig) length = number;
        } else if (inContig && key == "AF") {
            starts[name] = std::stol(lines[k].substr(lines[k].rfind(' ') + 1));
        } else if (inContig && key == "RD") {
            while (++k < lines.size() && !lines[k].empty()) reads[name] += lines[k];
        }
    }
    std::string first, last;
    long begin = 1, end = length;
    for (auto const& [name, start] : starts) {
        std::string const& bases = reads[name];
        if (start < begin) {
            begin = start;
            first = bases.substr(0, 1 - start);
        }
        if (start + static_cast<long>(bases.size()) - 1 > end) {
            end = start + static_cast<long>(bases.size()) - 1;
            last = bases.substr(length - start + 1);
        }
    }
    first.erase(std::remove(first.begin(), first.end(), '*'), first.end());
    last.erase(std::remove(last.begin(), last.end(), '*'), last.end());
    return {first, last};
}

// The rows of a block of the text report.
std::string Block(std::string const& report, std::string const& name) {
    size_t start = report.find("\nBEGIN_" + name + "\n");
    size_t end = report.find("END_" + name + "\n", start);
    if (start == std::string::npos || end == std::string::npos) return "";
    start += name.size() + 8;
    return report.substr(start, end - start);
}

// The fields of each row of a block.
std::vector<std::vector<std::string>> Rows(std::string const& report, std::string const& name) {
    std::vector<std::vector<std::string>> rows;
    for (std::string const& line : SplitLines(Block(report, name))) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        std::string field;
        while (in >> field) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The two sites of the samples, found by their flanks.
struct Site {
    std::string flanked;  // left flank, the two alleles, right flank
    char sampleA, sampleB;
    std::string position;  // consensus position
    int score;
};

std::vector<Site> SampleSites() {
    return {{"GCTGCTCCCC  C  G  CGTGGCCCCT  ", 'G', 'C', "", 0}, {"GTTGTGAGGC  A  G  CTGCCCCCAC  ", 'G', 'A', "", 0}};
}

// Finds the sites in the POLY block (a reference position, when shown, is
// the second field) and checks that each sample is homozygous for its
// allele there; returns the number of POLY rows.
int CheckSampleSites(std::string const& report, std::vector<Site>& sites, std::vector<std::string> const& samples) {
    int rows = 0;
    for (std::string const& row : SplitLines(Block(report, "POLY"))) {
        ++rows;
        for (Site& site : sites) {
            size_t at = row.find(site.flanked);
            if (at == std::string::npos) continue;
            site.position = row.substr(0, row.find(' '));
            site.score = std::stoi(row.substr(at + site.flanked.size()));
        }
    }
    for (Site const& site : sites) {
        SCOPED_TRACE(site.flanked);
        EXPECT_GE(site.score, 70) << report;
        std::vector<int> calls(samples.size(), 0);
        for (std::vector<std::string> const& row : Rows(report, "GENOTYPE")) {
            if (row[0] != site.position) continue;
            std::string const& name = row[row.size() - 4];
            char allele = name[0] == 'B' ? site.sampleB : site.sampleA;  // C's reads copy A's
            EXPECT_EQ(row[row.size() - 3] + row[row.size() - 2], std::string(2, allele)) << name;
            for (size_t k = 0; k < samples.size(); ++k) calls[k] += name.compare(0, 1, samples[k]) == 0;
        }
        for (size_t k = 0; k < samples.size(); ++k) EXPECT_GE(calls[k], 1) << "sample " << samples[k];
    }
    return rows;
}

}  // namespace

// Every shell block of the README and of the guide parses as the raw file
// holds it: a here-document whose end line is indented would never end
// there, and bash only warns about it.
TEST(ReadmeGuideTest, EveryShellBlockParsesAsTheFileHoldsIt) {
    if (!Exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to run the guide's commands";
    std::vector<std::string> blocks = GuideBlocks();
    EXPECT_GE(blocks.size(), 12u);
    for (std::string const& block : ShellBlocks(std::string(QUORVALIX_SOURCE_DIR) + "/README.md"))
        blocks.push_back(block);
    for (std::string const& block : blocks) {
        RunResult run = RunProgram({"/bin/bash", "-n", "-c", block}, "/");
        EXPECT_EQ(run.status, 0) << block << run.err;
        EXPECT_EQ(run.err, "") << block;
    }
    // What the check catches: a here-document in a list item.
    RunResult indented = RunProgram({"/bin/bash", "-n", "-c", "   cat > f <<END\n   x\n   END\n   echo\n"}, "/");
    EXPECT_NE(indented.err.find("here-document"), std::string::npos) << indented.err;
}

// Steps 1 to 6 of the guide on two samples of one amplicon, each read
// forward and reverse: trace names with a blank and with a character MIRA
// warns about renamed, every trace converted, a read MIRA leaves out named
// by the check and placed by its quality clip, the contigs listed with their
// reads, the samples shown before the run, and the report as the guide
// shows it.
TEST(RealTracesTest, TheGuide) {
    std::string const missing = WhatTheGuideMisses();
    if (!missing.empty()) GTEST_SKIP() << missing;
    // The traces as a user has them, one with a blank in its name and one
    // with a character MIRA warns about.
    TempDir source;
    for (char const* name : reads)
        source.Write(Replace(Replace(std::string(name) + ".ab1", "A_forward", "A forward"), "B_reverse", "B;reverse"),
                     TempDir::ReadFile(traces + name + ".ab1"));
    TempDir home;  // the guide's project is ~/cutepeaks
    std::string const project = home.File("cutepeaks/");
    GuideSteps const guide(source.Path(), "");
    std::string const rename = Step(guide.blocks, "[[:space:]");
    std::string const trelvik = "   trelvik\n";
    EXPECT_EQ(std::count(guide.blocks.begin(), guide.blocks.end(), trelvik), 1);
    std::string const converted = Step(guide.blocks, "not converted:");
    ASSERT_FALSE(HasFailure());

    // Steps 1 and 2: the blank and the ';' renamed away before the
    // conversion, and the check finds every trace converted.
    RunResult conversion = Guide(home.Path(), {guide.setup, rename, trelvik, converted});
    ASSERT_EQ(conversion.status, 0) << conversion.err;
    EXPECT_EQ(conversion.out, "");
    EXPECT_EQ(ListDir(project + "chromat_dir"),
              (std::vector<std::string>{"A_forward.ab1", "A_reverse.ab1", "B_forward.ab1", "B_reverse.ab1"}));

    // Steps 3 to 5, with a fifth read whose ends are noise: MIRA leaves it
    // out, says so only in its debris list, and the check names it; the
    // one contig holds the other four.
    WriteNoisyCopy(project, "A_forward", "C_forward", 200);
    RunResult assembled = Guide(home.Path(), {guide.setup, guide.fasta, guide.assemble, guide.check});
    ASSERT_EQ(assembled.status, 1) << "the check stops the steps; " << assembled.err;
    EXPECT_EQ(Contigs(assembled.out, "left out: C_forward\n"),
              (std::vector<std::string>{"cutepeaks_c1: A_forward A_reverse B_forward B_reverse"}))
        << assembled.out;
    std::string debris = ReadFile(project + "mira/cutepeaks_assembly/cutepeaks_d_info/cutepeaks_info_debrislist.txt");
    size_t left = debris.find("C_forward\t");
    ASSERT_NE(left, std::string::npos) << debris;
    std::cout << "MIRA's debris list: " << debris.substr(left, debris.find('\n', left) - left) << std::endl;
    // MIRA names the PHD files on DS lines that begin with other words.
    EXPECT_NE(ReadFile(project + "edit_dir/cutepeaks.ace")
                  .find("DS TEMPLATE: A_reverse CHROMAT_FILE: A_reverse PHD_FILE: A_reverse.phd.1"),
              std::string::npos);

    // Step 6: the samples A and B shown before the run; the two sites, and
    // nothing else, at the default score limit: their flanks, alleles and
    // scores, and each sample homozygous for its allele; and the report as
    // the guide shows it, from the command line on.
    RunResult detected = Guide(home.Path(), {guide.setup, guide.samples, guide.detect});
    ASSERT_EQ(detected.status, 0) << detected.err;
    std::string const grouped = "cutepeaks_c1 \"A\": A_forward A_reverse\ncutepeaks_c1 \"B\": B_forward B_reverse\n";
    EXPECT_EQ(detected.out, grouped);
    std::string report = ReadFile(project + "edit_dir/quorvalix.out");
    std::string shown = Replace(GuideShows("The report of the unclipped assembly then holds"), "/home/you/cutepeaks/",
                                project);
    size_t commands = report.find("\nBEGIN_COMMAND_LINE\n");
    ASSERT_NE(commands, std::string::npos) << report;
    ASSERT_NE(shown.find("\nBEGIN_COMMAND_LINE\n"), std::string::npos) << shown;
    EXPECT_EQ(report.substr(commands), shown.substr(shown.find("\nBEGIN_COMMAND_LINE\n")));
    // Every read was read and rewritten through the PHD name of its DS line.
    for (char const* name : reads) {
        EXPECT_NE(report.find(std::string("\n") + name + "   "), std::string::npos) << name;
        EXPECT_NE(ReadFile(project + "phd_dir/" + name + ".phd.1").find("SOURCE: quorValix"), std::string::npos)
            << name;
    }
    std::vector<Site> sites = SampleSites();
    EXPECT_EQ(CheckSampleSites(report, sites, {"A", "B"}), 2) << report;
    // The scores, for the record.
    std::cout << "site scores: " << sites[0].score << " and " << sites[1].score << std::endl;

    // Step 7: the page draws the six calls of the report from the real
    // traces; bcftools finds every reference base in the consensus and
    // gives the table of calls the guide shows.
    RunResult exported = Guide(home.Path(), {guide.setup, Step(guide.blocks, "quorvalix-export -fasta")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string page = ReadFile(project + "edit_dir/quorvalix.html");
    long pictures = 0;
    for (size_t at = page.find("<svg class=tv"); at != std::string::npos; at = page.find("<svg class=tv", at + 1))
        ++pictures;
    EXPECT_EQ(pictures, 6);
    if (FindProgram("bcftools").empty()) {
        std::cout << "bcftools is not installed: the guide's table of calls is not checked" << std::endl;
    } else {
        RunResult handed = Guide(home.Path(), {guide.setup, Step(guide.blocks, "calls.tsv")});
        ASSERT_EQ(handed.status, 0) << handed.err;
        EXPECT_EQ(handed.out, GuideShows("For the four traces `calls.tsv` holds"));
    }

    // MIRA's quality clip: the noisy read placed, in the one contig and a
    // sample of its own, the same sites and calls, the noisy read genotyped
    // as the read it copies, and none of its noise used.
    RunResult clipped = Guide(home.Path(), {guide.setup, guide.clip, guide.check, guide.samples, guide.detect});
    ASSERT_EQ(clipped.status, 0) << clipped.err;
    EXPECT_EQ(Contigs(clipped.out, grouped + "cutepeaks_c1 \"C\": C_forward\n"),
              (std::vector<std::string>{"cutepeaks_c1: A_forward A_reverse B_forward B_reverse C_forward"}))
        << clipped.out;
    report = ReadFile(project + "edit_dir/quorvalix.out");
    std::vector<Site> clippedSites = SampleSites();
    EXPECT_EQ(CheckSampleSites(report, clippedSites, {"A", "B", "C"}), 2) << report;
    bool sampled = false;
    for (std::vector<std::string> const& row : Rows(report, "SAMPLE"))
        if (row[0] == "C_forward") {
            sampled = true;
            EXPECT_GT(std::stol(row[1]), 200);
            EXPECT_LE(std::stol(row[2]), 610);
            std::cout << "the noisy read used from " << row[1] << " to " << row[2] << std::endl;
        }
    EXPECT_TRUE(sampled) << report;
}

// The guide's reference route on the four traces and a sample C that
// carries a deletion (A's two reads without the same 20 bases): the de novo
// assembly leaves C out and the check names its reads, and with the clip
// sets C apart in a contig of its own; the reference made from the
// consensus of the first assembly (a mixed letter MIRA wrote where every
// read calls T made T), one base changed, and MIRA's mapping put all six
// reads and the reference into one contig; the check after it names the
// reads whose own clip ends where the reference begins; every sample is
// compared, with -refcomp the changed base is a site, every read
// homozygous there, and with -indel C's deletion is found.
TEST(RealTracesTest, TheGuidesReferenceRoute) {
    std::string const missing = WhatTheGuideMisses();
    if (!missing.empty()) GTEST_SKIP() << missing;
    TempDir home;
    std::string const project = home.File("cutepeaks/");
    std::string const referenceFasta = home.File("reference.fasta");
    GuideSteps const guide(traces, referenceFasta);
    ASSERT_FALSE(HasFailure());

    RunResult converted = Guide(home.Path(), {guide.setup, "   trelvik\n"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    WriteCopyWithDeletion(project, "A_forward", "C_forward", 305, 20);
    WriteCopyWithDeletion(project, "A_reverse", "C_reverse", 227, 20);
    RunResult assembled = Guide(home.Path(), {guide.setup, guide.fasta, guide.assemble, guide.check});
    ASSERT_EQ(assembled.status, 1) << "the check stops the steps; " << assembled.err;
    EXPECT_EQ(Contigs(assembled.out, "left out: C_forward\nleft out: C_reverse\n"),
              (std::vector<std::string>{"cutepeaks_c1: A_forward A_reverse B_forward B_reverse"}))
        << assembled.out;

    // The reference from the consensus, as the guide makes it, after MIRA's
    // consensus got a W at base 304, where every read calls T: plain bases
    // only, and T there; then its base 600 changed, a variant all the
    // samples share.
    MakeMixed(project + "edit_dir/cutepeaks.ace", "cutepeaks_c1", 304, 'T', 'W');
    RunResult made = Guide(home.Path(), {guide.setup, guide.consensus});
    ASSERT_EQ(made.status, 0) << made.err;
    std::string fromConsensus = ReadFile(project + "edit_dir/reference.fasta");
    ASSERT_EQ(fromConsensus.compare(0, 10, ">amplicon\n"), 0) << fromConsensus;
    std::string bases;
    for (std::string const& line : SplitLines(fromConsensus.substr(10))) bases += line;
    EXPECT_EQ(bases.find_first_not_of("ACGTN"), std::string::npos) << bases;
    EXPECT_TRUE(Exists(project + "phd_dir/amplicon.REF.phd.1"));
    ASSERT_GE(bases.size(), 600u);
    EXPECT_EQ(bases[303], 'T');
    EXPECT_EQ(bases[599], 'C');
    bases[599] = 'T';
    WriteFile(referenceFasta, ">amplicon\n" + bases + "\n");
    RunResult written = Guide(home.Path(), {guide.setup, guide.reference});
    ASSERT_EQ(written.status, 0) << written.err;

    // With the clip, C in a contig of its own, where it is compared with
    // no other sample.
    RunResult apart = Guide(home.Path(), {guide.setup, guide.clip, guide.check, guide.samples});
    ASSERT_EQ(apart.status, 0) << apart.err;
    EXPECT_EQ(Contigs(apart.out, "cutepeaks_c1 \"A\": A_forward A_reverse\ncutepeaks_c1 \"B\": B_forward B_reverse\n"
                                 "cutepeaks_c2 \"C\": C_forward C_reverse\n"),
              (std::vector<std::string>{"cutepeaks_c1: A_forward A_reverse B_forward B_reverse",
                                        "cutepeaks_c2: C_forward C_reverse"}))
        << apart.out;

    // Mapped: one contig of every read and the reference, and C a sample
    // of it.
    RunResult mapped =
        Guide(home.Path(), {guide.setup, guide.fasta, guide.map, guide.check, guide.samples, guide.compare});
    ASSERT_EQ(mapped.status, 0) << mapped.err;
    std::string const grouped = "amplicon.REF_bb \"A\": A_forward A_reverse\namplicon.REF_bb \"B\": B_forward B_reverse\n"
                                "amplicon.REF_bb \"C\": C_forward C_reverse\n";
    EXPECT_EQ(Contigs(mapped.out, grouped), Contigs(GuideShows("step 5's check prints nothing after"), ""))
        << mapped.out;
    std::string ace = ReadFile(project + "edit_dir/cutepeaks.ace");
    EXPECT_NE(ace.find("\nAF amplicon.REF U "), std::string::npos) << ace;
    // The reads the reference cut short, as the guide shows them.
    RunResult cut = Guide(home.Path(), {guide.setup, guide.cutShort});
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out, GuideShows("For the four traces and sample `C` on that reference")) << cut.out;
    std::string report = ReadFile(project + "edit_dir/quorvalix.out");
    EXPECT_NE(report.find("\nREFERENCE  amplicon.REF\n"), std::string::npos);
    EXPECT_EQ(Block(report, "POLY"), Block("\n" + GuideShows("`-refcomp` gives this POLY block"), "POLY")) << report;
    EXPECT_EQ(Block(report, "INDEL"), Block("\n" + GuideShows("deletion is in the `INDEL` block"), "INDEL")) << report;
    EXPECT_NE(Block(report, "INDEL"), "");
    std::vector<Site> sites = SampleSites();
    EXPECT_EQ(CheckSampleSites(report, sites, {"A", "B", "C"}), 3) << report;
    int homozygous = 0;
    for (std::vector<std::string> const& row : Rows(report, "GENOTYPE"))
        if (row[1] == "600") {
            EXPECT_EQ(row[4] + row[5], "CC");
            ++homozygous;
        }
    EXPECT_EQ(homozygous, 6) << report;

    // -ref: the samples' sites only, at the same reference positions.
    RunResult positions = Guide(home.Path(), {guide.setup, "quorvalix -source 1 1 -ref -output\n"});
    ASSERT_EQ(positions.status, 0) << positions.err;
    report = ReadFile(project + "edit_dir/quorvalix.out");
    std::vector<Site> positioned = SampleSites();
    EXPECT_EQ(CheckSampleSites(report, positioned, {"A", "B", "C"}), 2) << report;
    for (size_t k = 0; k < sites.size(); ++k) EXPECT_EQ(positioned[k].position, sites[k].position);
}

// The guide's check after mapping on the four traces: mapped onto the
// consensus without its first and last 20 bases, all four reads are cut
// short where they go on beyond it, and named; mapped onto the consensus
// with the bases of the reads beyond its ends added (the amplicon as far as
// its reads reach), none is. Both keep the two sites of the samples, with
// the same scores: they lie far from the ends.
TEST(RealTracesTest, TheGuidesClipCheck) {
    std::string const missing = WhatTheGuideMisses();
    if (!missing.empty()) GTEST_SKIP() << missing;
    TempDir home;
    GuideSteps const guide(traces, home.File("amplicon.fasta"));
    ASSERT_FALSE(HasFailure());
    std::string const project = home.File("cutepeaks/");

    RunResult assembled =
        Guide(home.Path(), {guide.setup, "   trelvik\n", guide.fasta, guide.assemble, guide.consensus});
    ASSERT_EQ(assembled.status, 0) << assembled.err;
    std::string bases;
    for (std::string const& line : SplitLines(ReadFile(project + "edit_dir/reference.fasta").substr(10))) bases += line;
    auto const [before, after] = BasesBeyond(project + "edit_dir/cutepeaks.ace", "cutepeaks_c1");
    ASSERT_GT(bases.size(), 40u);
    std::cout << "the reads go on " << before.size() << " bases before the consensus and " << after.size()
              << " after it" << std::endl;

    std::vector<std::vector<Site>> sites;
    for (bool trimmed : {true, false}) {
        SCOPED_TRACE(trimmed ? "trimmed" : "whole");
        WriteFile(home.File("amplicon.fasta"),
                  ">amplicon\n" + (trimmed ? bases.substr(20, bases.size() - 40) : before + bases + after) + "\n");
        RunResult mapped =
            Guide(home.Path(), {guide.setup, guide.reference, guide.fasta, guide.map, guide.samples, guide.compare});
        ASSERT_EQ(mapped.status, 0) << mapped.err;
        RunResult checked = Guide(home.Path(), {guide.setup, guide.cutShort});
        ASSERT_EQ(checked.status, 0) << checked.err;
        EXPECT_EQ(checked.out, trimmed ? GuideShows("without its first and last 20 bases") : "");
        std::string report = ReadFile(project + "edit_dir/quorvalix.out");
        sites.push_back(SampleSites());
        EXPECT_EQ(CheckSampleSites(report, sites.back(), {"A", "B"}), 2) << report;
    }
    ASSERT_EQ(sites.size(), 2u);
    for (size_t k = 0; k < sites[0].size(); ++k) EXPECT_EQ(sites[0][k].score, sites[1][k].score);
}

// Step 2's check and TraceTuner route: traces trelvik cannot convert (an
// SCF and an ABIF trace without quality values, a wendlaric chromatogram
// without bases) are named; TraceTuner calls the first two again, under
// their own names, and trelvik converts them; the third, which TraceTuner
// refuses, is named again; a trace already converted stays as it was.
TEST(RealTracesTest, TheGuidesTraceTunerRoute) {
    std::string const shared = std::string(QUORVALIX_SHARED_DATA) + "/traces/";
    if (!Exists(traces) || !Exists(shared)) GTEST_SKIP() << "no sample traces at " << traces << " and " << shared;
    if (FindProgram("ttuner").empty()) GTEST_SKIP() << "TraceTuner (Debian's tracetuner) is not installed";
    if (!Exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to run the guide's commands";
    std::vector<std::string> blocks = GuideBlocks();
    TempDir source;
    source.Write("A_forward.ab1", TempDir::ReadFile(traces + "A_forward.ab1"));
    TempDir home;
    std::string const project = home.File("cutepeaks/");
    std::string const setup = Replace(Step(blocks, "mkdir -p \"$p\""), "/path/to/cutepeaks", source.Path());
    std::string const check = Step(blocks, "not converted:");
    std::string const route = Step(blocks, "ttuner");
    ASSERT_FALSE(HasFailure());
    RunResult made = Guide(home.Path(), {setup});
    ASSERT_EQ(made.status, 0) << made.err;
    WriteFile(project + "chromat_dir/abiview.abi", ReadFile(shared + "abiview.abi"));
    WriteFile(project + "chromat_dir/13-pilE-F.scf", ReadFile(shared + "bioperl/13-pilE-F.scf"));
    TempDir synthetic;
    WriteFile(synthetic.File("s.fasta"), ">synthetic\nACGTTGCAAGCTTGACCTGAGGTCAACGTTGCAAGCTAGGCTTAACG\n");
    RunResult wrote = RunProgram({QUORVALIX_WENDLARIC, "s.fasta"}, synthetic.Path());
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    WriteFile(project + "chromat_dir/synthetic.scf", ReadFile(synthetic.File("synthetic.scf")));

    RunResult first = Guide(home.Path(), {setup, "   trelvik\n", check});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(SplitLines(first.out).back(), "not converted: chromat_dir/synthetic.scf") << first.out;
    std::string const named = "not converted: chromat_dir/13-pilE-F.scf\nnot converted: chromat_dir/abiview.abi\n"
                              "not converted: chromat_dir/synthetic.scf\n";
    EXPECT_NE(first.out.find(named), std::string::npos) << first.out;
    std::string const converted = ReadFile(project + "phd_dir/A_forward.phd.1");

    RunResult second = Guide(home.Path(), {setup, route, check});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(SplitLines(second.out).back(), "not converted: unconverted/synthetic.scf") << second.out;
    EXPECT_EQ(second.out.find("not converted: chromat_dir/"), std::string::npos) << second.out;
    EXPECT_EQ(ListDir(project + "chromat_dir"),
              (std::vector<std::string>{"13-pilE-F.scf", "A_forward.ab1", "abiview.scf"}));
    EXPECT_EQ(ListDir(project + "unconverted"),
              (std::vector<std::string>{"13-pilE-F.scf", "abiview.abi", "synthetic.scf"}));
    EXPECT_EQ(ReadFile(project + "phd_dir/A_forward.phd.1"), converted);
    for (char const* read : {"13-pilE-F", "abiview"}) {
        SCOPED_TRACE(read);
        std::vector<std::string> phd = SplitLines(ReadFile(project + "phd_dir/" + read + ".phd.1"));
        size_t dna = std::find(phd.begin(), phd.end(), "BEGIN_DNA") - phd.begin();
        size_t end = std::find(phd.begin(), phd.end(), "END_DNA") - phd.begin();
        ASSERT_LT(dna + 100, end);
        EXPECT_TRUE(Exists(project + "poly_dir/" + read + ".poly"));
        std::cout << read << ": " << end - dna - 1 << " bases from TraceTuner" << std::endl;
    }
}

// Step 1's copy: every trace trelvik reads (ABIF and SCF, gzip-compressed
// too, the extension in either case, the name with a blank), and nothing
// else of the folder.
TEST(ReadmeGuideTest, TheCopyTakesEveryTraceAndNothingElse) {
    if (!Exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to run the guide's commands";
    TempDir source;
    std::vector<std::string> const copied = {"A.AB1",    "a b.ab1",  "a.ab1",    "c.abi",   "d.scf",
                                             "e.SCF.gz", "f.ab1.gz", "g.abi.gz", "h.scf.gz"};
    for (std::string const& name : copied) source.Write(name, "");
    for (char const* name : {"notes.txt", "i.fasta", "j.ab1.bak", "scf", "x.gz", "ab1"}) source.Write(name, "");
    std::string const setup = Replace(Step(GuideBlocks(), "mkdir -p \"$p\""), "/path/to/cutepeaks", source.Path());
    ASSERT_FALSE(HasFailure());
    TempDir home;
    RunResult run = RunProgram({"/bin/bash", "-c", setup}, home.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ListDir(home.File("cutepeaks/chromat_dir")), copied);
}

// Step 1's renaming: every blank and every character MIRA warns about in a
// read name (it keeps such names) becomes '_'; what MIRA takes silently
// stays.
TEST(ReadmeGuideTest, TraceNamesLoseWhatMiraWarnsAbout) {
    if (!Exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to run the guide's commands";
    std::string const rename = Step(GuideBlocks(), "[[:space:]");
    ASSERT_FALSE(HasFailure());
    TempDir project;
    ASSERT_EQ(mkdir(project.File("chromat_dir").c_str(), 0755), 0);
    std::string const renamed = " \t\"&';?`";
    std::string const kept = "!#$%()*+,-.:<=>@[]^_{|}~";
    std::vector<std::string> expected;
    for (char c : renamed + kept) {
        std::string name = "r" + std::to_string(expected.size()) + c + "x.ab1";
        WriteFile(project.File("chromat_dir/" + name), "");
        if (renamed.find(c) != std::string::npos) name[name.size() - 6] = '_';
        expected.push_back(name);
    }
    RunResult run = RunProgram({"/bin/bash", "-c", rename}, project.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDir(project.File("chromat_dir")), expected);
}

// Step 5's check: every contig with its reads; then a trace in no contig,
// and one whose contig holds nothing else but the reference read, are
// named as left out, since quorvalix analyses neither, and the block ends
// with status 1; the reference read is never named. Without such a trace
// it names none and ends with status 0.
TEST(ReadmeGuideTest, TheAssemblyCheckNamesWhatIsNotAnalysed) {
    if (!Exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to run the guide's commands";
    std::string const check = Step(GuideBlocks(), "comm -23");
    ASSERT_FALSE(HasFailure());
    TempDir project;
    for (char const* sub : {"edit_dir", "phd_dir", "mira"}) ASSERT_EQ(mkdir(project.File(sub).c_str(), 0755), 0);
    for (char const* read : {"s1_f", "s1_r", "s2_f", "s3_f", "amplicon.REF", "unplaced.REF"})
        WriteFile(project.File("phd_dir/" + std::string(read) + ".phd.1"), "");
    WriteFile(project.File("edit_dir/test.ace"),
              "AS 2 4\n\nCO c1 5 2 1 U\nTTTTT\n\nAF s1_r C 1\nAF s1_f U 1\n\n"
              "RD s1_r 5 0 0\nTTTTT\n\nRD s1_f 5 0 0\nTTTTT\n\n"
              "CO c2 5 2 1 U\nTTTTT\n\nAF amplicon.REF U 1\nAF s2_f U 1\n\n"
              "RD amplicon.REF 5 0 0\nTTTTT\n\nRD s2_f 5 0 0\nTTTTT\n\n");
    RunResult run = RunProgram({"/bin/bash", "-c", "name=test\n" + check}, project.Path(), {"LC_ALL=C"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "c1: s1_r s1_f\nc2: amplicon.REF s2_f\n"
              "left out: s2_f\nleft out: s3_f\n");

    for (char const* read : {"s2_f", "s3_f"}) std::remove(project.File("phd_dir/" + std::string(read) + ".phd.1").c_str());
    run = RunProgram({"/bin/bash", "-c", "name=test\n" + check}, project.Path(), {"LC_ALL=C"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "c1: s1_r s1_f\nc2: amplicon.REF s2_f\n");
}

// Step 6's check prints, for each contig, the samples quorvalix makes of its
// reads at a column that all of them cover: its Sources in the order made,
// each with its first read's identifier and its reads, the reads taken in
// the contig's (name) order, the reference read left out.
TEST(ReadmeGuideTest, TheSampleCheckGroupsReadsAsTheDetectorDoes) {
    if (!Exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to run the guide's commands";
    std::string const check = Unset(Step(GuideBlocks(), "LC_ALL=C sort"), "   samples='-source 1 1'");
    ASSERT_FALSE(HasFailure());
    // Names of fixed and varying width, delimited IDs in any field, names
    // that end before the ID, the reference; then many short random names,
    // in a second contig.
    std::vector<std::vector<std::string>> contigs = {
        {"25922_ThaMuv7_F", "25922_ThaMuv7_R", "KT1760018_ThaMuv7_F", "BB1410006_ThaMuv7_F", "BB1410007_ThaMuv7_R",
         "x_s2_a_s1_", "_s1_b", "q_s2_c", "nodelim", "_s3__s1_", "_s1_z", "abcd", "ab", "abx", "abc9", "a", "zz",
         "xab1", "v", "amplicon.REF"},
        {}};
    std::set<std::string> names(contigs[0].begin(), contigs[0].end());
    std::mt19937 random(11);
    while (contigs[1].size() < 150) {
        std::string name;
        for (long k = 1 + random() % 7; k > 0; --k) name += "ab_"[random() % 3];
        if (names.insert(name).second) contigs[1].push_back(name);
    }
    TempDir project;
    ASSERT_EQ(mkdir(project.File("edit_dir").c_str(), 0755), 0);
    std::string ace = "AS 2 " + std::to_string(names.size()) + "\n\n";
    for (size_t c = 0; c < contigs.size(); ++c) {
        ace += "CO c" + std::to_string(c + 1) + " 5 " + std::to_string(contigs[c].size()) + " 1 U\nTTTTT\n\n";
        for (std::string const& name : contigs[c]) ace += "RD " + name + " 5 0 0\nTTTTT\n\n";
    }
    WriteFile(project.File("edit_dir/test.ace"), ace);

    for (char const* choice : {"", "-source 1 1", "-source 1 3", "-source 2 3", "-source 2 4", "-source 1 9",
                               "-source /_", "-source /a", "-source /", "-source off"}) {
        SCOPED_TRACE(choice);
        Parameters parameters;
        parameters.ParseFlags("test", (" " + std::string(choice) + " ").c_str());
        char idChar;
        long idPos;
        parameters.GetSourceID(idChar, idPos);
        std::string expected;
        for (size_t c = 0; c < contigs.size(); ++c) {
            std::string contigName = "c" + std::to_string(c + 1);
            Contig* contig = MakeContig(contigName.c_str(), "TTTTT");
            std::vector<std::string> sorted;
            for (std::string const& name : contigs[c])
                if (name.find(".REF") == std::string::npos) sorted.push_back(name);
            std::sort(sorted.begin(), sorted.end());
            std::vector<Sequence*> reads;
            for (std::string const& name : sorted) {
                reads.push_back(MakeRead(name.c_str(), "TTTTT"));
                ModelInspector::SetContig(*reads.back(), contig);
                ModelInspector::SetScores(*reads.back(), 0, 0);
                EXPECT_TRUE(reads.back()->IsValidSite(2));
            }
            Column column;
            column.SetParameters(parameters);
            column.SetReads(reads);
            column.Clear();
            for (Sequence* read : reads) column.AddSequence(read);
            for (long g = 0; g < column.Length(); ++g) {
                Source* source = column.Get(g);
                expected += contigName + " \"" + source->Get(0)->GetSourceID(idChar, idPos).String() + "\":";
                for (long k = 0; k < source->Length(); ++k) expected += " " + std::string(source->Get(k)->GetName());
                expected += "\n";
            }
            for (Sequence* read : reads) delete read;
            delete contig;
        }
        RunResult run = RunProgram({"/bin/bash", "-c", "name=test\nsamples='" + std::string(choice) + "'\n" + check},
                                   project.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

// The reference route's check after mapping: a read whose clip ends at an
// end of the reference while its bases go on beyond is named, with the
// number of its bases (pads not counted) beyond the reference; a read
// whose own clip ends short of that end, one that ends there itself, and
// the reads of a contig without a reference are not. Names of any
// characters, a complemented reference and ACE tags that hold such lines
// change nothing.
TEST(ReadmeGuideTest, TheClipCheckNamesReadsTheReferenceCutShort) {
    if (!Exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to run the guide's commands";
    std::string const check = Step(GuideBlocks(), "cut short: ");
    ASSERT_FALSE(HasFailure());
    // Contig c1: the reference amp.REF at columns 3 to 12. Contig c2: the
    // reference x.REF, complemented, at columns 1 to 10, and reads of the
    // same shapes. Contig c3: the same reads and no reference.
    struct Read {
        std::string name, bases;
        int start, first, last;
    };
    std::vector<Read> const shapes = {
        {"r1", "A*GTACGT", 1, 3, 8},           // clip from the reference's first column, 2 columns before, one a pad
        {"r$2", "ACGTAC*GT", 8, 1, 5},         // clip to its last column, 4 columns after it, one a pad
        {"r3", "ACGTACGT", 1, 4, 8},           // its own clip starts inside
        {"r4", "ACGTA", 4, 1, 5},              // inside
        {"%s\\n}", "ACGTACGTAC", 3, 1, 10},    // exactly the reference's columns
        {"CT{", "ACGTACGTACGTACG", 1, 3, 12},  // cut at both ends: 2 + 3 bases
        {"r7", "ACGTACGTACGTACG", 1, 2, 12},   // cut at the end only, its own clip starts before
    };
    std::string ace = "AS 3 23\n\n";
    auto contig = [&ace](std::string const& name, int length, std::vector<Read> const& reads) {
        ace += "CO " + name + " " + std::to_string(length) + " " + std::to_string(reads.size()) + " 1 U\n" +
               std::string(length, 'A') + "\n\nBQ\n" + std::string(length, '1') + "\n\n";
        for (Read const& read : reads)
            ace += "AF " + read.name + (read.name == "x.REF" ? " C " : " U ") + std::to_string(read.start) + "\n";
        ace += "\n";
        for (Read const& read : reads)
            ace += "RD " + read.name + " " + std::to_string(read.bases.size()) + " 0 0\n" + read.bases + "\n\nQA " +
                   std::to_string(read.first) + " " + std::to_string(read.last) + " " + std::to_string(read.first) +
                   " " + std::to_string(read.last) + "\nDS PHD_FILE: " + read.name + ".phd.1\n\n" + "RT{\n" +
                   read.name + " comment quorValix 1 1 261210:233546\nCOMMENT{\nQA 1 1 1 1\nAF " + read.name +
                   " U 99\nC}\n}\n\n";
    };
    std::vector<Read> first = shapes, second, third = shapes;
    first.push_back({"amp.REF", "ACGTACGTAC", 3, 1, 10});
    for (Read read : shapes) {
        read.name = "c2_" + read.name;
        read.start -= 2;
        second.push_back(read);
    }
    second.insert(second.begin(), {"x.REF", "ACGTACGTAC", 1, 1, 10});
    for (Read& read : third) read.name = "c3_" + read.name;
    contig("c1", 15, first);
    contig("c2", 13, second);
    contig("c3", 15, third);
    TempDir project;
    ASSERT_EQ(mkdir(project.File("edit_dir").c_str(), 0755), 0);
    WriteFile(project.File("edit_dir/test.ace"), ace);
    RunResult run = RunProgram({"/bin/bash", "-c", "name=test\n" + check}, project.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "cut short: r1 (1 base beyond amp.REF)\n"
              "cut short: r$2 (3 bases beyond amp.REF)\n"
              "cut short: CT{ (5 bases beyond amp.REF)\n"
              "cut short: r7 (3 bases beyond amp.REF)\n"
              "cut short: c2_r1 (1 base beyond x.REF)\n"
              "cut short: c2_r$2 (3 bases beyond x.REF)\n"
              "cut short: c2_CT{ (5 bases beyond x.REF)\n"
              "cut short: c2_r7 (3 bases beyond x.REF)\n");
}

// The reference route's consensus reference: the chosen contig's consensus
// from the ACE file without its pads, each mixed letter (in either case)
// made the base that most of the contig's reads call there inside their
// clip, the first of its bases on a tie; the reference read, the reads of
// another contig, calls outside a clip and lines inside tags do not count.
// A contig that is not there stops the block before wendlaric runs.
TEST(ReadmeGuideTest, TheConsensusReferenceTakesTheBaseTheReadsCall) {
    if (!Exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to run the guide's commands";
    std::string const block = Unset(Step(GuideBlocks(), "R AG Y CT K GT"), "   contig=cutepeaks_c1");
    ASSERT_FALSE(HasFailure());
    // Contig c1, column by column: M where the reads call A inside their
    // clip and C outside it; W where one read calls T and the reference
    // read A; a pad; S: G twice, C once; R: A and G once each; y: T twice,
    // C once; N; g; V: G twice, C once; K where the reads of c2 call T and
    // one read of c1 G; a. By the letter alone (the first of its bases)
    // it would read AACACNGAGA.
    std::string const tagged = "RT{\nREAD comment quorValix 1 1 261210:233546\nCOMMENT{\nQA 1 1 1 1\nC}\n}\n\n";
    auto read = [&tagged](std::string const& name, std::string const& bases, int first) {
        return "RD " + name + " " + std::to_string(bases.size()) + " 0 0\n" + bases + "\n\nQA " +
               std::to_string(first) + " " + std::to_string(bases.size()) + " " + std::to_string(first) + " " +
               std::to_string(bases.size()) + "\nDS PHD_FILE: " + name + ".phd.1\n\n" + Replace(tagged, "READ", name);
    };
    std::string const ace =
        "AS 2 6\n\nCO c2 11 2 1 U\nACGTACGTACG\n\nBQ\n1 1 1 1 1 1 1 1 1 1\n\nAF q1 U 1\nAF q2 U 1\n\n" +
        read("q1", "TTTTTTTTTTT", 1) + read("q2", "TTTTTTTTTTT", 1) +
        "CO c1 11 4 1 U\nMW*SRyNgVKa\n\nBQ\n1 1 1 1 1 1 1 1 1 1\n\n" +
        "AF r1 U 1\nAF r2 C 1\nAF r3 U 1\nAF old.REF U 1\n\n" +
        read("r1", "CT*GATAGGG", 2) + read("r2", "AN*CGTAGGN", 1) + read("r3", "CN*GNCAGCN", 2) +
        read("old.REF", "AA*CGCAGAT", 1) +
        "CT{\nc1 comment quorValix 1 1 261210:233546\nCOMMENT{\nCO c1 3 1 1 U\nTTT\nC}\n}\n";
    TempDir project;
    for (char const* directory : {"edit_dir", "phd_dir", "chromat_dir"})
        ASSERT_EQ(mkdir(project.File(directory).c_str(), 0755), 0);
    WriteFile(project.File("edit_dir/test.ace"), ace);
    RunResult made = Guide(project.Path(), {"name=test\ncontig=c1\n", block});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(ReadFile(project.File("edit_dir/reference.fasta")), ">amplicon\nATGATNGGGA\n");
    EXPECT_TRUE(Exists(project.File("phd_dir/amplicon.REF.phd.1")));

    ASSERT_EQ(unlink(project.File("phd_dir/amplicon.REF.phd.1").c_str()), 0);
    RunResult missing = Guide(project.Path(), {"name=test\ncontig=c9\n", block});
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.err, "ERROR: no contig c9 in edit_dir/test.ace\n");
    EXPECT_FALSE(Exists(project.File("phd_dir/amplicon.REF.phd.1")));
}

namespace {

std::string ReverseComplement(std::string const& bases) {
    std::string complement(bases.rbegin(), bases.rend());
    for (char& base : complement) base = ComplementBase(base);
    return complement;
}

}  // namespace

// Step 5 on a carrier of a heterozygous 12-base deletion, made from ideal
// traces: three samples without it and the carrier, each read forward and
// reverse, the carrier's calls N past the deletion wherever the two
// sequences differ. MIRA leaves both of the carrier's reads out, the check
// names them and stops the steps, and quorvalix-export names them too; the
// guide's remedy (their traces called again with TraceTuner, the reads
// mapped with the clip onto the consensus of the others) places both, and
// the detector finds the deletion in each.
TEST(ReadmeGuideTest, ACarrierOfAHeterozygousDeletionLeftOutIsPlacedAgain) {
    if (FindProgram("mira").empty()) GTEST_SKIP() << "MIRA (Debian's mira-assembler) is not installed";
    if (FindProgram("ttuner").empty()) GTEST_SKIP() << "TraceTuner (Debian's tracetuner) is not installed";
    if (!Exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to run the guide's commands";
    // An amplicon without runs of three equal bases, and the deleted allele.
    std::mt19937 random(7);
    std::string amplicon;
    while (amplicon.size() < 650) {
        char base = ChannelLetters[random() % 4];
        size_t n = amplicon.size();
        if (n < 2 || amplicon[n - 1] != base || amplicon[n - 2] != base) amplicon += base;
    }
    std::string const deleted = amplicon.substr(0, 300) + amplicon.substr(312);
    TempDir source;
    for (char const* sample : {"wt1", "wt2", "wt3", "het"}) {
        bool carrier = sample == std::string("het");
        std::string const& second = carrier ? deleted : amplicon;
        ASSERT_TRUE(WriteIdealTrace(source.File(std::string(sample) + "_F.scf"),
                                    MixedPeaks(amplicon.substr(10, 600), second.substr(10, 600))));
        ASSERT_TRUE(WriteIdealTrace(source.File(std::string(sample) + "_R.scf"),
                                    MixedPeaks(ReverseComplement(amplicon).substr(15, 600),
                                               ReverseComplement(second).substr(15, 600))));
    }
    TempDir home;
    std::string const project = home.File("cutepeaks/");
    GuideSteps const guide(source.Path(), "");
    std::string const remedy = Step(guide.blocks, "done < mira/left_out");
    std::string const traceTuner = Step(guide.blocks, "ttuner -cv3");
    std::string const converted = Step(guide.blocks, "not converted:");
    std::string const exported = Step(guide.blocks, "quorvalix-export -fasta");
    ASSERT_FALSE(HasFailure());

    // The carrier's calls as the instrument gave them, and the check.
    RunResult assembled = Guide(home.Path(), {guide.setup, "   trelvik\n", guide.fasta, guide.assemble, guide.check});
    EXPECT_EQ(assembled.status, 1) << assembled.err;
    std::vector<std::string> shown = SplitLines(GuideShows("Step 4 and\n   this check give"));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(Contigs(assembled.out, shown[1] + "\n" + shown[2] + "\n"), Contigs(shown[0] + "\n", ""))
        << assembled.out;
    EXPECT_EQ(assembled.out.substr(assembled.out.find("left out:")), shown[1] + "\n" + shown[2] + "\n")
        << "named last";
    std::vector<std::string> phd = SplitLines(ReadFile(project + "phd_dir/het_F.phd.1"));
    auto dna = std::find(phd.begin(), phd.end(), "BEGIN_DNA"), end = std::find(phd.begin(), phd.end(), "END_DNA");
    ASSERT_LT(dna, end);
    long calls = static_cast<long>(end - dna) - 1;
    long unknown = std::count_if(dna + 1, end, [](std::string const& line) { return line[0] == 'N'; });
    EXPECT_EQ(calls, 600);
    EXPECT_NE(ReadFile(guideFile).find("(" + std::to_string(unknown) + " of the forward read's " +
                                       std::to_string(calls) + " calls)"),
              std::string::npos)
        << unknown << " N of " << calls;

    // The run without them: the export names both, last, and ends with
    // status 0.
    RunResult detected = Guide(home.Path(), {guide.setup, "   samples='-source 1 3'\n", guide.detect, exported});
    EXPECT_EQ(detected.status, 0) << detected.err;
    std::string const named = "WARNING: left out: het_F\nWARNING: left out: het_R\n";
    ASSERT_GE(detected.err.size(), named.size());
    EXPECT_EQ(detected.err.substr(detected.err.size() - named.size()), named) << detected.err;
    EXPECT_NE(ReadFile(project + "edit_dir/quorvalix.vcf").find("##quorvalixReadsLeftOut=<Count=2,Reads=\"het_F,het_R\""),
              std::string::npos);

    // The remedy: both traces called again by TraceTuner and converted, a
    // reference from the consensus of the others, the reads mapped onto it
    // with the clip; the check names none, and the deletion is found in
    // both reads of the carrier.
    RunResult recalled = Guide(home.Path(), {guide.setup, remedy, traceTuner, converted, guide.consensus});
    ASSERT_EQ(recalled.status, 0) << recalled.err;
    EXPECT_EQ(recalled.out.find("not converted"), std::string::npos) << recalled.out;
    EXPECT_EQ(ListDir(project + "unconverted"), (std::vector<std::string>{"het_F.scf", "het_R.scf"}));
    RunResult placed = Guide(home.Path(), {guide.setup, guide.fasta, guide.map, guide.clip, guide.check,
                                           "   samples='-source 1 3'\n", guide.detect});
    ASSERT_EQ(placed.status, 0) << placed.err;
    std::vector<std::string> contigs = Contigs(placed.out, "");
    EXPECT_EQ(contigs, Contigs(GuideShows("and after TraceTuner and the mapping with the clip"), "")) << placed.out;
    std::string report = ReadFile(project + "edit_dir/quorvalix.out");
    std::set<std::string> carriers;
    for (std::vector<std::string> const& row : Rows(report, "INDEL"))
        if (row.size() == 5 && row[3] == "+-" && row[4] == "12") carriers.insert(row[2]);
    EXPECT_EQ(carriers, (std::set<std::string>{"het_F", "het_R"})) << Block(report, "INDEL");
}
