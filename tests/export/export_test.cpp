// quorvalix-export end to end: the detector runs on a copy of a project,
// then the export writes the VCF and FASTA files, compared whole with
// files checked by hand (tests/data/export/), read by bcftools, and
// refused where the report is not the project's or an output would
// overwrite a file of it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/basechannel.h"
#include "testkit/programs.h"
#include "tests/export/svgpicture.h"
#include "testkit/synthetic_project.h"
#include "export/traceview.h"

namespace {

std::string const example = std::string(QUORVALIX_SOURCE_DIR) + "/examples/project/";
std::string const expected = std::string(QUORVALIX_SOURCE_DIR) + "/tests/data/export/";
// 2006-02-16 18:05:07 UTC: the runs' clock, fixed by the faults library.
std::string const moment = "QUORVALIX_FAULT_TIME=1140113107";
std::vector<std::string> const flags = {"-source", "1", "3", "-indel", "-nav", "-output"};

std::vector<std::string> Environment() {
    return {"TZ=UTC", std::string("LD_PRELOAD=") + QUORVALIX_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0", moment};
}

RunResult Run(std::string const& program, std::vector<std::string> const& args, std::string const& cwd) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, cwd, Environment());
}
RunResult Quorvalix(std::vector<std::string> const& args, std::string const& cwd) {
    return Run(QUORVALIX_PROGRAM, args, cwd);
}
RunResult Export(std::vector<std::string> const& args, std::string const& cwd) {
    return Run(QUORVALIX_EXPORT, args, cwd);
}

// A project directory with the example project's files.
class Project {
public:
    Project() : root(dir.Path() + "/") {
        for (char const* sub : {"edit_dir/", "phd_dir/", "poly_dir/", "chromat_dir/"}) {
            mkdir((root + sub).c_str(), 0755);
            for (std::string const& name : ListDir(example + sub))
                dir.Write(sub + name, TempDir::ReadFile(example + sub + name));
        }
    }
    std::string const& Root() const { return root; }
    std::string Path(std::string const& name) const { return root + name; }
    std::string Read(std::string const& name) const { return dir.Read(name); }
    void Write(std::string const& name, std::string const& bytes) const { dir.Write(name, bytes); }
    // Every file of the project with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (char const* sub : {"edit_dir/", "phd_dir/", "poly_dir/", "chromat_dir/"})
            for (std::string const& name : ListDir(root + sub)) files[sub + name] = Read(sub + name);
        return files;
    }

private:
    TempDir dir;
    std::string root;
};

std::string Masked(std::string text, std::string const& root) {
    for (size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "PROJECT/");
    return text;
}

