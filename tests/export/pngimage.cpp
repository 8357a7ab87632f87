/*
 * Decodes PNG bytes into unfiltered 8-bit samples. The constructor walks the chunks, takes the
 * size and colour type from IHDR, joins the data of every IDAT and stops at IEND. It then inflates
 * the joined stream with zlib and undoes each row's filter. At reads one pixel from the stored
 * rows and leaves out any alpha byte.
 */
#include "tests/export/pngimage.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <zlib.h>

namespace {

// Reads a big-endian integer, as PNG stores them, and throws rather than read past the end.
uint32_t Big32(std::string const& bytes, std::size_t at) {
    if (at + 4 > bytes.size()) throw std::runtime_error("PNG cut short");
    auto b = reinterpret_cast<unsigned char const*>(bytes.data()) + at;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// The PNG Paeth predictor from the left, upper and upper-left samples; ties go to the left sample,
// then the upper one.
int Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

PngImage::PngImage(std::string const& bytes) {
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) throw std::runtime_error("not a PNG file");
    std::string packed;
    for (std::size_t at = 8; at < bytes.size();) {
        uint32_t length = Big32(bytes, at);
        std::string type = bytes.substr(at + 4, 4);
        // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, which is not
        // checked, so the next chunk starts 12 + length bytes on.
        if (at + 12 + length > bytes.size()) throw std::runtime_error("PNG chunk cut short");
        std::string data = bytes.substr(at + 8, length);
        if (type == "IHDR") {
            width = Big32(data, 0);
            height = Big32(data, 4);
            int depth = static_cast<unsigned char>(data[8]), colour = static_cast<unsigned char>(data[9]);
            // In IHDR, byte 8 is the bit depth, byte 9 the colour type (2 RGB, 6 RGBA) and byte 12
            // the interlace method.
            if (depth != 8 || (colour != 2 && colour != 6) || data[12] != 0)
                throw std::runtime_error("PNG not 8-bit RGB or RGBA without interlace");
            channels = colour == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            packed += data;
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    std::size_t row = static_cast<std::size_t>(width) * channels;
    // Each stored row is led by one filter byte, so a 100-pixel RGB row takes 301 bytes.
    std::vector<uint8_t> raw((row + 1) * static_cast<std::size_t>(height));
    uLongf size = raw.size();
    // If channels is still 0, no IHDR came. The unpacked size must also match exactly.
    if (channels == 0 || uncompress(raw.data(), &size, reinterpret_cast<Bytef const*>(packed.data()), packed.size()) != Z_OK ||
        size != raw.size())
        throw std::runtime_error("PNG data does not unpack");
    pixels.resize(row * static_cast<std::size_t>(height));
    for (long y = 0; y < height; ++y) {
        uint8_t const* in = raw.data() + y * (row + 1);
        uint8_t* out = pixels.data() + y * row;
        uint8_t const* up = y > 0 ? out - row : nullptr;
        for (std::size_t i = 0; i < row; ++i) {
            // a is the sample one pixel to the left, b the one above and c the one above-left.
            // Each is already unfiltered, and each is 0 outside the image.
            int a = i >= static_cast<std::size_t>(channels) ? out[i - channels] : 0;
            int b = up ? up[i] : 0;
            int c = up && i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
            int predicted = 0;
            switch (in[0]) {
            case 0: break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = Paeth(a, b, c); break;
            default: throw std::runtime_error("unknown PNG filter");
            }
            // The sum wraps modulo 256, as the filters require.
            out[i] = static_cast<uint8_t>(in[1 + i] + predicted);
        }
    }
}

PngImage::Pixel PngImage::At(long x, long y) const {
    uint8_t const* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
    return {p[0], p[1], p[2]};
}
