// Reading a detector report back: both layouts of one run read alike, rows
// whose flanks are blank-filled at the sequence ends come apart where the
// writer put their fields, and a damaged report is refused with its line.
#include <gtest/gtest.h>

#include <string>

#include "export/reportreader.h"
#include "testkit/tempdir.h"

namespace {

// The example run's reports in both layouts, text and XML, read from the source tree.
std::string const expected = std::string(QUORVALIX_SOURCE_DIR) + "/tests/data/detector/example/";

RunReport Read(std::string const& text) { return ReportReader::Parse(text); }

// A text report around the rows of one contig.
std::string TextReport(std::string const& contig) {
    // The header and command line of a run whose directory and ACE file hold blanks and whose
    // -source value ends in one. This lets the settings test see that blanks inside a value and at
    // its end are kept.
    return "BEGIN_MESSAGE\n\nBEGIN_HEADER\n"
           "---------------------------------------------------------\n"
           "QUORVALIX    Version 5.04          Build 2006.02.07\n"
           "---------------------------------------------------------\n"
           "QUORVALIX_THUMBPRINT  1140113107\n"
           "TIME                  16/02/06 18:05:07\n"
           "CURRENT_DIRECTORY     /p q/\n"
           "END_HEADER\n\n"
           "BEGIN_COMMAND_LINE\n -dir      /p q/\n -ace      a b.ace\n -score    70\n -quality  25\n"
           " -window   20\n -tag      genotype\n -source   / \nEND_COMMAND_LINE\n\nBEGIN_CONTIG\n" +
           contig + "\nEND_CONTIG\nEND_MESSAGE\n";
}

// The XML carries its command line as elements; the tests read ace_file back as the -ace setting.
std::string XmlReport(std::string const& contig) {
    return "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
           "<report program=\"Quorvalix\" version=\"5.04\" build=\"2006.02.07\">\n"
           "  <header>\n    <thumbprint>1140113107</thumbprint>\n    <time>16/02/06 18:05:07</time>\n"
           "    <current_dir>/p q/</current_dir>\n  </header>\n  <command_line>\n"
           "    <work_dir>/p q/</work_dir>\n    <ace_file>a b.ace</ace_file>\n    <score_limit>70</score_limit>\n"
           "  </command_line>\n\n  <contig>\n" +
           contig + "\n  </contig>\n</report>\n";
}

}  // namespace

TEST(ReportReaderTest, TheTextAndTheXmlReportOfARunReadAlike) {
    // Both files hold the same run, so each field below is checked against a single value for both
    // layouts.
    RunReport text = Read(TempDir::ReadFile(expected + "quorvalix.out"));
    RunReport xml = Read(TempDir::ReadFile(expected + "quorvalix.xml"));
    EXPECT_FALSE(text.xml);
    EXPECT_TRUE(xml.xml);
    for (RunReport const* report : {&text, &xml}) {
        EXPECT_EQ(report->version, "5.04");
        EXPECT_EQ(report->build, "2006.02.07");
        EXPECT_EQ(report->thumbprint, "1140113107");
        EXPECT_EQ(report->time, "16/02/06 18:05:07");
        EXPECT_EQ(report->currentDirectory, "PROJECT/");
        ASSERT_NE(report->Setting("-source"), nullptr);
        EXPECT_EQ(*report->Setting("-source"), "1 3");
        EXPECT_EQ(*report->Setting("-ace"), "example.ace");
        EXPECT_EQ(*report->Setting("-score"), "70");
        ASSERT_EQ(report->contigs.size(), 1u);
        ReportedContig const& contig = report->contigs[0];
        EXPECT_EQ(contig.name, "Contig1");
        EXPECT_FALSE(contig.hasReference);
        ASSERT_EQ(contig.snps.size(), 2u);
        // The first SNP lies at position 91, with ten-base flanks on each side and alleles C and
        // T.
        EXPECT_EQ(contig.snps[0].position, 91);
        EXPECT_EQ(contig.snps[0].leftFlank, "TACGCCTTAC");
        EXPECT_EQ(contig.snps[0].alleles[0], 'C');
        EXPECT_EQ(contig.snps[0].alleles[1], 'T');
        EXPECT_EQ(contig.snps[0].rightFlank, "TGCTGTGCCA");
        EXPECT_EQ(contig.snps[0].score, 98);
        ASSERT_EQ(contig.genotypes.size(), 24u);
        EXPECT_EQ(contig.genotypes[3].read, "s02r");
        // Genotype 3 is read s02r at its base 309.
        EXPECT_EQ(contig.genotypes[3].readPosition, 309);
        EXPECT_EQ(contig.genotypes[3].alleles[0], 'C');
        EXPECT_EQ(contig.genotypes[3].score, 99);
        ASSERT_EQ(contig.indels.size(), 10u);
        EXPECT_EQ(contig.indels[1].read, "s01r");
        EXPECT_EQ(contig.indels[1].readPosition, 106);
        // indels[1] is a three-base indel of s01r at read base 106, read as not heterozygous.
        EXPECT_FALSE(contig.indels[1].heterozygous);
        EXPECT_EQ(contig.indels[1].length, 3);
        ASSERT_EQ(contig.samples.size(), 12u);
        EXPECT_EQ(contig.samples[11].read, "s06r");
        EXPECT_EQ(contig.samples[11].right, 379);
        EXPECT_EQ(contig.samples[11].averageQuality, 44);
        EXPECT_TRUE(contig.hasPoly && contig.hasGenotype && contig.hasIndel && contig.hasSample);
    }
    // The settings in the same order, but for the navigation file the XML
    // run did not write.
    ASSERT_EQ(text.settings.size(), xml.settings.size() + 1);
    // Settings are compared pairwise by index, so their order must match as well as their text.
    for (size_t i = 0; i < xml.settings.size(); ++i) {
        EXPECT_EQ(text.settings[i].flag, xml.settings[i].flag);
        EXPECT_EQ(text.settings[i].value, xml.settings[i].value);
    }
}

