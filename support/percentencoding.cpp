/*
 * Each byte the predicate picks becomes '%' and two upper-case hexadecimal digits, so a space
 * becomes "%20"; other bytes are copied unchanged.
 */
#include "support/percentencoding.h"

std::string PercentEncoded(std::string_view text, bool (*encoded)(unsigned char)) {
    static char const hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (encoded(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