std::vector<std::string> Lines(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Bcftools() { return FindProgram("bcftools"); }

long Count(std::string const& text, std::string const& what) {
    long n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// The example's report as VCF: a heterozygous and a homozygous SNP, and the
// insertion of GAT that only sample s04 carries (the consensus and the other
// reads hold pads there). The XML report of the same run gives the same
// file, and the FASTA file holds the re-called consensus.
TEST(ExportTest, TheExampleGivesTheExpectedVcfAndFastaFromEitherReport) {
    Project project;
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    std::map<std::string, std::string> before = project.Files();
    RunResult run = Export({"-vcf", "-fasta"}, project.Root());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Masked(project.Read("edit_dir/quorvalix.vcf"), project.Root()), TempDir::ReadFile(expected + "example.vcf"));
    EXPECT_EQ(project.Read("edit_dir/quorvalix.fasta"), TempDir::ReadFile(expected + "example.fasta"));
    // Nothing else of the project changed; the outputs are all that is new.
    std::map<std::string, std::string> after = project.Files();
    after.erase("edit_dir/quorvalix.vcf");
    after.erase("edit_dir/quorvalix.fasta");
    EXPECT_EQ(after, before);

    ASSERT_EQ(Quorvalix({"-source", "1", "3", "-indel", "-nav", "-xml", "-output", "report.xml", "-update", "off"},
                        project.Root() + "edit_dir")
                  .status,
              0);
    RunResult xml = Export({"-report", "report.xml", "-vcf", "-", "-fasta"}, project.Root());
    ASSERT_EQ(xml.status, 0) << xml.err;
    EXPECT_EQ(Masked(xml.out, project.Root()), TempDir::ReadFile(expected + "example.vcf"));
}

namespace {

std::vector<std::string> Split(std::string const& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

std::string Sorted(std::string a, std::string b) { return a < b ? a + "/" + b : b + "/" + a; }

// What a text report says of sites and reads, in words the VCF file's side
// gives too: "snp CONTIG POSITION ALLELES SCORE", "gt CONTIG POSITION READ
// ALLELES SCORE" and "indel CONTIG POSITION READ KIND".
std::set<std::string> ReportFacts(std::string const& report) {
    std::set<std::string> facts;
    std::string contig, block;
    bool name = false;
    for (std::string const& line : Lines(report)) {
        if (name) contig = line;
        name = line == "BEGIN_CONTIG";
        if (line.compare(0, 6, "BEGIN_") == 0) block = line.substr(6);
        if (line.compare(0, 4, "END_") == 0) block.clear();
        std::vector<std::string> words;
        std::istringstream in(line);
        for (std::string word; in >> word;) words.push_back(word);
        if (words.empty() || line.compare(0, 6, "BEGIN_") == 0) continue;
        if (block == "POLY")
            facts.insert("snp " + contig + " " + words[0] + " " + Sorted(words[words.size() - 4], words[words.size() - 3]) +
                         " " + words.back());
        if (block == "GENOTYPE")
            facts.insert("gt " + contig + " " + words[0] + " " + words[2] + " " + Sorted(words[3], words[4]) + " " +
                         words[5]);
        if (block == "INDEL") facts.insert("indel " + contig + " " + words[0] + " " + words[2] + " " + words[3]);
    }
    return facts;
}

// The same from the VCF file, through bcftools: the alleles of a SNP record
// and its reads' genotypes in letters; at an indel, the reads with a run of
// pads (homozygous for the shortest allele) and the heterozygous ones.
std::set<std::string> VcfFacts(std::string const& bcftools, std::string const& vcf) {
    RunResult query = RunProgram(
        {bcftools, "query", "-f", "%CHROM\t%POS\t%REF\t%ALT\t%QUAL\t%INFO[\t%RN\t%RGT\t%RGQ]\n", vcf},
        "/");
    EXPECT_EQ(query.status, 0) << query.err;
    std::set<std::string> facts;
    for (std::string const& line : Lines(query.out)) {
        std::vector<std::string> f = Split(line, '\t');
        // INFO: the report's position where the record's differs, and
        // the indel flag.
        std::string position = f[1];
        bool indel = false;
        for (std::string const& item : Split(f[5], ';')) {
            if (item.compare(0, 8, "CONSPOS=") == 0) position = item.substr(8);
            indel = indel || item == "INDEL";
        }
        std::vector<std::string> alleles = {f[2]};
        if (f[3] != ".")
            for (std::string const& alt : Split(f[3], ',')) alleles.push_back(alt);
        size_t shortest = 0;
        for (size_t k = 0; k < alleles.size(); ++k)
            if (alleles[k].size() < alleles[shortest].size()) shortest = k;
        if (!indel) {
            std::string set = alleles.size() == 1 ? alleles[0] + "/" + alleles[0] : Sorted(alleles[0], alleles[1]);
            facts.insert("snp " + f[0] + " " + position + " " + set + " " + f[4]);
        }
        for (size_t s = 6; s + 2 < f.size(); s += 3) {
            if (f[s] == ".") continue;
            std::vector<std::string> reads = Split(f[s], ','), genotypes = Split(f[s + 1], ','),
                                     scores = Split(f[s + 2], ',');
            for (size_t r = 0; r < reads.size(); ++r) {
                if (genotypes[r] == "./.") continue;  // a read the report gives no indel, left without a genotype
                size_t a = std::stoul(genotypes[r]), b = std::stoul(genotypes[r].substr(genotypes[r].find('/') + 1));
                if (!indel)
                    facts.insert("gt " + f[0] + " " + position + " " + reads[r] + " " + Sorted(alleles[a], alleles[b]) +
                                 " " + scores[r]);
                else if (a != b)
                    facts.insert("indel " + f[0] + " " + position + " " + reads[r] + " +-");
                else if (a == shortest && alleles.size() > 1 && alleles[1] != "<INDEL>")
                    facts.insert("indel " + f[0] + " " + position + " " + reads[r] + " --");
            }
        }
    }
    return facts;
}

// bcftools reads the VCF file without a word, gives back the report's
// sites, alleles, scores and genotypes, and finds every REF in the FASTA
// file.
void ExpectTheRoundTrip(std::string const& bcftools, std::string const& root) {
    std::string vcf = root + "edit_dir/quorvalix.vcf";
    RunResult view = RunProgram({bcftools, "view", vcf}, "/");
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.err, "");
    std::set<std::string> fromVcf = VcfFacts(bcftools, vcf);
    std::set<std::string> fromReport = ReportFacts(TempDir::ReadFile(root + "edit_dir/quorvalix.out"));
    EXPECT_FALSE(fromReport.empty());
    for (std::string const& fact : fromReport) EXPECT_TRUE(fromVcf.count(fact)) << "not in the VCF file: " << fact;
    for (std::string const& fact : fromVcf) EXPECT_TRUE(fromReport.count(fact)) << "not in the report: " << fact;
    RunResult norm = RunProgram(
        {bcftools, "norm", "--check-ref", "e", "-f", root + "edit_dir/quorvalix.fasta", "-o", "/dev/null", vcf}, "/");
    EXPECT_EQ(norm.status, 0) << norm.err;
    EXPECT_EQ(norm.err.find("REF_MISMATCH"), std::string::npos) << norm.err;
}

}  // namespace

TEST(ExportTest, BcftoolsReadsBackTheReport) {
    std::string bcftools = Bcftools();
    if (bcftools.empty()) GTEST_SKIP() << "bcftools is not installed";
    Project project;
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    ASSERT_EQ(Export({"-vcf", "-fasta"}, project.Root()).status, 0);
    RunResult query = RunProgram({bcftools, "query", "-f", "%POS %REF %ALT %QUAL[ %SAMPLE=%TGT:%GQ]\n",
                                  project.Path("edit_dir/quorvalix.vcf")},
                                 "/");
    EXPECT_EQ(query.out,
              "91 T C 98 s01=T/T:99 s02=T/C:99 s03=T/T:99 s04=T/T:99 s05=T/C:99 s06=T/T:99\n"
              "181 G T 99 s01=G/G:99 s02=G/G:99 s03=T/T:99 s04=G/G:99 s05=G/G:99 s06=G/T:99\n"
              "291 G GGAT . s01=G/G:. s02=G/G:. s03=G/G:. s04=GGAT/GGAT:. s05=G/G:. s06=G/G:.\n");
    ExpectTheRoundTrip(bcftools, project.Root());
}

// A synthetic project of 24 samples in three amplicons, two reads each:
// heterozygous and homozygous SNPs, a heterozygous deletion seen in mixed
// traces, an insertion aligned as pads, repeats.
TEST(ExportTest, BcftoolsReadsBackASyntheticProject) {
    std::string bcftools = Bcftools();
    if (bcftools.empty()) GTEST_SKIP() << "bcftools is not installed";
    TempDir dir;
    std::string root = dir.Path() + "/";
    ProjectLayout layout;
    layout.samples = 24;
    layout.amplicons = 3;
    layout.readsPerSample = 2;
    SyntheticProject project(layout);
    ASSERT_TRUE(project.Write(root));
    ASSERT_EQ(Quorvalix({"-source", "1", "5", "-indel", "-ms", "-output"}, root).status, 0);
    RunResult run = Export({"-vcf", "-fasta"}, root);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectTheRoundTrip(bcftools, root);

    // At the indels every sample has the genotype planted, or none: the
    // heterozygous deletion's carriers are 0/1 though one of their reads
    // ends inside it, and the insertion is carried by its carriers alone
    // (the deletion's carriers, whose reads the report gives that indel
    // only, hold the other reads' pads: no genotype, and why).
    RunResult query = RunProgram({bcftools, "query", "-i", "INFO/INDEL=1", "-f", "%CHROM %ALT[ %SAMPLE=%GT:%FT]\n",
                                  root + "edit_dir/quorvalix.vcf"},
                                 "/");
    ASSERT_EQ(query.status, 0) << query.err;
    long deletions = 0, insertions = 0;
    for (std::string const& line : Lines(query.out)) {
        std::vector<std::string> words = Split(line, ' ');
        PlantedAmplicon const* amplicon = nullptr;
        for (PlantedAmplicon const& planted : project.Amplicons())
            if (planted.contig == words[0]) amplicon = &planted;
        ASSERT_NE(amplicon, nullptr) << line;
        bool deletion = words[1] == "<INDEL>";
        (deletion ? deletions : insertions)++;
        for (size_t k = 2; k < words.size(); ++k) {
            size_t sample = static_cast<size_t>(SyntheticProject::SampleOf(words[k]));
            std::string call = words[k].substr(words[k].find('=') + 1);
            SCOPED_TRACE(line + ": " + words[k]);
            if (deletion)
                EXPECT_EQ(call, amplicon->deletionCarrier[sample] ? "0/1:PASS" : "0/0:PASS");
            else if (amplicon->insertionCarrier[sample])
                EXPECT_EQ(call, "1/1:PASS");
            else if (amplicon->deletionCarrier[sample])
                EXPECT_EQ(call, "./.:Unspanned;AlignedIndel");
            else
                EXPECT_EQ(call, "0/0:PASS");
        }
    }
    EXPECT_GE(deletions, 3);
    EXPECT_EQ(insertions, 3);
}

namespace {

std::string ReverseComplement(std::string bases) {
    std::string out(bases.rbegin(), bases.rend());
    for (char& base : out) base = ComplementBase(base);
    return out;
}

// The RD block of a read of an ACE file, through its DS line.
std::string ReadBlock(std::string const& ace, std::string const& read) {
    size_t at = ace.find("RD " + read + " ");
    size_t end = ace.find('\n', ace.find("\nDS ", at) + 1) + 1;
    return ace.substr(at, end - at);
}

// The padded bases of an RD block.
std::string PaddedBases(std::string const& block) {
    size_t begin = block.find('\n') + 1;
    std::string bases;
    for (char c : block.substr(begin, block.find("\n\n") - begin))
        if (c != '\n') bases += c;
    return bases;
}

// Read `from` of the example copied as read `to`: its PHD file (every
// quality 0 with `blank`), POLY file and trace. Gives its RD block.
std::string CopyRead(Project& project, std::string const& from, std::string const& to, bool blank) {
    std::string phd = Masked(project.Read("phd_dir/" + from + ".phd.1"), from);
    for (size_t at; (at = phd.find("PROJECT/")) != std::string::npos;) phd.replace(at, 8, to);
    if (blank) {
        std::vector<std::string> lines = Lines(phd);
        bool dna = false;
        phd.clear();
        for (std::string line : lines) {
            if (line == "END_DNA") dna = false;
            if (dna) line = line.substr(0, 2) + "0" + line.substr(line.find(' ', 2));
            if (line == "BEGIN_DNA") dna = true;
            phd += line + "\n";
        }
    }
    project.Write("phd_dir/" + to + ".phd.1", phd);
    std::string poly = project.Read("poly_dir/" + from + ".poly");
    project.Write("poly_dir/" + to + ".poly", to + poly.substr(from.size()));
    project.Write("chromat_dir/" + to + ".gz", project.Read("chromat_dir/" + from + ".gz"));
    std::string block = ReadBlock(project.Read("edit_dir/example.ace"), from);
    block.replace(3, from.size(), to);
    std::string names = "CHROMAT_FILE: " + from + " PHD_FILE: " + from + ".phd.1";
    return block.replace(block.find(names), names.size(), "CHROMAT_FILE: " + to + " PHD_FILE: " + to + ".phd.1");
}

// A contig of reads aligned forward from its first column, its consensus
// the first read's bases; beside them a reference read of those bases
// aligned in `direction` (U or C) when `reference` names one.
std::string ContigBlock(std::string const& name, std::vector<std::string> const& reads, std::string const& reference,
                        char const* direction) {
    std::string consensus = PaddedBases(reads.front());
    size_t bases = consensus.size() - static_cast<size_t>(std::count(consensus.begin(), consensus.end(), '*'));
    size_t count = reads.size() + (reference.empty() ? 0 : 1);
    std::string text = "CO " + name + " " + std::to_string(consensus.size()) + " " + std::to_string(count) +
                       " 1 U\n" + consensus + "\n\nBQ\n";
    for (size_t k = 0; k < bases; ++k) text += " 40";
    text += "\n\n";
    for (std::string const& read : reads) text += "AF " + read.substr(3, read.find(' ', 3) - 3) + " U 1\n";
    if (!reference.empty()) text += "AF " + reference + " " + direction + " 1\n";
    text += "\n";
    for (std::string const& read : reads) text += read + "\n";
    if (!reference.empty()) {
        std::string n = std::to_string(consensus.size());
        text += "RD " + reference + " " + n + " 0 0\n" + consensus + "\n\nQA 1 " + n + " 1 " + n + "\nDS \n\n";
    }
    return text;
}

// The contigs put into the example's ACE file after its own, or in its
// place.
void AddContigs(Project& project, std::vector<std::string> const& contigs, bool keepTheExample) {
    std::string ace = project.Read("edit_dir/example.ace");
    long count = keepTheExample ? 1 : 0, reads = keepTheExample ? 12 : 0;
    std::string added;
    for (std::string const& contig : contigs) {
        ++count;
        reads += std::stol(contig.substr(contig.find(' ', contig.find(' ', 3) + 1) + 1));
        added += contig;
    }
    std::string head = "AS " + std::to_string(count) + " " + std::to_string(reads) + "\n\n";
    if (keepTheExample)
        ace = head + ace.substr(ace.find("CO ")).insert(ace.find("CT{") - ace.find("CO "), added);
    else
        ace = head + added;
    project.Write("edit_dir/example.ace", ace);
}

// bcftools reads the VCF file without a word and finds every REF in the
// FASTA file, whose records are the ##contig lines, none without bases.
void ExpectBcftoolsReadsIt(std::string const& bcftools, std::string const& root) {
    std::string vcf = root + "edit_dir/quorvalix.vcf";
    RunResult view = RunProgram({bcftools, "view", vcf}, "/");
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.err, "");
    RunResult norm = RunProgram(
        {bcftools, "norm", "--check-ref", "e", "-f", root + "edit_dir/quorvalix.fasta", "-o", "/dev/null", vcf}, "/");
    EXPECT_EQ(norm.status, 0) << norm.err;
    std::vector<std::string> contigs, records;
    for (std::string const& line : Lines(TempDir::ReadFile(vcf)))
        if (line.compare(0, 13, "##contig=<ID=") == 0) contigs.push_back(line);
    std::string name, bases;
    auto record = [&] {
        if (!name.empty()) records.push_back("##contig=<ID=" + name + ",length=" + std::to_string(bases.size()) + ">");
    };
    for (std::string const& line : Lines(TempDir::ReadFile(root + "edit_dir/quorvalix.fasta"))) {
        if (line[0] != '>') {
            bases += line;
            continue;
        }
        record();
        name = line.substr(1);
        bases.clear();
    }
    record();
    EXPECT_EQ(contigs, records);
    for (std::string const& contig : contigs) EXPECT_EQ(contig.find("length=0>"), std::string::npos) << contig;
}

}  // namespace

