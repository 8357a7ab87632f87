// The page of traces on a small hand-built run: one picture per call,
// grouped by sample, heterozygous rows marked, a trace that cannot be drawn
// named in its row and on standard error, escaping, and the split into
// pages per contig past the size limit.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "export/htmlpage.h"
#include "export/htmltext.h"
#include "tests/export/pagefixture.h"
#include "tests/export/svgpicture.h"

namespace {

// Each section of a page by its number.
std::map<int, std::string> Sections(std::string const& page) {
    // Walks each "<section id=s" tag in page order and reads the number right after its 13
    // characters; std::stoi stops at the first non-digit, so "<section id=s12>" gives 12. Each
    // value runs from the tag up to, but not including, its "</section>". A repeated number keeps
    // the later section.
    std::map<int, std::string> sections;
    for (std::size_t at = page.find("<section id=s"); at != std::string::npos;) {
        std::size_t end = page.find("</section>", at);
        sections[std::stoi(page.substr(at + 13))] = page.substr(at, end - at);
        at = page.find("<section id=s", end);
    }
    return sections;
}

// Counts matches that do not overlap, because each search resumes past the whole match: "aaaa"
// holds "aa" twice, not three times.
long Count(std::string const& text, std::string const& what) {
    long n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The row of a read in a section.
std::string Row(std::string const& section, std::string const& read) {
    // The search wants the read's name as a whole cell, closed by the next "<td>", so "r1" never
    // matches a row for "r10". An absent read gives "".
    std::size_t at = section.find("<td>" + read + "<td>");
    if (at == std::string::npos) return "";
    // The row runs back to its opening "<tr" and forward to the line's end, so each row must sit
    // on one line of its own.
    std::size_t start = section.rfind("<tr", at);
    return section.substr(start, section.find("\n", at) - start);
}

// Writes the page; its status, the page and what went to standard error.
struct Written {
    // What Write returned; it is false when any trace could not be drawn, even though a page was
    // still written.
    bool ok;
    std::string page;
    // Only what Write itself printed, since the capture surrounds that call alone.
    std::string errors;
};

// Builds and writes the page, then reads back the file at path. When the run splits into contig
// pages, that file is the index.
Written WritePage(CallSet const& calls, std::string const& path, std::size_t limit = HtmlPage::DefaultSizeLimit) {
    HtmlPage page(calls, 10);
    page.SetSizeLimit(limit);
    // gtest's capture must be ended by GetCapturedStderr before another one starts, so the two
    // calls stay paired around Write.
    testing::internal::CaptureStderr();
    bool ok = page.Write(path);
    std::string errors = testing::internal::GetCapturedStderr();
    return {ok, ReadFile(path), errors};
}

// Nothing a page refers to lies outside it.
void ExpectSelfContained(std::string const& page) {
    // Each marker would show a reference to something outside the file: an image or script source,
    // a stylesheet link, a web address, a CSS url or import, or any script at all.
    for (char const* outside : {"src=", "<link", "http:", "https:", "url(", "@import", "<script"})
        EXPECT_EQ(std::string::npos, page.find(outside)) << outside;
}

TEST(HtmlPage, OnePicturePerCallGroupedBySampleWithHeterozygotesMarked) {
    PageProject project;
    // r4 has no trace: its row says so, once for each of its calls, and
    // standard error names the trace once.
    project.calls.contigs[0].sites[1].calls.push_back(project.calls.contigs[0].sites[0].calls[3]);
    Written written = WritePage(project.calls, project.dir / "page.html");
    EXPECT_FALSE(written.ok);
    std::string missing =
        "trace file " + project.ChromatDir() + "/r4.scf is not there (nor with .abi, .ab1 or .scf, plain or .gz)";
    EXPECT_EQ("ERROR: read r4: " + missing + "\n", written.errors);
    ExpectSelfContained(written.page);
    EXPECT_NE(std::string::npos, written.page.find("2 contigs, 5 reads, 3 samples, 4 sites"));

    std::map<int, std::string> sections = Sections(written.page);
    // One section for each of the four sites.
    ASSERT_EQ(4u, sections.size());
    struct Expected {
        int section;
        long pictures, samples;
        std::vector<std::string> het;
    } const expected[] = {{1, 3, 3, {"r3"}}, {2, 2, 3, {"r1"}}, {3, 0, 0, {}}, {4, 1, 1, {}}};
    for (Expected const& e : expected) {
        SCOPED_TRACE("section " + std::to_string(e.section));
        std::string const& section = sections[e.section];
        EXPECT_EQ(e.pictures, SvgPicture::Count(section));
        EXPECT_EQ(e.samples, Count(section, "<tbody>"));
        EXPECT_EQ(static_cast<long>(e.het.size()), Count(section, "<tr class=het>"));
        for (std::string const& read : e.het) {
            // The class must sit on the row's own opening tag, which is why the match has to be at
            // offset 0.
            EXPECT_EQ(0u, Row(section, read).find("<tr class=het>")) << Row(section, read);
            EXPECT_NE(std::string::npos, Row(section, read).find(" <b>het</b>"));
        }
    }
    // Rows of one sample stand together, in the calls' order.
    std::string const& snp = sections[1];
    EXPECT_LT(snp.find("<td>r1<td>S1"), snp.find("<td>r2<td>S1"));
    // No "<tbody>" lies between r1's row and r2's, so both stay in S1's group.
    EXPECT_EQ(std::string::npos, snp.substr(snp.find("<td>r1<td>"), snp.find("<td>r2<td>") - snp.find("<td>r1<td>")).find("<tbody>"));
    EXPECT_NE(std::string::npos, Row(snp, "r3").find("<td>S2<td>C/T <b>het</b><td>97<td>30<td><svg"));
    EXPECT_NE(std::string::npos, Row(snp, "r2").find("<td>S1<td>C/C<td>98<td>39<td><svg"));  // quality of base 20
    // The missing trace is named in r4's row in both sections that call it.
    for (int s : {1, 2}) EXPECT_NE(std::string::npos, Row(sections[s], "r4").find("<td class=miss>no trace: " + missing));
    EXPECT_NE(std::string::npos, sections[3].find("0 reads genotyped"));

    // The table of sites: a row per site, each a link to its section, and
    // each sample counted once per genotype (S1's two reads once).
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(1, Count(written.page, "<a href=\"#s" + std::to_string(s) + "\">"));
    EXPECT_NE(std::string::npos, written.page.find("<td>C/T<td>99<td>C/C 2, C/T 1\n"));
}

TEST(HtmlPage, EveryTraceThereDrawsEveryCall) {
    PageProject project;
    // Gives r4 a trace built from its own bases, so every read has one.
    WriteFile(project.ChromatDir() + "/r4.scf", ScfFile(PeakTrace(project.calls.contigs[0].reads[3].bases, 12), '3', 2));
    Written written = WritePage(project.calls, project.dir / "page.html");
    EXPECT_TRUE(written.ok);
    EXPECT_EQ("", written.errors);
    // Seven pictures: the six of the run where r4 lacks a trace, plus r4's own picture in section
    // 1.
    EXPECT_EQ(7, SvgPicture::Count(written.page));
    EXPECT_EQ(std::string::npos, written.page.find("class=miss"));
    // Writing leaves no hidden files behind in the project directory.
    EXPECT_EQ("", HiddenFiles({project.dir.Path() + "/"}));

    // Standard output takes the same page.
    std::ostringstream out;
    HtmlPage page(project.calls, 10);
    // The stream overload must produce byte for byte what the file overload wrote.
    EXPECT_TRUE(page.Write(out));
    EXPECT_EQ(written.page, out.str());
}

TEST(HtmlPage, ATraceThatCannotBeDrawnIsNamedInItsRowAndOnStandardError) {
    struct Case {
        char const* name;
        std::function<void(PageProject&, ReadInfo&)> make;
        std::string problem;  // DIR stands for the chromatogram directory
    } const cases[] = {
        {"no name", [](PageProject&, ReadInfo& r) { r.chromatFile.clear(); },
         "its PHD file phd_dir/r4.phd.1 names no trace file"},
        {"a path", [](PageProject&, ReadInfo& r) { r.chromatFile = "../r1.scf"; },
         "its PHD file phd_dir/r4.phd.1 names the trace file ../r1.scf, which is no plain file name"},
        {"no trace", [](PageProject& p, ReadInfo&) { WriteFile(p.ChromatDir() + "/r4.scf", "not a trace"); },
         "invalid trace file DIR/r4.scf"},
        {"a compressed non-trace", [](PageProject& p, ReadInfo&) { WriteFile(p.ChromatDir() + "/r4.scf.gz", GzipMember("no trace")); },
         "invalid trace file DIR/r4.scf.gz"},
        {"a link to nothing", [](PageProject& p, ReadInfo&) { symlink("nowhere", (p.ChromatDir() + "/r4.scf").c_str()); },
         "can not read trace file DIR/r4.scf: No such file or directory"},
        {"a shorter trace", [](PageProject& p, ReadInfo& r) {
             WriteFile(p.ChromatDir() + "/r4.scf", ScfFile(PeakTrace(r.bases.substr(0, 20), 12), '3', 2)); },
         "trace file DIR/r4.scf holds 252 samples, but the PHD file puts a peak at sample 252"},
        {"no such base", [](PageProject& p, ReadInfo& r) {
             WriteFile(p.ChromatDir() + "/r4.scf", ScfFile(PeakTrace(r.bases, 12), '3', 2));
             // Points r4's call at a base number the PHD file does not have, while its trace stays
             // good.
             p.calls.contigs[0].sites[0].calls[3].readPosition = 31; },
         "its PHD file phd_dir/r4.phd.1 has no base 31"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PageProject project;
        // Each case changes the project, r4's ReadInfo (the fourth read of the first contig), or
        // both.
        c.make(project, project.calls.contigs[0].reads[3]);
        std::string problem = c.problem;
        // Only the first "DIR" is replaced; no case uses it more than once.
        if (problem.find("DIR") != std::string::npos) problem.replace(problem.find("DIR"), 3, project.ChromatDir());
        Written written = WritePage(project.calls, project.dir / "page.html");
        EXPECT_FALSE(written.ok);
        EXPECT_EQ("ERROR: read r4: " + problem + "\n", written.errors);
        std::string snp = Sections(written.page)[1];
        EXPECT_NE(std::string::npos, Row(snp, "r4").find("<td class=miss>no trace: " + problem)) << Row(snp, "r4");
        // Section 1 draws three pictures; r4's row holds the problem instead of a fourth.
        EXPECT_EQ(3, SvgPicture::Count(snp));
        // Six in all, one fewer than the seven drawn when every trace is good.
        EXPECT_EQ(6, SvgPicture::Count(written.page));
    }
}

// Two reads' traces swapped under the same names: neither is drawn, each is
// named in its rows and on standard error, though the one in r1's place is
// longer than r1's own, so that every peak of r1 lies within it.
TEST(HtmlPage, ATraceThatIsNotTheReadsIsNamedNotDrawn) {
    PageProject project;
    std::string const& r1 = project.calls.contigs[0].reads[0].bases;
    std::string const& r5 = project.calls.contigs[1].reads[0].bases;
    // r4's trace is made valid, so only the two swapped files produce errors.
    WriteFile(project.ChromatDir() + "/r4.scf", ScfFile(PeakTrace(project.calls.contigs[0].reads[3].bases, 12), '3', 2));
    WriteFile(project.ChromatDir() + "/r1.scf", ScfFile(PeakTrace(r5 + "ACGTACGTAC", 12), '3', 2));
    WriteFile(project.ChromatDir() + "/r5.scf", ScfFile(PeakTrace(r1, 12), '3', 2));
    Written written = WritePage(project.calls, project.dir / "page.html");
    EXPECT_FALSE(written.ok);
    std::string const why = " is not this read's: only 13 of 30 bases of quality 20 or more in the PHD file agree "
                            "with the trace's base calls";
    std::string r1Problem = "trace file " + project.ChromatDir() + "/r1.scf" + why;
    std::string r5Problem = "trace file " + project.ChromatDir() + "/r5.scf" + why;
    // r1's error is printed before r5's.
    EXPECT_EQ("ERROR: read r1: " + r1Problem + "\nERROR: read r5: " + r5Problem + "\n", written.errors);
    std::map<int, std::string> sections = Sections(written.page);
    for (int s : {1, 2}) EXPECT_NE(std::string::npos, Row(sections[s], "r1").find("<td class=miss>no trace: " + r1Problem));
    EXPECT_NE(std::string::npos, Row(sections[4], "r5").find("<td class=miss>no trace: " + r5Problem));
    // Seven pictures less r1's two (sections 1 and 2) and r5's one (section 4).
    EXPECT_EQ(4, SvgPicture::Count(written.page));
}

// The letters of a row's picture, left to right.
std::string PictureLetters(std::string const& row) {
    // The letters are kept per class, each letter with its x position.
    SvgPicture picture = SvgPicture::Parse(row);
    std::map<long, std::string> byX;
    for (auto const& [cls, letters] : picture.letters)
        for (auto const& [x, letter] : letters) byX[x] += letter;
    std::string out;
    for (auto const& [x, letter] : byX) out += letter;
    return out;
}

// A contig whose positions are those of a reference read complemented in
// it reads the other way: every read's picture is turned (r1, forward in
// the contig, reverse-complemented; r2, complemented in it, as its trace
// runs), and its sections say so. The other contig's pictures stay.
TEST(HtmlPage, PicturesReadTheWayTheirSitesPositionsCount) {
    PageProject project;
    WriteFile(project.ChromatDir() + "/r4.scf", ScfFile(PeakTrace(project.calls.contigs[0].reads[3].bases, 12), '3', 2));
    // The first 21 bases of the first contig, which both r1's and r2's pictures in section 1
    // should show.
    std::string const excerpt = project.calls.contigs[0].sequence.substr(0, 21);
    std::string const note = "shown in the reference's orientation (reverse of the contig)";
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "forward");
        // One project serves both passes; each pass writes over the same page.
        project.calls.contigs[0].reverse = reverse;
        Written written = WritePage(project.calls, project.dir / "page.html");
        EXPECT_TRUE(written.ok) << written.errors;
        std::map<int, std::string> sections = Sections(written.page);
        for (char const* read : {"r1", "r2"})
            EXPECT_EQ(reverse ? ReverseComplement(excerpt) : excerpt, PictureLetters(Row(sections[1], read))) << read;
        // The note appears once in each of the first contig's sections and never in the second
        // contig's section.
        for (int s : {1, 2, 3}) EXPECT_EQ(reverse ? 1 : 0, Count(sections[s], note)) << s;
        EXPECT_EQ(0, Count(sections[4], note));
        // r5 belongs to the unchanged contig, so its letters are the same in both passes.
        EXPECT_EQ("TTGATCCGAAGTCAT", PictureLetters(Row(sections[4], "r5")));
    }
}

// A genotype names its alleles in the site's order, the reference's first,
// as the VCF file does, whatever order the report gives them in; the table
// of sites counts it once.
TEST(HtmlPage, AGenotypeNamesItsAllelesInTheSitesOrder) {
    PageProject project;
    Call& r3 = project.calls.contigs[0].sites[0].calls[2];
    // Both the alleles and the report text now list T first, yet the row below must still read
    // C/T.
    std::swap(r3.alleles[0], r3.alleles[1]);
    r3.reportText = "T C";
    Written written = WritePage(project.calls, project.dir / "page.html");
    EXPECT_NE(std::string::npos, Row(Sections(written.page)[1], "r3").find("<td>S2<td>C/T <b>het</b><td>"));
    // The table of sites still counts C/C twice and C/T once, so the swapped call is not counted
    // as a separate genotype.
    EXPECT_NE(std::string::npos, written.page.find("<td>C/T<td>99<td>C/C 2, C/T 1\n"));
}

// Long names and alleles are shortened wherever the page shows them, the
// whole text in a title: a character of several bytes is never cut.
TEST(HtmlPage, LongNamesAndAllelesAreShortenedWithTheWholeTextInATitle) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string shown;
    } const cases[] = {
        {"ACGTACGTACGT", 12, "ACGTACGTACGT"},
        {"ACGTACGTACGTA", 12, "ACGTACGTACG\xE2\x80\xA6"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xE2\x80\xA6"},
        {"ab\xE2\x82\xAC" "cd", 3, "ab\xE2\x80\xA6"},
        {"", 1, ""},
    };
    // The limit counts characters, not bytes. A text over the limit keeps limit−1 characters and
    // then the three-byte mark. For example, 13 letters with a limit of 12 keep 11, and "ab", a
    // three-byte character and "cd" with a limit of 3 keep "ab". A text exactly at the limit, or
    // an empty one, comes back unchanged.
    for (Case const& c : cases) EXPECT_EQ(c.shown, HtmlText::Shortened(c.text, c.limit)) << c.text;

    PageProject project;
    // 200 letters followed by markup-like text, so the test checks shortening and escaping
    // together.
    std::string const name = std::string(200, 'r') + "<1>";
    std::string const allele = "A" + std::string(39, 'G');
    project.calls.contigs[0].reads[2].name = name;
    project.calls.contigs[0].sites[1].alleles[1] = allele;
    Written written = WritePage(project.calls, project.dir / "page.html");
    // The shown name is 31 letters plus the mark, which means names are cut to 32 characters. Each
    // allele is cut to 12: "A", ten G's, then the mark.
    std::string const shortName = std::string(31, 'r') + "\xE2\x80\xA6";
    std::string const shortAllele = "A" + std::string(10, 'G') + "\xE2\x80\xA6";
    // The title holds the full name, escaped.
    std::string const wholeName = std::string(200, 'r') + "&lt;1&gt;";
    std::string indel = Sections(written.page)[2];
    EXPECT_NE(std::string::npos, indel.find("<h2>ctg1 20: indel <span title=\"A/" + allele + "\">A/" + shortAllele + "</span>"));
    EXPECT_NE(std::string::npos, indel.find("<td><span title=\"" + wholeName + "\">" + shortName + "</span><td>S2<td>A/A<td>"));
    EXPECT_NE(std::string::npos, Row(indel, "r1").find("<td><span title=\"A/" + allele + "\">A/" + shortAllele + "</span> <b>het</b>"));
    EXPECT_NE(std::string::npos, written.page.find("<td>indel<td><span title=\"A/" + allele + "\">A/" + shortAllele + "</span><td>"));
    // The full allele never appears as visible text after a tag, only inside titles.
    EXPECT_EQ(std::string::npos, written.page.find(">" + allele));
}

