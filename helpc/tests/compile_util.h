// Compiling a source held in memory and reading the result back.
#pragma once

#include <string>
#include <vector>

#include "helpc/help_file.h"
#include "helpc/hlpcomp.h"
#include "pc/tests/mem_file_api.h"

namespace helpc::testing {

using pc::dosapi::DosError;
using pc::dosapi::Handle;
using pc::dosapi::testing::MemFileApi;

struct Compiled {
  int exit_code = 0;
  HelpFile file;
  bool loaded = false;
};

// Compiles C:\HELP.TXT (and whatever else is in `io`) to C:\HELP.HLP.
inline Compiled Compile(MemFileApi& io, const std::string& source, std::vector<std::string> args = {"HELP"}) {
  io.Put("HELP.TXT", source);
  Compiled c;
  c.exit_code = RunHlpcomp(io, std::move(args));
  if (io.Has("HELP.HLP")) c.loaded = c.file.Load(io.Get("HELP.HLP")) == LoadResult::Ok;
  return c;
}

inline std::string Topic(const HelpFile& f, uint16_t t) {
  std::string text;
  EXPECT_TRUE(f.ReadTopic(t, text)) << "topic " << t;
  return text;
}

}  // namespace helpc::testing