// Every shape of project gives a VCF file bcftools reads: beside the
// example, a contig of one read (which the report does not hold), one
// without sites, one whose consensus is all N (reads of quality 0), and
// one of a read beside a complemented reference read; and a project of
// the lone contigs only, whose report holds no sample: then there is no
// FORMAT column. A contig the report does not hold counts in its
// reference read, or in the ACE file's consensus.
TEST(ExportTest, BcftoolsReadsEveryShapeOfProject) {
    std::string bcftools = Bcftools();
    if (bcftools.empty()) GTEST_SKIP() << "bcftools is not installed";
    for (bool withTheExample : {true, false}) {
        SCOPED_TRACE(withTheExample ? "beside the example" : "no sample");
        Project project;
        std::string read = PaddedBases(ReadBlock(project.Read("edit_dir/example.ace"), "s01f"));
        read.erase(std::remove(read.begin(), read.end(), '*'), read.end());
        std::vector<std::string> contigs = {
            ContigBlock("Lone", {CopyRead(project, "s01f", "u01f", false)}, "", ""),
            ContigBlock("Referenced", {CopyRead(project, "s01f", "x01f", false)}, "x.REF", "C"),
        };
        if (withTheExample) {
            contigs.push_back(ContigBlock(
                "Quiet", {CopyRead(project, "s04f", "v01f", false), CopyRead(project, "s04f", "v02f", false)}, "", ""));
            contigs.push_back(ContigBlock(
                "Blank", {CopyRead(project, "s01f", "w01f", true), CopyRead(project, "s01f", "w02f", true)}, "", ""));
        }
        AddContigs(project, contigs, withTheExample);
        RunResult detector = Quorvalix({"-source", "1", "3", "-indel", "-output", "-refcomp"}, project.Root());
        ASSERT_EQ(detector.status, 0) << detector.err;
        RunResult run = Export({"-vcf", "-fasta"}, project.Root());
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectBcftoolsReadsIt(bcftools, project.Root());
        std::string vcf = project.Read("edit_dir/quorvalix.vcf");
        std::string fasta = project.Read("edit_dir/quorvalix.fasta");
        std::string lone = fasta.substr(fasta.find(">Lone\n") + 6), referenced = fasta.substr(fasta.find(">Referenced\n") + 12);
        lone.erase(std::remove(lone.begin(), lone.end(), '\n'), lone.end());
        referenced.erase(std::remove(referenced.begin(), referenced.end(), '\n'), referenced.end());
        EXPECT_EQ(lone.substr(0, read.size()), read);
        EXPECT_EQ(referenced.substr(0, read.size()), ReverseComplement(read));
        if (withTheExample) {
            ExpectTheRoundTrip(bcftools, project.Root());
            EXPECT_NE(fasta.find(">Blank\nNNNNNNNNNN"), std::string::npos);
            EXPECT_EQ(Count(vcf, "\nQuiet\t") + Count(vcf, "\nBlank\t") + Count(vcf, "\nLone\t"), 0);
        } else {
            EXPECT_NE(vcf.find("\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n"), std::string::npos) << vcf;
            EXPECT_EQ(vcf.find("FORMAT"), std::string::npos);
        }
    }
}

namespace {

// Sample s03 of the example carries a deletion of `length` bases from
// consensus column `column` (from 0) in both its reads: their ACE bases
// there become pads, their PHD and POLY lines of those bases go; and the
// qualities of the forward read drop to 0 after the base before the
// deletion, so that its usable region ends there.
void DeleteInSampleS03(Project& project, long column, long length) {
    std::string ace = project.Read("edit_dir/example.ace");
    for (std::string read : {"s03f", "s03r"}) {
        size_t af = ace.find("AF " + read + " ");
        bool complemented = ace[af + 8] == 'C';
        long first = column - (std::stol(ace.substr(af + 10)) - 1);  // index in the read's padded bases
        size_t rd = ace.find("RD " + read + " ");
        size_t at = ace.find('\n', rd) + 1;
        long index = 0, before = 0;
        for (; index < first + length; ++at) {
            if (ace[at] == '\n') continue;
            if (index >= first) ace[at] = '*';
            else before += ace[at] != '*';
            ++index;
        }
        std::string bases = PaddedBases(ReadBlock(ace, read));
        long n = static_cast<long>(bases.size() - static_cast<size_t>(std::count(bases.begin(), bases.end(), '*'))) + length;
        // Base k of the trace, 1-based, is base k (forward) or n - k + 1
        // (complemented) of the alignment.
        auto deleted = [&](long k) {
            long aligned = complemented ? n - k + 1 : k;
            return aligned > before && aligned <= before + length;
        };
        std::string phd;
        long k = 0;
        bool dna = false;
        for (std::string line : Lines(project.Read("phd_dir/" + read + ".phd.1"))) {
            if (line == "END_DNA") dna = false;
            if (dna && deleted(++k)) continue;
            if (dna && !complemented && k > before) line = line.substr(0, 2) + "0" + line.substr(line.find(' ', 2));
            if (line == "BEGIN_DNA") dna = true;
            phd += line + "\n";
        }
        project.Write("phd_dir/" + read + ".phd.1", phd);
        std::string poly;
        k = 0;
        for (std::string const& line : Lines(project.Read("poly_dir/" + read + ".poly")))
            if (k++ == 0 || !deleted(k - 1)) poly += line + "\n";
        project.Write("poly_dir/" + read + ".poly", poly);
    }
    project.Write("edit_dir/example.ace", ace);
}

}  // namespace

