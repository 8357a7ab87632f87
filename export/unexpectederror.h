// The last word of quorvalix-export on an exception that no part of the run
// expected.
#ifndef EXPORT_UNEXPECTEDERROR_H
#define EXPORT_UNEXPECTEDERROR_H

#include <iosfwd>

// Names the exception being handled (called in a catch block): a failed
// allocation in the words the detector has for it, any other standard
// exception by its own text; then the contact line.
void ReportUnexpectedError(std::ostream& out);

#endif
