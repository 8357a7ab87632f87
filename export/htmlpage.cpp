/*
 * Writes the page of traces. It holds a head with the summary, a table of all sites linking to
 * their sections, and for each contig the sections of its sites, each a table of calls with one
 * trace picture per call. DrawContig loads each read's trace once through Chromatogram, asks
 * TraceView for the pictures of that read's calls, and then has DrawSite lay out the sections.
 * Sites are numbered across all contigs from 1 (firstSite), and that number is each section's
 * anchor. Writing to a file splits the page into one page per contig once it would pass sizeLimit;
 * writing to a stream gives one page. Failures are reported on standard error and make Write
 * answer false.
 */
#include "export/htmlpage.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <utility>

#include "export/chromatogram.h"
#include "export/htmltext.h"
#include "support/pendingfile.h"
#include "support/percentencoding.h"
#include "converter/trace.h"
#include "export/traceview.h"

namespace {

char const Program[] = "quorvalix-export";  // in the names of its hidden files
long const WriterBlock = 1 << 20;
// The height in pixels of a row of the calls' table, and of a section
// without rows.
long const RowHeight = TraceView::Height + 4;
// The fixed part of a section, added to one RowHeight per call for the size DrawSite hints to the
// browser.
long const SectionHeight = 80;
char const NoValue[] = "\xE2\x80\x93";  // an en dash, where the report gives no number

// content-visibility:auto on sections works with the contain-intrinsic-size that DrawSite writes
// for each one.
char const PageStyle[] =
    "body{font:14px sans-serif;margin:1em 2em;color:#222}"
    "table{border-collapse:collapse;margin:.5em 0}"
    "th,td{padding:1px 8px;text-align:left;vertical-align:middle}"
    ".sites td,.sites th{border-bottom:1px solid #ddd}"
    ".calls tbody{border-top:2px solid #888}"
    ".calls td{font-family:monospace}"
    "tr.het{background:#ffe0bd}"
    "tr.het b{color:#b34700}"
    "td.miss{color:#b00000;font-family:sans-serif}"
    "section{margin-top:2em;content-visibility:auto}"
    "h2{font-size:1.15em;margin-bottom:.2em}"
    "code{background:#f2f2f2;padding:0 3px;white-space:nowrap}";
// The box of the reads left out, in the style only of a page that has it.
char const LeftOutStyle[] =
    ".leftout{border:2px solid #b00000;background:#fff0f0;padding:.2em 1em;margin:.5em 0;max-width:70em}"
    ".leftout code{background:#fff;white-space:normal;overflow-wrap:anywhere}";

char const* KindText(Site const& site) {
    switch (site.kind) {
    case Site::Snp: return "SNP";
    case Site::Indel: return "indel";
    case Site::Verified: return "verified site";
    }
    // Reached only for a kind outside the enum.
    return "";
}

void AppendNumberOrNone(std::string& out, long value) {
    // Negative means the report gives no number.
    if (value < 0)
        out += NoValue;
    else
        HtmlText::AppendNumber(out, value);
}

// Names and alleles longer than these are shortened, so that no text
// pushes the pictures beside it off a window of 1,400 pixels.
std::size_t const NameLimit = 32;
std::size_t const AlleleLimit = 12;

void AppendName(std::string& out, std::string const& name) {
    // Shows the shortened name and passes the whole name as the title.
    HtmlText::AppendTitled(out, HtmlText::Shortened(name, NameLimit), name);
}

// Alleles joined by '/' ("C/T", "A/AGG"), each shortened on its own.
void AppendAlleleText(std::string& out, std::string const& text) {
    std::string shown;
    // Splits at each '/', with the last piece taken up to the end. For example,
    // "A/AGGTTTTTTTTTTTT" is shortened piece by piece, so the short "A" stays whole.
    for (std::size_t begin = 0, end = 0; end != std::string::npos; begin = end + 1) {
        end = text.find('/', begin);
        if (begin > 0) shown += '/';
        shown += HtmlText::Shortened(text.substr(begin, end == std::string::npos ? end : end - begin), AlleleLimit);
    }
    HtmlText::AppendTitled(out, shown, text);
}

void AppendAlleles(std::string& out, Site const& site) {
    std::string text;
    for (std::size_t k = 0; k < site.alleles.size(); ++k) {
        if (k > 0) text += '/';
        text += site.alleles[k];
    }
    AppendAlleleText(out, text);
}

// The last part of a path, as a relative link: every byte but letters,
// digits and "-._~" percent-encoded.
std::string LinkTo(std::string const& path) {
    // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so the whole path is used.
    // "out/q.1.html" links as "q.1.html".
    return PercentEncoded(std::string_view(path).substr(path.rfind('/') + 1), [](unsigned char c) {
        return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~');
    });
}

}  // namespace

