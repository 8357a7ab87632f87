// quorvalix-export end to end: the detector runs on a copy of a project,
// then the export writes the VCF and FASTA files, compared whole with
// files checked by hand (tests/data/export/), read by bcftools, and
// refused where the report is not the project's or an output would
// overwrite a file of it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "basechannel.h"
#include "programs.h"
#include "synthetic_project.h"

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
