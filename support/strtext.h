// The bridge from Str to std::string, for the code that works in the
// standard library's strings (the export, the tests).
#ifndef SUPPORT_STRTEXT_H
#define SUPPORT_STRTEXT_H

#include <string>

#include "support/str.h"

inline std::string Text(Str const& text) { return std::string(text.String(), static_cast<size_t>(text.Length())); }

#endif
