/*
 * Turns method calls into INT 21h requests: a method fills a fresh register set, passes it to Call
 * and takes the answer from the registers or from the transfer buffer. That buffer is shared, so a
 * later call overwrites what an earlier one left there, and results are copied out before a method
 * returns. Much of the file work goes to files_, which owns the upper part of the same buffer.
 * Methods that return an error code use 0 for success; those that fill registers themselves take
 * the code from AL when carry is set.
 */
#include "shell/dos.h"

#include <algorithm>

#include "pc/abi/bda.h"
#include "pc/abi/dos_layouts.h"

namespace shell {

namespace {
// Areas of the transfer buffer; the file API has the rest from kFiles on.
constexpr uint16_t kPath1 = 0x0000, kPath2 = 0x0100, kDta = 0x0200, kLine = 0x0280,
                   kExecBlock = 0x0380, kTail = 0x03A0, kFiles = 0x0400;

uint8_t Code(pc::dosapi::DosError e) { return uint8_t(e); }
}  // namespace

// The file API gets what lies behind the fixed areas: 1400h - 0400h = 1000h bytes from kFiles on.
Dos::Dos(pc::dos::ProgramContext& ctx, FarPtr buffer)
    : ctx_(ctx), m_(ctx.machine), buf_(buffer), files_(ctx, buffer.Plus(kFiles), kBufferBytes - kFiles) {
  m_.mem().Write8(buf_.Plus(kLine + 1), 0);  // no previous line yet
}

Regs Dos::Call(Regs q) { return ctx_.CallDos(q); }

// Keeps at most 255 characters, which with the zero byte fill the 256 bytes from kPath1 to kPath2.
// A longer name is cut without an error. The result points into the buffer and holds until the
// next string goes to the same offset.
FarPtr Dos::PutString(std::string_view s, uint16_t at) {
  const FarPtr p = buf_.Plus(at);
  m_.mem().WriteAsciiz(p, s.substr(0, 0xFF));
  return p;
}

// The function number goes to AH, so 39h becomes AX = 3900h.
uint8_t Dos::PathCall(uint8_t function, std::string_view name) {
  const FarPtr p = PutString(name, kPath1);
  Regs q;
  q.ax = uint16_t(function << 8);
  q.ds = p.segment;
  q.dx = p.offset;
  q = Call(q);
  return q.cf() ? q.al() : 0;
}

void Dos::Write(std::string_view text) { files_.WriteStdout(text); }

void Dos::WriteError(std::string_view text) {
  uint16_t put = 0;
  files_.Write(2, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), put);
}

std::string Dos::ReadLine() {
  const FarPtr line = buf_.Plus(kLine);
  // Byte 0 gives DOS the room for the text with its CR, so a line has at most 126 characters. DOS
  // puts the count in byte 1 and the text from byte 2 on.
  m_.mem().Write8(line, 127);
  Regs q;
  q.ax = 0x0A00;
  q.ds = line.segment;
  q.dx = line.offset;
  Call(q);
  const uint8_t n = m_.mem().Read8(line.Plus(1));
  std::string s(n, '\0');
  for (uint8_t i = 0; i < n; ++i) s[i] = char(m_.mem().Read8(line.Plus(2 + i)));
  return s;
}

uint8_t Dos::ReadKey() {
  Regs q;
  q.ax = 0x0800;
  return Call(q).al();
}

uint8_t Dos::ReadRawKey() {
  Regs q;
  q.ax = 0x0700;
  return Call(q).al();
}

uint8_t Dos::ReadConsoleKey() {
  uint16_t saved = 0;
  // The copy remembers what handle 0 stood for. When no copy can be made, nothing is swapped and
  // the key comes from handle 0 as it is.
  const bool swapped = Ok(Dup(0, saved));
  if (swapped) ForceDup(2, 0);
  Regs q;
  q.ax = 0x0700;
  const uint8_t key = Call(q).al();
  if (swapped) {
    // Handle 0 must get its old file back before the copy is closed, as the copy is the only way
    // back to it.
    ForceDup(saved, 0);
    Close(saved);
  }
  return key;
}

