/*
 * Plays DOS and the keyboard for tests of the help unit. The constructor writes the key arrays
 * into emulated memory, builds the unit on them and points INT 21h and INT 16h at the two
 * handlers. The DOS handler serves a single file from the bytes in file, with one handle, one
 * position and counts that tests can compare; the keyboard handler takes its keys from a queue.
 */
#include "viewer/tests/file_pc.h"

#include <algorithm>

namespace viewer::testing {

namespace {
constexpr pc::FarPtr kHelpKeys{0x2100, 0x0000};
constexpr pc::FarPtr kPickKeys{0x2110, 0x0000};
constexpr uint16_t kHandle = 5;
constexpr uint16_t kReadFault = 0x1E;

// Writes the whole array but returns the address of the table inside it, which is what the unit's
// constructor receives.
pc::FarPtr Install(pc::Memory& mem, pc::FarPtr at, const KeyArrayImage& image) {
  mem.WriteBytes(at, image);
  return at.Plus(int32_t(kKeyTableOffset));
}
}  // namespace

FilePc::FilePc()
    : unit(pc.scr, lib, pc.heap, Install(pc.m.mem(), kHelpKeys, DefaultHelpKeyArray()),
           Install(pc.m.mem(), kPickKeys, DefaultPickKeyArray())) {
  pc.m.SetVector(0x21, dos.Add("DOS", [this](pc::Regs& r) { return Dos(r); }));
  pc.m.SetVector(0x16, dos.Add("keyboard", [this](pc::Regs& r) { return Keyboard(r); }));
  lib.StartWindows();
}

pc::Exit FilePc::Dos(pc::Regs& r) {
  // Carry marks the error and AX holds the code. Retf2 drops the flags that INT pushed, so the
  // caller sees this carry and not its own old one.
  const auto fail = [&](uint16_t code) {
    r.ax = code;
    r.set_cf(true);
    return pc::Exit::Retf2();
  };
  r.set_cf(false);
  functions.push_back(r.ah());
  switch (r.ah()) {
    case 0x30:  // version 5.0
      r.ax = 0x0005;
      break;
    case 0x51:  // PSP: none, so no environment
      r.bx = 0;
      break;
    case 0x3D: {  // open
      const std::string name = pc.m.mem().ReadAsciiz(pc::FarPtr{r.ds, r.dx}, 128);
      if (name != "HELP.HLP") return fail(0x02);
      ++opens;
      open_ = true;
      pos_ = 0;
      r.ax = kHandle;
      break;
    }
    case 0x3E:  // close
      if (r.bx != kHandle || !open_) return fail(0x06);
      ++closes;
      open_ = false;
      break;
    case 0x42: {  // seek from the start or the end
      if (r.bx != kHandle || !open_) return fail(0x06);
      const int64_t offset = int64_t(uint32_t(r.cx) << 16 | r.dx);
      // From the end, CX:DX is read as signed: FFFF:FFFE is -2, giving position 98 in a file of
      // 100 bytes.
      pos_ = uint32_t(r.al() == 2 ? int64_t(file.size()) + int32_t(offset) : offset);
      r.ax = uint16_t(pos_);
      r.dx = uint16_t(pos_ >> 16);
      break;
    }
    case 0x3F: {  // read
      if (r.bx != kHandle || !open_) return fail(0x06);
      // The count advances on the failing read too, so just one read faults, and the position
      // stays where it was.
      if (reads_++ == failing_read) return fail(kReadFault);
      // At or past the end the read succeeds with a count of 0, as in DOS; testing this first also
      // keeps the subtraction from wrapping.
      const uint32_t n = pos_ >= file.size() ? 0 : std::min<uint32_t>(r.cx, uint32_t(file.size()) - pos_);
      for (uint32_t i = 0; i < n; ++i) pc.m.mem().Write8(pc::FarPtr{r.ds, uint16_t(r.dx + i)}, file[pos_ + i]);
      pos_ += n;
      r.ax = uint16_t(n);
      break;
    }
    default:
      return fail(0x01);
  }
  return pc::Exit::Retf2();
}

pc::Exit FilePc::Keyboard(pc::Regs& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      // An empty queue yields Esc, so a command loop that runs out of test keys can end instead of
      // waiting forever.
      r.ax = keys.empty() ? kEsc : keys.front();
      if (!keys.empty()) keys.pop_front();
      return pc::Exit::Iret();
    case 0x01:
    case 0x11:
      // A clear zero flag reports a waiting key. The key stays queued, and Retf2 is needed for the
      // flag to reach the caller.
      r.set_zf(false);
      r.ax = keys.empty() ? kEsc : keys.front();
      return pc::Exit::Retf2();
    default:
      return pc::Exit::Iret();
  }
}

}  // namespace viewer::testing
