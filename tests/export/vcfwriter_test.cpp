// The VCF writer on hand-made findings: samples whose reads disagree, runs
// that gave ranks, names that hold the format's separators, and settings
// that would break a header line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "export/fastawriter.h"
#include "export/vcfwriter.h"

namespace {

// One contig of two samples, A (reads a1, a:2) and B (read b1), with one
// SNP site C/T at position 5.
CallSet Calls() {
    CallSet calls;
    calls.version = "5.04";
    calls.build = "2006.02.07";
    calls.time = "16/02/06 18:05:07";
    calls.settings = {{"-dir", "/p/"}, {"-ace", "a.ace"}, {"-score", "70"}};
    calls.samples = {"A", "B"};
    ContigCalls contig;
    contig.name = "c1";
    contig.sequence = "ACGTCAAAA";
    for (auto const& read : std::vector<std::pair<char const*, int>>{{"a1", 0}, {"a:2", 0}, {"b1", 1}}) {
        ReadInfo info;
        info.name = read.first;
        info.sample = read.second;
        contig.reads.push_back(info);
    }
    Site site;
    site.kind = Site::Snp;
    site.detected = true;
    site.position = site.consensusPosition = 5;
    site.alleles = {"C", "T"};
    site.score = 95;
    for (int read = 0; read < 3; ++read) {
        Call call;
        call.read = read;
        call.alleles[0] = 0;
        call.alleles[1] = read == 1 ? 0 : 1;
        call.score = 90 + read;
        site.calls.push_back(call);
    }
    contig.sites.push_back(site);
    calls.contigs.push_back(contig);
    return calls;
}

std::string Record(std::string const& vcf) {
    std::istringstream in(vcf);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') last = line;
    return last;
}

}  // namespace

TEST(VcfWriterTest, ASampleWhoseReadsDisagreeHasNoGenotypeAndShowsItsReads) {
    std::string vcf = VcfWriter(Calls(), "20260101", "test", "").Text();
    EXPECT_EQ(Record(vcf),
              "c1\t5\t.\tC\tT\t95\tPASS\tNS=1;DP=3\tGT:GQ:DP:FT:RN:RGT:RGQ\t"
              "./.:.:2:Discordant:a1,a%3A2:0/1,0/0:90,91\t0/1:92:1:PASS:b1:0/1:92");
    EXPECT_NE(vcf.find("##FILTER=<ID=Discordant,"), std::string::npos);
    EXPECT_NE(vcf.find("##contig=<ID=c1,length=9>\n"), std::string::npos);
    EXPECT_NE(vcf.find("##quorvalixCommand=-dir /p/ -ace a.ace -score 70; Date=16/02/06 18:05:07\n"),
              std::string::npos);
}

TEST(VcfWriterTest, RanksLeaveTheQualityOpenAndFilterByTheRankLimit) {
    CallSet calls = Calls();
    calls.ranks = true;
    calls.settings[2] = {"-rank", "2"};
    calls.contigs[0].sites[0].score = 3;
    for (Call& call : calls.contigs[0].sites[0].calls) call.score = 1;
    calls.contigs[0].sites[0].calls[1].alleles[1] = 1;
    calls.contigs[0].sites[0].calls[2].score = 4;
    std::string vcf = VcfWriter(calls, "20260101", "test", "").Text();
    EXPECT_EQ(Record(vcf),
              "c1\t5\t.\tC\tT\t.\tLowScore\tRANK=3;NS=2;DP=3\tGT:RK:DP:FT:RN:RGT:RRK\t"
              "0/1:1:2:PASS:a1,a%3A2:0/1,0/1:1,1\t0/1:4:1:PASS:b1:0/1:4");
    EXPECT_NE(vcf.find("Site rank above the run's rank limit of 2"), std::string::npos);
    EXPECT_NE(vcf.find("##FORMAT=<ID=RK,Number=1,Type=Integer,Description=\"Rank of the genotype, 1 (best) to 6: the "
                       "worst of the sample's reads\">\n"),
              std::string::npos);
    EXPECT_NE(vcf.find("##FORMAT=<ID=RRK,"), std::string::npos);
    // A rank is no genotype quality: neither key is defined or used.
    EXPECT_EQ(vcf.find("ID=GQ,"), std::string::npos);
    EXPECT_EQ(vcf.find("ID=RGQ,"), std::string::npos);
    EXPECT_EQ(vcf.find("GQ"), std::string::npos);
}