void Dos::CheckBreak() {
  Regs q;
  q.ax = 0x0B00;
  Call(q);
}

uint8_t Dos::CreateNew(std::string_view name, uint16_t& handle) {
  const FarPtr p = PutString(name, kPath1);
  Regs q;
  q.ax = 0x5B00;
  // CX = 0 asks for a file without special attributes. On an error `handle` keeps its old value.
  q.cx = 0;
  q.ds = p.segment;
  q.dx = p.offset;
  q = Call(q);
  if (q.cf()) return q.al();
  handle = q.ax;
  return 0;
}

// A write that follows this call appends to the file.
uint8_t Dos::SeekEnd(uint16_t handle) {
  uint32_t pos = 0;
  return Code(files_.Seek(handle, 0, pc::dosapi::SeekFrom::End, pos));
}

uint8_t Dos::GetFileStamp(uint16_t handle, uint16_t& time, uint16_t& date) {
  Regs q;
  q.ax = 0x5700;
  q.bx = handle;
  q = Call(q);
  if (q.cf()) return q.al();
  time = q.cx;
  date = q.dx;
  return 0;
}

uint8_t Dos::SetFileStamp(uint16_t handle, uint16_t time, uint16_t date) {
  Regs q;
  q.ax = 0x5701;
  q.bx = handle;
  q.cx = time;
  q.dx = date;
  q = Call(q);
  return q.cf() ? q.al() : 0;
}

std::optional<uint32_t> Dos::BytesLeft(uint16_t handle) {
  // A device has no length, yet a seek on it can succeed, so it is sorted out before the seeks.
  if (IsDevice(handle)) return std::nullopt;
  using pc::dosapi::SeekFrom;
  uint32_t at = 0, end = 0, back = 0;
  // Notes the position, finds the end, then goes back, so the caller's next read is not disturbed.
  if (!Ok(Code(files_.Seek(handle, 0, SeekFrom::Current, at))) || !Ok(Code(files_.Seek(handle, 0, SeekFrom::End, end))) ||
      !Ok(Code(files_.Seek(handle, int32_t(at), SeekFrom::Start, back))))
    return std::nullopt;
  // At position 100 of a 300-byte file this gives 200. A position past the end gives 0, where the
  // plain subtraction would wrap round.
  return end > at ? end - at : 0;
}

bool Dos::IsDevice(uint16_t handle) {
  Regs q;
  q.ax = 0x4400;
  q.bx = handle;
  q = Call(q);
  // A handle that DOS refuses counts as no device.
  return !q.cf() && (q.dx & 0x80);
}

// The copy shares the file position with the original, so reading through one moves the other.
uint8_t Dos::Dup(uint16_t handle, uint16_t& copy) {
  Regs q;
  q.ax = 0x4500;
  q.bx = handle;
  q = Call(q);
  if (q.cf()) return q.al();
  copy = q.ax;
  return 0;
}

// DOS first closes whatever `target` had open, so a caller who needs that again must Dup it
// beforehand.
uint8_t Dos::ForceDup(uint16_t handle, uint16_t target) {
  Regs q;
  q.ax = 0x4600;
  q.bx = handle;
  q.cx = target;
  q = Call(q);
  return q.cf() ? q.al() : 0;
}

Dos::Date Dos::GetDate() {
  Regs q;
  q.ax = 0x2A00;
  q = Call(q);
  // DOS returns the year in CX, the month in DH, the day in DL and the weekday in AL, with 0 for
  // Sunday.
  return Date{q.cx, q.dh(), q.dl(), q.al()};
}

Dos::Time Dos::GetTime() {
  Regs q;
  q.ax = 0x2C00;
  q = Call(q);
  return Time{q.ch(), q.cl(), q.dh(), q.dl()};
}

bool Dos::SetDate(const Date& d) {
  Regs q;
  q.ax = 0x2B00;
  q.cx = d.year;
  q.set_dh(d.month);
  q.set_dl(d.day);
  // This function answers in AL, not in carry: 0 when the date was taken, FFh when it was not
  // valid. The weekday is not passed on.
  return Call(q).al() == 0;
}

