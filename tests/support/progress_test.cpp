/*
 * Checks a progress counter that writes whole percentages to stderr. Set takes a step count and a
 * total, Begin restarts and prints the line for 1, and each Next adds one step's share. A Next
 * prints only when the sum goes strictly past the next whole percentage. Every test captures
 * stderr around the calls and compares it byte for byte with lines built by Line, padded to four
 * places. The last test compares against ModelLines, a step-by-step reference of the same rule,
 * over many step counts and totals and with calls past the last step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/progress.h"

// The exact bytes of one progress line.
static std::string Line(char const* percent) { return std::string(percent) + "% done\x1b[A\n"; }

// With 4 steps each Next adds 25. Begin prints 1, and the first Next passes 1 and prints 1 again,
// moving the threshold to 26. The others then print 26, 51 and 76.
TEST(Progress, PrintsThePassedThresholds) {
    struct {
        long steps;
        std::vector<char const*> lines;  // Begin() and every Next()
    } const cases[] = {
        {4, {"   1", "   1", "  26", "  51", "  76"}},
        {3, {"   1", "   1", "  34", "  67"}},
        {1, {"   1", "   1"}},
        {0, {"   1", "   1"}},  // a step of 1.0
    };
    for (auto const& c : cases) {
        // A fresh counter per case, so no sum or threshold carries over.
        Progress progress;
        progress.Set(c.steps, 100.0);
        testing::internal::CaptureStderr();
        progress.Begin();
        // Zero steps get three calls with a step of 1.0. The sum reaches 1, which is not strictly
        // past it. Then it reaches 2, which prints 1 and moves the threshold to 3. Then it reaches
        // 3, which is not past 3.
        for (long i = 0; i < (c.steps > 0 ? c.steps : 3); ++i) progress.Next();
        std::string expected;
        for (char const* percent : c.lines) expected += Line(percent);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << c.steps << " steps";
    }
}

TEST(Progress, SmallStepsPrintOnlyWhenAThresholdIsPassed) {
    Progress progress;
    progress.Set(1000, 100.0);
    testing::internal::CaptureStderr();
    // No Begin here, so there is no opening line. Each Next adds 0.1, and the sum never goes
    // strictly past the threshold of 100 that is set after 99 prints.
    for (int i = 0; i < 1000; ++i) progress.Next();
    std::string printed = testing::internal::GetCapturedStderr();
    std::string expected;
    for (int percent = 1; percent <= 99; ++percent) {
        std::string number = std::to_string(percent);
        // Pads each number with spaces to four characters, as in "  99".
        expected += Line((std::string(4 - number.size(), ' ') + number).c_str());
    }
    EXPECT_EQ(printed, expected);  // no line shows 100
}

TEST(Progress, BeginRestarts) {
    Progress progress;
    progress.Set(2, 100.0);
    testing::internal::CaptureStderr();
    // Two steps of 50: Begin prints 1 and the steps print 1 and 51. The second Begin prints 1
    // again and puts the sum and the threshold back, so the next 50 prints 1 once more.
    progress.Begin();
    progress.Next();
    progress.Next();
    progress.Begin();
    progress.Next();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Line("   1") + Line("   1") + Line("  51") + Line("   1") + Line("   1"));
}

// The counter's rule, step by step: each step adds its share; a step that
// takes the sum strictly past the next whole percentage prints that
// percentage, and the next one becomes the sum's whole part plus 1.
static std::string ModelLines(long steps, double total, long calls) {
    std::string lines;
    long next = 1;
    double done = 0;
    // Zero steps use a step of 1.0, as in the first test's last case.
    double step = steps > 0 ? total / steps : 1.0;
    auto print = [&] {
        std::string number = std::to_string(next);
        // Numbers past four digits, such as 10000 for a total of 1e4, get no padding.
        lines += Line((std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number).c_str());
    };
    print();  // Begin()
    for (long i = 0; i < calls; ++i) {
        done += step;
        // Strict comparison: a sum exactly equal to the threshold prints nothing.
        if (done > next) {
            print();
            // Whole part plus 1, so a large step skips every threshold it jumped over: from 1, a
            // sum of 25 sets the next one to 26.
            next = static_cast<long>(done) + 1;
        }
    }
    return lines;
}

TEST(Progress, EveryStepCountAndTotalPrintsTheModelsLines) {
    double const totals[] = {100.0, 1.0, 0.5, 33.3, 99.99, 250.0, 1e4, 1e-3};
    for (double total : totals) {
        // Every count up to 50, then every 37th up to 1200. With a total of 1e-3 and a positive
        // count the sum never passes 1, so only the Begin line appears.
        for (long steps = 0; steps <= 1200; steps += steps < 50 ? 1 : 37) {
            // More calls than steps, so the sum goes on past the total: 9 steps get 9 + 3 + 2 = 14
            // calls.
            long calls = steps + steps / 3 + 2;  // past the end too
            Progress progress;
            progress.Set(steps, total);
            testing::internal::CaptureStderr();
            progress.Begin();
            for (long i = 0; i < calls; ++i) progress.Next();
            // ASSERT ends the test at the first mismatch instead of reporting every combination.
            ASSERT_EQ(testing::internal::GetCapturedStderr(), ModelLines(steps, total, calls))
                << steps << " steps of a total of " << total;
        }
    }
}
