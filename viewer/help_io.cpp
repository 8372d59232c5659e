/*
 * Wraps DOS file functions for one caller, passing each request through Call, which issues the
 * interrupt. Open, Size and ReadAt return 0 or the DOS error code that came in AX with the carry
 * flag set. A handle from Open or OpenOnPath serves Size and ReadAt until Close. ReadAt seeks
 * before it reads, so it doesn't matter that Size leaves the file position at the end.
 */
#include "viewer/help_io.h"

#include <string>

#include "pc/abi/dos_layouts.h"
#include "pc/program/program.h"
#include "screen/paths.h"

namespace viewer {

namespace {
constexpr size_t kNameBytes = 128;      // a DOS path and its terminating zero
constexpr uint8_t kReadOnly = 0x00;
constexpr uint8_t kDenyWrite = 0x20;    // sharing mode, DOS 3 and later
}  // namespace

// Starts from the caller's registers and replaces just AX, BX, CX, DX and DS; a value set in
// another field of q is not passed on.
pc::Regs HelpFileIo::Call(pc::Regs q) {
  pc::Regs r = m_.CallerRegs();
  r.ax = q.ax;
  r.bx = q.bx;
  r.cx = q.cx;
  r.dx = q.dx;
  r.ds = q.ds;
  m_.Int(0x21, r);
  return r;
}

uint8_t HelpFileIo::DosMajor() {
  pc::Regs q;
  q.ax = 0x3000;
  return Call(q).al();
}

uint16_t HelpFileIo::Psp() {
  pc::Regs q;
  q.ax = 0x5100;
  return Call(q).bx;
}

uint8_t HelpFileIo::Open(std::string_view name, pc::FarPtr name_buffer, uint16_t& handle) {
  // At most 127 characters fit, as the zero takes the last byte of the buffer.
  if (name.empty() || name.size() >= kNameBytes) return kFileNotFound;
  m_.mem().WriteAsciiz(name_buffer, name);
  pc::Regs q;
  // AX is 3D20h from DOS 3 on and 3D00h before, where sharing modes don't exist.
  q.ax = uint16_t(0x3D00 | kReadOnly | (DosMajor() >= 3 ? kDenyWrite : 0));
  q.ds = name_buffer.segment;
  q.dx = name_buffer.offset;
  const pc::Regs r = Call(q);
  if (r.cf()) return uint8_t(r.ax);
  handle = r.ax;
  return 0;
}

uint8_t HelpFileIo::OpenOnPath(std::string_view name, pc::FarPtr name_buffer, uint16_t& handle) {
  const uint8_t first = Open(name, name_buffer, handle);
  // Other errors, such as access denied, mean the file was found, so the search ends here.
  if (first != kFileNotFound && first != kPathNotFound) return first;
  // Then each directory of the PATH in the program's environment.
  const pc::Memory& mem = m_.mem();
  const uint16_t env = mem.Read16(pc::FarPtr{Psp(), offsetof(pc::abi::Psp, env)});
  const std::string path = pc::dos::EnvironmentValue(mem, env, "PATH").value_or("");
  const std::string file = screen::FileNamePart(name);
  if (file.empty()) return kFileNotFound;
  // Here any failure moves on to the next directory, and name_buffer ends up holding the last name
  // tried.
  for (const std::string& dir : pc::dos::SearchDirectories(path))
    if (Open(dir + file, name_buffer, handle) == 0) return 0;
  return kFileNotFound;
}

void HelpFileIo::Close(uint16_t handle) {
  pc::Regs q;
  q.ax = 0x3E00;
  q.bx = handle;
  Call(q);
}

uint8_t HelpFileIo::Size(uint16_t handle, uint32_t& size) {
  pc::Regs q;
  q.ax = 0x4202;
  q.bx = handle;
  const pc::Regs r = Call(q);
  if (r.cf()) return uint8_t(r.ax);
  // The new position comes back in DX:AX: DX 1 and AX 2 make 65538 bytes.
  size = uint32_t(r.dx) << 16 | r.ax;
  return 0;
}

uint8_t HelpFileIo::ReadAt(uint16_t handle, uint32_t offset, uint16_t bytes, pc::FarPtr to,
                           uint16_t& got) {
  got = 0;
  pc::Regs q;
  q.ax = 0x4200;
  q.bx = handle;
  q.cx = uint16_t(offset >> 16);
  q.dx = uint16_t(offset);
  pc::Regs r = Call(q);
  if (r.cf()) return uint8_t(r.ax);
  if (bytes == 0) return 0;
  q.ax = 0x3F00;
  q.bx = handle;
  q.cx = bytes;
  q.ds = to.segment;
  q.dx = to.offset;
  r = Call(q);
  if (r.cf()) return uint8_t(r.ax);
  // Near the end of the file this can be less than `bytes` without an error.
  got = r.ax;
  return 0;
}

}  // namespace viewer
