/*
 * Simulates the PC the window tests run on: a heap with failures on demand, BIOS interrupt
 * handlers, ports, and helpers that read or paint text cells. The TestPc constructor installs the
 * handlers and devices, sets up a colour text mode and gives the heap to the screen code. Tests
 * then work through scr and compare cells, while the heap's counters show lost blocks and wrong
 * frees. The cell helpers take their segment and size from scr.state, so that state must be filled
 * in before they are used.
 */
#include "windows/tests/test_pc.h"

#include "pc/abi/bda.h"

namespace windows::testing {

// Takes the first gap that is large enough, which relies on blocks_ being visited in rising
// segment order. Refused requests count in allocations too. A negative fail_after turns forced
// failure off; with 1, the first request passes and the second fails.
bool TestHeap::Allocate(uint32_t bytes, pc::FarPtr& out) {
  ++allocations;
  if (fail_after >= 0 && allocations > fail_after) return false;
  // Rounds up to whole 16-byte paragraphs, so that each block starts at offset 0 of a segment: 16
  // bytes take one, 17 take two.
  const uint32_t paragraphs = (bytes + 15) / 16;
  uint32_t at = first_;
  for (const auto& [segment, block] : blocks_) {
    if (at + paragraphs <= segment) break;
    at = segment + block.paragraphs;
  }
  if (at + paragraphs > limit_) return false;
  blocks_[uint16_t(at)] = Block{uint16_t(paragraphs), bytes};
  sizes.push_back(bytes);
  out = pc::FarPtr{uint16_t(at), 0};
  return true;
}

// The caller must give back the start of a block with the same byte count it asked for. Anything
// else is counted, and the block stays allocated.
void TestHeap::Free(pc::FarPtr block, uint32_t bytes) {
  auto it = blocks_.find(block.segment);
  if (block.offset != 0 || it == blocks_.end() || it->second.bytes != bytes) {
    ++bad_frees;
    return;
  }
  blocks_.erase(it);
}

TestPc::TestPc(uint8_t columns, uint8_t rows, uint8_t display_code)
    : columns_(columns), display_code_(display_code) {
  regs.ss = 0x1000;
  regs.sp = 0xFFFE;
  regs.flags = pc::flag::Interrupt;
  m.SetVector(0x10, bios.Add("video", [this](pc::Regs& r) { return Video(r); }));
  m.SetVector(0x16, bios.Add("keyboard", [this](pc::Regs& r) { return Keyboard(r); }));
  m.SetVector(0x28, bios.Add("DOS idle", [](pc::Regs&) { return pc::Exit::Iret(); }));
  m.SetVector(0x11, bios.Add("equipment", [](pc::Regs& r) {
    r.ax = 0x0020;  // 80x25 colour
    return pc::Exit::Iret();
  }));
  m.ports().Attach(0x3DA, 0x3DA, &status);
  m.ports().Attach(pc::Pit::kFirstPort, pc::Pit::kControlPort, &pit);
  m.ports().Attach(pc::SystemControlPort::kPort, pc::SystemControlPort::kPort, &port61);
  speaker.Connect();

  pc::Memory& mem = m.mem();
  mem.Write16(pc::bda::At(pc::bda::kCrtcPort), 0x3D4);
  mem.Write16(pc::bda::At(pc::bda::kCursorShape), 0x0607);
  // The BIOS data area holds the number of the last row, 24 for a 25-row screen.
  mem.Write8(pc::bda::At(pc::bda::kRowsMinus1), uint8_t(rows - 1));
  auto& st = scr.state;
  st.Columns = st.TargetColumns = columns;
  st.Rows = rows;
  st.LastRowIndex = uint16_t(rows - 1);
  st.ScreenSegment = st.TargetSegment = screen::kColorSegment;
  st.WriteDirect = true;
  st.IsTextMode = true;
  // Video below does not carry out BIOS scrolling, so a scroll sent there would leave the cells
  // where they are.
  scr.settings.ScrollViaBios = false;
  scr.heap = &heap;
  // The window and the fill depend on the size and segment set above.
  scr.FullScreenWindow();
  Fill(' ', 0x07);
}

// The devices are members of this object, so they leave the port map before they are destroyed.
TestPc::~TestPc() {
  m.ports().Detach(&pit);
  m.ports().Detach(&port61);
  m.ports().Detach(&status);
}

// Functions without a case here return with the registers unchanged.
pc::Exit TestPc::Video(pc::Regs& r) {
  switch (r.ah()) {
    case 0x01:  // cursor shape
      m.mem().Write16(pc::bda::At(pc::bda::kCursorShape), r.cx);
      break;
    case 0x0F:  // mode, columns, page
      r.ax = uint16_t(columns_ << 8 | 0x03);
      r.set_bh(0);
      break;
    case 0x1A:  // display combination
      if (r.al() == 0x00) {
        r.set_al(0x1A);
        r.bx = display_code_;
      }
      break;
    default:
      break;
  }
  return pc::Exit::Iret();
}

pc::Exit TestPc::Keyboard(pc::Regs& r) {
  const bool ready = key && NowMs() >= key_at_ms;
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      while (!(key && NowMs() >= key_at_ms)) {
        // Without a key to come the wait would never end, so the test stops with a fault.
        // Otherwise sleeping moves the machine's clock on to the key's time.
        if (!key) m.Fault("test keyboard: read with no key to come");
        m.SleepMs(1);
      }
      r.ax = *key;
      key.reset();
      return pc::Exit::Iret();
    case 0x01:
    case 0x11:
      // The zero flag set means no key is ready. Retf2 returns with this flag, where an Iret would
      // bring back the caller's flags. The key stays in place until it is read.
      r.set_zf(!ready);
      if (ready) r.ax = *key;
      return pc::Exit::Retf2();
    default:
      return pc::Exit::Iret();
  }
}

