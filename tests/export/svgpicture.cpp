/*
 * Reads back the first trace picture in a page's HTML: its size, the x and width of its band
 * rectangle, and, for each group class, the points of its line and its letters with their x
 * positions. Take walks the markup in the exact order and spelling the writer uses, so any other
 * layout throws std::runtime_error quoting the text where reading stopped. Count tells how many
 * trace pictures a page holds.
 */
#include "tests/export/svgpicture.h"

#include <sstream>
#include <stdexcept>

namespace {

// Reads whole numbers separated by blanks or single commas and stops at the first other character,
// so "3,4 5" gives 3, 4, 5.
std::vector<long> Numbers(std::string const& text) {
    std::vector<long> numbers;
    std::istringstream in(text);
    for (long n; in >> n;) {
        numbers.push_back(n);
        if (in.peek() == ',') in.get();
    }
    return numbers;
}

// Reads `text` at `at`, which must begin with `expected`, up to (not
// including) `end`; moves `at` past `end`.
std::string Take(std::string const& text, std::size_t& at, std::string const& expected, std::string const& end) {
    // With an empty expected it only reads up to end, which is how the letters and each group's
    // tail are read.
    if (text.compare(at, expected.size(), expected) != 0)
        throw std::runtime_error("expected " + expected + " at: " + text.substr(at, 80));
    std::size_t stop = text.find(end, at + expected.size());
    if (stop == std::string::npos) throw std::runtime_error("no " + end + " after: " + text.substr(at, 80));
    std::string value = text.substr(at + expected.size(), stop - at - expected.size());
    at = stop + end.size();
    return value;
}

// Numbers that a minus sign alone separates, separated by blanks.
std::string ReplaceMinus(std::string text) {
    // Starts at the second character, since a leading minus needs no blank. i++ steps past the
    // moved minus, so "5-3-2" becomes "5 -3 -2".
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == '-' && text[i - 1] != ' ') text.insert(i++, " ");
    return text;
}

bool At(std::string const& text, std::size_t at, std::string const& expected) {
    return text.compare(at, expected.size(), expected) == 0;
}

}  // namespace

SvgPicture SvgPicture::Parse(std::string const& html) {
    std::size_t at = html.find("<svg class=tv ");
    if (at == std::string::npos) throw std::runtime_error("no trace picture in: " + html.substr(0, 300));
    SvgPicture picture;
    picture.width = std::stol(Take(html, at, "<svg class=tv width=", " "));
    picture.height = std::stol(Take(html, at, "height=", ">"));
    picture.bandX = std::stol(Take(html, at, "<rect class=s x=", " "));
    picture.bandWidth = std::stol(Take(html, at, "width=", " "));
    Take(html, at, "height=\"", "\"/>");
    while (!At(html, at, "</svg>")) {
        std::string cls = Take(html, at, "<g class=", ">");
        if (At(html, at, "<path")) {
            // "M x y l dx dy dx dy ...": each step from the point before.
            std::string d = Take(html, at, "<path d=\"M", "\"/>");
            // The steps are relative: "M10 20l2-3 4 5" gives the points (10,20), (12,17), (16,22).
            std::size_t l = d.find('l');
            std::vector<long> start = Numbers(d.substr(0, l));
            std::vector<long> steps = Numbers(ReplaceMinus(d.substr(l + 1)));
            if (start.size() != 2 || steps.size() % 2 != 0) throw std::runtime_error("bad path " + d);
            // Paths of groups with the same class append to one list of points.
            auto& line = picture.lines[cls];
            line.push_back({start[0], start[1]});
            for (std::size_t i = 0; i < steps.size(); i += 2)
                line.push_back({line.back().first + steps[i], line.back().second + steps[i + 1]});
        }
        if (At(html, at, "<text")) {
            // One x per letter: the text's letters are counted with each entity such as &amp; as
            // one, and the two counts must agree.
            std::vector<long> xs = Numbers(Take(html, at, "<text x=\"", "\""));
            Take(html, at, " y=", ">");
            std::string text = Take(html, at, "", "</text>");
            std::size_t k = 0;
            for (std::size_t i = 0; i < text.size(); ++k) {
                std::size_t n = text[i] == '&' ? text.find(';', i) + 1 - i : 1;
                if (k >= xs.size()) throw std::runtime_error("more letters than positions in: " + text);
                picture.letters[cls].push_back({xs[k], text.substr(i, n)});
                i += n;
            }
            if (k != xs.size()) throw std::runtime_error("fewer letters than positions in: " + text);
        }
        // The group must close right after its path or text; anything before </g>, blanks
        // included, throws.
        if (!Take(html, at, "", "</g>").empty()) throw std::runtime_error("more in group " + cls);
    }
    return picture;
}

long SvgPicture::Count(std::string const& html) {
    long n = 0;
    // Each search starts one past the last match, so each picture is counted once.
    for (std::size_t at = html.find("<svg class=tv "); at != std::string::npos; at = html.find("<svg class=tv ", at + 1))
        ++n;
    return n;
}
