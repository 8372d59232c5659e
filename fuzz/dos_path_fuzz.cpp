// DOS path handling on arbitrary text: the input's lines are host names and
// guest paths. Names DOS makes (NormalizeName, a host file's DOS name, a
// generated alias) must be 8.3 names in upper case that normalise to
// themselves; an alias must be new; a resolved path's parts must be such
// names and its host path must lie in the drive's folder, whatever the
// current directory (the first line, made current when it resolves to one).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "pc/dos/drives.h"
#include "pc/harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using pc::dos::DosError;

// A small drive: two directories and a file, made once per process.
struct Tree {
  const pc::TempDir temp{"fuzz_dos_path"};
  const fs::path root = fs::canonical(temp.path());
  Tree() {
    fs::create_directories(root / "SUB" / "DEEPER");
    fs::create_directories(root / "Mixed Case");
    std::FILE* f = std::fopen((root / "SUB" / "FILE.TXT").c_str(), "w");
    if (f) std::fclose(f);
  }
};

bool IsDosName(const std::string& name, bool wildcards) {
  std::string again;
  if (!pc::dos::NormalizeName(name, wildcards, again) || again != name) return false;
  const size_t dot = name.find('.');
  if (dot == std::string::npos ? name.size() > 8 : dot > 8 || name.size() - dot - 1 > 3) return false;
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || uint8_t(c) < 0x21) return false;
  return true;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  pc::DriveConfig cfg;
  cfg.root = tree.root;
  pc::dos::Drives drives({{'C', cfg}}, true);
  std::set<std::string> taken;
  size_t at = 0;
  for (int line = 0; at <= input.size() && line < 64; ++line) {
    size_t nl = input.find('\n', at);
    if (nl == std::string_view::npos) nl = input.size();
    const std::string text(input.substr(at, nl - at));
    at = nl + 1;

    std::string name;
    if (pc::dos::NormalizeName(text, true, name)) Check(IsDosName(name, true));
    if (const auto dos = pc::dos::DosNameOfHost(text)) Check(IsDosName(*dos, false));
    const std::string alias = pc::dos::MakeAlias(text, taken);
    Check(IsDosName(alias, false) && !taken.count(alias));
    taken.insert(alias);

    for (bool wildcards : {false, true}) {
      pc::dos::ResolvedPath p;
      if (drives.Resolve(text, 2, wildcards, p) != DosError::None) continue;
      Check(text.size() <= pc::dos::kMaxPathLength);
      Check(p.drive == 2);
      for (size_t i = 0; i < p.parts.size(); ++i)
        Check(IsDosName(p.parts[i], wildcards && i + 1 == p.parts.size()));
      if (p.device != pc::dos::Device::None) continue;
      Check(pc::dos::WithinRoot(tree.root, p.host));
      if (line == 0 && p.is_dir) {
        std::string dir;
        for (size_t i = 0; i < p.parts.size(); ++i) dir += (i ? "\\" : "") + p.parts[i];
        drives.SetCurrentDir(2, dir);
      }
    }
  }
  return 0;
}
