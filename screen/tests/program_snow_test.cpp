// Snow avoidance on the PC model's CGA, whose status port follows the beam
// in virtual time. A spy between the program and the card's status port
// looks at the screen at every status read, so each cell change is seen
// between two reads: the wait that came before it must end in a retrace, a
// retrace already running must have been let pass, and only a single access
// may take the vertical-retrace shortcut.
#include <algorithm>

#include "pc/devices/video_card.h"
#include "screen/tests/program_fixture.h"

namespace screen::testing {
namespace {

constexpr uint8_t kRetrace = 0x01, kVertical = 0x08;
constexpr int kWatchedCells = 4 * 80;  // rows 1-4

struct StatusSpy : pc::PortDevice {
  pc::PortDevice* card = nullptr;
  const pc::Memory* mem = nullptr;
  struct Read {
    uint8_t value;
    int changes_before;  // cells of rows 1-4 changed since the previous read
  };
  std::vector<Read> reads;
  std::vector<uint16_t> last;

  std::vector<uint16_t> Cells() const {
    std::vector<uint16_t> cells(kWatchedCells);
    for (int i = 0; i < kWatchedCells; ++i) cells[size_t(i)] = mem->Read16(pc::FarPtr{0xB800, uint16_t(2 * i)});
    return cells;
  }
  int Changes() {
    const std::vector<uint16_t> now = Cells();
    int n = 0;
    for (size_t i = 0; i < now.size(); ++i) n += now[i] != last[i];
    last = now;
    return n;
  }
  void Reset() {
    reads.clear();
    last = Cells();
  }
  uint8_t In(uint16_t port) override {
    const int changes = Changes();
    const uint8_t v = card->In(port);
    reads.push_back({v, changes});
    return v;
  }
  void Out(uint16_t port, uint8_t v) override { card->Out(port, v); }
};

struct Verdict {
  int cells = 0;          // cell changes seen
  int shortcuts = 0;      // single accesses made at once in a vertical retrace
  std::string fault;      // the first broken rule
};

// Splits the reads into the waits before each change and checks each wait.
Verdict Check(const std::vector<StatusSpy::Read>& reads, int trailing_changes, bool move_form) {
  Verdict v;
  std::vector<uint8_t> wait;
  auto judge = [&](int changes) {
    if (changes == 0) return;
    v.cells += changes;
    if (!v.fault.empty()) return;
    if (changes > 1) v.fault = std::to_string(changes) + " cells changed after one wait";
    else if (wait.empty()) v.fault = "a cell changed without a status read";
    else if (!(wait.back() & kRetrace)) v.fault = "a cell changed outside a retrace";
    else if (!move_form && (wait.front() & kVertical) && wait.size() == 1) ++v.shortcuts;
    else if (std::none_of(wait.begin(), wait.end(), [](uint8_t s) { return !(s & kRetrace); }))
      v.fault = "a cell changed in a retrace that was already running";
    wait.clear();
  };
  for (const StatusSpy::Read& r : reads) {
    judge(r.changes_before);
    wait.push_back(r.value);
  }
  judge(trailing_changes);
  return v;
}

class ProgramSnowTest : public ProgramTest {};

TEST_F(ProgramSnowTest, EveryWriterTouchesTheCgaScreenOnlyInARetrace) {
  struct Case {
    const char* name;
    bool move_form;
    int cells;  // changes expected in rows 1-4
    std::function<void(Screen&)> op;
    bool in_vertical_retrace = false;  // the operation starts in one
  };
  const Case cases[] = {
      {"WriteAt", false, 60, [](Screen& s) { s.WriteAt(std::string(60, 'w'), 1, 1, 0x1E); }},
      {"PaintAttrAt", false, 70, [](Screen& s) { s.PaintAttrAt(70, 2, 1, 0x4F); }},
      {"FillCells by a direct clear", false, 80 * 2,
       [](Screen& s) { s.ScrollUpRect(1, 3, 80, 4, 0); }},
      {"CopyCells on the screen", true, 50,
       [](Screen& s) { s.CopyCells(pc::FarPtr{0xB800, 0}, pc::FarPtr{0xB800, 2 * 80 * 3}, 50); }},
      {"ScrollUpRect", true, 80 * 4, [](Screen& s) { s.ScrollUpRect(1, 1, 80, 4, 1); }},
      {"console run", false, 30,
       [](Screen& s) {
         s.CursorToAbs(1, 2);
         s.ConsoleWrite(std::string(30, 'c'));
       }},
      {"PutCharAtCursor", false, 1,
       [](Screen& s) {
         s.CursorToAbs(5, 1);
         s.PutCharAtCursor('p');
       }},
      {"WriteAt in a vertical retrace", false, 40,
       [](Screen& s) { s.WriteAt(std::string(40, 'v'), 1, 1, 0x1E); }, true},
      {"CopyCells in a vertical retrace", true, 40,
       [](Screen& s) { s.CopyCells(pc::FarPtr{0xB800, 0}, pc::FarPtr{0xB800, 2 * 80 * 3}, 40); }, true},
  };
  std::vector<Verdict> verdicts;
  std::vector<size_t> reads_in_buffer;
  Install([&](ProgramUnits& u) {
    Screen& s = u.screen;
    if (!s.state.AvoidSnow) return 2;
    s.settings.ScrollViaBios = false;
    StatusSpy spy;
    spy.card = h_->pc().Find<pc::VideoCard>();
    spy.mem = &u.ctx.machine.mem();
    u.ctx.machine.ports().Attach(pc::VideoCard::kColourStatus, pc::VideoCard::kColourStatus, &spy);
    for (const Case& c : cases) {
      // Rows 1-4 hold a pattern no operation writes, so every store shows.
      for (int i = 0; i < kWatchedCells; ++i)
        u.ctx.machine.mem().Write16(pc::FarPtr{0xB800, uint16_t(2 * i)}, uint16_t(0x0700 | (0x41 + i % 26)));
      // Each status read lets a timer cycle pass: this waits for the beam.
      while (c.in_vertical_retrace && !(u.ctx.machine.In(pc::VideoCard::kColourStatus) & kVertical)) continue;
      spy.Reset();
      c.op(s);
      verdicts.push_back(Check(spy.reads, spy.Changes(), c.move_form));
    }
    // Into an off-screen buffer: no waits at all.
    spy.Reset();
    s.state.TargetSegment = 0x5000;
    s.WriteAt("offscreen", 1, 1, 0x07);
    reads_in_buffer.push_back(spy.reads.size());
    u.ctx.machine.ports().Detach(&spy);
    return 0;
  });
  Run(pc::Adapter::Cga, "");
  ASSERT_EQ(result_.exit_code, 0);
  ASSERT_EQ(verdicts.size(), std::size(cases));
  for (size_t i = 0; i < verdicts.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(verdicts[i].fault, "");
    EXPECT_EQ(verdicts[i].cells, cases[i].cells);
    if (cases[i].move_form) {
      EXPECT_EQ(verdicts[i].shortcuts, 0);
    } else if (cases[i].in_vertical_retrace) {
      EXPECT_GE(verdicts[i].shortcuts, cases[i].cells - 1);  // all but the first cell at once
    }
  }
  EXPECT_EQ(reads_in_buffer, std::vector<size_t>{0});
}

}  // namespace
}  // namespace screen::testing
