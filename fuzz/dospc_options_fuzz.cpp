// dospc's command-line parser on arbitrary arguments (split at NUL bytes).
// It accepts or refuses with a message, never anything else; an option's
// value may follow as the next argument or after '=' with the same
// outcome; and an accepted command line holds only what the PC can take:
// 25, 43 or 50 rows, a time limit that is a positive number, drives A: to Z:
// with a directory, and a headless run that something ends.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/frontend/options.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The options that take a value.
const std::set<std::string> kWithValue = {"--drive",      "--adapter",  "--rows",      "--dos",
                                          "--keyboard",   "--clock",    "--run",       "--keys",
                                          "--keys-file",  "--max-seconds", "--screen-out", "--attrs-out",
                                          "--png-out",    "--record",      "--cpu",        "--printer"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  if (size > 0) args.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += char(data[i]);
  }
  const frontend::ParseResult r = frontend::ParseOptions(args);
  if (r.ok() && r.options.action == frontend::Options::Action::Run) {
    const frontend::Options& o = r.options;
    Check(o.pc.rows == 25 || o.pc.rows == 43 || o.pc.rows == 50);
    if (o.max_seconds) Check(*o.max_seconds > 0 && *o.max_seconds < 1e7);
    for (const auto& [letter, drive] : o.pc.drives) Check(letter >= 'A' && letter <= 'Z' && !drive.root.empty());
    if (o.headless) Check(o.until_idle || o.max_seconds);
  }

  // "--name value" written as "--name=value" (a value that starts a new
  // option word stays a value either way).
  std::vector<std::string> joined;
  for (size_t i = 0; i < args.size(); ++i) {
    if (kWithValue.count(args[i]) && i + 1 < args.size()) {
      joined.push_back(args[i] + "=" + args[i + 1]);
      ++i;
    } else {
      joined.push_back(args[i]);
    }
  }
  const frontend::ParseResult j = frontend::ParseOptions(joined);
  Check(j.error == r.error);
  if (r.ok()) {
    Check(j.options.pc.drives.size() == r.options.pc.drives.size());
    Check(j.options.keys.size() == r.options.keys.size() && j.options.run == r.options.run);
    Check(j.options.pc.rows == r.options.pc.rows && j.options.max_seconds == r.options.max_seconds);
  }
  return 0;
}
