/*
 * Carries out file and console calls as INT 21h requests: names and data are copied into a buffer
 * in PC memory, registers are loaded, Call runs the request and Result turns the carry flag into
 * an error code. The calls that pass names or data share that one buffer, so its contents last
 * only until the next of them. Transfers larger than the buffer go in pieces. Console text, name
 * completion and file comparison are built on these basic requests.
 */
#include "pc/dosapi/dos_file_api.h"

#include <algorithm>
#include <vector>

namespace pc::dosapi {

namespace {
constexpr uint16_t kNameBytes = 128;  // a DOS path and its terminating zero
}

DosFileApi::DosFileApi(dos::ProgramContext& ctx, uint16_t buffer_bytes) : ctx_(ctx), bytes_(0) {
  // At least 256 bytes, whatever the caller asks for, because Rename needs two names of 128 bytes
  // in the buffer at once.
  const uint16_t want = std::max<uint16_t>(buffer_bytes, 2 * kNameBytes);
  if (const std::optional<FarPtr> p = ctx.HeapAlloc(want)) {
    buffer_ = *p;
    bytes_ = want;
  } else {
    ctx.machine.Fault("machine fault: no heap left for the file transfer buffer of " + ctx.program_path);
  }
}

// The size is taken as given here, without the minimum of the other constructor: a caller that
// uses Rename must bring 256 bytes.
DosFileApi::DosFileApi(dos::ProgramContext& ctx, FarPtr buffer, uint16_t buffer_bytes)
    : ctx_(ctx), buffer_(buffer), bytes_(buffer_bytes) {}

Regs DosFileApi::Call(Regs q) { return ctx_.CallDos(q); }

std::optional<FarPtr> DosFileApi::PutName(std::string_view name, uint16_t at) {
  // At most 127 characters, so that the closing zero still fits into the 128 bytes kept for a
  // name.
  if (name.size() >= kNameBytes) return std::nullopt;
  const FarPtr p = buffer_.Plus(at);
  ctx_.machine.mem().WriteAsciiz(p, name);
  return p;
}

DosError DosFileApi::Create(std::string_view name, Handle& h) {
  const std::optional<FarPtr> at = PutName(name);
  if (!at) return DosError::PathNotFound;
  const FarPtr p = *at;
  Regs q;
  q.ax = 0x3C00;
  q.cx = 0;
  q.ds = p.segment;
  q.dx = p.offset;
  q = Call(q);
  // With carry set AX is an error code and not a handle, so h keeps its earlier value.
  if (!q.cf()) h = q.ax;
  return Result(q);
}

DosError DosFileApi::Open(std::string_view name, OpenMode mode, Handle& h) {
  const std::optional<FarPtr> at = PutName(name);
  if (!at) return DosError::PathNotFound;
  const FarPtr p = *at;
  Regs q;
  // The mode goes into AL: ReadWrite (2) gives AX = 3D02h.
  q.ax = uint16_t(0x3D00 | uint8_t(mode));
  q.ds = p.segment;
  q.dx = p.offset;
  q = Call(q);
  if (!q.cf()) h = q.ax;
  return Result(q);
}

DosError DosFileApi::Close(Handle h) {
  Regs q;
  q.ax = 0x3E00;
  q.bx = h;
  return Result(Call(q));
}

DosError DosFileApi::Read(Handle h, std::span<uint8_t> buf, uint16_t& got) {
  got = 0;
  // The count comes back in 16 bits, so one call moves at most 65535 bytes; a larger span is
  // filled only in part.
  const size_t total = std::min<size_t>(buf.size(), 0xFFFF);
  while (got < total) {
    // With a 4096-byte buffer, a read of 10000 bytes runs as 4096, 4096 and 1808.
    const uint16_t n = uint16_t(std::min<size_t>(total - got, bytes_));
    Regs q;
    q.ax = 0x3F00;
    q.bx = h;
    q.cx = n;
    q.ds = buffer_.segment;
    q.dx = buffer_.offset;
    q = Call(q);
    // `got` still counts the pieces that arrived before the failure.
    if (q.cf()) return DosError(q.ax);
    ctx_.machine.mem().ReadBytes(buffer_, buf.subspan(got, q.ax));
    got = uint16_t(got + q.ax);
    if (q.ax < n) break;  // end of file, or one line from the console
  }
  return DosError::None;
}

DosError DosFileApi::Write(Handle h, std::span<const uint8_t> buf, uint16_t& put) {
  put = 0;
  const size_t total = std::min<size_t>(buf.size(), 0xFFFF);
  // The body runs once even for an empty span: function 40h with CX = 0 cuts or extends the file
  // to the current position, and a loop tested at its top would skip that.
  do {
    const uint16_t n = uint16_t(std::min<size_t>(total - put, bytes_));
    ctx_.machine.mem().WriteBytes(buffer_, buf.subspan(put, n));
    Regs q;
    q.ax = 0x4000;
    q.bx = h;
    q.cx = n;
    q.ds = buffer_.segment;
    q.dx = buffer_.offset;
    q = Call(q);
    if (q.cf()) return DosError(q.ax);
    put = uint16_t(put + q.ax);
    if (q.ax < n) break;  // the disk is full
  } while (put < total);
  return DosError::None;
}

DosError DosFileApi::Delete(std::string_view name) {
  const std::optional<FarPtr> at = PutName(name);
  if (!at) return DosError::PathNotFound;
  const FarPtr p = *at;
  Regs q;
  q.ax = 0x4100;
  q.ds = p.segment;
  q.dx = p.offset;
  return Result(Call(q));
}

DosError DosFileApi::Seek(Handle h, int32_t offset, SeekFrom from, uint32_t& pos) {
  Regs q;
  q.ax = uint16_t(0x4200 | uint8_t(from));
  q.bx = h;
  // CX:DX holds the signed offset in two halves: -2 becomes CX = FFFFh, DX = FFFEh.
  q.cx = uint16_t(uint32_t(offset) >> 16);
  q.dx = uint16_t(offset);
  q = Call(q);
  if (!q.cf()) pos = (uint32_t(q.dx) << 16) | q.ax;
  return Result(q);
}

DosError DosFileApi::GetAttributes(std::string_view name, uint16_t& attr) {
  const std::optional<FarPtr> at = PutName(name);
  if (!at) return DosError::PathNotFound;
  const FarPtr p = *at;
  Regs q;
  q.ax = 0x4300;
  q.ds = p.segment;
  q.dx = p.offset;
  q = Call(q);
  if (!q.cf()) attr = q.cx;
  return Result(q);
}

DosError DosFileApi::Rename(std::string_view from, std::string_view to) {
  // The second name goes 128 bytes behind the first, since DOS reads both during the same call.
  const std::optional<FarPtr> from_at = PutName(from, 0), to_at = PutName(to, kNameBytes);
  if (!from_at || !to_at) return DosError::PathNotFound;
  const FarPtr a = *from_at, b = *to_at;
  Regs q;
  q.ax = 0x5600;
  q.ds = a.segment;
  q.dx = a.offset;
  q.es = b.segment;
  q.di = b.offset;
  return Result(Call(q));
}

DosError DosFileApi::CurrentDirectory(uint8_t drive, std::string& dir) {
  Regs q;
  q.ax = 0x4700;
  q.set_dl(drive);
  q.ds = buffer_.segment;
  q.si = buffer_.offset;
  q = Call(q);
  // Function 47h fills at most 64 bytes, its closing zero included.
  if (!q.cf()) dir = ctx_.machine.mem().ReadAsciiz(buffer_, 64);
  return Result(q);
}

uint8_t DosFileApi::CurrentDrive() {
  Regs q;
  q.ax = 0x1900;
  return Call(q).al();
}

void DosFileApi::WriteStdout(std::string_view text) {
  // Console text: a bare line feed ends a line, which on DOS is CR LF (as a
  // run-time's text-mode output writes it).
  std::string dos_text;
  dos_text.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "a\nb" becomes "a\r\nb", while a line feed that already follows a carriage return stays as
    // it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) dos_text.push_back('\r');
    dos_text.push_back(text[i]);
  }
  std::string_view rest = dos_text;
  uint16_t put = 0;
  while (!rest.empty()) {
    // Write takes no more than 65535 bytes in one call, so longer text is handed over in slices.
    const size_t n = std::min<size_t>(rest.size(), 0xFFFF);
    Write(kStdout, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rest.data()), n), put);
    rest.remove_prefix(n);
  }
}

