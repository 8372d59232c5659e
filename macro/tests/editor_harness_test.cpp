// The macro editor in a program started by the PC model, driven by keys;
// its window compared with expected screen grids, characters and
// attributes, and the list it returns.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>

#include "macro/editor.h"
#include "pc/core/routine_arena.h"
#include "pc/dos/dos.h"
#include "pc/program/exe_image.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"

namespace macro {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kText = 0x1F, kFrame = 0x1E;
constexpr KeyCode kF1 = 0x3B00, kA = 0x1E61;

struct EditSession {
  KeyCode trigger = kF1;
  std::vector<KeyCode> list;
  uint8_t left = 1, top = 4, right = 80, bottom = 25;
  std::vector<KeyCode> result;
  bool modified = false;
  bool done = false;
  // Key words the program's own INT 16h hook hands out before the BIOS's
  // keys: words the BIOS itself never delivers through function 00h.
  std::deque<KeyCode> raw;
};

class EditProgram : public pc::dos::NativeProgram {
 public:
  explicit EditProgram(EditSession& e) : e_(e) {}
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::RoutineArena arena(ctx.machine, *ctx.HeapAlloc(64), 64, "EDITTEST");
    pc::Machine& m = ctx.machine;
    const FarPtr bios = m.Vector(0x16);
    m.SetVector(0x16, arena.Add("raw keys", [this, &m, bios](pc::Regs& r) {
      const uint8_t f = r.ah();
      if (e_.raw.empty() || (f != 0x00 && f != 0x01 && f != 0x10 && f != 0x11)) return pc::Exit::JumpTo(bios);
      r.ax = e_.raw.front();
      if (f & 1) {
        r.flags = m.mem().Read16(FarPtr{r.ss, uint16_t(r.sp + 4)});  // the caller's flags
        r.set_zf(false);
        return pc::Exit::Retf2();
      }
      e_.raw.pop_front();
      return pc::Exit::Iret();
    }));
    screen::Screen s(ctx.machine, arena);
    s.StartScreen();
    KeyTextWidths widths;
    widths.Build();
    MacroEditor editor(s, ctx.heap, widths);
    if (!editor.Start()) return 1;
    const uint32_t bytes = uint32_t(pc::Memory::KeyListBytes(e_.list.size()));
    const FarPtr list = *ctx.heap.Allocate(bytes);
    ctx.machine.mem().WriteKeyList(list, e_.list);
    const EditResult r = editor.EditKeyList(e_.trigger, list, e_.left, e_.top, e_.right, e_.bottom, kText, kFrame);
    e_.result = ctx.machine.mem().ReadKeyList(r.list);
    e_.modified = r.modified;
    e_.done = true;
    s.ExitScreen();
    m.SetVector(0x16, bios);
    return 0;
  }

 private:
  EditSession& e_;
};

// The expected screen: rows of code page 437 bytes and their attributes.
struct Grid {
  std::vector<std::string> chars;
  std::vector<std::vector<uint8_t>> attrs;
  Grid(int rows, int columns) : chars(size_t(rows), std::string(size_t(columns), ' ')),
                                attrs(size_t(rows), std::vector<uint8_t>(size_t(columns), 0)) {}
  // 1-based row and column, as the editor's coordinates.
  void Put(int row, int column, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      chars[size_t(row - 1)][size_t(column - 1) + i] = text[i];
      attrs[size_t(row - 1)][size_t(column - 1) + i] = attr;
    }
  }
  // The editor's empty window with its borders and indicators.
  void Window(const EditSession& e, const char* mode, const char* insert) {
    const int width = e.right - e.left + 1;
    Put(e.top, e.left, "\xD5" + std::string(size_t(width - 2), '\xCD') + "\xB8", kFrame);
    for (int row = e.top + 1; row < e.bottom; ++row) {
      Put(row, e.left, "\xB3", kFrame);
      Put(row, e.left + 1, std::string(size_t(width - 2), ' '), kText);
      Put(row, e.right, "\xB3", kFrame);
    }
    Put(e.bottom, e.left, "\xD4" + std::string(size_t(width - 2), '\xCD') + "\xBE", kFrame);
    Put(e.top, e.left + 2, " Macro: <F1> ", kText);
    Put(e.top, e.right - 22, mode, kText);
    Put(e.top, e.right - 11, insert, kText);
    if (width - 2 >= 71)
      Put(e.bottom, e.left + 2 + (width - 2 - 71) / 2,
          " \x1B\x18\x19\x1A to move, \x11\xD9 to accept, <Esc> to cancel, <ScrollLock> for literal ", kText);
  }
};

struct EditorPc {
  const pc::TempDir temp{"macro_edit"};
  const fs::path drive = temp.path();
  EditSession session;
  std::unique_ptr<pc::Harness> h;

