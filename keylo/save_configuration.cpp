// Saving the configuration: the block is written in place into the
// executable, found by the block's marker (the title with its length byte).
// The file is read in pieces as large as the heap allows; each piece after
// the first keeps the last bytes of the one before in front, so a marker
// that straddles two pieces is found too.
#include <algorithm>
#include <optional>
#include <vector>

#include "keylo/configuration.h"
#include "keylo/keylo.h"
#include "keylo/popup_file.h"
#include "screen/paths.h"
#include "screen/strings.h"

namespace keylo {

namespace {
using pc::dosapi::Handle;
using pc::dosapi::OpenMode;
using pc::dosapi::SeekFrom;

constexpr uint32_t kLeastBuffer = 512;
// The largest piece whose end stays inside one segment from any offset 0-15.
constexpr uint32_t kMostBuffer = 65521;
constexpr size_t kShortNameLimit = 12;
constexpr uint16_t kMarker = uint16_t(kMarkerBytes);

struct Search {
  bool failed = false;
  std::optional<uint32_t> at;  // the marker's file position
};

// Reads the file piece by piece into `buf` (`size` bytes) until the marker
// turns up, the file ends or a read fails.
Search FindMarker(Keylo& k, PopupFile& io, Handle h, pc::FarPtr buf, uint16_t size,
                  std::span<const uint8_t> marker) {
  pc::Memory& mem = k.m.mem();
  Search s;
  uint16_t got = 0;
  s.failed = !io.ReadInto(h, buf, size, got);
  uint32_t total = got;
  uint16_t at = screen::kNotFound;
  if (!s.failed) at = screen::FindBytes(mem.ReadBytes(buf, got), marker);
  while (at == screen::kNotFound && got >= kMarker && !s.failed) {
    const std::vector<uint8_t> tail = mem.ReadBytes(buf.Plus(uint16_t(got - kMarker)), kMarker);
    mem.WriteBytes(buf, tail);
    uint16_t more = 0;
    s.failed = !io.ReadInto(h, buf.Plus(kMarker), uint16_t(size - kMarker), more);
    total += more;
    if (s.failed || more == 0) break;
    got = uint16_t(more + kMarker);
    at = screen::FindBytes(mem.ReadBytes(buf, got), marker);
  }
  if (!s.failed && at != screen::kNotFound) s.at = total - got + at;
  return s;
}
}  // namespace

void SaveConfiguration(Keylo& k) {
  const uint32_t avail = k.ctx.heap.LargestFree();
  const uint16_t size = uint16_t(std::min(avail, kMostBuffer));
  if (avail < kLeastBuffer) {
    k.ShowAndWait("Insufficient memory...");
    return;
  }

  std::string name = ExeNameOf(k.Config());
  std::string short_name;
  for (;;) {
    const bool found = k.dos->FindExecutable(name);
    short_name = screen::FileNamePart(name).substr(0, kShortNameLimit);
    if (found) break;
    k.KeepMessageBox = true;
    k.ShowAndWait(short_name + " not found");
    k.KeepMessageBox = false;
    const bool upper = k.editor->UpperCaseInput;
    k.editor->UpperCaseInput = true;
    const bool cancelled = k.AskString(" Enter full name of executable file ", "File name: ", name);
    k.editor->UpperCaseInput = upper;
    if (cancelled) return;
  }

  const std::optional<pc::FarPtr> piece = k.ctx.heap.Allocate(size);
  if (!piece) {  // the search may have taken memory since
    k.ShowAndWait("Insufficient memory...");
    return;
  }
  const pc::FarPtr buf = *piece;
  PopupFile io(k);
  Handle h = 0;
  bool failed = io.Failed(k.dos->Record(k.dos->files.Open(name, OpenMode::ReadWrite, h)));
  bool written = false;
  if (!failed) {
    ConfigBlock b = k.Config();
    const std::vector<uint8_t> marker(b.Title, b.Title + kMarkerBytes);
    const Search s = FindMarker(k, io, h, buf, size, marker);
    failed = s.failed;
    if (!failed && !s.at) {
      k.ShowBriefly("Configuration data not found. Operation failed.", 1000);
    } else if (!failed) {
      SetExeName(b, short_name);
      k.SetConfig(b);
      uint32_t pos = 0;
      failed = io.Failed(k.dos->Record(k.dos->files.Seek(h, int32_t(*s.at), SeekFrom::Start, pos)));
      if (!failed) {
        failed = !io.Write(h, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&b), sizeof b));
        written = !failed;
      }
    }
    failed = !io.Close(h) || failed;
  }
  if (failed) {
    k.ShowAndWait("Error: Unable to write changes to " + short_name);
  } else if (written) {
    k.ShowBriefly("Configuration data saved...", 1000);
  }
  k.ctx.heap.Free(buf, size);
}

}  // namespace keylo
