// A trace picture taken apart for the tests: its size, the band of the
// site's column, and per class (a, c, g, t, n) the points of its line and
// its letters with their x positions.
#ifndef TESTS_EXPORT_SVGPICTURE_H
#define TESTS_EXPORT_SVGPICTURE_H

#include <map>
#include <string>
#include <utility>
#include <vector>

struct SvgPicture {
    long width = 0, height = 0;
    long bandX = -1, bandWidth = 0;
    std::map<std::string, std::vector<std::pair<long, long>>> lines;  // class: the path's points (x, y)
    std::map<std::string, std::vector<std::pair<long, std::string>>> letters;  // class: (x, letter as written)

    // The first <svg class=tv ...> ... </svg> in `html`; throws when there
    // is none or it is not as TraceView writes it.
    static SvgPicture Parse(std::string const& html);
    // The pictures' count in a piece of a page.
    static long Count(std::string const& html);
};

#endif
