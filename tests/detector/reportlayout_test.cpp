// The report's layout: what the writer writes by it, the reader finds by it.
#include <gtest/gtest.h>

#include <string>

#include "detector/reportlayout.h"
#include "support/strtext.h"

using namespace ReportLayout;

TEST(ReportLayout, EveryBlockAndSettingIsFoundByItsNames) {
    for (int b = 0; b < BlockCount; ++b) {
        EXPECT_EQ(BlockNamed(blocks[b].name), b);
        EXPECT_EQ(BlockOfElement(blocks[b].element), b);
    }
    for (Setting const& setting : settings) EXPECT_EQ(FlagOfElement(setting.element), std::string(setting.flag));
    // Names of the other form, or of none, are no block and no setting.
    EXPECT_EQ(BlockNamed("block-snp_site"), BlockCount);
    EXPECT_EQ(BlockOfElement("POLY"), BlockCount);
    EXPECT_EQ(BlockNamed("poly"), BlockCount);
    EXPECT_EQ(FlagOfElement("-dir"), nullptr);
}

// The source setting's text: written from the settings, read back to them.
TEST(ReportLayout, TheSourceTextGivesItsSettingsBack) {
    struct Case {
        char delimiterOrLength;
        long start;
        char const* text;
    } const cases[] = {{'_', -1, "/_"}, {'#', -1, "/#"}, {3, 0, "1 3"}, {5, 2, "3 7"}, {127, 0, "1 127"}};
    for (Case const& c : cases) {
        EXPECT_EQ(Text(SourceText(c.delimiterOrLength, c.start)), c.text);
        char delimiterOrLength = 0;
        long start = 0;
        ASSERT_TRUE(ParseSource(c.text, delimiterOrLength, start)) << c.text;
        EXPECT_EQ(delimiterOrLength, c.delimiterOrLength) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
    }
    for (char const* wrong : {"", "3", "0 2", "4 3", "1 128", "a b"}) {
        char delimiterOrLength = 0;
        long start = 0;
        EXPECT_FALSE(ParseSource(wrong, delimiterOrLength, start)) << wrong;
    }
}