// A read whose aligned bases hold a 7-base deletion and whose usable region
// ends at the base before it: the detector gives it no indel, but it is no
// 0/0 read; its sample is the deletion's carrier by its other read, and
// the guide's table of calls lists it there. At the example's insertion
// the sample's reads hold the other reads' pads, which the report gives
// neither: no genotype, and why, in the VCF file and on the page.
TEST(ExportTest, AReadTheAlignmentContradictsHasNoGenotype) {
    Project project;
    DeleteInSampleS03(project, 230, 7);
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    std::string report = project.Read("edit_dir/quorvalix.out");
    ASSERT_NE(report.find("\n230       164       s03r   -- 7\n"), std::string::npos) << report;
    ASSERT_NE(report.find("\ns03f   13        227       45\n"), std::string::npos) << report;
    RunResult run = Export({"-vcf", "-html", "page.html"}, project.Root());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string vcf = project.Read("edit_dir/quorvalix.vcf");
    std::vector<std::string> s03;
    for (std::string const& line : Lines(vcf))
        if (line[0] != '#') s03.push_back(Split(line, '\t')[1] + " " + Split(line, '\t')[8] + " " + Split(line, '\t')[11]);
    EXPECT_EQ(s03, (std::vector<std::string>{
                       "91 GT:GQ:DP:FT:RN:RGT:RGQ 0/0:99:2:PASS:s03f,s03r:0/0,0/0:99,99",
                       "181 GT:GQ:DP:FT:RN:RGT:RGQ 1/1:99:2:PASS:s03f,s03r:1/1,1/1:99,99",
                       "230 GT:GQ:DP:FT:RN:RGT:RGQ:RFT 1/1:.:1:PASS:s03f,s03r:./.,1/1:.,.:Unspanned;AlignedIndel,PASS",
                       "291 GT:GQ:DP:FT:RN:RGT:RGQ:RFT ./.:.:0:Unspanned;AlignedIndel:s03f,s03r:./.,./.:.,.:"
                       "Unspanned;AlignedIndel,AlignedIndel",
                   }));
    EXPECT_NE(vcf.find("\tTTCCATCA\tT\t"), std::string::npos);
    std::string page = project.Read("edit_dir/page.html");
    EXPECT_EQ(Count(page, "no genotype: its usable region does not span the indel; its aligned bases in the ACE file "
                          "hold an indel there"),
              2);
    EXPECT_EQ(Count(page, "no genotype: its aligned bases in the ACE file hold an indel there"), 1);

    // The guide's table of calls: the deletion with its carrier, and the
    // sample whose reads hold the insertion's pads with why it has no
    // genotype.
    std::string bcftools = Bcftools();
    if (bcftools.empty()) return;
    RunResult table = RunProgram({bcftools, "query", "-i", "GT!=\"mis\" | FT!=\".\"", "-f",
                                  "[%CHROM\t%POS\t%REF\t%ALT\t%SAMPLE\t%TGT\t%GQ\t%FT\n]", project.Path("edit_dir/quorvalix.vcf")},
                                 "/");
    ASSERT_EQ(table.status, 0) << table.err;
    std::vector<std::string> lines = Lines(table.out);
    EXPECT_EQ(lines.size(), 4u * 6u);
    EXPECT_NE(table.out.find("Contig1\t230\tTTCCATCA\tT\ts03\tT/T\t.\tPASS\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("Contig1\t291\tG\tGGAT\ts03\t./.\t.\tUnspanned;AlignedIndel\n"), std::string::npos)
        << table.out;
}

namespace {

// A copy of the example after a run, and what the export then left.
struct Refusal {
    char const* what;
    std::function<void(Project&)> damage;
    std::vector<std::string> args;
    char const* message;
};

}  // namespace

// A report that is not the project's, or no report at all, is refused
// with both names and status 1, and nothing is written.
TEST(ExportTest, AReportThatIsNotTheProjectsIsRefused) {
    auto replace = [](Project& project, std::string const& file, std::string const& from, std::string const& to) {
        std::string text = project.Read(file);
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        project.Write(file, text.replace(at, from.size(), to));
    };
    Refusal const cases[] = {
        {"no report", [](Project& p) { std::remove(p.Path("edit_dir/quorvalix.out").c_str()); }, {},
         "ERROR: there is no report PROJECT/edit_dir/quorvalix.out (quorvalix writes it with -output"},
        {"no report at all", [](Project& p) { p.Write("edit_dir/notes.txt", "BEGIN_NOTES\n"); }, {"-report", "notes.txt"},
         "ERROR: PROJECT/edit_dir/notes.txt is no quorvalix report"},
        {"a cut report",
         [](Project& p) {
             std::string text = p.Read("edit_dir/quorvalix.out");
             p.Write("edit_dir/quorvalix.out", text.substr(0, text.find("END_POLY")));
         },
         {}, "ERROR: invalid report PROJECT/edit_dir/quorvalix.out, line 28: the report ends inside the block POLY"},
        {"the ACE file gone", [](Project& p) { std::rename(p.Path("edit_dir/example.ace").c_str(), p.Path("edit_dir/other.ace").c_str()); },
         {}, "ERROR: the report PROJECT/edit_dir/quorvalix.out names the ACE file PROJECT/edit_dir/example.ace, which is not there"},
        {"another contig",
         [&replace](Project& p) { replace(p, "edit_dir/quorvalix.out", "BEGIN_CONTIG\nContig1", "BEGIN_CONTIG\nContig9"); }, {},
         "ERROR: the report PROJECT/edit_dir/quorvalix.out does not belong to the project of "
         "PROJECT/edit_dir/example.ace: the report lists contig Contig9, which the ACE file does not hold"},
        {"another read", [&replace](Project& p) { replace(p, "edit_dir/quorvalix.out", "s02f   C  T", "s02x   C  T"); },
         {}, "line 34 of the report (contig Contig1, position 91) names read s02x, which the contig does not hold"},
        {"a SAMPLE row of another read",
         [&replace](Project& p) { replace(p, "edit_dir/quorvalix.out", "BEGIN_SAMPLE\ns01f", "BEGIN_SAMPLE\ns01x"); }, {},
         "line 87 of the report (contig Contig1, the SAMPLE row of read s01x) names read s01x, which the contig does "
         "not hold"},
        {"other flanks", [&replace](Project& p) { replace(p, "edit_dir/quorvalix.out", "TACGCCTTAC  C", "TACGCCTTAA  C"); },
         {}, "line 27 of the report (contig Contig1, position 91) shows the flanks TACGCCTTAA/TGCTGTGCCA; the reads of "
             "the project give TACGCCTTAC/TGCTGTGCCA"},
        {"other qualities",
         [](Project& p) {
             // The first 40 bases of quality 0: the usable region starts later.
             std::string text = p.Read("phd_dir/s03f.phd.1");
             size_t at = text.find("BEGIN_DNA\n") + 10;
             for (int base = 0; base < 40; ++base, at = text.find('\n', at) + 1) {
                 size_t quality = text.find(' ', at) + 1;
                 text.replace(quality, text.find(' ', quality) - quality, "0");
             }
             p.Write("phd_dir/s03f.phd.1", text);
         },
         {}, "line 91 of the report gives read s03f the bases 13 to 382 of quality 45; its PHD file gives 41 to 382"},
        {"a PHD file of another read",
         [](Project& p) { p.Write("phd_dir/s03f.phd.1", p.Read("phd_dir/s01f.phd.1")); }, {},
         "ERROR: sequence in PHD file PROJECT/phd_dir/s03f.phd.1 is shorter than in ACE file."},
    };
    for (Refusal const& c : cases) {
        SCOPED_TRACE(c.what);
        Project project;
        ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
        c.damage(project);
        std::map<std::string, std::string> before = project.Files();
        RunResult run = Export(c.args, project.Root());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(Masked(run.err, project.Root()).find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(project.Files() == before) << "the project changed";
    }
}

// An output is never a file of the project, nor another output.
TEST(ExportTest, AnOutputThatIsAProjectFileIsRefused) {
    struct Case {
        std::vector<std::string> args;
        char const* message;
    } const cases[] = {
        {{"-vcf", "phd_dir/s01f.phd.1"}, "ERROR: the VCF file PROJECT/phd_dir/s01f.phd.1 is the PHD file PROJECT/phd_dir/s01f.phd.1"},
        {{"-vcf", "quorvalix.out"}, "ERROR: the VCF file PROJECT/edit_dir/quorvalix.out is the report PROJECT/edit_dir/quorvalix.out"},
        {{"-fasta", "example.ace"}, "ERROR: the FASTA file PROJECT/edit_dir/example.ace is the ACE file"},
        {{"-html", "poly_dir/s02r.poly"}, "is the POLY file PROJECT/poly_dir/s02r.poly"},
        {{"-vcf", "x", "-fasta", "x"}, "ERROR: the VCF file PROJECT/edit_dir/x is the FASTA file PROJECT/edit_dir/x"},
        {{"-vcf", "-", "-fasta", "-"}, "ERROR: only one output can go to standard output"},
        {{"-flank", "0"}, "ERROR: the flank must be a number of bases from 1 to 50, not 0"},
        {{"-vcf", "nowhere/x.vcf"}, "ERROR: can not access directory PROJECT/nowhere/"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        Project project;
        ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
        std::map<std::string, std::string> before = project.Files();
        RunResult run = Export(c.args, project.Root());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(Masked(run.err, project.Root()).find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(project.Files() == before) << "the project changed";
    }
    // To standard output: nothing is written into the project.
    Project project;
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    std::map<std::string, std::string> before = project.Files();
    RunResult run = Export({"-vcf", "-"}, project.Root());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.compare(0, 21, "##fileformat=VCFv4.2\n"), 0);
    EXPECT_TRUE(project.Files() == before) << "the project changed";
}

namespace {

// The example with a reference read, ref.REF, aligned forward (U) or
// complemented (C) over the whole consensus: the consensus text itself.
void AddReference(Project& project, char const* direction) {
    std::string ace = project.Read("edit_dir/example.ace");
    size_t co = ace.find("CO Contig1 403 12 1 U\n");
    size_t bq = ace.find("\n\nBQ");
    std::string consensus = ace.substr(co + 22, bq - co - 22);
    ace.replace(0, 8, "AS 1 13\n");
    ace.replace(ace.find("CO Contig1 403 12"), 17, "CO Contig1 403 13");
    ace.insert(ace.find("AF s06r C 5\n") + 12, std::string("AF ref.REF ") + direction + " 1\n");
    ace.insert(ace.find("CT{"), "RD ref.REF 403 0 0\n" + consensus + "\n\nQA 1 403 1 403\nDS \n\n");
    project.Write("edit_dir/example.ace", ace);
}

// The data lines' first five columns and INFO.
std::vector<std::string> Records(std::string const& vcf) {
    std::vector<std::string> records;
    for (std::string const& line : Lines(vcf)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string chrom, pos, id, ref, alt, qual, filter, info;
        in >> chrom >> pos >> id >> ref >> alt >> qual >> filter >> info;
        info = info.substr(0, info.find("NS="));
        if (!info.empty() && info.back() == ';') info.pop_back();
        records.push_back(pos + " " + ref + " " + alt + " " + info);
    }
    return records;
}

}  // namespace

// With a reference read in the contig, positions and alleles are the
// reference's own, in its own orientation: a complemented reference counts
// from the contig's other end, its alleles complemented and each indel
// anchored on the base before it in that orientation. The FASTA file holds
// the reference.
TEST(ExportTest, PositionsAreTheReferenceReadsOwn) {
    struct Case {
        char const* direction;
        std::vector<std::string> flags;
        std::vector<std::string> records;
    } const cases[] = {
        {"U", {"-source", "1", "3", "-indel", "-output"}, {"91 T C ", "181 G T ", "291 G GGAT INDEL"}},
        {"U", {"-source", "1", "3", "-indel", "-output", "-ref"}, {"91 T C ", "181 G T ", "291 G GGAT INDEL"}},
        {"C",
         {"-source", "1", "3", "-indel", "-output", "-refcomp"},
         {"109 A AATC INDEL;CONSPOS=291", "220 C A CONSPOS=181", "310 A G CONSPOS=91"}},
    };
    std::string bcftools = Bcftools();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.flags.back());
        Project project;
        AddReference(project, c.direction);
        RunResult detector = Quorvalix(c.flags, project.Root());
        ASSERT_EQ(detector.status, 0) << detector.err;
        RunResult run = Export({"-vcf", "-", "-fasta"}, project.Root());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Records(run.out), c.records);
        EXPECT_NE(run.out.find("##contig=<ID=Contig1,length=400>\n"), std::string::npos);
        std::string fasta = project.Read("edit_dir/quorvalix.fasta");
        EXPECT_EQ(fasta.substr(0, 19), c.direction[0] == 'U' ? ">Contig1\nGCTAAGACAA" : ">Contig1\nTGCCTACGGA");
        if (bcftools.empty()) continue;
        project.Write("out.vcf", run.out);
        RunResult norm = RunProgram({bcftools, "norm", "--check-ref", "e", "-f", project.Path("edit_dir/quorvalix.fasta"),
                                     "-o", "/dev/null", project.Path("out.vcf")},
                                    "/");
        EXPECT_EQ(norm.status, 0) << norm.err;
    }
}

// Sites the user marked in the ACE file, with the tag types of the settings
// file: a SNP site the detector did not confirm (below the score limit),
// with the tag's type and comment, a verified tag on a detected SNP and one
// where there is no site, and an indel marked over three consensus bases,
// which the reads do not carry. The page's headings show each tag.
TEST(ExportTest, SitesMarkedByHandAreFlagged) {
    Project project;
    project.Write(".quorvalixrc", "columntag manualSnp\nverifiedtag verified\ncolumnindeltag markedIndel\n");
    project.Write("edit_dir/example.ace", project.Read("edit_dir/example.ace") +
                                              "\nCT{\nContig1 manualSnp consed 150 150 061210:100000\n"
                                              "COMMENT{\nlooks odd; C?\nC}\n}\n"
                                              "\nCT{\nContig1 verified consed 181 181 061210:100000\n"
                                              "COMMENT{\nchecked by hand\nC}\n}\n"
                                              "\nCT{\nContig1 verified consed 200 200 061210:100000\n}\n"
                                              "\nCT{\nContig1 markedIndel consed 250 252 061210:100000\n}\n");
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    std::vector<std::string> records = {
        "91 T C ",
        "150 G . MANUAL;NOTDETECTED;TAG=manualSnp;COMMENT=looks%20odd%3B%20C?",
        "181 G T VERIFIED;TAG=verified;COMMENT=checked%20by%20hand",
        "200 G . VERIFIED;TAG=verified",
        "249 GAAT G INDEL;MANUAL;NOTDETECTED;TAG=markedIndel;CONSPOS=250",
        "291 G GGAT INDEL",
    };
    RunResult run = Export({"-vcf", "-"}, project.Root());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Records(run.out), records);
    EXPECT_NE(run.out.find("\tLowScore\t"), std::string::npos);
    EXPECT_NE(run.out.find("##FILTER=<ID=LowScore,Description=\"Site score below the run's score limit of 70"),
              std::string::npos);
    RunResult page = Export({"-html", "-"}, project.Root());
    ASSERT_EQ(page.status, 0) << page.err;
    for (char const* heading : {"Contig1 150: SNP G, score 0</h2><p>tag manualSnp (looks odd; C?), ",
                                "Contig1 181: SNP G/T, score 99</h2><p>tag verified (checked by hand), ",
                                "Contig1 249: indel GAAT/G</h2><p>consensus position 250, tag markedIndel, "})
        EXPECT_NE(page.out.find(heading), std::string::npos) << heading;
    // Started in the edit directory, as the detector may be, the export
    // reads the settings file there, as the detector would: none, so the
    // manual SNP site is known from the report alone, without its tag.
    RunResult inEditDir = Export({"-vcf", "-"}, project.Root() + "edit_dir");
    ASSERT_EQ(inEditDir.status, 0) << inEditDir.err;
    records[1] = "150 G . MANUAL;NOTDETECTED";
    EXPECT_EQ(Records(inEditDir.out), records);
    std::string bcftools = Bcftools();
    if (bcftools.empty()) return;
    project.Write("out.vcf", run.out);
    RunResult view = RunProgram({bcftools, "view", project.Path("out.vcf")}, "/");
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.err, "");
}