  void Open() {
    pc::PcConfig cfg;
    cfg.drives['C'] = pc::DriveConfig{drive};
    cfg.programs.Add("EDITTEST", [this] { return std::make_shared<EditProgram>(session); });
    pc::dos::ExeSpec exe;
    exe.program = "EDITTEST";
    ASSERT_TRUE(pc::dos::WriteExecutable(drive / "EDIT.EXE", exe));
    h = std::make_unique<pc::Harness>(cfg);
    h->Boot([this](pc::Machine&) { h->pc().Find<pc::dos::Dos>()->StartProgram("C:\\EDIT.EXE", ""); });
    ASSERT_EQ(h->state(), pc::GuestState::Idle) << h->fault();
  }
  void Type(std::string_view keys) { ASSERT_TRUE(h->Type(keys)) << h->error(); }
  // Compares the window's rows with the grid.
  void ExpectWindow(const Grid& g) {
    for (int row = session.top; row <= session.bottom; ++row) {
      std::string chars;
      for (int c = 0; c < h->Columns(); ++c) chars.push_back(char(h->Char(row - 1, c)));
      EXPECT_EQ(chars, g.chars[size_t(row - 1)]) << "row " << row;
      EXPECT_EQ(h->Attributes(row - 1), g.attrs[size_t(row - 1)]) << "row " << row;
    }
  }
  Grid Expected(const char* mode = " Command ", const char* insert = "  Insert  ") {
    Grid g(h->Rows(), h->Columns());
    for (int row = 1; row <= h->Rows(); ++row)
      for (int c = 1; c <= h->Columns(); ++c) g.Put(row, c, std::string(1, char(h->Char(row - 1, c - 1))), h->Attribute(row - 1, c - 1));
    g.Window(session, mode, insert);
    return g;
  }
};

std::vector<KeyCode> Repeat(size_t n, KeyCode k) { return std::vector<KeyCode>(n, k); }

TEST(EditorHarnessTest, SeventySevenPlainKeysFillALineAndTheSeventyEighthWraps) {
  EditorPc pc;
  pc.session.list = Repeat(78, kA);
  pc.session.list.insert(pc.session.list.begin() + 78, {0x3B00, 0x1C0D, 0x1E01, 0x0E7F});
  pc.Open();
  Grid g = pc.Expected();
  g.Put(5, 2, std::string(77, 'a'), kText);  // column 79, the last of the text area, stays blank
  g.Put(6, 2, "a", kText);
  g.Put(6, 3, "<F1><Enter><^A><^BkSp>", kFrame);
  pc.ExpectWindow(g);
  const pc::CursorState cur = pc.h->Cursor();
  EXPECT_EQ(cur.row, 4);
  EXPECT_EQ(cur.column, 1);
  // End of the list: after the last key, on its line.
  pc.Type("<Down><Down>");
  EXPECT_EQ(pc.h->Cursor().row, 5);
  EXPECT_EQ(pc.h->Cursor().column, 24);  // column 25: right after <^BkSp>
  pc.Type("<Enter>");
  ASSERT_TRUE(pc.session.done);
  EXPECT_FALSE(pc.session.modified);
}

TEST(EditorHarnessTest, ScrollLockSwitchesToLiteralModeWhileTheEditorWaits) {
  EditorPc pc;
  pc.Open();
  pc.Type("<ScrollLock>");
  Grid g = pc.Expected(" Literal ");
  pc.ExpectWindow(g);
  pc.Type("<Esc><Enter><Backspace><ScrollLock>");
  g = pc.Expected(" Command ");
  g.Put(5, 2, "<Esc><Enter><BkSp>", kFrame);
  pc.ExpectWindow(g);
  pc.Type("<Home><Tab><F1><Enter>");
  ASSERT_TRUE(pc.session.done);
  EXPECT_TRUE(pc.session.modified);
  EXPECT_EQ(pc.session.result, (std::vector<KeyCode>{0x011B, 0x1C0D, 0x0E08, 0x4700, 0x0F09, 0x3B00}));
}

TEST(EditorHarnessTest, InsertOvertypeAndDelete) {
  EditorPc pc;
  pc.Open();
  pc.Type("abcd<Left><Left><Ins>");
  EXPECT_EQ(pc.h->Cursor().start, pc.h->Cursor().end - 1) << "underline cursor in overtype mode";
  Grid g = pc.Expected(" Command ", " Overtype ");
  g.Put(5, 2, "abcd", kText);
  pc.ExpectWindow(g);
  pc.Type("X<Ins>Y<Del><Left><Left><Backspace><Enter>");
  ASSERT_TRUE(pc.session.done);
  EXPECT_TRUE(pc.session.modified);
  // a b X d, Y inserted before d, d deleted; then the key before X (b) removed.
  EXPECT_EQ(pc.session.result, (std::vector<KeyCode>{0x1E61, 0x2D58, 0x1559}));
}