HtmlPage::HtmlPage(CallSet const& callSet, long flankBases)
    : calls(callSet), flank(std::clamp(flankBases, 0L, TraceView::MaxFlank)), writer(WriterBlock) {
    long number = 1;
    for (ContigCalls const& contig : calls.contigs) {
        firstSite.push_back(number);
        number += static_cast<long>(contig.sites.size());
    }
}

std::string HtmlPage::ContigPagePath(std::string const& path, long number) {
    std::size_t name = path.rfind('/') + 1;
    std::string stem = path;
    for (char const* suffix : {".html", ".htm"}) {
        std::size_t n = std::char_traits<char>::length(suffix);
        // The suffix is dropped only when something comes before it in the last part of the path.
        // "out/q.html" with 2 gives "out/q.2.html", but "out/.html" gives "out/.html.2.html".
        if (stem.size() - name > n && stem.compare(stem.size() - n, n, suffix) == 0) {
            stem.resize(stem.size() - n);
            break;
        }
    }
    return stem + "." + std::to_string(number) + ".html";
}

void HtmlPage::Report(ReadInfo const& read, std::string const& problem) {
    // The failure is only recorded; drawing goes on with the next read or call.
    allDrawn = false;
    std::cerr << "ERROR: read " << read.name << ": " << problem << std::endl;
}

std::string HtmlPage::Genotype(Site const& site, Call const& call) const {
    long count = static_cast<long>(site.alleles.size());
    // In the order of the site's alleles, the reference's first, as the VCF
    // file writes them.
    auto [a, b] = std::minmax(call.alleles[0], call.alleles[1]);
    if (a >= 0 && b < count)
        return site.alleles[static_cast<std::size_t>(a)] + "/" + site.alleles[static_cast<std::size_t>(b)];
    return call.reportText;
}

void HtmlPage::AppendHead(std::string& out, std::string const& title) const {
    out += "<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8><title>";
    HtmlText::Append(out, title);
    out += "</title><style>";
    out += PageStyle;
    out += TraceView::Style;
    // The left-out box's style is added only to pages that have the box.
    if (!calls.leftOut.empty()) out += LeftOutStyle;
    out += "</style></head><body>\n";
}