std::optional<uint8_t> DosFileApi::ReadKey() {
  uint8_t c = 0;
  uint16_t got = 0;
  // End of input is a successful read of no bytes, so both the error and the count have to be
  // looked at.
  if (Read(kStdin, std::span<uint8_t>(&c, 1), got) != DosError::None || got == 0) return std::nullopt;
  return c;
}

}  // namespace pc::dosapi

namespace pc::dosapi {

DosError DosFileApi::Discard(Handle h, std::string_view name) {
  // The file is closed before it is deleted, and the delete is tried even if closing failed. The
  // error of the close is the one reported first.
  const DosError closed = Close(h);
  const DosError deleted = Delete(name);
  return closed != DosError::None ? closed : deleted;
}

// Works on the text alone, apart from asking DOS for the drive and directory. With C: current and
// WORK\OLD its directory, "../sub/./x.txt" becomes WORK\OLD\..\SUB\.\X.TXT and then
// C:\WORK\SUB\X.TXT.
std::string DosFileApi::FullName(std::string_view name) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  std::string s;
  for (char c : name) s += c == '/' ? '\\' : upper(c);
  uint8_t drive = 0;  // 1 = A:
  if (s.size() >= 2 && s[1] == ':') {
    drive = uint8_t(s[0] - 'A' + 1);
    s.erase(0, 2);
  } else {
    drive = uint8_t(CurrentDrive() + 1);
  }
  if (s.empty() || s[0] != '\\') {
    std::string dir;
    // A drive that gives no directory is treated as standing in its root.
    if (CurrentDirectory(drive, dir) != DosError::None) dir.clear();
    for (char& c : dir) c = upper(c);
    s = dir.empty() ? s : dir + "\\" + s;
  }
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find('\\', at);
    if (end == std::string::npos) end = s.size();
    const std::string part = s.substr(at, end - at);
    if (part == "..") {
      // A ".." above the root is dropped.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string full{char('A' + drive - 1), ':'};
  for (const std::string& part : parts) full += "\\" + part;
  return full;
}

bool DosFileApi::SameFile(std::string_view a, std::string_view b) {
  uint16_t attr = 0;
  // Only success matters here, the attributes are not used: two equal names of a file that does
  // not exist must not count as the same file.
  if (GetAttributes(a, attr) != DosError::None || GetAttributes(b, attr) != DosError::None) return false;
  return FullName(a) == FullName(b);
}

std::optional<uint8_t> DosFileApi::ReadConsoleKey() {
  Regs q;
  q.ax = 0x0800;
  // The result always holds a value, as AL is passed on whatever it contains.
  return Call(q).al();
}

}  // namespace pc::dosapi