namespace {

// The height of each channel's line in the middle of a picture's band, the
// highest first, and the letter drawn under the band.
struct Band {
    std::vector<std::pair<long, char>> peaks;  // (height, channel letter), highest first
    std::string letter;
};

Band ReadBand(std::string const& cell) {
    SvgPicture picture = SvgPicture::Parse(cell);
    Band band;
    long middle = picture.bandX + picture.bandWidth / 2;
    for (auto const& [cls, line] : picture.lines) {
        if (cls == "n") continue;
        long const baseline = TraceView::TraceTop + TraceView::TraceHeight;
        long lowest = baseline;
        for (auto const& p : line)
            if (std::abs(p.first - middle) <= 4) lowest = std::min(lowest, p.second);
        band.peaks.push_back({baseline - lowest, static_cast<char>(std::toupper(cls[0]))});
    }
    std::sort(band.peaks.rbegin(), band.peaks.rend());
    for (auto const& [cls, letters] : picture.letters)
        for (auto const& l : letters)
            if (l.first == middle) band.letter = l.second;
    return band;
}

}  // namespace

// Heading, genotypes and pictures read one way: with a complemented
// reference the page shows its orientation and says so, and at each SNP
// every homozygous row shows its allele's peak and letter in the band, and
// every heterozygous row the peaks of both alleles, named in the heading's
// order.
TEST(ExportTest, ThePageReadsTheWayItsHeadingsDo) {
    struct Case {
        char const* direction;
        char const* flag;
        std::vector<std::string> headings;
    } const cases[] = {
        {"U", "-ref", {"Contig1 91: SNP T/C", "Contig1 181: SNP G/T"}},
        {"C", "-refcomp", {"Contig1 220: SNP C/A", "Contig1 310: SNP A/G"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.flag);
        Project project;
        AddReference(project, c.direction);
        ASSERT_EQ(Quorvalix({"-source", "1", "3", "-indel", "-output", c.flag}, project.Root()).status, 0);
        RunResult run = Export({"-html", "-"}, project.Root());
        ASSERT_EQ(run.status, 0) << run.err;
        std::string const note = "shown in the reference's orientation (reverse of the contig)";
        EXPECT_EQ(Count(run.out, note), c.direction[0] == 'C' ? 3 : 0);
        long rows = 0;
        for (std::string const& heading : c.headings) {
            size_t at = run.out.find("<h2>" + heading);
            ASSERT_NE(at, std::string::npos) << heading;
            std::string section = run.out.substr(at, run.out.find("</section>", at) - at);
            for (size_t row = section.find("\n<tr"); row != std::string::npos; row = section.find("\n<tr", row + 1)) {
                std::string line = section.substr(row + 1, section.find('\n', row + 1) - row - 1);
                std::vector<std::string> cells;
                for (size_t cell = line.find("<td>"); cell != std::string::npos; cell = line.find("<td>", cell + 1))
                    cells.push_back(line.substr(cell + 4, line.find("<td>", cell + 1) - cell - 4));
                ASSERT_EQ(cells.size(), 6u) << line;
                char first = cells[2][0], second = cells[2][2];
                Band band = ReadBand(cells[5]);
                SCOPED_TRACE(heading + " " + cells[0] + " " + cells[2]);
                ASSERT_EQ(band.peaks.size(), 4u);
                if (first == second) {
                    EXPECT_EQ(band.letter, std::string(1, first));
                    EXPECT_EQ(band.peaks[0].second, first);
                    EXPECT_LT(band.peaks[1].first * 4, band.peaks[0].first);
                } else {
                    EXPECT_EQ((std::set<char>{band.peaks[0].second, band.peaks[1].second}), (std::set<char>{first, second}));
                    EXPECT_EQ(cells[2].substr(0, 3), heading.substr(heading.size() - 3)) << "in the heading's order";
                    EXPECT_GT(band.peaks[1].first * 3, band.peaks[0].first);
                }
                ++rows;
            }
        }
        EXPECT_EQ(rows, 24);
    }
}

// Without options the export writes the VCF file and the page: on the
// example, a picture for each of the twelve reads at each of its three
// sites, the two heterozygous samples' reads marked. A read whose trace is
// gone is named, its rows say so, the page is written all the same and the
// run ends with status 1.
TEST(ExportTest, TheExamplesPageDrawsEveryCallAndNamesATraceThatIsGone) {
    Project project;
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    RunResult run = Export({}, project.Root());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string page = project.Read("edit_dir/quorvalix.html");
    EXPECT_EQ(Count(page, "<svg"), 36 + 1);  // and the legend
    EXPECT_EQ(Count(page, "<tr class=het>"), 2 * 2 + 2) << "s02 and s05 at 91, s06 at 181";
    EXPECT_NE(page.find("1 contig, 12 reads, 6 samples, 3 sites"), std::string::npos);
    EXPECT_TRUE(project.Read("edit_dir/quorvalix.vcf").compare(0, 20, "##fileformat=VCFv4.2") == 0);

    std::remove(project.Path("chromat_dir/s04r.gz").c_str());
    RunResult gone = Export({"-html", "page.html"}, project.Root());
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(Masked(gone.err, project.Root()).find("ERROR: read s04r: trace file PROJECT/chromat_dir/s04r is not there"),
              std::string::npos)
        << gone.err;
    page = project.Read("edit_dir/page.html");
    EXPECT_EQ(Count(page, "<svg"), 33 + 1);
}

// Reads with a PHD file that the run did not analyse are named last on
// standard error, in a header line of the VCF file and in a box at the top
// of the page, with their count: a read in no contig, one with a name the
// VCF file must encode, and one alone in a contig of its own (passed over
// by the detector). A reference read is never named, nor a read outside
// the run's read group. It is a warning: the run ends with status 0.
TEST(ExportTest, ReadsLeftOutOfTheAssemblyAreNamed) {
    struct Case {
        std::vector<std::string> group;
        std::vector<std::string> named;
        char const* header;
    } const cases[] = {
        {{}, {"lone", "odd,\"name", "s07f"},
         "##quorvalixReadsLeftOut=<Count=3,Reads=\"lone,odd%2C%22name,s07f\",Description=\"Reads with a PHD file "
         "that no contig of the ACE file holds with another read: not analysed, no call at all (which is not a wild "
         "type); names percent-encoded\">"},
        {{"-group", "^(s0[1-6]|lone)"}, {"lone"}, "##quorvalixReadsLeftOut=<Count=1,Reads=\"lone\","},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.named.size());
        Project project;
        std::string const phd = project.Read("phd_dir/s01f.phd.1");
        for (char const* read : {"s07f", "odd,\"name", "ref.REF", "lone"})
            project.Write(std::string("phd_dir/") + read + ".phd.1", phd);
        // A contig of one read, and the AS line's counts with it.
        std::string ace = project.Read("edit_dir/example.ace");
        ace.replace(0, 8, "AS 2 13\n");
        ace += "\nCO lone 8 1 1 U\nACGTACGT\n\nBQ\n 40 40 40 40 40 40 40 40\n\nAF lone U 1\n\nRD lone 8 0 0\n"
               "ACGTACGT\n\nQA 1 8 1 8\nDS CHROMAT_FILE: lone PHD_FILE: lone.phd.1 TIME: Mon Jan  2 10:10:10 2006\n\n";
        project.Write("edit_dir/example.ace", ace);
        std::vector<std::string> args = flags;
        args.insert(args.end(), c.group.begin(), c.group.end());
        RunResult detected = Quorvalix(args, project.Root());
        ASSERT_EQ(detected.status, 0) << detected.err;

        RunResult run = Export({"-vcf", "-html"}, project.Root());
        EXPECT_EQ(run.status, 0) << run.err;
        std::string count = std::to_string(c.named.size());
        std::string said = count + (c.named.size() == 1 ? " read" : " reads");
        std::string warning = "WARNING: " + said + " of PROJECT/phd_dir/ left out of the assembly: no contig of " +
                              "PROJECT/edit_dir/example.ace holds " + (c.named.size() == 1 ? "it" : "them") +
                              " with another read, so " + (c.named.size() == 1 ? "it has" : "they have") +
                              " no call at all (which is not a wild type)\n";
        for (std::string const& name : c.named) warning += "WARNING: left out: " + name + "\n";
        std::string err = Masked(run.err, project.Root());
        ASSERT_GE(err.size(), warning.size());
        EXPECT_EQ(err.substr(err.size() - warning.size()), warning) << "last on standard error";

        std::string vcf = project.Read("edit_dir/quorvalix.vcf");
        EXPECT_NE(vcf.find("\n" + std::string(c.header)), std::string::npos) << vcf;
        if (!Bcftools().empty()) {
            RunResult view = RunProgram({Bcftools(), "view", "-h", project.Path("edit_dir/quorvalix.vcf")}, "/");
            EXPECT_EQ(view.status, 0);
            EXPECT_EQ(view.err, "");
            EXPECT_NE(view.out.find(c.header), std::string::npos) << view.out;
        }

        std::string page = project.Read("edit_dir/quorvalix.html");
        size_t box = page.find("<div class=leftout");
        ASSERT_NE(box, std::string::npos);
        EXPECT_LT(box, page.find("<table")) << "above everything else";
        EXPECT_NE(page.find("<b>" + said + " left out of the assembly.</b>", box), std::string::npos);
        std::string names;
        for (std::string const& name : c.named)
            names += "<code>" + (name == "odd,\"name" ? std::string("odd,&quot;name") : name) + "</code> ";
        EXPECT_NE(page.find("<p>" + names + "</p></div>", box), std::string::npos) << page.substr(box, 800);
        EXPECT_EQ(page.find("ref.REF"), std::string::npos);
    }
    // Without such reads, none of this.
    Project project;
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    RunResult run = Export({}, project.Root());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("left out"), std::string::npos);
    EXPECT_EQ(project.Read("edit_dir/quorvalix.vcf").find("LeftOut"), std::string::npos);
    EXPECT_EQ(project.Read("edit_dir/quorvalix.html").find("leftout"), std::string::npos) << "nor its style";
}