void HtmlPage::AppendSummary(std::string& out) const {
    long reads = 0, sites = 0;
    for (ContigCalls const& contig : calls.contigs) {
        reads += static_cast<long>(contig.reads.size());
        sites += static_cast<long>(contig.sites.size());
    }
    out += "<h1>Traces at the sites of ";
    HtmlText::Append(out, calls.workDirectory);
    out += "</h1>\n";
    AppendLeftOut(out);
    out += "<table class=info><tr><th>project<td>";
    HtmlText::Append(out, calls.workDirectory);
    out += "<tr><th>report<td>";
    HtmlText::Append(out, calls.reportPath);
    out += "<tr><th>assembly<td>";
    HtmlText::Append(out, calls.aceFile);
    out += "<tr><th>detector<td>quorvalix ";
    HtmlText::Append(out, calls.version);
    if (!calls.build.empty()) {
        out += " (";
        HtmlText::Append(out, calls.build);
        out += ')';
    }
    out += ", run ";
    HtmlText::Append(out, calls.time);
    out += "<tr><th>settings<td>";
    for (RunSetting const& setting : calls.settings) {
        out += "<code>";
        HtmlText::Append(out, setting.flag);
        // A setting prints as "-score 70", or as the flag alone when it has no value.
        if (!setting.value.empty()) out += ' ';
        HtmlText::Append(out, setting.value);
        out += "</code> ";
    }
    out += "<tr><th>counts<td>";
    // Adds the number followed by the singular or plural word.
    auto count = [&out](long n, char const* one, char const* many) {
        HtmlText::AppendNumber(out, n);
        out += n == 1 ? one : many;
    };
    count(static_cast<long>(calls.contigs.size()), " contig, ", " contigs, ");
    count(reads, " read, ", " reads, ");
    count(static_cast<long>(calls.samples.size()), " sample, ", " samples, ");
    count(sites, " site", " sites");
    out += "</table>\n";
    out += "<p>Each trace is drawn as its site's heading reads, in the contig's orientation or in a reference "
           "read's (reads the other way round reverse-complemented), ";
    HtmlText::AppendNumber(out, flank);
    out += " bases to either side of the site, whose column is marked; each scaled to its own highest peak. "
           "Heterozygous reads are tinted and marked <b>het</b>.</p>";
    TraceView::DrawLegend(out);
    out += '\n';
}

void HtmlPage::AppendLeftOut(std::string& out) const {
    if (calls.leftOut.empty()) return;
    long count = static_cast<long>(calls.leftOut.size());
    out += "<div class=leftout id=leftout><p><b>";
    HtmlText::AppendNumber(out, count);
    out += count == 1 ? " read" : " reads";
    out += " left out of the assembly.</b> No contig of the assembly holds ";
    out += count == 1 ? "this read" : "these reads";
    out += " with another read, so the run did not analyse ";
    out += count == 1 ? "it: it has" : "them: they have";
    out += " no call at any site, which is not a wild type. A sample whose reads are all here has no call at "
           "all.</p><p>";
    for (std::string const& name : calls.leftOut) {
        out += "<code>";
        HtmlText::Append(out, name);
        out += "</code> ";
    }
    out += "</p></div>\n";
}

void HtmlPage::AppendSiteTable(std::string& out, std::size_t first, std::size_t end, std::string const& pagePath) const {
    out += "<h2 id=top>Sites</h2>\n<table class=sites><thead><tr><th>contig<th>position<th>kind<th>alleles<th>";
    out += calls.ranks ? "rank" : "score";
    out += "<th>samples by genotype</thead><tbody>\n";
    for (std::size_t c = first; c < end; ++c) {
        ContigCalls const& contig = calls.contigs[c];
        // On a single page the link is just the anchor; with split pages it is the relative name
        // of the contig's own page.
        std::string page = pagePath.empty() ? "" : LinkTo(ContigPagePath(pagePath, static_cast<long>(c) + 1));
        for (std::size_t i = 0; i < contig.sites.size(); ++i) {
            Site const& site = contig.sites[i];
            out += "<tr><td>";
            AppendName(out, contig.name);
            out += "<td><a href=\"";
            out += page;
            out += "#s";
            // The same number DrawSite writes as the section id, so the link lands on its section.
            HtmlText::AppendNumber(out, firstSite[c] + static_cast<long>(i));
            out += "\">";
            HtmlText::AppendNumber(out, site.position);
            out += "</a><td>";
            out += KindText(site);
            out += "<td>";
            AppendAlleles(out, site);
            out += "<td>";
            AppendNumberOrNone(out, site.score);
            out += "<td>";
            // Each sample counted once for each genotype its reads carry,
            // the genotypes in the order the calls first give them.
            std::vector<std::pair<std::string, long>> counts;
            std::set<std::pair<long, std::string>> seen;
            for (Call const& call : site.calls) {
                std::string genotype = Genotype(site, call);
                // Reads of no known sample get -2 - read, which never matches a sample index or
                // another read. For example, read 0 gives -2 and read 3 gives -5.
                long sample = -2 - call.read;  // a read of no known sample counts alone
                if (call.read >= 0 && call.read < static_cast<long>(contig.reads.size()) &&
                    contig.reads[static_cast<std::size_t>(call.read)].sample >= 0)
                    sample = contig.reads[static_cast<std::size_t>(call.read)].sample;
                // Each (sample, genotype) pair counts once. Two C/T reads of one sample count 1
                // for C/T, while a sample with C/C and C/T reads counts once for each.
                if (!seen.insert({sample, genotype}).second) continue;
                auto at = std::find_if(counts.begin(), counts.end(), [&](auto const& c) { return c.first == genotype; });
                if (at == counts.end())
                    counts.push_back({genotype, 1});
                else
                    ++at->second;
            }
            for (std::size_t k = 0; k < counts.size(); ++k) {
                if (k > 0) out += ", ";
                AppendAlleleText(out, counts[k].first);
                out += ' ';
                HtmlText::AppendNumber(out, counts[k].second);
            }
            out += '\n';
        }
    }
    out += "</tbody></table>\n";
}

