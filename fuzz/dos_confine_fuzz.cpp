// The confinement rule on a hostile drive: links to the drive itself, to its
// parent, out of it (relative and absolute), to nowhere, in a loop, and
// chains of them. Every input line is a guest path, resolved from every
// directory of the drive; wherever it succeeds, the host path is followed
// with the real file system and must end inside the drive: an existing
// entry's real path, a missing one's real directory (and the name must not
// be a link there). What DOS then does with the path, walking it from the
// root with no link followed, reaches it. The directory listings may show
// nothing that leads out.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "pc/dos/beneath.h"
#include "pc/dos/drives.h"
#include "pc/harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using pc::dos::DosError;

struct Tree {
  const pc::TempDir temp{"fuzz_dos_confine"};
  const fs::path top = fs::canonical(temp.path());
  const fs::path drive = top / "drive";
  Tree() {
    fs::create_directories(drive / "IN" / "SUB");
    fs::create_directories(top / "outside");
    Touch(top / "outside" / "SECRET.TXT");
    Touch(drive / "IN" / "OK.TXT");
    Link(".", "SELF");
    Link("..", "UP");
    Link("../outside/SECRET.TXT", "OUTF");
    Link("../outside", "OUTD");
    Link("/etc", "ABS");
    Link("/", "ROOT");
    Link("../outside/NEW.TXT", "DANG.TXT");
    Link("MISSING.TXT", "DANGIN.TXT");
    Link("LOOP", "LOOP");
    Link("IN/OK.TXT", "INLINK.TXT");
    Link("SELF/IN/SUB/../..", "BACK");
    Link("SELF/SELF/OUTD", "CHAIN");
    Link("../UP", "IN/SUB/UPUP");
    Link("../../drive/IN", "IN/SUB/AROUND");
    Link((top / "drive" / "IN").string(), "ABSIN");
  }
  void Touch(const fs::path& p) {
    if (std::FILE* f = std::fopen(p.c_str(), "w")) std::fclose(f);
  }
  void Link(const std::string& target, const std::string& name) {
    std::error_code ec;
    fs::create_symlink(target, drive / name, ec);
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckLeadsInside(const fs::path& root, const pc::dos::ResolvedPath& p) {
  if (p.device != pc::dos::Device::None) return;
  std::error_code ec;
  if (p.exists) {
    const fs::path real = fs::canonical(p.host, ec);
    Check(!ec && pc::dos::WithinRoot(root, real));
    Check(real == p.host);  // handed out link-free
    const fs::path entry_dir = fs::canonical(p.entry.parent_path(), ec);
    Check(p.parts.empty() || (!ec && pc::dos::WithinRoot(root, entry_dir)));
    const pc::dos::Fd fd(pc::dos::OpenBeneath(root, p.host, O_PATH));
    Check(fd.ok());
  } else {
    const fs::path dir = fs::canonical(p.host.parent_path(), ec);
    Check(!ec && pc::dos::WithinRoot(root, dir));
    Check(!fs::exists(fs::symlink_status(p.host, ec)));  // nothing to follow on create
    pc::dos::EntryAt at;
    Check(pc::dos::EntryBeneath(root, p.host, at));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  pc::DriveConfig cfg;
  cfg.root = tree.drive;
  pc::dos::Drives drives({{'C', cfg}}, false);
  for (const char* cwd : {"", "IN", "IN\\SUB", "SELF\\IN", "BACK\\IN\\SUB"}) {
    pc::dos::ResolvedPath dir;
    if (drives.Resolve(std::string("\\") + cwd, 2, false, dir) != DosError::None || !dir.is_dir) continue;
    drives.SetCurrentDir(2, cwd);
    for (const auto& e : drives.List(2, dir.host)) {
      if (e.outside) continue;
      std::error_code ec;
      const fs::path real = fs::canonical(e.host, ec);
      Check(!ec && pc::dos::WithinRoot(tree.drive, real));
    }
    size_t at = 0;
    for (int line = 0; at <= input.size() && line < 32; ++line) {
      size_t nl = input.find('\n', at);
      if (nl == std::string_view::npos) nl = input.size();
      const std::string text(input.substr(at, nl - at));
      at = nl + 1;
      for (bool wildcards : {false, true}) {
        pc::dos::ResolvedPath p;
        if (drives.Resolve(text, 2, wildcards, p) == DosError::None) CheckLeadsInside(tree.drive, p);
      }
    }
  }
  return 0;
}
