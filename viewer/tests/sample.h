// The help source the viewer's tests show, compiled by the help compiler.
// In the source text below, `1 `2 `3 stand for the highlight switches and
// {n|text} for a cross-reference to topic n.
#pragma once

#include <string>
#include <vector>

#include "helpc/tests/compile_util.h"

namespace viewer::testing {

inline std::string Markup(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '`' && i + 1 < s.size()) {
      out += char(s[++i] - '0');
    } else if (s[i] == '{') {
      out += '\x04';
    } else if (s[i] == '|' || s[i] == '}') {
      out += '\x05';
    } else {
      out += s[i];
    }
  }
  return out;
}

// Topic 1 "Contents" (index 1), 2 "Alpha" (index 3), 3 "Beta" (index 2,
// 25 lines: three pages in a 12-row window), 4 "Alphabet" (index 4), slot 5
// empty, 6 "Zeta" (no INDEX: listed last).
inline std::string SampleSource() {
  std::string s = "!NOWRAP\n"
                  "!TOPIC 1 Contents\n!INDEX 1\n"
                  "See {2|Alpha} and {3|Beta}.\n"
                  "`1Bold`1 `2Head`2 `3Emph`3\n"
                  "Also {4|Alphabet} here.\n"
                  "The {0|index}.\n"
                  "!TOPIC 2 Alpha\n!INDEX 3\n"
                  "Alpha text, back to {1|Contents}.\n"
                  "!TOPIC 3 Beta\n!INDEX 2\n";
  for (int i = 1; i <= 25; ++i) {
    s += "Beta line " + std::to_string(i);
    if (i == 12) s += " {2|A} {4|B}";
    if (i == 14) s += " {6|Z}";
    s += "\n";
  }
  s += "!TOPIC 4 Alphabet\n!INDEX 4\nLetters.\n"
       "!TOPIC 6 Zeta\nThe last one.\n";
  return Markup(s);
}

inline std::vector<uint8_t> CompileHelp(const std::string& source) {
  helpc::testing::MemFileApi io;
  const helpc::testing::Compiled c = helpc::testing::Compile(io, source);
  EXPECT_EQ(c.exit_code, 0) << io.stdout_text;
  return io.Has("HELP.HLP") ? io.Get("HELP.HLP") : std::vector<uint8_t>{};
}

}  // namespace viewer::testing
