// Text and numbers for a page. Whatever comes from a file (a read's name, a
// sample's, a path) goes in escaped, so that no file can put markup into
// the page.
#ifndef EXPORT_HTMLTEXT_H
#define EXPORT_HTMLTEXT_H

#include <string>

namespace HtmlText {

// `text` as HTML text or a quoted attribute value: "&", "<", ">" and '"'
// escaped, control characters other than tab and line feed dropped. Bytes
// from 0x80 on pass as they are: the page is UTF-8, and a browser shows a
// byte that begins no UTF-8 character as U+FFFD.
void Append(std::string& out, std::string const& text);
void Append(std::string& out, char const* text, std::size_t length);
// A decimal integer.
void AppendNumber(std::string& out, long value);
// `text` cut to its first `limit` characters (of UTF-8), the last of them
// an ellipsis, when it has more.
std::string Shortened(std::string const& text, std::size_t limit);
// `shown` as text, within a span whose title holds `whole` when they differ:
// the whole text of a shortened one shows when the pointer rests on it.
void AppendTitled(std::string& out, std::string const& shown, std::string const& whole);

}  // namespace HtmlText

#endif