// The flanks are blank-filled where the sequence ends, and both layouts
// keep the blanks: the fields are found by their widths.
TEST(ReportReaderTest, FlanksWithBlanksAndTheReferenceColumnComeApartInBothLayouts) {
    // Each pair is one SNP row in the two layouts. The text row is read by field widths: position
    // 10 wide, reference position 10 wide only when a reference is named, and each flank 5 wide.
    // So in "3         1            GA" the 12 blanks after the 1 are 9 of its field and 3 of the
    // flank "   GA".
    std::string const rows[][2] = {
        // text layout, XML layout (the same row)
        {"REFERENCE  r1.REF\n\nBEGIN_POLY\n3         1            GA  C  T  TTGCA  7\nEND_POLY",
         "    <reference_name>r1.REF</reference_name>\n    <block-snp_site>\n"
         "      <snp_site>3 1    GA C T TTGCA 7</snp_site>\n    </block-snp_site>"},
        {"REFERENCE  None\n\nBEGIN_POLY\n1234567890ACGTA  C  T  TT     99\nEND_POLY",
         "    <reference_name>None</reference_name>\n    <block-snp_site>\n"
         "      <snp_site>1234567890 ACGTA C T TT    99</snp_site>\n    </block-snp_site>"},
    };
    // With REFERENCE None there is no reference column, and the reference position reads as 0.
    // 1234567890 fills its whole field, so the flank follows with no blank.
    long const positions[][2] = {{3, 1}, {1234567890, 0}};
    char const* const flanks[][2] = {{"   GA", "TTGCA"}, {"ACGTA", "TT   "}};
    int const scores[] = {7, 99};
    for (int i = 0; i < 2; ++i)
        for (int layout = 0; layout < 2; ++layout) {
            // The contig name "c 1" holds a blank and must come back whole in both layouts.
            std::string name = layout ? "<contig_name>c 1</contig_name>\n" : "c 1\n";
            RunReport report = Read(layout ? XmlReport("    " + name + rows[i][1]) : TextReport(name + rows[i][0]));
            // Names the row that fails, for each layout.
            SCOPED_TRACE(rows[i][layout]);
            ASSERT_EQ(report.contigs.size(), 1u);
            ASSERT_EQ(report.contigs[0].snps.size(), 1u);
            ReportedSnp const& snp = report.contigs[0].snps[0];
            EXPECT_EQ(report.contigs[0].name, "c 1");
            EXPECT_EQ(snp.position, positions[i][0]);
            EXPECT_EQ(snp.referencePosition, positions[i][1]);
            EXPECT_EQ(snp.leftFlank, flanks[i][0]);
            EXPECT_EQ(snp.rightFlank, flanks[i][1]);
            EXPECT_EQ(snp.alleles[0], 'C');
            EXPECT_EQ(snp.alleles[1], 'T');
            EXPECT_EQ(snp.score, scores[i]);
        }
}