// Two chromatograms swapped, each under the other's name (s01f's trace is
// the shorter, so s01f's place holds a longer one, which only its bases
// tell apart): neither is drawn, both are named, the VCF file and the rest
// of the page are written, and the run ends with status 1.
TEST(ExportTest, SwappedChromatogramsAreNamedAndNotDrawn) {
    Project project;
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    std::string forward = project.Read("chromat_dir/s01f.gz");
    project.Write("chromat_dir/s01f.gz", project.Read("chromat_dir/s02r.gz"));
    project.Write("chromat_dir/s02r.gz", forward);
    RunResult run = Export({}, project.Root());
    EXPECT_EQ(run.status, 1);
    std::string err = Masked(run.err, project.Root());
    for (char const* problem : {"ERROR: read s01f: trace file PROJECT/chromat_dir/s01f.gz is not this read's: only 107 "
                                "of 367 bases of quality 20 or more in the PHD file agree with the trace's base calls\n",
                                "ERROR: read s02r: trace file PROJECT/chromat_dir/s02r.gz holds 4740 samples, but the "
                                "PHD file puts a peak at sample 4740\n"})
        EXPECT_NE(err.find(problem), std::string::npos) << err;
    std::string page = project.Read("edit_dir/quorvalix.html");
    EXPECT_EQ(Count(page, "<svg"), 36 - 6 + 1);
    EXPECT_EQ(Count(page, "<td class=miss>no trace: trace file "), 6);
    EXPECT_TRUE(project.Read("edit_dir/quorvalix.vcf").compare(0, 20, "##fileformat=VCFv4.2") == 0);
}

