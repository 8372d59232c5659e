// The front end's view of a booted PC: cells, page, caret and attribute
// style as the BIOS and the display adapter leave them, and the screen
// files written from it.
#include <gtest/gtest.h>

#include <functional>

#include "host/frontend/screen_files.h"
#include "host/frontend/screen_reader.h"
#include "pc/pc.h"

namespace frontend {
namespace {

TEST(ScreenReader, CursorShapesTable) {
  struct Case {
    uint8_t start, end;
    int height;
    CaretShape want;
  };
  const std::vector<Case> cases = {
      {6, 7, 8, CaretShape::Underline},   {0, 7, 8, CaretShape::Block},
      {4, 7, 8, CaretShape::Half},        {11, 12, 14, CaretShape::Underline},
      {0, 13, 14, CaretShape::Block},     {7, 13, 14, CaretShape::Half},
      {14, 15, 16, CaretShape::Underline}, {0x20, 7, 8, CaretShape::Hidden},
      {8, 7, 8, CaretShape::Hidden},      {9, 12, 8, CaretShape::Hidden},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyCursor(c.start, c.end, c.height), c.want)
        << int(c.start) << "-" << int(c.end) << "/" << c.height;
}

// Boots a PC whose guest runs `body` with a register image and a stack,
// then lets it run until it waits.
struct BootedPc {
  explicit BootedPc(pc::PcConfig cfg, std::function<void(pc::Machine&, pc::Regs&)> body)
      : pc(std::move(cfg)) {
    pc.Boot([body = std::move(body)](pc::Machine& m) {
      pc::Regs r;
      r.ss = 0x0800;
      r.sp = 0x1000;
      pc::Machine::Context c(m, r);
      m.Sti();
      body(m, r);
      for (;;) m.WaitForEvent();
    });
    pc.machine().RunUntilIdle();
  }
  pc::Pc pc;
};

void Int10(pc::Machine& m, const pc::Regs& base, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
           uint16_t dx = 0) {
  pc::Regs q = base;
  q.ax = ax;
  q.bx = bx;
  q.cx = cx;
  q.dx = dx;
  m.Int(0x10, q);
}

TEST(ScreenReader, ColourPageCaretAndBlinkFromTheBiosAndAdapter) {
  pc::PcConfig cfg;
  cfg.adapter = pc::Adapter::Vga;
  BootedPc p(cfg, [](pc::Machine& m, pc::Regs& r) {
    Int10(m, r, 0x0003);                  // 80x25 colour text
    Int10(m, r, 0x0501);                  // show page 1
    Int10(m, r, 0x0200, 0x0100, 0, 0x0A05);  // page 1 cursor to row 10, column 5
    Int10(m, r, 0x0941, 0x011E, 1);       // 'A' yellow on blue at the cursor, page 1
    Int10(m, r, 0x1003, 0x0000);          // bit 7 is bright background
  });
  const Frame f = ReadFrame(p.pc);
  EXPECT_EQ(f.cols, 80);
  EXPECT_EQ(f.rows, 25);
  EXPECT_FALSE(f.style.mono);
  EXPECT_FALSE(f.style.blink);
  EXPECT_EQ(f.caret.row, 10);
  EXPECT_EQ(f.caret.col, 5);
  EXPECT_NE(f.caret.shape, CaretShape::Hidden);
  EXPECT_EQ(f.at(10, 5), (Cell{'A', 0x1E}));
  EXPECT_EQ(ScreenText(f).substr(size_t(81 * 10), 7), "     A ");
  EXPECT_EQ(AttributeText(f).substr(size_t(161 * 10 + 10), 4), "1E07");
}

TEST(ScreenReader, MonochromeAdapterReadsB000AndMonoAttributes) {
  pc::PcConfig cfg;
  cfg.adapter = pc::Adapter::Mda;
  BootedPc p(cfg, [](pc::Machine& m, pc::Regs& r) {
    Int10(m, r, 0x0007);
    m.mem().Write8(pc::FarPtr{0xB000, 0}, 'M');
    m.mem().Write8(pc::FarPtr{0xB000, 1}, 0x01);  // underlined
    Int10(m, r, 0x0100, 0, 0x2000);               // cursor off
  });
  const Frame f = ReadFrame(p.pc);
  EXPECT_TRUE(f.style.mono);
  EXPECT_EQ(f.at(0, 0), (Cell{'M', 0x01}));
  EXPECT_EQ(f.caret.shape, CaretShape::Hidden);
}

TEST(ScreenReader, FiftyRowsOnVga) {
  pc::PcConfig cfg;
  cfg.adapter = pc::Adapter::Vga;
  cfg.rows = 50;
  BootedPc p(cfg, [](pc::Machine&, pc::Regs&) {});
  const Frame f = ReadFrame(p.pc);
  EXPECT_EQ(f.rows, 50);
  EXPECT_EQ(f.cols, 80);
}

}  // namespace
}  // namespace frontend