void HtmlPage::DrawSite(ContigCalls const& contig, Site const& site, long number,
                        std::vector<std::string> const& pictures, std::string& out) const {
    // A browser lays out only the sections in view, the others kept at
    // about their height: a page of thousands of pictures opens at once.
    out += "<section id=s";
    HtmlText::AppendNumber(out, number);
    out += " style=\"contain-intrinsic-size:auto ";
    // A size hint for an unrendered section: 5 calls give SectionHeight + 5 × RowHeight pixels.
    HtmlText::AppendNumber(out, SectionHeight + RowHeight * static_cast<long>(site.calls.size()));
    out += "px\"><h2>";
    AppendName(out, contig.name);
    out += ' ';
    HtmlText::AppendNumber(out, site.position);
    out += ": ";
    out += KindText(site);
    out += ' ';
    AppendAlleles(out, site);
    if (site.score >= 0) {
        out += calls.ranks ? ", rank " : ", score ";
        HtmlText::AppendNumber(out, site.score);
    }
    out += "</h2><p>";
    if (contig.reverse) out += "shown in the reference's orientation (reverse of the contig), ";
    // Shown only when the positions differ, as they can when positions count in a reference read.
    if (site.position != site.consensusPosition) {
        out += "consensus position ";
        HtmlText::AppendNumber(out, site.consensusPosition);
        out += ", ";
    }
    if (!site.tagType.empty()) {
        out += "tag ";
        HtmlText::Append(out, site.tagType);
        if (!site.comment.empty()) {
            out += " (";
            HtmlText::Append(out, site.comment);
            out += ')';
        }
        out += ", ";
    }
    HtmlText::AppendNumber(out, static_cast<long>(site.calls.size()));
    out += site.calls.size() == 1 ? " read" : " reads";
    out += " genotyped. <a href=\"#top\">All sites</a></p>\n";
    // A site without calls gets a section with no table.
    if (site.calls.empty()) {
        out += "</section>\n";
        return;
    }
    out += "<table class=calls><thead><tr><th>read<th>sample<th>genotype<th>";
    out += calls.ranks ? "rank" : "score";
    out += "<th>quality<th>trace</thead>";
    long sample = -1;
    for (std::size_t j = 0; j < site.calls.size(); ++j) {
        Call const& call = site.calls[j];
        bool known = call.read >= 0 && call.read < static_cast<long>(contig.reads.size());
        // Stands in for a read index outside the contig: no name, sample -1 and no qualities, so
        // its cells stay empty or show a dash.
        static ReadInfo const unknown;
        ReadInfo const& read = known ? contig.reads[static_cast<std::size_t>(call.read)] : unknown;
        // A new tbody begins whenever the sample changes, so each sample's reads form a group
        // between rules.
        if (j == 0 || read.sample != sample) out += "\n<tbody>";
        sample = read.sample;
        out += call.IsHeterozygous() ? "\n<tr class=het><td>" : "\n<tr><td>";
        AppendName(out, read.name);
        out += "<td>";
        if (read.sample >= 0 && read.sample < static_cast<long>(calls.samples.size()))
            AppendName(out, calls.samples[static_cast<std::size_t>(read.sample)]);
        out += "<td>";
        AppendAlleleText(out, Genotype(site, call));
        char const* separator = ": ";
        // Each unfit reason is appended after the genotype: "no indel: its usable region does not
        // span the indel".
        for (UnfitText const& reason : UnfitTexts)
            if (call.unfit & reason.reason) {
                out += separator;
                HtmlText::Append(out, reason.text);
                separator = "; ";
            }
        if (call.IsHeterozygous()) out += " <b>het</b>";
        out += "<td>";
        AppendNumberOrNone(out, call.score);
        out += "<td>";
        long quality = -1;
        // readPosition is 1-based in the PHD file, so base 5's quality is qualities[4]; a position
        // outside the read shows a dash.
        if (call.readPosition >= 1 && call.readPosition <= static_cast<long>(read.qualities.size()))
            quality = read.qualities[static_cast<std::size_t>(call.readPosition - 1)];
        AppendNumberOrNone(out, quality);
        // Each picture string begins its own table cell.
        out += pictures[j];
    }
    out += "\n</table></section>\n";
}