TEST(EditorHarnessTest, EscGivesBackTheCallersListAndCtrlBackspaceEmptiesIt) {
  {
    EditorPc pc;
    pc.session.list = {0x1E61, 0x3062};
    pc.Open();
    pc.Type("xyz<Del><Backspace><Ctrl+Backspace>q<Esc>");
    ASSERT_TRUE(pc.session.done);
    EXPECT_FALSE(pc.session.modified);
    EXPECT_EQ(pc.session.result, pc.session.list);
  }
  {
    EditorPc pc;
    pc.session.list = {0x1E61, 0x3062};
    pc.Open();
    pc.Type("<Ctrl+Backspace><Enter>");
    ASSERT_TRUE(pc.session.done);
    EXPECT_TRUE(pc.session.modified);
    EXPECT_TRUE(pc.session.result.empty());
  }
}

// The key names end at scan code A5h: a word above A500h is not typed,
// A500h itself is.
TEST(EditorHarnessTest, KeysAboveA500hAreIgnored) {
  EditorPc pc;
  pc.Open();
  pc.Type("a");
  pc.session.raw = {0xA501, 0xA600, 0xFF00, 0xA500};
  pc.Type("b");
  EXPECT_TRUE(pc.session.raw.empty());
  Grid g = pc.Expected();
  g.Put(5, 2, "a", kText);
  g.Put(5, 3, "<AltTab>", kFrame);
  g.Put(5, 11, "b", kText);
  pc.ExpectWindow(g);
  EXPECT_EQ(pc.h->Cursor().row, 4);
  EXPECT_EQ(pc.h->Cursor().column, 11);  // column 12: after the b
  pc.Type("<Enter>");
  ASSERT_TRUE(pc.session.done);
  EXPECT_TRUE(pc.session.modified);
  EXPECT_EQ(pc.session.result, (std::vector<KeyCode>{0x1E61, 0xA500, 0x3062}));
}

TEST(EditorHarnessTest, AThousandKeyListTakesNoMoreKeys) {
  EditorPc pc;
  pc.session.list = Repeat(1000, kA);
  pc.Open();
  pc.Type("b<Ins>b");  // insert mode: ignored; overtype: replaces key 1
  std::string down;
  for (int i = 0; i < 13; ++i) down += "<Down>";  // 13 lines: the last Down goes past the last key
  pc.Type(down);
  pc.Type("c<Left>d<Enter>");  // past the last key: nothing added; on key 1000: replaced
  ASSERT_TRUE(pc.session.done);
  std::vector<KeyCode> expected = Repeat(1000, kA);
  expected.front() = 0x3062;
  expected.back() = 0x2064;
  EXPECT_EQ(pc.session.result, expected);
}

TEST(EditorHarnessTest, UpAndDownWalkTheLinesAndTheViewScrollsByOneLine) {
  EditorPc pc;
  pc.session.list = Repeat(77 * 3 + 10, kA);  // four lines in a window showing three
  pc.session.top = 4;
  pc.session.bottom = 8;
  pc.Open();
  pc.Type("<Right><Right><Right><Down>");  // cursor 4 -> the same column on line 2 (index 81)
  EXPECT_EQ(pc.h->Cursor().row, 5);
  EXPECT_EQ(pc.h->Cursor().column, 4);
  pc.Type("<Down><Down>");  // line 4 scrolls in: lines 2..4 shown
  Grid g = pc.Expected();
  g.Put(5, 2, std::string(77, 'a'), kText);
  g.Put(6, 2, std::string(77, 'a'), kText);
  g.Put(7, 2, std::string(10, 'a'), kText);
  pc.ExpectWindow(g);
  EXPECT_EQ(pc.h->Cursor().row, 6);
  EXPECT_EQ(pc.h->Cursor().column, 4);
  pc.Type("<Down>X");  // from the last line: past the last key
  pc.Type("<Up><Up>");  // the same column on lines 3 and 2
  EXPECT_EQ(pc.h->Cursor().row, 4);
  EXPECT_EQ(pc.h->Cursor().column, 12);
  pc.Type("<Up>");  // line 1 scrolls back in
  g = pc.Expected();
  for (int row = 5; row <= 7; ++row) g.Put(row, 2, std::string(77, 'a'), kText);
  pc.ExpectWindow(g);
  EXPECT_EQ(pc.h->Cursor().row, 4);
  pc.Type("<Up>Y<Up>Z<Enter>");  // from the first line: key 1
  ASSERT_TRUE(pc.session.done);
  std::vector<KeyCode> expected = Repeat(77 * 3 + 10, kA);
  expected.push_back(0x2D58);
  expected.insert(expected.begin(), 0x1559);
  expected.insert(expected.begin(), 0x2C5A);
  EXPECT_EQ(pc.session.result, expected);
}

}  // namespace
}  // namespace macro