namespace {

// A project as trelvik makes it from ABIF traces: chromat_dir/r1.ab1 and
// r2.ab1 (one real trace twice), whose PHD files name them without the
// extension (CHROMAT_FILE: r1); an ACE file of one contig of both reads as
// they are; a settings file in the project folder; a detector run's report.
class TrelvikProject {
public:
    TrelvikProject() : root(dir.Path() + "/") {}
    // False, with the reason, when a step fails.
    std::string Make(std::string const& trace) {
        for (char const* sub : {"chromat_dir", "phd_dir", "poly_dir", "edit_dir"}) MakeDir(root + sub);
        for (char const* read : {"r1", "r2"}) dir.Write(std::string("chromat_dir/") + read + ".ab1", TempDir::ReadFile(trace));
        RunResult trelvik = RunProgram({QUORVALIX_TRELVIK, "-dir", root}, root, Environment());
        if (trelvik.status != 0) return "trelvik: " + trelvik.err;
        std::string ace = "AS 1 2\n\n", reads;
        std::string consensus;
        for (char const* read : {"r1", "r2"}) {
            std::string phd = dir.Read(std::string("phd_dir/") + read + ".phd.1");
            if (phd.find("CHROMAT_FILE: " + std::string(read) + "\n") == std::string::npos) return "no CHROMAT_FILE";
            std::string bases;
            std::istringstream dna(phd.substr(phd.find("BEGIN_DNA\n") + 10));
            for (std::string line; std::getline(dna, line) && line != "END_DNA";) bases += line.substr(0, 1);
            size_t time = phd.find("TIME: ");
            reads += "RD " + std::string(read) + " " + std::to_string(bases.size()) + " 0 0\n" + bases + "\n\nQA 1 " +
                     std::to_string(bases.size()) + " 1 " + std::to_string(bases.size()) + "\nDS CHROMAT_FILE: " + read +
                     " PHD_FILE: " + read + ".phd.1 " + phd.substr(time, phd.find('\n', time) - time) + "\n\n";
            consensus = bases;
        }
        ace += "CO Contig1 " + std::to_string(consensus.size()) + " 2 1 U\n" + consensus + "\n\nBQ\n";
        for (size_t k = 0; k < consensus.size(); ++k) ace += " 20";
        ace += "\n\nAF r1 U 1\nAF r2 U 1\nBS 1 " + std::to_string(consensus.size()) + " r1\n\n" + reads;
        dir.Write("edit_dir/project.ace", ace);
        dir.Write(".quorvalixrc", "# the project's settings\n");
        RunResult detector = Quorvalix({"-output"}, root);
        return detector.status == 0 ? "" : "quorvalix: " + detector.err;
    }
    std::string const& Root() const { return root; }
    // Every entry under the project folder: a file's bytes, a link's target.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        Collect("", files);
        return files;
    }

private:
    void Collect(std::string const& sub, std::map<std::string, std::string>& files) const {
        for (std::string const& name : ListDir(root + sub)) {
            std::string path = root + sub + name;
            struct stat status;
            lstat(path.c_str(), &status);
            if (S_ISDIR(status.st_mode)) {
                Collect(sub + name + "/", files);
            } else if (S_ISLNK(status.st_mode)) {
                char target[4096];
                ssize_t n = readlink(path.c_str(), target, sizeof target);
                files[sub + name] = "-> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
            } else {
                files[sub + name] = TempDir::ReadFile(path);
            }
        }
    }

    TempDir dir;
    std::string root;
};

}  // namespace

