// RIREV over a real x86 program (KEYS.COM, assembled by fasm), one that
// waits for its keys in INT 16h and one that polls the keyboard status, in
// each of RIREV's ways of keeping its image: in memory, in EMS and in swap
// files — the two swapping ones put the image where the x86 program lies
// and must give the program its memory back. The pop-up is the same window
// as over the DOS prompt, the program's screen comes back cell for cell,
// the program goes on and ends, and after RIREV is removed the command
// interpreter still works.
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/tests/rirev_fixture.h"

namespace viewer::testing {
namespace {

// The window of a lookup with the cursor near the top left: 40 x 12 at the
// right edge of the bottom rows (1-based, inclusive).
constexpr int kLeft = 41, kTop = 14, kRight = 80, kBottom = 25;

struct Cells {
  std::vector<std::string> chars, attrs;
  friend bool operator==(const Cells&, const Cells&) = default;
};

void PrintTo(const Cells& c, std::ostream* os) {
  for (size_t r = 0; r < c.chars.size(); ++r) *os << "\n" << c.chars[r] << " | " << c.attrs[r];
}

struct RirevX86Test : RirevTest {
  void SetUp() override {
    if (std::string_view(X86_PROBE_BIN).empty()) GTEST_SKIP() << "no x86 probe images (fasm or the CPU missing)";
    for (const char* name : {"KEYS.COM", "IDLEWORK.COM"})
      std::filesystem::copy_file(std::filesystem::path(X86_PROBE_BIN) / name, drive_ / name);
  }
  Cells Area(int left, int top, int right, int bottom) {
    return {Chars(left, top, right, bottom), Attrs(left, top, right, bottom)};
  }
  Cells Screen() { return Area(1, 1, 80, 25); }
  Cells Window() { return Area(kLeft, kTop, kRight, kBottom); }
  // `screen` with the window's cells put in.
  static Cells WithWindow(Cells screen, const Cells& window) {
    for (int r = kTop; r <= kBottom; ++r) {
      const size_t row = size_t(r - 1), in = size_t(r - kTop);
      // Chars are UTF-8: rebuild the row from the cells left of the window,
      // which are one byte each (the program's text and blanks).
      screen.chars[row] = screen.chars[row].substr(0, kLeft - 1) + window.chars[in];
      screen.attrs[row] = screen.attrs[row].substr(0, 2 * (kLeft - 1)) + window.attrs[in];
    }
    return screen;
  }
  bool HasRow(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (Row(r) == text) return true;
    return false;
  }
};

struct Mode {
  const char* options;
  const char* line;
};
const Mode kModes[] = {
    {"HELP /N", "Installing RIREV"},
    {"HELP", "Installing RIREV in EMS"},
    {"HELP /D", "Installing RIREV with swap files in C:\\"},
};

TEST_F(RirevX86Test, PopsUpOverAProgramWaitingOrPollingAndGivesItsScreenAndMemoryBack) {
  for (const Mode& mode : kModes) {
    // The window over the DOS prompt, for comparison (a PC of its own, so
    // the x86 program below meets RIREV's first pop-up): the topic for
    // "Beta" and its second page.
    Boot();
    Type("RIREV " + std::string(mode.options) + "<Enter>");
    ASSERT_TRUE(HasRow(mode.line)) << h_->Text();
    Type("CLS<Enter>ECHO Beta<LShift+F1>");
    const Cells first_page = Window();
    Type("<PgDn>");
    const Cells second_page = Window();
    ASSERT_NE(Chars(kLeft, kTop, kRight, kTop)[0].find(" Beta "), std::string::npos) << h_->Text();
    ASSERT_NE(first_page, second_page);

    for (const char* wait : {"W", "P"}) {
      SCOPED_TRACE(std::string(mode.options) + ", KEYS " + wait);
      Boot();
      Type("RIREV " + std::string(mode.options) + "<Enter>");

      // The same over the x86 program, which wrote "Be" and read "ta": its
      // cursor is behind "Beta".
      Type("CLS<Enter>KEYS " + std::string(wait) + " Be<Enter>ta");
      ASSERT_EQ(Row(3), "Beta") << h_->Text();
      const Cells before = Screen();
      const pc::CursorState cursor = h_->Cursor();
      Type("<LShift+F1>");
      EXPECT_EQ(Screen(), WithWindow(before, first_page)) << h_->Text();
      Type("<PgDn>");
      EXPECT_EQ(Screen(), WithWindow(before, second_page)) << h_->Text();
      Type("<Esc>");
      EXPECT_EQ(Screen(), before) << h_->Text();
      EXPECT_EQ(h_->Cursor(), cursor);

      // The program reads on and ends.
      Type("cd.");
      EXPECT_EQ(Rows(3, 6), (std::vector<std::string>{"Betacd", "END", "", "C:\\>"})) << h_->Text();

      Type("CLS<Enter>RIREV /U<Enter>");
      EXPECT_NE(h_->Text().find("RIREV removed from memory"), std::string::npos) << h_->Text();
      Type("CLS<Enter>ECHO AFTER<LShift+F1><Enter>");
      EXPECT_EQ(Rows(2, 5), (std::vector<std::string>{"C:\\>ECHO AFTER", "AFTER", "", "C:\\>"})) << h_->Text();
      EXPECT_FALSE(std::filesystem::exists(drive_ / "RIREV.SW1"));
    }
  }
}

// The pop-up waits for its keys with interrupts off and a DOS idle call
// between its checks; a resident x86 program (IDLEWORK) does DOS work at
// each idle call, so no check of the pop-up waits inside the BIOS. The keys
// typed still reach the pop-up.
TEST_F(RirevX86Test, ThePopUpReadsItsKeysWhileAResidentProgramWorksAtEachIdleCall) {
  Boot();
  Type("RIREV HELP /N<Enter>IDLEWORK<Enter>CLS<Enter>ECHO Beta<LShift+F1>");
  ASSERT_NE(Chars(kLeft, kTop, kRight, kTop)[0].find(" Beta "), std::string::npos) << h_->Text();
  Type("<PgDn>");
  EXPECT_NE(Chars(kLeft, kTop + 1, kRight, kTop + 1)[0].find("Beta line 11"), std::string::npos) << h_->Text();
  Type("<Esc>");
  EXPECT_EQ(Rows(kTop, kTop), (std::vector<std::string>{""})) << h_->Text();
}

}  // namespace
}  // namespace viewer::testing