std::vector<uint32_t> TestPc::ToneDivisors(size_t first) const {
  std::vector<uint32_t> out;
  const std::vector<pc::Tone>& tones = speaker.tones();
  for (size_t i = first; i < tones.size(); ++i) out.push_back(tones[i].divisor);
  return out;
}

double TestPc::NowMs() const { return double(m.Now()) * 1000.0 / double(pc::kTimerHz); }

std::vector<uint16_t> TestPc::Cells() const {
  const auto& st = scr.state;
  std::vector<uint16_t> out(size_t(st.Columns) * st.Rows);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = m.mem().Read16(pc::FarPtr{st.ScreenSegment, uint16_t(i * 2)});
  return out;
}

uint16_t TestPc::Cell(int column, int row) const {
  const auto& st = scr.state;
  // Both coordinates count from 1 and a cell takes two bytes: column 10 of row 5 on 80 columns is
  // at (4 * 80 + 9) * 2 = 658.
  return m.mem().Read16(
      pc::FarPtr{st.ScreenSegment, uint16_t(((row - 1) * st.Columns + column - 1) * 2)});
}

std::string TestPc::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= scr.state.Columns; ++c) s += char(Cell(c, row) & 0xFF);
  return s;
}

void TestPc::Fill(uint8_t c, uint8_t attr) {
  const auto& st = scr.state;
  for (uint32_t i = 0; i < uint32_t(st.Columns) * st.Rows; ++i)
    m.mem().Write16(pc::FarPtr{st.ScreenSegment, uint16_t(i * 2)}, uint16_t(c | attr << 8));
}

void TestPc::Pattern() {
  const auto& st = scr.state;
  for (uint32_t i = 0; i < uint32_t(st.Columns) * st.Rows; ++i) {
    // Characters repeat after 90 cells and attributes after 254, so a pair comes back only after
    // 11430 cells. On an 80x50 screen of 4000 cells each one is different, and a cell restored to
    // the wrong place shows.
    const uint8_t c = uint8_t('!' + i % 90);
    const uint8_t a = uint8_t(1 + (i * 7) % 254);
    m.mem().Write16(pc::FarPtr{st.ScreenSegment, uint16_t(i * 2)}, uint16_t(c | a << 8));
  }
}

}  // namespace windows::testing