// No output of the export goes over a file of the project, or where a later
// run would read one: the chromatogram a PHD file names without its
// extension (r1 is r1.ab1), each name the trace lookup tries, the PHD and
// POLY files, the settings file, the report, the ACE file, also through a
// hard link, a symbolic link and "..". Nor does one go into the folders of
// the reads' files at all. Each is refused with status 1 before anything is
// written, and every byte of the project stays.
TEST(ExportTest, NoOutputGoesOverOrAmongTheProjectsFiles) {
    std::string const trace = std::string(QUORVALIX_SHARED_DATA) + "/projects/cutepeaks/A_forward.ab1";
    if (!Exists(trace)) GTEST_SKIP() << "no sample traces at " << trace;
    TrelvikProject project;
    ASSERT_EQ(project.Make(trace), "");
    std::string const& root = project.Root();
    ASSERT_EQ(link((root + "phd_dir/r1.phd.1").c_str(), (root + "hard").c_str()), 0);
    ASSERT_EQ(symlink("chromat_dir/r2.ab1", (root + "soft").c_str()), 0);
    ASSERT_EQ(symlink("chromat_dir/r2.abi.gz", (root + "dangling").c_str()), 0);
    std::map<std::string, std::string> const before = project.Files();
    struct Case {
        char const* output;  // from the project folder
        std::string clash;   // what the message says of it
    } const cases[] = {
        {"chromat_dir/r1.ab1", " is the chromatogram PROJECT/chromat_dir/r1.ab1"},
        {"chromat_dir/r1.ab1.gz", " would be read as the chromatogram PROJECT/chromat_dir/r1.ab1.gz"},
        {"chromat_dir/r1", " would be read as the chromatogram PROJECT/chromat_dir/r1"},
        {"chromat_dir/r2.scf", " would be read as the chromatogram PROJECT/chromat_dir/r2.scf"},
        {"edit_dir/../chromat_dir/r2.abi.gz", " would be read as the chromatogram PROJECT/chromat_dir/r2.abi.gz"},
        {"phd_dir/r1.phd.1", " is the PHD file PROJECT/phd_dir/r1.phd.1"},
        {"poly_dir/r2.poly", " is the POLY file PROJECT/poly_dir/r2.poly"},
        {"./.quorvalixrc", " is the settings file PROJECT/.quorvalixrc"},
        {"edit_dir/quorvalix.out", " is the report PROJECT/edit_dir/quorvalix.out"},
        {"edit_dir/project.ace", " is the ACE file PROJECT/edit_dir/project.ace"},
        {"./hard", " is the PHD file PROJECT/phd_dir/r1.phd.1"},
        {"./soft", " is the chromatogram PROJECT/chromat_dir/r2.ab1"},
        {"./dangling", " would be read as the chromatogram PROJECT/chromat_dir/r2.abi.gz"},
        {"chromat_dir/notes", " lies in the chromatogram directory PROJECT/chromat_dir/, whose files are the project's"},
        {"phd_dir/r3.phd.1", " lies in the PHD directory PROJECT/phd_dir/, whose files are the project's"},
        {"edit_dir/../poly_dir/x", " lies in the POLY directory PROJECT/poly_dir/, whose files are the project's"},
    };
    struct Kind {
        char const* option;
        char const* what;
    } const kinds[] = {{"-vcf", "ERROR: the VCF file "}, {"-html", "ERROR: the page "}, {"-fasta", "ERROR: the FASTA file "}};
    for (Case const& c : cases) {
        for (Kind const& kind : kinds) {
            SCOPED_TRACE(std::string(kind.option) + " " + c.output);
            RunResult run = Export({kind.option, c.output}, root);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(Masked(run.err, root).find(kind.what + std::string("PROJECT/") + c.output + c.clash), std::string::npos)
                << run.err;
            EXPECT_TRUE(project.Files() == before) << "the project changed";
        }
    }
    // Beside them the outputs are written.
    RunResult run = Export({"-vcf", "./.quorvalixrc.vcf", "-html", "-fasta"}, root);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Exists(root + ".quorvalixrc.vcf") && Exists(root + "edit_dir/quorvalix.html") &&
                Exists(root + "edit_dir/quorvalix.fasta"));
}

// An output whose own name is as long as a file name may be (255 bytes,
// here of two-byte letters) is written: its hidden name keeps only the
// start of it, and nothing hidden stays behind.
TEST(ExportTest, AnOutputWhoseNameFitsIsWritten) {
    Project project;
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    std::string longest;
    for (int k = 0; k < 125; ++k) longest += "\xc3\xa9";  // é
    longest += "x.vcf";
    ASSERT_EQ(longest.size(), 255u);
    // The page's name leaves room for its contigs' pages (NAME.1.html).
    std::string page = longest.substr(0, 244) + ".html";
    RunResult run = Export({"-vcf", longest, "-html", page, "-fasta", longest + "a"}, project.Root());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(longest + "a: File name too long\n"), std::string::npos) << "a name that does not fit: " << run.err;
    run = Export({"-vcf", longest, "-html", page}, project.Root());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(project.Read("edit_dir/" + longest).compare(0, 20, "##fileformat=VCFv4.2"), 0);
    EXPECT_NE(project.Read("edit_dir/" + page).find("<svg"), std::string::npos);
    EXPECT_EQ(HiddenFiles({project.Path("edit_dir/")}), "");
}

// A file the system fails to open, query or read (strace injects the
// error), or standard output that takes no more, is named as such with the
// system's reason: never taken for a file of another project, a file that
// is not there or one of the wrong kind.
TEST(ExportTest, AFailedCallIsNamedWithTheSystemsReason) {
    std::string strace = FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    struct Case {
        char const* file;
        char const* call;
        char const* error;
        std::vector<std::string> args;
        char const* message;
    } const cases[] = {
        {"poly_dir/s02f.poly", "openat", "EIO", {"-vcf", "-"},
         "ERROR: can not read the file PROJECT/poly_dir/s02f.poly: Input/output error"},
        {"poly_dir/s02f.poly", "openat", "EACCES", {"-vcf", "-"},
         "ERROR: can not read the file PROJECT/poly_dir/s02f.poly: Permission denied"},
        {"poly_dir/s02f.poly", "read", "EIO", {"-vcf", "-"},
         "ERROR: can not read the file PROJECT/poly_dir/s02f.poly: Input/output error"},
        {"phd_dir/s03r.phd.1", "openat", "EIO", {"-vcf", "-"},
         "ERROR: cannot open the PHD file PROJECT/phd_dir/s03r.phd.1: Input/output error"},
        {"edit_dir/example.ace", "openat", "EACCES", {"-vcf", "-"},
         "ERROR: can not open the ACE file PROJECT/edit_dir/example.ace: Permission denied"},
        {"edit_dir/quorvalix.out", "newfstatat", "EIO", {"-vcf", "-"},
         "ERROR: can not read the report PROJECT/edit_dir/quorvalix.out: Input/output error"},
        {"edit_dir/quorvalix.out", "read", "EIO", {"-vcf", "-"},
         "ERROR: can not read the report PROJECT/edit_dir/quorvalix.out: Input/output error"},
        {"chromat_dir/s05r.gz", "openat", "EIO", {"-html", "-"},
         "ERROR: read s05r: can not read trace file PROJECT/chromat_dir/s05r.gz: Input/output error"},
    };
    Project project;
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    std::map<std::string, std::string> const before = project.Files();
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.call + " " + c.error);
        std::vector<std::string> argv = {strace, "-qq", "-o", "/dev/null", "-P", project.Path(c.file), "-e",
                                         std::string("trace=") + c.call, "-e",
                                         std::string("inject=") + c.call + ":error=" + c.error, QUORVALIX_EXPORT};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult run = RunProgram(argv, project.Root(), Environment());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(Masked(run.err, project.Root()).find(std::string(c.message) + "\n"), std::string::npos) << run.err;
        EXPECT_TRUE(project.Files() == before) << "the project changed";
    }
    for (char const* output : {"-vcf", "-html", "-fasta"}) {
        RunResult full = RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$1\" - >/dev/full", QUORVALIX_EXPORT, output},
                                    project.Root(), Environment());
        EXPECT_EQ(full.status, 1);
        EXPECT_NE(full.err.find(" to standard output: No space left on device\n"), std::string::npos) << full.err;
    }
}
