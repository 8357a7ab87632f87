// quorvalix-export end to end: the detector runs on a copy of a project,
// then the export writes the VCF and FASTA files, compared whole with
// files checked by hand (tests/data/export/), read by bcftools, and
// refused where the report is not the project's or an output would
// overwrite a file of it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
        for (char const* sub : {"edit_dir/", "phd_dir/", "poly_dir/"}) {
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
        for (char const* sub : {"edit_dir/", "phd_dir/", "poly_dir/"})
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

// bcftools reads the file without a word, gives back the report's sites,
// alleles, scores and genotypes, and finds every REF in the FASTA file.
TEST(ExportTest, BcftoolsReadsBackTheReport) {
    std::string bcftools = Bcftools();
    if (bcftools.empty()) GTEST_SKIP() << "bcftools is not installed";
    Project project;
    ASSERT_EQ(Quorvalix(flags, project.Root()).status, 0);
    ASSERT_EQ(Export({"-vcf", "-fasta"}, project.Root()).status, 0);
    std::string vcf = project.Path("edit_dir/quorvalix.vcf");
    RunResult view = RunProgram({bcftools, "view", vcf}, "/");
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.err, "");
    RunResult query = RunProgram({bcftools, "query", "-f", "%POS %REF %ALT %QUAL[ %SAMPLE=%TGT:%GQ]\n", vcf}, "/");
    ASSERT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out,
              "91 T C 98 s01=T/T:99 s02=T/C:99 s03=T/T:99 s04=T/T:99 s05=T/C:99 s06=T/T:99\n"
              "181 G T 99 s01=G/G:99 s02=G/G:99 s03=T/T:99 s04=G/G:99 s05=G/G:99 s06=G/T:99\n"
              "291 G GGAT . s01=G/G:. s02=G/G:. s03=G/G:. s04=GGAT/GGAT:. s05=G/G:. s06=G/G:.\n");
    // Against the report itself: each GENOTYPE row's read and letters.
    std::string report = project.Read("edit_dir/quorvalix.out");
    RunResult reads = RunProgram({bcftools, "query", "-i", "TYPE=\"snp\"", "-f", "[%POS %RN %TGT\n]", vcf}, "/");
    std::set<std::string> fromVcf;
    for (std::string const& line : Lines(reads.out)) {
        std::istringstream in(line);
        std::string pos, names, genotype;
        in >> pos >> names >> genotype;
        std::string a = genotype.substr(0, genotype.find('/')), b = genotype.substr(genotype.find('/') + 1);
        if (a > b) std::swap(a, b);
        std::istringstream list(names);
        for (std::string name; std::getline(list, name, ',');)
            fromVcf.insert(pos + " " + name + " " + a + " " + b);
    }
    std::set<std::string> fromReport;
    bool inGenotype = false;
    for (std::string const& line : Lines(report)) {
        if (line == "BEGIN_GENOTYPE") inGenotype = true;
        if (line == "END_GENOTYPE") inGenotype = false;
        if (!inGenotype || line == "BEGIN_GENOTYPE") continue;
        std::istringstream in(line);
        std::string pos, readPos, name, a, b;
        in >> pos >> readPos >> name >> a >> b;
        fromReport.insert(pos + " " + name + " " + a + " " + b);
    }
    EXPECT_EQ(fromVcf, fromReport);

    RunResult norm = RunProgram({bcftools, "norm", "--check-ref", "e", "-f", project.Path("edit_dir/quorvalix.fasta"),
                                 "-o", "/dev/null", vcf},
                                "/");
    EXPECT_EQ(norm.status, 0) << norm.err;
    EXPECT_EQ(norm.err.find("REF_MISMATCH"), std::string::npos) << norm.err;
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