TEST(HtmlPage, WhatFilesGiveIsEscaped) {
    PageProject project;
    // Every field a file can supply is given text that markup would otherwise read as tags, quotes
    // or entities.
    project.calls.workDirectory = "/p<q>";
    project.calls.samples[1] = "\"S&2\"";
    project.calls.contigs[1].name = "<ctg2>";
    ReadInfo& read = project.calls.contigs[0].reads[2];
    read.name = "<img src=x onerror=alert(1)>";
    project.calls.contigs[0].reads[3].chromatFile = "<b>.scf";
    project.calls.contigs[0].sites[1].alleles[1] = "A<GG";
    project.calls.settings.push_back({"-group", "<i>"});
    Written written = WritePage(project.calls, project.dir / "page.html");
    // None of the raw texts may survive anywhere in the page.
    for (char const* raw : {"<img", "<q>", "\"S&2\"", "<ctg2>", "<b>.scf", "A<GG", "<i>"})
        EXPECT_EQ(std::string::npos, written.page.find(raw)) << raw;
    // Each text must appear in escaped form instead; the quotes and the ampersand of the sample
    // name are escaped too.
    for (char const* escaped : {"&lt;img src=x onerror=alert(1)&gt;", "/p&lt;q&gt;", "&quot;S&amp;2&quot;", "&lt;ctg2&gt;",
                                "&lt;b&gt;.scf", "A&lt;GG", "&lt;i&gt;"})
        EXPECT_NE(std::string::npos, written.page.find(escaped)) << escaped;
}

