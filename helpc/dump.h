// A help file shown as text, for a help author checking a file and for
// tests reading one back: the header, every topic slot with its name and
// place, the index order, and each topic's text with highlights, cross-
// references and page breaks made visible.
//
// In topic texts each output line stands between "|" marks; {1} {2} {3} are
// the highlight switches, [12:text] a cross-reference to topic 12 showing
// "text", {page} a page break, and {XX} any other character that is not
// printable ASCII (and the characters "{", "[" and "]" themselves).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace helpc {

// Returns the text; false in `ok` when the file is not a help file or a
// topic cannot be decoded (the text then says why).
std::string DumpHelpFile(std::vector<uint8_t> bytes, bool* ok = nullptr);
// One decoded topic text in the notation above, lines joined with "\n".
std::string ShowTopicText(const std::string& text);

}  // namespace helpc
