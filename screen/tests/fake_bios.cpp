/*
 * Answers the video, keyboard and DOS interrupts of a program under test by pointing vectors of a
 * simulated machine at C++ handlers. The constructor installs the handlers and puts the machine in
 * an 80x25 colour text mode. Handlers and direct helpers work on the same BIOS data area and video
 * memory, so a test can prepare the screen through a helper and see it through an interrupt, or
 * the reverse. Other answers come from plain fields the test sets, and logs and counters record
 * what was called.
 */
#include "screen/tests/fake_bios.h"

#include "pc/abi/bda.h"

namespace screen::testing {

namespace bda = pc::bda;

namespace {
constexpr uint16_t kPageBytes = 0x1000;
// Keyboard polls without a key before the test is declared stuck.
constexpr int kMaxEmptyPolls = 1000;
}  // namespace

FakeBios::FakeBios() {
  // The stack top 0800:FFF0 is linear 0x17FF0, below the program's segment at linear 0x20000, so
  // the two do not overlap.
  regs.ss = 0x0800;
  regs.sp = 0xFFF0;
  regs.cs = 0x2000;
  regs.ip = 0x0100;
  m.mem().Write8(pc::FarPtr{0xF000, 0xFF53}, pc::kIretOpcode);
  const pc::FarPtr iret{0xF000, 0xFF53};
  // Fills the whole table first, and the SetVector calls below then replace single entries. Run
  // after them, this loop would wipe the handlers out. An interrupt left without a handler returns
  // at once through the IRET byte.
  for (int v = 0; v < 256; ++v) m.SetVector(uint8_t(v), iret);
  m.SetVector(0x10, bios_.Add("video", [this](pc::Regs& r) { return Video(r); }));
  m.SetVector(0x16, bios_.Add("keyboard", [this](pc::Regs& r) { return Keyboard(r); }));
  m.SetVector(0x21, bios_.Add("dos", [this](pc::Regs& r) { return Dos(r); }));
  m.SetVector(0x11, bios_.Add("equipment", [this](pc::Regs& r) {
    r.ax = m.mem().Read16(bda::At(bda::kEquipment));
    return pc::Exit::Iret();
  }));
  m.SetVector(0x28, bios_.Add("idle", [this](pc::Regs&) {
    ++idle_calls;
    return pc::Exit::Iret();
  }));
  m.SetVector(0x23, bios_.Add("ctrl-c", [this](pc::Regs&) {
    ++ctrl_c_calls;
    return pc::Exit::Iret();
  }));
  m.mem().Write16(bda::At(bda::kEquipment), 0x0020);  // 80x25 colour
  m.mem().Write16(bda::At(bda::kCursorShape), 0x0607);
  SetTextMode(3);
}

// Writes only the BIOS data area: screen cells, cursor positions and cursor shape keep their
// values.
void FakeBios::SetTextMode(uint8_t mode, uint8_t columns, uint8_t rows) {
  pc::Memory& mem = m.mem();
  mem.Write8(bda::At(bda::kVideoMode), mode);
  mem.Write16(bda::At(bda::kColumns), columns);
  mem.Write16(bda::At(bda::kPageStart), 0);
  mem.Write8(bda::At(bda::kActivePage), 0);
  mem.Write16(bda::At(bda::kCrtcPort), mode == 7 ? 0x3B4 : 0x3D4);
  mem.Write8(bda::At(bda::kRowsMinus1), uint8_t(rows - 1));
  if (mode == 7) mem.Write16(bda::At(bda::kEquipment), 0x0030);
}

void FakeBios::SetCursor(uint8_t row, uint8_t column, uint8_t page) {
  // Each page has its own word with the row in the high byte: row 2, column 5 on page 1 stores
  // 0x0205 two bytes past kCursorPos.
  m.mem().Write16(bda::At(uint16_t(bda::kCursorPos + 2 * page)), uint16_t((row << 8) | column));
}

uint16_t FakeBios::Segment() const {
  const pc::Memory& mem = m.mem();
  if (mem.Read8(bda::At(bda::kVideoMode)) == 7) return 0xB000;
  // The page start counts bytes and a segment step is 16 bytes, so a page start of 0x1000 gives
  // 0xB900.
  return uint16_t(0xB800 + (mem.Read16(bda::At(bda::kPageStart)) >> 4));
}

uint8_t FakeBios::CharAt(int row, int column) const {
  const int cols = m.mem().Read16(bda::At(bda::kColumns));
  // A cell is two bytes, character then attribute: row 1, column 2 at 80 columns lies at (80 + 2)
  // * 2 = 164. The column is not checked, so column 80 gives the first cell of the next row.
  return m.mem().Read8(pc::FarPtr{Segment(), uint16_t((row * cols + column) * 2)});
}

uint8_t FakeBios::AttrAt(int row, int column) const {
  const int cols = m.mem().Read16(bda::At(bda::kColumns));
  return m.mem().Read8(pc::FarPtr{Segment(), uint16_t((row * cols + column) * 2 + 1)});
}

std::string FakeBios::RowText(int row, int from, int count) const {
  const int cols = m.mem().Read16(bda::At(bda::kColumns));
  // A negative count means up to the row's end: from 70 at 80 columns gives 10 characters.
  if (count < 0) count = cols - from;
  std::string s;
  for (int c = from; c < from + count; ++c) s.push_back(char(CharAt(row, c)));
  return s;
}

void FakeBios::FillScreen(uint8_t c, uint8_t attr) {
  // Covers 50 rows of 80 whatever the mode. That is 8000 bytes, so with pages of kPageBytes it
  // also overwrites most of the following page.
  for (int i = 0; i < 80 * 50; ++i) {
    m.mem().Write8(pc::FarPtr{Segment(), uint16_t(2 * i)}, c);
    m.mem().Write8(pc::FarPtr{Segment(), uint16_t(2 * i + 1)}, attr);
  }
}

void FakeBios::StartTicks() {
  struct Tick {
    static void Next(pc::Machine& mm, pc::Cycles at) {
      mm.scheduler().At(at, [&mm, at] {
        const pc::FarPtr count = bda::At(bda::kTickCount);
        mm.mem().Write32(count, mm.mem().Read32(count) + 1);
        // The next tick is planned from this one's due time, not from the current time, so ticks
        // do not drift. Nothing ends the chain, and a second StartTicks call would add another
        // that counts alongside it.
        Next(mm, at + pc::kTickCycles);
      });
    }
  };
  Tick::Next(m, m.Now() + pc::kTickCycles / 3);
}

void FakeBios::BiosScroll(bool up, const pc::Regs& r) {
  const int cols = m.mem().Read16(bda::At(bda::kColumns));
  const int top = r.ch(), left = r.cl(), bottom = r.dh(), right = r.dl();
  const int height = bottom - top + 1;
  // Zero lines, or more than the window holds, becomes the full height, which blanks every row of
  // the window.
  const int lines = (r.al() == 0 || r.al() > height) ? height : r.al();
  pc::Memory& mem = m.mem();
  auto cell = [&](int row, int col) { return pc::FarPtr{Segment(), uint16_t((row * cols + col) * 2)}; };
  for (int k = 0; k < height; ++k) {
    // Rows are taken in the direction that reads a source before it is overwritten. Scrolling rows
    // 5 to 9 up by 2 copies 7 to 5, 8 to 6 and 9 to 7, then blanks 8 and 9.
    const int row = up ? top + k : bottom - k;
    const int from = up ? row + lines : row - lines;
    const bool blank = up ? from > bottom : from < top;
    for (int col = left; col <= right; ++col)
      mem.Write16(cell(row, col), blank ? uint16_t(0x20 | (r.bh() << 8)) : mem.Read16(cell(from, col)));
  }
}

pc::Exit FakeBios::Video(pc::Regs& r) {
  // Logged before the switch because handlers change AX: function 0Fh in mode 3 at 80 columns
  // would otherwise show as 0x5003.
  video_calls.push_back(r.ax);
  pc::Memory& mem = m.mem();
  const uint16_t cursor_at = uint16_t(bda::kCursorPos + 2 * r.bh());
  switch (r.ah()) {
    // The default argument brings the rows back to 25, undoing a font load's 43 or 50.
    case 0x00: SetTextMode(uint8_t(r.al() & 0x7F), r.al() <= 1 ? 40 : 80); break;
    case 0x01: mem.Write16(bda::At(bda::kCursorShape), r.cx); break;
    case 0x02: mem.Write16(bda::At(cursor_at), r.dx); break;
    case 0x03:
      r.dx = mem.Read16(bda::At(cursor_at));
      r.cx = mem.Read16(bda::At(bda::kCursorShape));
      break;
    case 0x05:
      mem.Write8(bda::At(bda::kActivePage), r.al());
      mem.Write16(bda::At(bda::kPageStart), uint16_t(r.al() * kPageBytes));
      break;
    case 0x06:
    case 0x07: BiosScroll(r.ah() == 0x06, r); break;
    case 0x08: {
      const uint16_t pos = mem.Read16(bda::At(cursor_at));
      r.ax = mem.Read16(pc::FarPtr{Segment(), uint16_t(((pos >> 8) * mem.Read16(bda::At(bda::kColumns)) + (pos & 0xFF)) * 2)});
      break;
    }
    case 0x09: {
      const uint16_t pos = mem.Read16(bda::At(cursor_at));
      const int cols = mem.Read16(bda::At(bda::kColumns));
      // The cursor stays where it was, and a count past the row's end runs on into the next row
      // because the offset is linear.
      for (int i = 0; i < r.cx; ++i)
        mem.Write16(pc::FarPtr{Segment(), uint16_t(((pos >> 8) * cols + (pos & 0xFF) + i) * 2)},
                    uint16_t(r.al() | (r.bl() << 8)));
      break;
    }
    // The text is only collected; neither video memory nor the cursor changes.
    case 0x0E: teletype.push_back(char(r.al())); break;
    case 0x0F:
      r.set_al(mem.Read8(bda::At(bda::kVideoMode)));
      r.set_ah(uint8_t(mem.Read16(bda::At(bda::kColumns))));
      r.set_bh(mem.Read8(bda::At(bda::kActivePage)));
      break;
    case 0x11: {
      const bool vga = active_code == 7 || active_code == 8;
      // The data area holds rows minus one: the 8x8 font gives 50 rows on codes 7 and 8 and 43 on
      // others, while any other font load gives 25.
      mem.Write8(bda::At(bda::kRowsMinus1), r.al() == 0x12 ? (vga ? 49 : 42) : 24);
      break;
    }
    case 0x12:
      // With ega_info off BL stays 0x10, which tells the caller that the function is unknown.
      if (r.bl() == 0x10 && ega_info) {
        r.set_bh(ega_monitor);
        r.set_bl(3);
        r.cx = 0x0009;
      }
      break;
    case 0x1A:
      // AL coming back as 0x1A marks the function as supported; with display_combination off it
      // stays 0.
      if (r.al() == 0 && display_combination) {
        r.set_al(0x1A);
        r.set_bl(active_code);
        r.set_bh(alternate_code);
      }
      break;
    case 0xFE:
      if (shadow_segment) r.es = *shadow_segment;
      break;
    default: break;
  }
  return pc::Exit::Iret();
}

pc::Exit FakeBios::Keyboard(pc::Regs& r) {
  switch (r.ah()) {
    case 0x00:
      if (keys.empty()) m.Fault("test BIOS: read a key with none typed");
      r.ax = keys.front();
      keys.pop_front();
      return pc::Exit::Iret();
    case 0x01:
      r.set_zf(keys.empty());
      if (keys.empty()) {
        // Counts empty polls in a row, since a key found by this function resets it: 1000 are
        // allowed and the next one faults.
        if (++empty_polls_ > kMaxEmptyPolls) m.Fault("test BIOS: waiting for a key none will type");
      } else {
        empty_polls_ = 0;
        r.ax = keys.front();
      }
      // RETF 2 drops the flags the interrupt pushed, so the caller sees the new ZF; an IRET would
      // restore the old one.
      return pc::Exit::Retf2();
    case 0x02: r.set_al(m.mem().Read8(bda::At(bda::kShiftFlags))); return pc::Exit::Iret();
    default: return pc::Exit::Iret();
  }
}

pc::Exit FakeBios::Dos(pc::Regs& r) {
  switch (r.ah()) {
    case 0x02: dos_output.push_back(char(r.dl())); break;
    case 0x25: m.SetVector(r.al(), pc::FarPtr{r.ds, r.dx}); break;
    case 0x35: {
      const pc::FarPtr v = m.Vector(r.al());
      r.es = v.segment;
      r.bx = v.offset;
      break;
    }
    case 0x48:
      // Sizes are in paragraphs. A request for 0xFFFF is refused, and BX then reports what is
      // left, 0x6000 on a fresh arena; the 32-bit sum cannot wrap round and pass.
      if (uint32_t(next_free_segment) + r.bx > memory_limit_segment) {
        r.bx = uint16_t(memory_limit_segment - next_free_segment);
        r.ax = 0x0008;
        r.set_cf(true);
      } else {
        r.ax = next_free_segment;
        next_free_segment = uint16_t(next_free_segment + r.bx);
        r.set_cf(false);
      }
      return pc::Exit::Retf2();
    // Reports success but gives nothing back: next_free_segment only grows.
    case 0x49: r.set_cf(false); return pc::Exit::Retf2();
    // Records the code and returns to the caller, so the program's code runs on after its exit
    // call.
    case 0x4C: exit_code = r.al(); break;
    default: break;
  }
  return pc::Exit::Iret();
}

bool TestHeap::Allocate(uint32_t bytes, pc::FarPtr& out) {
  if (used + bytes > capacity_) return false;
  out = pc::FarPtr{next_, 0};
  // Rounds up to whole paragraphs while `used` counts the bytes asked for: 17 bytes advance the
  // segment by 2 but `used` by 17. A zero-byte request succeeds without advancing, so the next
  // block gets the same address.
  next_ = uint16_t(next_ + (bytes + 15) / 16);
  used += bytes;
  return true;
}

}  // namespace screen::testing