TEST(ReportReaderTest, SettingsWithBlanksAndCommentsKeepTheirText) {
    // The comment keeps its semicolon and inner double blank. The blanks before it are dropped,
    // even though the text and XML rows differ in how many there are.
    RunReport text = Read(TextReport(
        "c1\n\nBEGIN_MANUALGENOTYPE\n5         12        r&1   hetTag   a comment;  two\nEND_MANUALGENOTYPE\n\n"
        "BEGIN_VERIFIED\n7         verified\n8         verified   ok\nEND_VERIFIED"));
    // The read r&1 is escaped as &amp; in the XML and must read back unescaped.
    RunReport xml = Read(XmlReport(
        "    <contig_name>c1</contig_name>\n    <block-manual_genotype>\n"
        "      <manual_genotype>5 12 r&amp;1 hetTag  a comment;  two</manual_genotype>\n"
        "    </block-manual_genotype>\n    <block-verified_site>\n"
        "      <verified_site>7 verified</verified_site>\n      <verified_site>8 verified  ok</verified_site>\n"
        "    </block-verified_site>"));
    EXPECT_EQ(*text.Setting("-dir"), "/p q/");
    EXPECT_EQ(*text.Setting("-ace"), "a b.ace");
    // The trailing blank of -source is kept.
    EXPECT_EQ(*text.Setting("-source"), "/ ");
    EXPECT_EQ(text.currentDirectory, "/p q/");
    EXPECT_EQ(*xml.Setting("-ace"), "a b.ace");
    for (RunReport const* report : {&text, &xml}) {
        ReportedContig const& contig = report->contigs[0];
        ASSERT_EQ(contig.manualGenotypes.size(), 1u);
        EXPECT_EQ(contig.manualGenotypes[0].read, "r&1");
        EXPECT_EQ(contig.manualGenotypes[0].tagType, "hetTag");
        EXPECT_EQ(contig.manualGenotypes[0].comment, "a comment;  two");
        ASSERT_EQ(contig.verified.size(), 2u);
        // A verified row with no comment gives an empty comment.
        EXPECT_EQ(contig.verified[0].comment, "");
        EXPECT_EQ(contig.verified[1].position, 8);
        EXPECT_EQ(contig.verified[1].comment, "ok");
    }
}

TEST(ReportReaderTest, ADamagedReportIsRefusedWithItsLine) {
    std::string const report = TempDir::ReadFile(expected + "quorvalix.out");
    std::string const xml = TempDir::ReadFile(expected + "quorvalix.xml");
    // Replaces only the first occurrence, and works on a copy, so report and xml stay whole for
    // the next case. A fragment that is not found makes replace throw std::out_of_range.
    auto replaced = [](std::string text, std::string const& from, std::string const& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // Each case pairs a damaged report with the line the fault must name and a fragment of its
    // message.
    struct Case {
        std::string text;
        long line;
        char const* message;
    } const cases[] = {
        {"QUORVALIX report\n", 1, "no quorvalix report"},
        {report.substr(0, report.find("END_GENOTYPE")), 55, "ends inside the block GENOTYPE"},
        {replaced(report, "s02r   C  T  99", "s02r   C  T  9x"), 35, "the score \"9x\" is not a number"},
        {replaced(report, "s02r   C  T  99", "s02r   CT  T  99"), 35, "the allele \"CT\" is not one letter"},
        {replaced(report, "s02r   C  T  99", "s02r   C"), 35, "lacks a field"},
        {replaced(report, "C  T  TGCT", "C T  TGCT"), 27, "SNP row is not laid out as one"},
        {replaced(report, "BEGIN_VERIFIED\nEND_VERIFIED", "BEGIN_VERIFY\nEND_VERIFY"), 83, "VERIFY is none"},
        {replaced(report, "-- 3\n291       106", "-+ 3\n291       106"), 62, "neither +- nor --"},
        {report + "BEGIN_CONTIG\n", 113, "text follows END_MESSAGE"},
        {replaced(xml, "</snp_site>", "</snp_sit>"), 21, "closed by </snp_sit>"},
        {replaced(xml, "s01f", "s01&f"), 25, "an & begins no reference"},
        {replaced(xml, "<report program=\"Quorvalix\"", "<report program=\"Other\""), 1, "names no Quorvalix"},
        {xml.substr(0, xml.size() / 2), 47, "is not closed"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        // Each damaged text must throw ReportFault. If it reads through, a failure is recorded;
        // any other exception escapes and fails the test.
        try {
            Read(c.text);
            ADD_FAILURE() << "read as a report";
        } catch (ReportFault const& fault) {
            // The line must match exactly, while the message need only contain the fragment.
            EXPECT_EQ(fault.line, c.line);
            EXPECT_NE(fault.message.find(c.message), std::string::npos) << fault.message;
        }
    }
}