bool Dos::SetTime(const Time& t) {
  Regs q;
  q.ax = 0x2D00;
  q.set_ch(t.hour);
  q.set_cl(t.minute);
  q.set_dh(t.second);
  q.set_dl(t.hundredths);
  return Call(q).al() == 0;
}

uint8_t Dos::Open(std::string_view name, uint8_t mode, uint16_t& handle) {
  return Code(files_.Open(name, pc::dosapi::OpenMode(mode), handle));
}

uint8_t Dos::Create(std::string_view name, uint16_t& handle) { return Code(files_.Create(name, handle)); }

uint8_t Dos::Read(uint16_t handle, std::vector<uint8_t>& out, uint16_t max) {
  // The vector is sized before the read because its length is the number of bytes asked for.
  // Afterwards it shrinks to what arrived; success with an empty vector means the end of the file.
  out.resize(max);
  uint16_t got = 0;
  const uint8_t err = Code(files_.Read(handle, out, got));
  out.resize(err == 0 ? got : 0);
  return err;
}

uint8_t Dos::WriteFile(uint16_t handle, const uint8_t* data, uint16_t n) {
  uint16_t put = 0;
  const uint8_t err = Code(files_.Write(handle, std::span<const uint8_t>(data, n), put));
  if (err != 0) return err;
  return put == n ? 0 : 0x1D;  // a short write: the disk is full
}

void Dos::Close(uint16_t handle) { files_.Close(handle); }

uint8_t Dos::Delete(std::string_view name) { return Code(files_.Delete(name)); }

uint8_t Dos::Rename(std::string_view from, std::string_view to) { return Code(files_.Rename(from, to)); }

uint8_t Dos::GetAttributes(std::string_view name, uint16_t& attr) {
  return Code(files_.GetAttributes(name, attr));
}

void Dos::SetDta() {
  const FarPtr dta = buf_.Plus(kDta);
  Regs set;
  set.ax = 0x1A00;
  set.ds = dta.segment;
  set.dx = dta.offset;
  Call(set);
}

DirEntry Dos::ReadDta() const {
  const pc::Memory& mem = m_.mem();
  const FarPtr dta = buf_.Plus(kDta);
  DirEntry e;
  e.attr = mem.Read8(dta.Plus(0x15));
  e.time = mem.Read16(dta.Plus(0x16));
  e.date = mem.Read16(dta.Plus(0x18));
  e.size = mem.Read32(dta.Plus(0x1A));
  // A name has at most 8 + 1 + 3 characters, and its zero byte makes 13.
  e.name = mem.ReadAsciiz(dta.Plus(0x1E), 13);
  return e;
}

// `attrs` adds hidden, system or directory entries to the ordinary files instead of selecting only
// them, so callers have to look at e.attr as well.
uint8_t Dos::FindFirst(std::string_view pattern, uint8_t attrs, DirEntry& e) {
  SetDta();
  const FarPtr p = PutString(pattern, kPath1);
  Regs q;
  q.ax = 0x4E00;
  q.cx = attrs;
  q.ds = p.segment;
  q.dx = p.offset;
  q = Call(q);
  if (q.cf()) return q.al();
  e = ReadDta();
  return 0;
}

// Goes on from the search state that FindFirst left in the DTA. Only one search can run at a time:
// another FindFirst in between replaces that state.
uint8_t Dos::FindNext(DirEntry& e) {
  SetDta();
  Regs q;
  q.ax = 0x4F00;
  q = Call(q);
  if (q.cf()) return q.al();
  e = ReadDta();
  return 0;
}

uint8_t Dos::MkDir(std::string_view name) { return PathCall(0x39, name); }
uint8_t Dos::RmDir(std::string_view name) { return PathCall(0x3A, name); }
uint8_t Dos::ChDir(std::string_view name) { return PathCall(0x3B, name); }

