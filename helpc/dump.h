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
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "helpc/task_runner.h"

namespace helpc {

// Random access to the bytes of a help file, so a dump reads only the
// tables and a few topics at a time. With a TaskRunner, ReadAt is called
// from its tasks at the same time.
class HelpBytes {
 public:
  virtual ~HelpBytes() = default;
  virtual uint64_t Size() = 0;
  // Reads out.size() bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
};

enum class DumpResult : uint8_t {
  Ok = 0,
  NotHelpFile = 1,  // nothing is written; `why` says what is wrong
  BadTopics = 2,    // some topics do not decode (each says so in the text)
  ReadFailed = 3,   // the bytes could not be read
};

// Streams the dump to `out` in pieces, topic by topic. With a runner of
// more than one at a time, groups of topics are decoded at once (the same
// text, in the same order).
DumpResult DumpHelpFile(HelpBytes& in, const std::function<void(std::string_view)>& out,
                        std::string* why = nullptr, TaskRunner* runner = nullptr);
// The dump of a whole file held in memory; false in `ok` when it is not a
// help file or a topic cannot be decoded (the text then says why).
std::string DumpHelpFile(std::vector<uint8_t> bytes, bool* ok = nullptr);
// One decoded topic text in the notation above, lines joined with "\n".
std::string ShowTopicText(std::string_view text);

}  // namespace helpc
