/*
 * Answers questions about files, the DOS version, the print spooler and handles through DOS calls.
 * The file check passes its outcome through one shared I/O result, which Record sets and IOResult
 * hands out and clears, unless a hook supplies it instead. The search for the executable rests on
 * that check, trying one candidate after another, while the spooler and handle calls read the
 * returned registers directly.
 */
#include "keylo/dos_util.h"

#include <vector>

#include "pc/abi/dos_layouts.h"
#include "resident/dos_calls.h"
#include "screen/paths.h"
#include "screen/strings.h"

namespace keylo {

namespace {
constexpr uint16_t kTransferBytes = 0x200;
constexpr uint8_t kDirectoryAttr = 0x10, kVolumeAttr = 0x08;
constexpr uint32_t kEnvironmentScan = 0x7FFF;
constexpr uint32_t kProgramPathScan = 100;
constexpr uint16_t kDos3 = 0x0300;
constexpr size_t kSpoolNameLimit = 64;
constexpr uint8_t kEmptyName = 2;
constexpr uint16_t kSpoolPacketBytes = 5, kSpoolNameAt = 16;
constexpr uint16_t kCharDevice = 0x80, kConsoleIn = 0x01, kConsoleOut = 0x02;
}  // namespace

DosUtil::DosUtil(pc::dos::ProgramContext& ctx, uint8_t& io_result)
    : files(ctx, kTransferBytes), ctx_(ctx), io_result_(io_result) {}

uint16_t DosUtil::IOResult() {
  if (IOResultHook) return IOResultHook();
  const uint16_t result = io_result_;
  io_result_ = 0;
  return result;
}

DosError DosUtil::Record(DosError e) {
  io_result_ = uint8_t(e);
  return e;
}

bool DosUtil::FileExists(std::string_view name) {
  if (name.empty()) return false;
  IOResult();
  uint16_t attr = 0;
  const DosError e = Record(files.GetAttributes(name, attr));
  const uint16_t result = IOResult();
  // Both outcomes must be free of errors, since a hook's result can differ from the one just
  // recorded; a directory or volume label does not count as a file.
  return e == DosError::None && result == 0 && (attr & (kDirectoryAttr | kVolumeAttr)) == 0;
}

bool DosUtil::FindExecutable(std::string& name) {
  if (name.empty()) return false;
  if (FileExists(name)) return true;
  pc::Memory& mem = ctx_.machine.mem();
  const uint16_t env_segment = mem.Read16(pc::FarPtr{ctx_.psp, offsetof(pc::abi::Psp, env)});
  const std::vector<uint8_t> env = mem.ReadBytes(pc::FarPtr{env_segment, 0}, kEnvironmentScan);
  const uint8_t pair[2] = {0, 0};
  // Each environment string ends in a zero and an empty one closes the list, so two zeros in a row
  // mark its end.
  const uint16_t end = screen::FindBytes(env, pair);
  if (end == screen::kNotFound) return false;
  auto try_in = [&](std::string_view dir) {
    const std::string candidate = screen::EnsureTrailingSlash(dir) + name;
    if (!FileExists(candidate)) return false;
    // Changed only on a hit, so every directory is tried with the name as it was passed in.
    name = candidate;
    return true;
  };

  // From DOS 3.0 the program's own path follows the pair and a word count.
  if (resident::GetDosVersion(ctx_.machine).major >= 3) {
    // A pair found at 100 fills 100 and 101, the count 102 and 103, so the path starts at 104.
    const size_t from = size_t(end) + 4;
    for (size_t i = from; i < env.size() && i < from + kProgramPathScan; ++i) {
      if (env[i] != 0) continue;
      const std::string path(env.begin() + long(from), env.begin() + long(i));
      if (try_in(screen::DirectoryPart(path))) return true;
      break;
    }
  }

  // Then each directory of the PATH.
  for (const std::string& dir : pc::dos::SearchDirectories(ctx_.Environment("PATH").value_or("")))
    if (try_in(dir)) return true;
  return false;
}

uint16_t DosUtil::DosVersionWord() { return resident::GetDosVersion(ctx_.machine).Word(); }

bool DosUtil::PrintSpoolerInstalled() {
  // False covers an old DOS as well as a missing spooler; PrintCommand tells them apart by the
  // version.
  if (DosVersionWord() < kDos3) return false;
  pc::Regs q = ctx_.machine.CallerRegs();
  q.ax = 0x0100;
  ctx_.machine.Int(0x2F, q);
  return q.al() == 0xFF;
}

uint8_t DosUtil::SubmitToPrintSpooler(std::string_view name) {
  const std::string trimmed = screen::StripControls(name);
  if (trimmed.empty()) return kEmptyName;
  const std::string path = screen::AbsolutePath(trimmed, files).substr(0, kSpoolNameLimit);
  // The packet and the name in the transfer buffer: level 0, then a far
  // pointer to the zero-terminated name.
  pc::Memory& mem = ctx_.machine.mem();
  const pc::FarPtr packet = files.buffer(), text = packet.Plus(kSpoolNameAt);
  static_assert(kSpoolPacketBytes <= kSpoolNameAt);
  mem.WriteAsciiz(text, path);
  mem.Write8(packet, 0);
  mem.WriteFar(packet.Plus(1), text);
  pc::Regs q = ctx_.machine.CallerRegs();
  q.ax = 0x0101;
  q.ds = packet.segment;
  q.dx = packet.offset;
  ctx_.machine.Int(0x2F, q);
  // AL counts as an error code only when carry is set.
  return q.cf() ? q.al() : 0;
}

bool DosUtil::IsConsoleHandle(pc::dosapi::Handle h) {
  pc::Regs q = ctx_.machine.CallerRegs();
  q.ax = 0x4400;
  q.bx = h;
  ctx_.machine.Int(0x21, q);
  if (q.cf()) return false;
  // For a disk file the low bits hold a drive number, so they mean the console only with the
  // device bit: 0x0002 gives false, 0x0082 true.
  return (q.dx & kCharDevice) != 0 && (q.dx & (kConsoleIn | kConsoleOut)) != 0;
}

}  // namespace keylo
