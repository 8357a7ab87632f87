// Percent-encoding: a byte written as '%' and its two hexadecimal digits.
#ifndef SUPPORT_PERCENTENCODING_H
#define SUPPORT_PERCENTENCODING_H

#include <string>
#include <string_view>

// The text with every byte that `encoded` picks percent-encoded, upper-case
// digits; the other bytes as they are.
std::string PercentEncoded(std::string_view text, bool (*encoded)(unsigned char));

#endif