// At an indel, a read the report gives no indel of its own but that does
// not span the indel, or whose aligned bases hold one, has no genotype: a
// sample keeps the genotype of its other reads, and without any it is
// filtered with the reasons; every read says its own in RFT.
TEST(VcfWriterTest, ReadsLeftWithoutAGenotypeAtAnIndelSayWhy) {
    CallSet calls = Calls();
    Site& site = calls.contigs[0].sites[0];
    site.kind = Site::Indel;
    site.alleles = {"CAAAA", "C"};
    site.score = -1;
    for (Call& call : site.calls) call.score = -1;
    // a1 carries the deletion; a:2 ends inside it; b1 holds it in its
    // aligned bases and ends there too.
    site.calls[0].alleles[0] = site.calls[0].alleles[1] = 1;
    site.calls[1].alleles[0] = site.calls[1].alleles[1] = -1;
    site.calls[1].unfit = Unspanned;
    site.calls[2].alleles[0] = site.calls[2].alleles[1] = -1;
    site.calls[2].unfit = Unspanned | AlignedIndel;
    std::string vcf = VcfWriter(calls, "20260101", "test", "").Text();
    EXPECT_EQ(Record(vcf),
              "c1\t5\t.\tCAAAA\tC\t.\tPASS\tINDEL;NS=1;DP=1\tGT:GQ:DP:FT:RN:RGT:RGQ:RFT\t"
              "1/1:.:1:PASS:a1,a%3A2:1/1,./.:.,.:PASS,Unspanned\t"
              "./.:.:0:Unspanned;AlignedIndel:b1:./.:.:Unspanned;AlignedIndel");
    EXPECT_NE(vcf.find("##FILTER=<ID=Unspanned,Description=\"At an indel, a read without a genotype: its usable "
                       "region does not span the indel"),
              std::string::npos);
    EXPECT_NE(vcf.find("##FILTER=<ID=AlignedIndel,"), std::string::npos);
    EXPECT_NE(vcf.find("##FORMAT=<ID=RFT,"), std::string::npos);
    EXPECT_EQ(vcf.find("##FILTER=<ID=Discordant"), std::string::npos);
}

// A run whose report holds no sample: no FORMAT column at all; a contig
// without bases has no ##contig line (nor a FASTA record).
TEST(VcfWriterTest, NoSampleMeansNoFormatColumn) {
    CallSet calls = Calls();
    calls.samples.clear();
    calls.contigs[0].sites.clear();
    calls.contigs[0].reads.clear();
    ContigCalls empty;
    empty.name = "c2";
    calls.contigs.push_back(empty);
    std::string vcf = VcfWriter(calls, "20260101", "test", "").Text();
    EXPECT_EQ(vcf.substr(vcf.find("#CHROM")), "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n");
    EXPECT_EQ(vcf.find("##FORMAT"), std::string::npos);
    EXPECT_NE(vcf.find("##contig=<ID=c1,length=9>\n"), std::string::npos);
    EXPECT_EQ(vcf.find("ID=c2"), std::string::npos);
    EXPECT_EQ(FastaWriter::Text(calls), ">c1\nACGTCAAAA\n");
}

// An XML report may hold any character in a setting: the header keeps one
// line per entry whatever it holds.
TEST(VcfWriterTest, ControlCharactersInTheRunsSettingsStayInTheirHeaderLine) {
    CallSet calls = Calls();
    calls.settings[0].value = "/p\n#CHROM\tx/";
    calls.time = "now\r";
    std::string vcf = VcfWriter(calls, "20260101", "test", "").Text();
    EXPECT_NE(vcf.find("##quorvalixCommand=-dir /p%0A#CHROM%09x/ -ace a.ace -score 70; Date=now%0D\n"),
              std::string::npos);
    long headers = 0;
    std::istringstream in(vcf);
    for (std::string line; std::getline(in, line);) headers += line.compare(0, 6, "#CHROM") == 0;
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(VcfWriter::Encode("a b;c=d,e:f%g<h>\"i"), "a%20b%3Bc%3Dd%2Ce%3Af%25g%3Ch%3E%22i");
}
