/*
 * Holds the tables the report layout is built on and the lookups over them. The block and setting
 * tables are indexed by the header's enums, so their rows must stay in enum order. BlockNamed,
 * BlockOfElement and FlagOfElement search them linearly and return BlockCount or null when nothing
 * matches. SourceText writes the source setting in one of its two forms, and ParseSource reads
 * those forms back.
 */
#include "detector/reportlayout.h"

#include <cstdio>

namespace ReportLayout {

// Row i describes BlockName i. The row elements need not be unique: two blocks share snp_genotype.
Block const blocks[BlockCount] = {
    {"POLY", "block-snp_site", "snp_site"},
    {"GENOTYPE", "block-snp_genotype", "snp_genotype"},
    {"COLUMNGENOTYPE", "block-manual_snp", "snp_genotype"},
    {"INDEL", "block-marked_indel", "marked_indel"},
    {"POLYINDEL", "block-indel_site", "indel_site"},
    {"COLUMNINDEL", "block-manual_indel", "indel_genotype"},
    {"MANUALGENOTYPE", "block-manual_genotype", "manual_genotype"},
    {"VERIFIED", "block-verified_site", "verified_site"},
    {"MICROSATELLITE", "block-microsatellite", "microsatellite"},
    {"SAMPLE", "block-sample_quality", "sample_quality"},
    {"COVERAGE", "block-coverage", "coverage"},
};

Setting const settings[SettingCount] = {
    {"-dir", "work_dir"},       {"-ace", "ace_file"},         {"-snp", "snp_type"},
    {"-score", "score_limit"},  {"-rank", "rank_limit"},      {"-quality", "quality_limit"},
    {"-window", "quality_window"}, {"-tag", "tag_type"},      {"-source", "source_id"},
    {"-group", "group_regex"},  {"-ref", "ref_id"},           {"-refcomp", "refcomp"},
    {"-nav", "nav_file"},
};

// A linear search. A name that matches no block runs b to BlockCount, which callers take as none.
BlockName BlockNamed(std::string const& name) {
    int b = 0;
    while (b < BlockCount && name != blocks[b].name) ++b;
    return static_cast<BlockName>(b);
}

BlockName BlockOfElement(std::string const& element) {
    int b = 0;
    while (b < BlockCount && element != blocks[b].element) ++b;
    return static_cast<BlockName>(b);
}

char const* FlagOfElement(std::string const& element) {
    for (Setting const& setting : settings)
        if (element == setting.element) return setting.flag;
    return nullptr;
}

Str SourceText(char delimiterOrLength, long start) {
    Str text;
    if (start < 0) {
        text.Append('/');
        text.Append(delimiterOrLength);
    } else {
        text.AppendToken(start + 1);
        text.Append(start + delimiterOrLength);
    }
    return text;
}

bool ParseSource(std::string const& text, char& delimiterOrLength, long& start) {
    if (!text.empty() && text[0] == '/') {
        start = -1;
        delimiterOrLength = text.size() >= 2 ? text[1] : ' ';
        return true;
    }
    long first = 0, last = 0;
    // A span of 127 or more is refused, so the length (last - first + 1) is at most 127 and fits
    // in a char. For example, "3 5" gives start 2 and length 3.
    if (std::sscanf(text.c_str(), "%ld %ld", &first, &last) != 2 || first < 1 || last < first || last - first >= 127)
        return false;
    start = first - 1;
    delimiterOrLength = static_cast<char>(last - first + 1);
    return true;
}

}  // namespace ReportLayout