TEST(HtmlPage, PastTheSizeLimitEachContigGetsAPageOfItsOwn) {
    PageProject project;
    std::string path = project.dir / "my page.html";
    // A limit of 2000 is enough to force the split. The space in the file name tests how links
    // encode it.
    Written written = WritePage(project.calls, path, 2000);
    EXPECT_FALSE(written.ok);  // r4 has no trace
    // One line on standard error, for the missing r4 trace.
    EXPECT_EQ(1, Count(written.errors, "\n"));
    std::string const& index = written.page;
    // The index holds only the table of sites, with no sections and no pictures.
    EXPECT_EQ(0, SvgPicture::Count(index));
    EXPECT_TRUE(Sections(index).empty());
    // Sites 1–3 link into the first contig's page and site 4 into the second's, with the space
    // written as %20.
    for (auto [site, page] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 2}})
        EXPECT_EQ(1, Count(index, "<a href=\"my%20page." + std::to_string(page) + ".html#s" + std::to_string(site) + "\">"));
    ExpectSelfContained(index);

    std::string first = ReadFile(project.dir / "my page.1.html");
    std::string second = ReadFile(project.dir / "my page.2.html");
    for (std::string const* page : {&first, &second}) {
        ExpectSelfContained(*page);
        // Each contig page links back to the index once and carries its own style block.
        EXPECT_EQ(1, Count(*page, "<a href=\"my%20page.html\">"));
        EXPECT_EQ(1, Count(*page, "<style>"));
    }
    // Five pictures on the first page: three in section 1 (r4's is missing), two in section 2 and
    // none in section 3.
    EXPECT_EQ(5, SvgPicture::Count(first));
    // Collects the first page's section numbers in ascending order.
    EXPECT_EQ((std::vector<int>{1, 2, 3}), [&] { std::vector<int> s; for (auto& kv : Sections(first)) s.push_back(kv.first); return s; }());
    EXPECT_EQ(1, SvgPicture::Count(second));
    EXPECT_EQ(1u, Sections(second).count(4));
    EXPECT_EQ(1, Count(second, "<a href=\"#s4\">"));
    // The directory holds exactly the trace directory, the index and the two contig pages, and
    // nothing else.
    EXPECT_EQ((std::vector<std::string>{"chromat_dir", "my page.1.html", "my page.2.html", "my page.html"}),
              ListDir(project.dir.Path()));
}

