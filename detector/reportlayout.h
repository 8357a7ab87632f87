// The layout of the run's report, in its text form (labelled blocks with
// padded columns) and its XML form: the names of the blocks and of the
// settings, the widths of the fields and the gaps between them, and the
// text of the source setting. The report writer (reportwriter.cpp) writes
// by it and the export's report reader reads by it, so that a change of the
// report is made here once.
#ifndef DETECTOR_REPORTLAYOUT_H
#define DETECTOR_REPORTLAYOUT_H

#include <string>

#include "support/str.h"

namespace ReportLayout {

// The eleven blocks of a contig, in the order of the report: the text name
// and the XML elements of the block and of its rows.
struct Block {
    char const* name;
    char const* element;
    char const* row;
};
enum BlockName {
    PolyBlock, GenotypeBlock, ColumnGenotypeBlock, IndelBlock, PolyIndelBlock, ColumnIndelBlock, ManualGenotypeBlock,
    VerifiedBlock, RepeatBlock, SampleBlock, CoverageBlock, BlockCount
};
extern Block const blocks[BlockCount];
// The block of a text name or of an XML element; BlockCount for none.
BlockName BlockNamed(std::string const& name);
BlockName BlockOfElement(std::string const& element);

// The settings of the command-line section, in the order of the report:
// the flag that labels them in the text form and their XML element.
struct Setting {
    char const* flag;
    char const* element;
};
enum SettingName {
    DirSetting, AceSetting, SnpSetting, ScoreSetting, RankSetting, QualitySetting, WindowSetting, TagSetting,
    SourceSetting, GroupSetting, RefSetting, RefCompSetting, NavSetting, SettingCount
};
extern Setting const settings[SettingCount];
// The flag of a setting's XML element; null for none.
char const* FlagOfElement(std::string const& element);

// Text form: a header line's key is padded to HeaderKeyWidth; a setting's
// flag, after one blank, to SettingWidth.
long const HeaderKeyWidth = 22;
long const SettingWidth = 10;
// Text form: the fields of a row, each padded to its width. A position (of
// the consensus, the reference or a read) and a read's limits fill
// PositionWidth; a read's name the longest name of the contig and
// NameGap; a flank the flanking bases and FlankGap; an allele AlleleWidth;
// a run length RepeatLengthWidth. In the XML form each field is a token
// followed by one blank.
long const PositionWidth = 10;
long const NameGap = 3;
long const FlankGap = 2;
long const AlleleWidth = 3;
long const RepeatLengthWidth = 5;
// The blanks after a flank or an allele of a SNP row.
inline long Gap(bool xml) { return xml ? 1 : FlankGap; }
// The blanks before the comment that ends a row.
inline char const* CommentGap(bool xml) { return xml ? "  " : "   "; }

// The source setting as the report gives it: "/" and the delimiter, or the
// first and last character of the identifier counted from 1 ("1 3"), for
// the values of Parameters::GetSourceID (delimiter or length, start).
Str SourceText(char delimiterOrLength, long start);
// The values back from such a text; false when it is neither form.
bool ParseSource(std::string const& text, char& delimiterOrLength, long& start);

}  // namespace ReportLayout

#endif
