// Console input and output: functions 01h-0Ch, the CON device, Ctrl-C.
// Keys come from INT 16h; while DOS waits for one it calls INT 28h on every
// poll (with InDOS = 1, so resident programs know DOS is idle). Output goes
// to standard output, which is CON (INT 10h teletype) unless redirected.
#include "pc/abi/bda.h"
#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

constexpr uint8_t kCtrlC = 0x03, kBackspace = 0x08, kTab = 0x09, kCr = 0x0D, kLf = 0x0A,
                  kEsc = 0x1B, kBell = 0x07, kEof = 0x1A;
constexpr uint16_t kByteBuffer = kScratch + 0x1B0;  // one byte for redirected standard input

bool StdIsCon(Dos& d, uint16_t handle) {
  const std::optional<int> sft = d.SftOf(handle);
  return !sft || d.File(*sft)->device == Device::Con;
}

}  // namespace

std::optional<uint16_t> Dos::PeekKey(Regs& r) {
  Regs q = r;
  q.ax = 0x0100;
  machine().Int(0x16, q);
  if (q.zf()) return std::nullopt;
  return q.ax;
}

uint16_t Dos::ReadKeyWord(Regs& r, bool idle_calls) {
  for (;;) {
    // A key typed while the calls below ran (a resident program's pop-up
    // there can take seconds) moves the BIOS buffer's tail: look again
    // before waiting for the next event, which may never come.
    const uint16_t tail = mem().Read16(bda::At(bda::kKbdTail));
    if (PeekKey(r)) {
      Regs q = r;
      q.ax = 0x0000;
      machine().Int(0x16, q);
      return q.ax;
    }
    if (idle_calls) {
      Regs q = r;
      machine().Int(0x28, q);
    }
    if (mem().Read16(bda::At(bda::kKbdTail)) != tail) continue;
    machine().WaitForEvent();
  }
}

void Dos::ConOut(Regs& r, uint8_t ch) {
  if (ch == kTab) {
    do ConOut(r, ' ');
    while (con_column % 8 != 0);
    return;
  }
  Regs q = r;
  q.ax = uint16_t(0x0E00 | ch);
  q.bx = uint16_t((mem().Read8(bda::At(bda::kActivePage)) << 8) | 0x07);
  machine().Int(0x10, q);
  if (ch == kCr) con_column = 0;
  else if (ch == kBackspace) con_column = con_column ? uint16_t(con_column - 1) : 0;
  else if (ch >= 0x20) ++con_column;
}

void Dos::StdoutChar(Regs& r, uint8_t ch) {
  if (StdIsCon(*this, 1)) return ConOut(r, ch);
  const char c = char(ch);
  WriteHandleBytes(r, 1, std::string_view(&c, 1));
}

void Dos::CtrlC(Regs& r) {
  for (uint8_t c : {uint8_t('^'), uint8_t('C'), kCr, kLf}) ConOut(r, c);
  con_pending_.clear();
  Regs q = r;
  q.set_cf(false);
  const uint16_t sp = q.sp;
  machine().Int(0x23, q);
  bool end = q.cf();
  if (q.sp == uint16_t(sp - 2)) end = (machine().Pop16(q) & flag::Carry) != 0;  // RETF: flags left
  if (end && current_psp_ != root_psp_) Terminate(0, ExitType::CtrlC);
}

// Ctrl-C, or the empty key word the BIOS stores for Ctrl-Break.
bool IsBreak(uint16_t key) { return uint8_t(key) == kCtrlC || key == 0x0000; }

void Dos::PollBreak(Regs& r) {
  const std::optional<uint16_t> k = PeekKey(r);
  if (!k || !IsBreak(*k)) return;
  Regs q = r;
  q.ax = 0x0000;
  machine().Int(0x16, q);
  CtrlC(r);
}

