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
    ASSERT_TRUE(SyntheticProject(layout).Write(root));
    ASSERT_EQ(Quorvalix({"-source", "1", "5", "-indel", "-ms", "-output"}, root).status, 0);
    RunResult run = Export({"-vcf", "-fasta"}, root);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectTheRoundTrip(bcftools, root);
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

namespace {

long Count(std::string const& text, std::string const& what) {
    long n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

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