TEST(HtmlPage, ContigPagesAreNamedAfterThePage) {
    // Before the number is added, the path loses a trailing ".html" or ".htm". A name made only of
    // ".html", any other ending, or no extension keeps the whole name. A dot inside a directory
    // name is never taken for an extension.
    for (auto [path, number, expected] : std::vector<std::tuple<std::string, long, std::string>>{
             {"edit_dir/quorvalix.html", 3, "edit_dir/quorvalix.3.html"},
             {"/a/b.c/page.htm", 12, "/a/b.c/page.12.html"},
             {"page", 1, "page.1.html"},
             {"dir/.html", 2, "dir/.html.2.html"},
             {"x.html.bak", 1, "x.html.bak.1.html"}})
        EXPECT_EQ(expected, HtmlPage::ContigPagePath(path, number)) << path;
}

TEST(HtmlPage, APageThatCannotBeWrittenFailsTheRun) {
    PageProject project;
    // r4 gets a trace, so the write failure is the only error.
    WriteFile(project.ChromatDir() + "/r4.scf", ScfFile(PeakTrace(project.calls.contigs[0].reads[3].bases, 12), '3', 2));
    // The directory "none" is never created, so opening the file fails.
    std::string path = project.dir / "none/page.html";
    Written written = WritePage(project.calls, path);
    EXPECT_FALSE(written.ok);
    // The message ends with the system's text for the failed open.
    EXPECT_EQ("ERROR: can not write file " + path + ": No such file or directory\n", written.errors);
}

}  // namespace