uint8_t Dos::StdinChar(Regs& r, bool echo, bool check_break) {
  if (!StdIsCon(*this, 0)) {
    uint16_t got = 0;
    ReadHandle(r, 0, FarPtr{kKernelSegment, kByteBuffer}, 1, got);
    const uint8_t ch = got ? mem().Read8(FarPtr{kKernelSegment, kByteBuffer}) : kEof;
    if (echo) StdoutChar(r, ch);
    return ch;
  }
  for (;;) {
    if (pending_scan) {
      const uint8_t scan = *pending_scan;
      pending_scan.reset();
      return scan;
    }
    const uint16_t key = ReadKeyWord(r, true);
    uint8_t ch = uint8_t(key);
    if (check_break && IsBreak(key)) {
      CtrlC(r);
      continue;
    }
    if (key == 0x0000) ch = kCtrlC;  // Ctrl-Break where nobody checks: a Ctrl-C character
    else if (ch == 0x00) pending_scan = uint8_t(key >> 8);
    if (echo && ch != 0) StdoutChar(r, ch);
    return ch;
  }
}

void Dos::ReadLine(Regs& r, size_t max_chars, std::string& line, std::string_view templ) {
  line.clear();
  if (!StdIsCon(*this, 0)) {
    for (;;) {
      const uint8_t ch = StdinChar(r, false, false);
      if (ch == kCr || ch == kEof) return;
      if (ch == kLf) continue;
      if (line.size() < max_chars) line += char(ch);
    }
  }
  pending_scan.reset();
  for (;;) {
    const uint16_t key = ReadKeyWord(r, true);
    const uint8_t ch = uint8_t(key);
    if (IsBreak(key)) {
      CtrlC(r);
      line.clear();
      continue;
    }
    if (ch == 0x00 || (ch == 0xE0 && (key >> 8) != 0)) {
      // F1 and Right copy one character of the template, F3 the rest of it.
      const uint8_t scan = uint8_t(key >> 8);
      const size_t want = scan == 0x3D ? templ.size() : (scan == 0x3B || scan == 0x4D) ? line.size() + 1 : 0;
      while (line.size() < want && line.size() < templ.size() && line.size() < max_chars) {
        const uint8_t c = uint8_t(templ[line.size()]);
        line += char(c);
        if (c < 0x20) {
          ConOut(r, '^');
          ConOut(r, uint8_t(c + 0x40));
        } else {
          ConOut(r, c);
        }
      }
      continue;
    }
    if (ch == kCr) {
      ConOut(r, kCr);
      return;
    }
    if (ch == kBackspace) {
      if (!line.empty()) {
        const bool control = uint8_t(line.back()) < 0x20;
        line.pop_back();
        for (int i = 0; i < (control ? 2 : 1); ++i)
          for (uint8_t c : {kBackspace, uint8_t(' '), kBackspace}) ConOut(r, c);
      }
      continue;
    }
    if (ch == kEsc) {
      for (uint8_t c : {uint8_t('\\'), kCr, kLf}) ConOut(r, c);
      line.clear();
      continue;
    }
    if (line.size() >= max_chars) {
      ConOut(r, kBell);
      continue;
    }
    line += char(ch);
    if (ch < 0x20) {
      ConOut(r, '^');
      ConOut(r, uint8_t(ch + 0x40));
    } else {
      ConOut(r, ch);
    }
  }
}