uint8_t Dos::TrueName(std::string_view name, std::string& full) {
  const FarPtr p = PutString(name, kPath1);
  Regs q;
  q.ax = 0x6000;
  q.ds = p.segment;
  q.si = p.offset;
  // The answer goes to kPath2, apart from the name being resolved at kPath1.
  q.es = buf_.segment;
  q.di = uint16_t(buf_.offset + kPath2);
  q = Call(q);
  if (q.cf()) return q.al();
  full = m_.mem().ReadAsciiz(buf_.Plus(kPath2), 128);
  return 0;
}

uint8_t Dos::GetCwd(uint8_t drive, std::string& dir) { return Code(files_.CurrentDirectory(drive, dir)); }

uint8_t Dos::CurrentDrive() { return files_.CurrentDrive(); }
// Drives count from 0 = A: here, but from 1 = A: in FreeBytes and GetCwd. No failure is reported;
// compare CurrentDrive afterwards to learn whether the drive was taken.
void Dos::SetDrive(uint8_t drive) {
  Regs q;
  q.ax = 0x0E00;
  q.set_dl(drive);
  Call(q);
}

std::optional<uint32_t> Dos::FreeBytes(uint8_t drive) {
  Regs q;
  q.ax = 0x3600;
  q.set_dl(drive);
  q = Call(q);
  // An invalid drive shows as AX = FFFFh, not as carry.
  if (q.ax == 0xFFFF) return std::nullopt;
  // Sectors per cluster times free clusters times bytes per sector: 8 * 1000 * 512 = 4,096,000.
  // The cast makes the product 32 bits wide.
  return uint32_t(q.ax) * q.bx * q.cx;
}

// Comes back when the program has ended. A 0 says only that it was started; how it ended is for
// ExitCode to tell.
uint8_t Dos::Exec(std::string_view path, std::string_view tail, uint16_t env_segment) {
  pc::Memory& mem = m_.mem();
  const FarPtr p = PutString(path, kPath1);
  const FarPtr t = buf_.Plus(kTail);
  const std::string cut(tail.substr(0, 126));
  mem.Write8(t, uint8_t(cut.size()));
  for (size_t i = 0; i < cut.size(); ++i) mem.Write8(t.Plus(int32_t(1 + i)), uint8_t(cut[i]));
  mem.Write8(t.Plus(int32_t(1 + cut.size())), 0x0D);
  const FarPtr block = buf_.Plus(kExecBlock);
  // With env_segment 0 DOS gives the program a copy of the caller's environment.
  pc::abi::WriteExecBlock(mem, block, env_segment, t, FarPtr{}, FarPtr{});
  Regs q;
  q.ax = 0x4B00;
  q.ds = p.segment;
  q.dx = p.offset;
  q.es = block.segment;
  q.bx = block.offset;
  q = Call(q);
  return q.cf() ? q.al() : 0;
}

// DOS hands the code out once, so call this once, straight after a successful Exec.
uint8_t Dos::ExitCode(bool* by_break) {
  Regs q;
  q.ax = 0x4D00;
  q = Call(q);
  if (by_break) *by_break = q.ah() == 1;
  return q.al();
}

uint16_t Dos::CurrentPsp() {
  Regs q;
  q.ax = 0x6200;
  return Call(q).bx;
}

void Dos::SetVector(uint8_t n, FarPtr handler) {
  Regs q;
  // The vector number goes to AL: 23h gives AX = 2523h.
  q.ax = uint16_t(0x2500 | n);
  q.ds = handler.segment;
  q.dx = handler.offset;
  Call(q);
}

std::pair<uint8_t, uint8_t> Dos::Version() {
  Regs q;
  q.ax = 0x3000;
  q = Call(q);
  // Major version first, then minor.
  return {q.al(), q.ah()};
}

void Dos::Terminate(uint8_t code) {
  Regs q;
  q.ax = uint16_t(0x4C00 | code);
  Call(q);
  // Function 4Ch does not come back, so this line is reached only if DOS failed to end the
  // program.
  m_.Fault("command interpreter: DOS did not end the program");
}

}  // namespace shell
