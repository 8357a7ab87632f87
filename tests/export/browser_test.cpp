// The page in a real browser: headless Chromium loads it, and the test
// checks what it built and drew: one trace picture per genotyped read at
// each site in the DOM, and in a screenshot the four channel colours in
// the first picture. Skips when Chromium is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

#include "export/htmlpage.h"
#include "tests/export/pagefixture.h"
#include "tests/export/pngimage.h"
#include "export/traceview.h"

namespace {

std::string Chromium() {
    std::string found = FindProgram("chromium");
    return !found.empty() ? found : access("/usr/bin/chromium", X_OK) == 0 ? "/usr/bin/chromium" : "";
}

// Headless Chromium on the page; its result (standard output, status).
RunResult Browse(std::string const& chromium, TempDir const& dir, std::vector<std::string> const& what) {
    std::vector<std::string> argv = {chromium,        "--headless",           "--no-sandbox",
                                     "--disable-gpu", "--disable-quic",       "--no-first-run",
                                     "--disable-background-networking",       "--disable-component-update",
                                     "--disable-sync", "--hide-scrollbars",   "--user-data-dir=" + dir / "profile"};
    argv.insert(argv.end(), what.begin(), what.end());
    return RunProgram(argv, dir.Path(), {}, 60);
}

// The number of each site's trace pictures in the DOM Chromium built.
std::map<int, long> PicturesBySite(std::string const& dom) {
    std::map<int, long> pictures;
    std::string const section = "<section id=\"s";
    for (std::size_t at = dom.find(section); at != std::string::npos;) {
        int site = std::stoi(dom.substr(at + section.size()));
        std::size_t end = dom.find("</section>", at);
        std::string text = dom.substr(at, end - at);
        long n = 0;
        // Each picture's band is an element of its own, the channels beside it.
        for (std::size_t p = text.find("<svg class=\"tv\""); p != std::string::npos; p = text.find("<svg class=\"tv\"", p + 1))
            n += text.find("</rect><g", p) == text.find("</rect>", p) && text.find("</rect>", p) != std::string::npos;
        pictures[site] = n;
        at = dom.find(section, end);
    }
    return pictures;
}

TEST(Browser, ChromiumDrawsATracePicturePerCallInTheChannelColours) {
    std::string chromium = Chromium();
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed: no browser to load the page";
    PageProject project;
    WriteFile(project.ChromatDir() + "/r4.scf", ScfFile(PeakTrace(project.calls.contigs[0].reads[3].bases, 12), '3', 2));
    std::string path = project.dir / "page.html";
    HtmlPage page(project.calls, 10);
    ASSERT_TRUE(page.Write(path));
    TempDir browser;

    RunResult dom = Browse(chromium, browser, {"--dump-dom", "file://" + path});
    ASSERT_EQ(0, dom.status) << dom.err;
    std::map<int, long> expected;
    int site = 0;
    for (ContigCalls const& contig : project.calls.contigs)
        for (Site const& s : contig.sites) expected[++site] = static_cast<long>(s.calls.size());
    EXPECT_EQ(expected, PicturesBySite(dom.out));

    // The first picture is found by the band of its site's column, the one
    // thing of that colour; within it each channel's colour must show.
    std::string shot = browser / "shot.png";
    RunResult drawn = Browse(chromium, browser, {"--window-size=1000,1400", "--screenshot=" + shot, "file://" + path});
    ASSERT_EQ(0, drawn.status) << drawn.err;
    PngImage image(ReadFile(shot));
    long bandLeft = -1, bandTop = -1;
    for (long y = 0; y < image.Height() && bandTop < 0; ++y)
        for (long x = 0; x < image.Width(); ++x) {
            PngImage::Pixel p = image.At(x, y);
            if (p.r == 0xff && p.g == 0xe6 && p.b == 0x9a) {
                bandLeft = x;
                bandTop = y;
                break;
            }
        }
    ASSERT_GE(bandTop, 0) << "no picture in the screenshot";
    long left = std::max(0L, bandLeft - 10 * TraceView::BaseWidth);
    long right = std::min(image.Width(), bandLeft + 11 * TraceView::BaseWidth);
    long bottom = std::min(image.Height(), bandTop + TraceView::Height);
    std::map<std::string, long> colours;
    for (long y = bandTop; y < bottom; ++y)
        for (long x = left; x < right; ++x) {
            PngImage::Pixel p = image.At(x, y);
            if (p.g > 110 && p.r < 80 && p.b < 80) ++colours["green"];
            if (p.b > 160 && p.r < 80 && p.g < 130) ++colours["blue"];
            if (p.r < 60 && p.g < 60 && p.b < 60) ++colours["black"];
            if (p.r > 160 && p.g < 80 && p.b < 80) ++colours["red"];
        }
    for (char const* colour : {"green", "blue", "black", "red"}) EXPECT_GE(colours[colour], 20) << colour;
}

bool IsBand(PngImage const& image, long x, long y) {
    if (x < 0 || y < 0) return false;
    PngImage::Pixel p = image.At(x, y);
    return p.r == 0xff && p.g == 0xe6 && p.b == 0x9a;
}

// A 200-character read name, a long sample name and an allele of 40 bases
// leave every picture whole in a window 1,400 pixels wide: each band (the
// top left corner of each) lies far enough from the right edge for the
// site's column and the ten after it.
TEST(Browser, LongNamesAndAllelesLeaveEveryPictureOnScreenAt1400Pixels) {
    std::string chromium = Chromium();
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed: no browser to load the page";
    PageProject project;
    ContigCalls& contig = project.calls.contigs[0];
    WriteFile(project.ChromatDir() + "/r4.scf", ScfFile(PeakTrace(contig.reads[3].bases, 12), '3', 2));
    contig.reads[0].name = std::string(200, 'x');
    project.calls.samples[1] = std::string(120, 's');
    contig.sites[1].alleles[1] = "A" + std::string(39, 'G');
    std::string path = project.dir / "page.html";
    HtmlPage page(project.calls, 10);
    ASSERT_TRUE(page.Write(path));
    TempDir browser;
    std::string shot = browser / "shot.png";
    RunResult drawn = Browse(chromium, browser, {"--window-size=1400,3000", "--screenshot=" + shot, "file://" + path});
    ASSERT_EQ(0, drawn.status) << drawn.err;
    PngImage image(ReadFile(shot));
    ASSERT_EQ(1400, image.Width());
    // A band's top row is a whole column's width of its colour (no line
    // reaches that high) below the row's background, white or tinted.
    auto background = [&](long x, long y) {
        PngImage::Pixel p = image.At(x, y);
        return p.r == 0xff && ((p.g == 0xff && p.b == 0xff) || (p.g == 0xe0 && p.b == 0xbd));
    };
    long bands = 0;
    for (long y = 1; y < image.Height(); ++y)
        for (long x = 0; x < image.Width(); ++x) {
            if (!IsBand(image, x, y) || IsBand(image, x - 1, y) || !background(x, y - 1)) continue;
            long width = 0;
            while (x + width < image.Width() && IsBand(image, x + width, y)) ++width;
            if (width < TraceView::BaseWidth - 1) continue;
            ++bands;
            EXPECT_LE(x + 11 * TraceView::BaseWidth, image.Width()) << "the band at " << x << "," << y;
        }
    EXPECT_EQ(7, bands);
}

}  // namespace