// The pictures of one contig's sites, one cell per call: every read's
// trace loaded once, for all its calls.
void HtmlPage::DrawContig(std::size_t c, std::string& out) {
    ContigCalls const& contig = calls.contigs[c];
    std::vector<std::vector<std::string>> pictures(contig.sites.size());
    // Gathers each read's (site, call) pairs so that its trace is loaded only once for all of
    // them.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> callsOf(contig.reads.size());
    for (std::size_t i = 0; i < contig.sites.size(); ++i) {
        // The default cell for calls whose read index names no read of the contig.
        pictures[i].resize(contig.sites[i].calls.size(), "<td class=miss>no read");
        for (std::size_t j = 0; j < contig.sites[i].calls.size(); ++j) {
            long read = contig.sites[i].calls[j].read;
            if (read >= 0 && read < static_cast<long>(contig.reads.size()))
                callsOf[static_cast<std::size_t>(read)].push_back({i, j});
        }
    }
    TraceReader reader;
    Chromatogram trace;
    for (std::size_t r = 0; r < contig.reads.size(); ++r) {
        if (callsOf[r].empty()) continue;
        ReadInfo const& read = contig.reads[r];
        if (!trace.Load(reader, calls.chromatDirectory, read)) {
            Report(read, trace.Problem());
            std::string cell = "<td class=miss>no trace: ";
            HtmlText::Append(cell, trace.Problem());
            // Every call of a read without a trace gets the same cell, with the problem in it.
            for (auto [i, j] : callsOf[r]) pictures[i][j] = cell;
            continue;
        }
        // A read is drawn reversed when its orientation differs from the one shown: a complemented
        // read in a contig shown forward, or a plain read when the reference reverses the contig.
        TraceView view(trace.Channels(), trace.Samples(), read, read.complemented != contig.reverse);
        for (auto [i, j] : callsOf[r]) {
            std::string& cell = pictures[i][j];
            cell = "<td>";
            long position = contig.sites[i].calls[j].readPosition;
            // Draw takes the 0-based base index and answers false when the read has no such base.
            if (view.Draw(position - 1, flank, cell)) continue;
            std::string problem = "its PHD file " + read.phdPath + " has no base " + std::to_string(position);
            Report(read, problem);
            cell = "<td class=miss>no trace: ";
            HtmlText::Append(cell, problem);
        }
    }
    // Sections are laid out only once every picture of the contig is made.
    for (std::size_t i = 0; i < contig.sites.size(); ++i)
        DrawSite(contig, contig.sites[i], firstSite[c] + static_cast<long>(i), pictures[i], out);
}

