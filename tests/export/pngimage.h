// A PNG image read for the browser test: 8-bit RGB or RGBA, not
// interlaced, as Chromium writes its screenshots.
#ifndef TESTS_EXPORT_PNGIMAGE_H
#define TESTS_EXPORT_PNGIMAGE_H

#include <cstdint>
#include <string>
#include <vector>

class PngImage {
public:
    struct Pixel {
        int r, g, b;
    };
    // Throws std::runtime_error for a file it does not read.
    explicit PngImage(std::string const& bytes);

    long Width() const { return width; }
    long Height() const { return height; }
    Pixel At(long x, long y) const;

private:
    long width = 0, height = 0;
    int channels = 0;  // 3 (RGB) or 4 (RGBA)
    std::vector<uint8_t> pixels;  // rows without their filter bytes
};

#endif
