#include <gtest/gtest.h>

#include <string>

#include "support/percentencoding.h"

namespace {

bool NotLetter(unsigned char c) { return !(c >= 'a' && c <= 'z'); }

// Every byte picked, NUL and the bytes above 0x7F included, becomes '%' and
// two upper-case digits; the rest stays as it is.
TEST(PercentEncoding, EncodesEveryPickedByteWithUpperCaseDigits) {
    EXPECT_EQ(PercentEncoded(std::string("ab\0c d\xFF\x7F%z", 10), NotLetter), "ab%00c%20d%FF%7F%25z");
    EXPECT_EQ(PercentEncoded("", NotLetter), "");
    EXPECT_EQ(PercentEncoded("plain", NotLetter), "plain");
}

}  // namespace