void HtmlPage::WriteContigPage(std::string const& path, std::size_t c, std::string& sections) {
    ContigCalls const& contig = calls.contigs[c];
    std::string page;
    AppendHead(page, contig.name);
    page += "<p><a href=\"";
    page += LinkTo(path);
    page += "\">The project and all its sites</a></p><h1>Traces at the sites of contig ";
    HtmlText::Append(page, contig.name);
    page += "</h1>\n";
    TraceView::DrawLegend(page);
    page += '\n';
    // An empty page path makes the table's links anchors on this same page.
    AppendSiteTable(page, c, c + 1, "");
    page += sections;
    page += "</body></html>\n";
    // Swapping with an empty string frees the section's memory, not just its contents; the main
    // page then adds nothing for this contig.
    std::string().swap(sections);
    WriteFile(ContigPagePath(path, static_cast<long>(c) + 1), {&page});
}

bool HtmlPage::WriteFile(std::string const& path, std::vector<std::string const*> const& parts) {
    PendingFile file(writer, Str(path.c_str()), Program, PendingFile::HiddenName::Fitted);
    if (file.Open()) {
        for (std::string const* part : parts) writer.AppendByte(part->data(), static_cast<long>(part->size()));
        if (file.Close() && file.Replace()) return true;
    }
    // A file that cannot be written is only reported; allWritten makes Write answer false.
    std::cerr << "ERROR: can not write file " << path << ": " << file.GetErrorText() << std::endl;
    allWritten = false;
    return false;
}

bool HtmlPage::Write(std::string const& path) {
    // Both flags are reset for each page written.
    allDrawn = allWritten = true;
    std::string head;
    AppendHead(head, "Traces: " + calls.workDirectory);
    AppendSummary(head);
    std::string table;
    AppendSiteTable(table, 0, calls.contigs.size(), "");
    std::string const tail = "</body></html>\n";
    // The size counts head, table and tail; each contig's sections are added as they are drawn.
    std::size_t size = head.size() + table.size() + tail.size();

    // The contigs' sections are kept until the page would pass the limit;
    // from then on each goes to a page of its own as it is drawn.
    std::vector<std::string> sections(calls.contigs.size());
    bool split = false;
    for (std::size_t c = 0; c < calls.contigs.size(); ++c) {
        // A contig without sites has no sections and no page of its own.
        if (calls.contigs[c].sites.empty()) continue;
        DrawContig(c, sections[c]);
        size += sections[c].size();
        // The first time the limit is passed, the contigs kept so far go to their own pages, and
        // then the current one does too (below). From then on every contig does.
        if (!split && size > sizeLimit) {
            split = true;
            for (std::size_t k = 0; k < c; ++k)
                if (!calls.contigs[k].sites.empty()) WriteContigPage(path, k, sections[k]);
        }
        if (split) WriteContigPage(path, c, sections[c]);
    }
    if (split) {
        // The table is rebuilt with links to the contig pages, since the main page keeps no
        // sections.
        table.clear();
        AppendSiteTable(table, 0, calls.contigs.size(), path);
        head += "<p>The traces are on one page per contig: follow a site's link.</p>\n";
    }
    // The parts are written one after another, without being joined into one string.
    std::vector<std::string const*> page = {&head, &table};
    for (std::string const& section : sections) page.push_back(&section);
    page.push_back(&tail);
    WriteFile(path, page);
    return allDrawn && allWritten;
}

bool HtmlPage::Write(std::ostream& out) {
    // A stream page is never split and never written in parts, so only drawing failures and the
    // stream's state decide the answer.
    allDrawn = true;
    std::string page;
    AppendHead(page, "Traces: " + calls.workDirectory);
    AppendSummary(page);
    AppendSiteTable(page, 0, calls.contigs.size(), "");
    for (std::size_t c = 0; c < calls.contigs.size(); ++c) DrawContig(c, page);
    page += "</body></html>\n";
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out.flush();
    return allDrawn && out.good();
}
