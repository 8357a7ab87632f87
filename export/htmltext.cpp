/*
 * Escapes text into a page, cuts UTF-8 text to a number of characters with an ellipsis, wraps a
 * cut text in a span titled with the whole, and appends decimal integers. Append copies each run
 * of bytes that need no change in one piece, and breaks the run only at a byte it escapes or
 * drops.
 */
#include "export/htmltext.h"

#include <charconv>

namespace HtmlText {

void Append(std::string& out, std::string const& text) { Append(out, text.data(), text.size()); }

void Append(std::string& out, char const* text, std::size_t length) {
    std::size_t plain = 0;  // the start of the run of bytes that need nothing
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char const* entity = nullptr;
        switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        default:
            if ((c >= 0x20 && c != 0x7f) || c == '\t' || c == '\n') continue;
            entity = "";
        }
        // First the plain run before the byte, then its entity; an empty entity drops the byte.
        // For "a<b": at i = 1 "a" and "&lt;" go out and plain becomes 2, then the final append
        // adds "b".
        out.append(text + plain, i - plain);
        out.append(entity);
        plain = i + 1;
    }
    out.append(text + plain, length - plain);
}

std::string Shortened(std::string const& text, std::size_t limit) {
    // Where each character begins: at every byte that does not continue one.
    std::size_t characters = 0, cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // With limit 3 and "abcd", the third character starts at i = 2, so cut is 2. At "d" the
        // count reaches 4, and "ab" plus the ellipsis is returned: three characters in all.
        if (++characters == limit) cut = i;
        if (characters > limit) return text.substr(0, cut) + "\xE2\x80\xA6";  // an ellipsis
    }
    return text;
}

void AppendTitled(std::string& out, std::string const& shown, std::string const& whole) {
    if (shown == whole) {
        Append(out, whole);
        return;
    }
    out += "<span title=\"";
    Append(out, whole);
    out += "\">";
    Append(out, shown);
    out += "</span>";
}

void AppendNumber(std::string& out, long value) {
    // 24 bytes hold the sign and every digit of a 64-bit long (at most 20 characters).
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace HtmlText
