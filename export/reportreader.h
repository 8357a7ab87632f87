// Reads a detector report back, in either layout: the text layout of
// labelled blocks or the XML layout. The layout is told by the first line.
#ifndef EXPORT_REPORTREADER_H
#define EXPORT_REPORTREADER_H

#include <string>

#include "export/runreport.h"

// A fault in a report: the line and what is wrong there. Line 0 when the
// file as a whole is at fault.
struct ReportFault {
    long line;
    std::string message;
};

// What a file holds: no report at all, or a report whose text or XML is
// damaged, is a ReportFault; `IsReport` tells the two apart beforehand.
class ReportReader {
public:
    // The first line is the start of a report in one of the layouts.
    static bool IsReport(std::string const& text);
    // The report in `text`. Throws ReportFault.
    static RunReport Parse(std::string const& text);
};

#endif