namespace {

// 01h: read a character with echo (Ctrl-C checked) into AL.
void ReadEcho(Dos& d, Regs& r) { r.set_al(d.StdinChar(r, true, true)); }

// 02h: write the character in DL.
void WriteChar(Dos& d, Regs& r) {
  d.StdoutChar(r, r.dl());
  d.PollBreak(r);
  r.set_al(r.dl());
}

// 03h: a character from the standard auxiliary device (handle 3) into AL;
// none there is 1Ah, the end of a file. 04h/05h: DL to the standard
// auxiliary device and the standard printer (handle 4).
void AuxInput(Dos& d, Regs& r) {
  uint16_t got = 0;
  const FarPtr at{kKernelSegment, kByteBuffer};
  if (d.ReadHandle(r, 3, at, 1, got) != DosError::None || got == 0) return r.set_al(0x1A);
  r.set_al(d.mem().Read8(at));
}

void AuxOutput(Dos& d, Regs& r) {
  const char c = char(r.dl());
  d.WriteHandleBytes(r, 3, std::string_view(&c, 1));
  d.PollBreak(r);
}

void PrinterOutput(Dos& d, Regs& r) {
  const char c = char(r.dl());
  const FarPtr at{kKernelSegment, kByteBuffer};
  d.mem().Write8(at, uint8_t(c));
  uint16_t put = 0;
  d.WriteHandle(r, 4, at, 1, put);
  d.PollBreak(r);
}

// 06h: direct console I/O: DL = FFh reads a character if one is ready
// (ZF set when none), any other DL is written.
void DirectIo(Dos& d, Regs& r) {
  if (r.dl() != 0xFF) {
    d.StdoutChar(r, r.dl());
    r.set_al(r.dl());
    return;
  }
  if (!d.pending_scan && StdIsCon(d, 0) && !d.PeekKey(r)) {
    r.set_al(0);
    r.set_zf(true);
    return;
  }
  r.set_al(d.StdinChar(r, false, false));
  r.set_zf(false);
}

// 07h: read a character without echo or Ctrl-C check.
void ReadRaw(Dos& d, Regs& r) { r.set_al(d.StdinChar(r, false, false)); }

// 08h: read a character without echo (Ctrl-C checked).
void ReadNoEcho(Dos& d, Regs& r) { r.set_al(d.StdinChar(r, false, true)); }

// 09h: write the '$'-terminated string at DS:DX.
void WriteString(Dos& d, Regs& r) {
  FarPtr p{r.ds, r.dx};
  for (uint32_t n = 0; n < 0xFFFF; ++n, p = p.Plus(1)) {
    const uint8_t c = d.mem().Read8(p);
    if (c == '$') break;
    d.StdoutChar(r, c);
  }
  d.PollBreak(r);
  r.set_al('$');
}

// 0Ah: buffered line input into DS:DX (byte 0 = size, byte 1 = count returned).
void ReadBuffered(Dos& d, Regs& r) {
  const FarPtr buf{r.ds, r.dx};
  const uint8_t size = d.mem().Read8(buf);
  if (size == 0) return;
  // What the buffer holds already is the template for the editing keys.
  std::string templ;
  const uint8_t old = d.mem().Read8(buf.Plus(1));
  if (old < size)
    for (uint8_t i = 0; i < old; ++i) templ += char(d.mem().Read8(buf.Plus(2 + i)));
  std::string line;
  d.ReadLine(r, size_t(size - 1), line, templ);
  d.mem().Write8(buf.Plus(1), uint8_t(line.size()));
  d.mem().WriteBytes(buf.Plus(2), std::span<const uint8_t>(
                                      reinterpret_cast<const uint8_t*>(line.data()), line.size()));
  d.mem().Write8(buf.Plus(2 + int32_t(line.size())), kCr);
}

// 0Bh: input status: AL = FFh when a character is ready.
void InputStatus(Dos& d, Regs& r) {
  bool ready = d.pending_scan.has_value();
  if (!ready) {
    // Ctrl-C is looked for on the console even when standard input is
    // redirected: a program reading a file can still be stopped.
    std::optional<uint16_t> k = d.PeekKey(r);
    if (k && IsBreak(*k)) {
      d.PollBreak(r);
      k = d.PeekKey(r);
    }
    ready = !StdIsCon(d, 0) || k.has_value();
  }
  r.set_al(ready ? 0xFF : 0x00);
}

// 0Ch: flush the keyboard buffer, then run input function AL (01h, 06h, 07h, 08h, 0Ah).
void FlushAndRead(Dos& d, Regs& r) {
  d.pending_scan.reset();
  while (d.PeekKey(r)) {
    Regs q = r;
    q.ax = 0x0000;
    d.machine().Int(0x16, q);
  }
  switch (r.al()) {
    case 0x01: return ReadEcho(d, r);
    case 0x06: return DirectIo(d, r);
    case 0x07: return ReadRaw(d, r);
    case 0x08: return ReadNoEcho(d, r);
    case 0x0A: return ReadBuffered(d, r);
    default: r.set_al(0); return;
  }
}

}  // namespace

void AddConsoleServices(ServiceTable& t) {
  t[0x01] = ReadEcho;
  t[0x02] = WriteChar;
  t[0x03] = AuxInput;
  t[0x04] = AuxOutput;
  t[0x05] = PrinterOutput;
  t[0x06] = DirectIo;
  t[0x07] = ReadRaw;
  t[0x08] = ReadNoEcho;
  t[0x09] = WriteString;
  t[0x0A] = ReadBuffered;
  t[0x0B] = InputStatus;
  t[0x0C] = FlushAndRead;
}

}  // namespace pc::dos
