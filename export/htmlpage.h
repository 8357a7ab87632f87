// The page of traces: one self-contained HTML file (inline style and SVG,
// nothing fetched) of a run's findings. At the top a box naming the reads
// the assembly left out (when there are any), the project, the run's
// settings, the counts and a table of every site, each row a link to the
// site's section; per site one row per genotyped read, grouped by sample,
// with the read's name, sample, genotype, score, the quality of its base at
// the site and the picture of its trace there (TraceView), heterozygous
// rows tinted and marked.
//
// Each read's chromatogram is loaded once, for all its sites. A trace that
// cannot be drawn leaves its rows saying why, is named on standard error,
// and makes the writing answer false; the rest of the page is written.
//
// A page that would pass the size limit becomes an index (the top of the
// page, its table linking into the contigs' pages) and one page per contig
// with sites beside it, each self-contained.
#ifndef EXPORT_HTMLPAGE_H
#define EXPORT_HTMLPAGE_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "export/callset.h"
#include "support/filewriter.h"

class Chromatogram;

class HtmlPage {
public:
    static constexpr std::size_t DefaultSizeLimit = 20000000;  // 20 MB

    // `flank`: the bases drawn to either side of a site (0 to
    // TraceView::MaxFlank; a value outside is taken as the nearest).
    HtmlPage(CallSet const& calls, long flank);
    HtmlPage(HtmlPage const&) = delete;
    HtmlPage& operator=(HtmlPage const&) = delete;

    void SetSizeLimit(std::size_t bytes) { sizeLimit = bytes; }

    // Writes the page to `path`, or the index there and the contigs' pages
    // beside it (ContigPagePath); each file whole under a hidden name, then
    // put in place. True when every trace was drawn and every file
    // written; what was not is named on standard error.
    bool Write(std::string const& path);
    // Writes the whole page, never split, to `out` (standard output). True
    // when every trace was drawn and the stream took every byte.
    bool Write(std::ostream& out);

    // The page of contig `number` (from 1, in the CallSet's order) beside
    // the page `path`: DIR/NAME.html (or DIR/NAME) has DIR/NAME.3.html.
    static std::string ContigPagePath(std::string const& path, long number);

private:
    class Pictures;
    void DrawContig(std::size_t contig, std::string& out);
    void DrawSite(ContigCalls const& contig, Site const& site, long number, std::vector<std::string> const& pictures,
                  std::string& out) const;
    void AppendHead(std::string& out, std::string const& title) const;
    void AppendSummary(std::string& out) const;
    // The box of the reads the assembly left out, when there are any.
    void AppendLeftOut(std::string& out) const;
    // The table of the sites of contigs [first, end), each linked to its
    // section: on this page, or on the contig's page beside `pagePath`.
    void AppendSiteTable(std::string& out, std::size_t first, std::size_t end, std::string const& pagePath) const;
    std::string Genotype(Site const& site, Call const& call) const;
    // Writes the page of a contig, its sections taken (and freed).
    void WriteContigPage(std::string const& path, std::size_t contig, std::string& sections);
    // Writes the parts one after another into the file.
    bool WriteFile(std::string const& path, std::vector<std::string const*> const& parts);
    void Report(ReadInfo const& read, std::string const& problem);

    CallSet const& calls;
    long flank;
    std::size_t sizeLimit = DefaultSizeLimit;
    std::vector<long> firstSite;  // per contig, the number of its first site (from 1)
    FileWriter writer;
    bool allDrawn = true;
    bool allWritten = true;
};

#endif
