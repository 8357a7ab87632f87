// What quorvalix-export says about an exception nothing expected: out of
// memory stays out of memory, anything else is named by its own text.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>

#include "detector/quorvalix.h"
#include "support/str.h"
#include "export/unexpectederror.h"
#include "support/vector.h"

namespace {

std::string Reported(std::function<void()> const& fail) {
    std::ostringstream out;
    try {
        fail();
    } catch (...) {
        ReportUnexpectedError(out);
    }
    return out.str();
}

TEST(UnexpectedError, AFailedAllocationIsReportedAsTheDetectorReportsIt) {
    // All four, the length_error from a reserve included, must give this same out-of-memory text.
    std::string const outOfMemory = std::string("\n A string error has occurred.\n") + Quorvalix::ContactLine + "\n\n";
    EXPECT_EQ(Reported([] { throw std::bad_alloc(); }), outOfMemory);
    EXPECT_EQ(Reported([] { throw std::length_error("vector::reserve"); }), outOfMemory);
    EXPECT_EQ(Reported([] { Str::AlError(); }), outOfMemory);
    EXPECT_EQ(Reported([] { throw VectorAllocationError; }), outOfMemory);
}

TEST(UnexpectedError, AnyOtherStandardExceptionIsNamedByItsText) {
    EXPECT_EQ(Reported([] { throw std::runtime_error("the clock went backwards"); }),
              std::string("\n An unexpected error has occurred: the clock went backwards\n") + Quorvalix::ContactLine +
                  "\n\n");
    // Only the start is checked: the text must begin with the exception's own message.
    EXPECT_EQ(Reported([] { throw std::out_of_range("basic_string::at"); }).find("\n An unexpected error has occurred: basic_string::at\n"), 0u);
}

}  // namespace
