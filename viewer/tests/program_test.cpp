// The help window in a program on a booted PC, keys typed through the
// harness: a compiled sample opens; topics show in a framed window with
// their title, highlights and cross-references; the PgUp/PgDn field; moving
// between cross-references, following one and coming back; the topic index;
// the topic for a word on the screen; DOS's refusals as result codes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "viewer/tests/program_fixture.h"

namespace viewer::testing {
namespace {

constexpr int kLeft = 5, kTop = 3, kRight = 44, kBottom = 14;

std::string Result(HelpRun& run, bool shown) {
  char line[64];
  std::snprintf(line, sizeof line, "shown=%d last=%d", shown ? 1 : 0, run.help.LastCommand());
  return line;
}

// Opens HELP.HLP, shows `topic` until the user leaves, then closes it and
// reports; exit code 3 when anything of the heap was left behind.
HelpBody ShowAndClose(uint16_t topic, bool prepare) {
  return [topic, prepare](HelpRun& run) {
    const uint32_t free_before = run.heap.TotalFree();
    HelpWindow* hw = nullptr;
    const uint8_t opened = run.help.OpenHelp("HELP.HLP", kLeft, kTop, 12, 3, kTestColors, prepare, hw);
    if (opened != OpenOk) return 100 + opened;
    const bool shown = run.help.ShowTopic(*hw, topic);
    run.help.CloseHelp(hw);
    run.Say(Result(run, shown));
    return run.heap.TotalFree() == free_before ? 0 : 3;
  };
}

struct HelpWindowTest : HelpProgramTest {
  std::vector<std::string> WindowChars() { return Chars(kLeft, kTop, kRight, kBottom); }
  std::vector<std::string> WindowAttrs() { return Attrs(kLeft, kTop, kRight, kBottom); }
  std::string SelectedText() { return Selected(kLeft, kTop, kRight, kBottom); }
  void ExpectEnded(const std::string& said) {
    EXPECT_EQ(h_->state(), pc::GuestState::Off) << h_->fault();
    EXPECT_EQ(result_.exit_code, 0);
    EXPECT_EQ(LastRow(), said);
  }
};

const std::vector<std::string> kContentsChars = {
    "╒══════════════ Contents ══════════════╕",
    "│ See Alpha and Beta.                  │",
    "│ Bold Head Emph                       │",
    "│ Also Alphabet here.                  │",
    "│ The index.                           │",
    "│                                      │",
    "│                                      │",
    "│                                      │",
    "│                                      │",
    "│                                      │",
    "│                                      │",
    "╘══════════════════════════════════════╛",
};
const std::vector<std::string> kContentsAttrs = {
    "FFFFFFFFFFFFFFFTTTTTTTTTTFFFFFFFFFFFFFFF",
    "F.....SSSSS.....XXXX...................F",
    "F.1111.2222.3333.......................F",
    "F......XXXXXXXX........................F",
    "F.....XXXXX............................F",
    "F......................................F",
    "F......................................F",
    "F......................................F",
    "F......................................F",
    "F......................................F",
    "F......................................F",
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
};

TEST_F(HelpWindowTest, ATopicShowsFramedWithTitleHighlightsAndTheFirstReferenceSelected) {
  for (pc::Adapter adapter : {pc::Adapter::Vga, pc::Adapter::Cga, pc::Adapter::Mda}) {
    SCOPED_TRACE(int(adapter));
    Install(ShowAndClose(1, false));
    Start(adapter);
    EXPECT_EQ(WindowChars(), kContentsChars);
    if (adapter == pc::Adapter::Mda) {
      // Monochrome: the colours become the screen's own attributes; the
      // selected reference stays in reverse video.
      EXPECT_EQ(SelectedText(), "Alpha");
      EXPECT_EQ(h_->Attribute(3, 6), 0x07) << "text";
    } else {
      EXPECT_EQ(WindowAttrs(), kContentsAttrs);
    }
    Type("<Esc>");
    ExpectEnded("shown=1 last=8");
    EXPECT_EQ(Chars(kLeft, kTop, kRight, kBottom)[0], std::string(40, ' ')) << "the window is gone";
  }
}

TEST_F(HelpWindowTest, MovingBetweenCrossReferencesOfThePage) {
  Install(ShowAndClose(1, true));
  Start();
  struct Step {
    const char* keys;
    const char* selected;
  } steps[] = {
      {"<Right>", "Beta"},     {"<Right>", "Alphabet"}, {"<Right>", "index"},
      {"<Right>", "Alpha"},    // the last one wraps to the first
      {"<Left>", "index"},     {"<Ctrl+D>", "Alpha"},   // Left wraps back; Ctrl-D is Right
      {"<Down>", "Alphabet"},  {"<Down>", "index"},     {"<Up>", "Alphabet"},
      {"<Up>", "Alpha"},       // along row 1 no further than the old column
      {"<Right><Down>", "Alphabet"}, {"<Up>", "Alpha"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys);
    Type(s.keys);
    EXPECT_EQ(SelectedText(), s.selected);
  }
  EXPECT_EQ(WindowAttrs(), kContentsAttrs) << "the first reference selected again, the rest unchanged";
  Type("<Esc>");
  ExpectEnded("shown=1 last=8");
}

TEST_F(HelpWindowTest, PagesAndTheirFieldInTheBottomBorder) {
  Install(ShowAndClose(3, false));
  Start();
  struct Step {
    const char* keys;
    const char* first_line;
    const char* bottom;
  } steps[] = {
      {"", "│ Beta line 1                          │", "╘══════════════════════════════ PgDn ══╛"},
      {"<PgDn>", "│ Beta line 11                         │", "╘═════════════════════════ PgUp/PgDn ══╛"},
      {"<PgDn>", "│ Beta line 21                         │", "╘═════════════════════════ PgUp ═══════╛"},
      {"<PgDn>", "│ Beta line 21                         │", "╘═════════════════════════ PgUp ═══════╛"},
      {"<Home>", "│ Beta line 1                          │", "╘══════════════════════════════ PgDn ══╛"},
      {"<End>", "│ Beta line 21                         │", "╘═════════════════════════ PgUp ═══════╛"},
      {"<PgUp>", "│ Beta line 11                         │", "╘═════════════════════════ PgUp/PgDn ══╛"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys);
    Type(s.keys);
    const std::vector<std::string> w = WindowChars();
    EXPECT_EQ(w[0], "╒════════════════ Beta ════════════════╕");
    EXPECT_EQ(w[1], s.first_line);
    EXPECT_EQ(w[11], s.bottom);
    EXPECT_EQ(WindowAttrs()[11], std::string(40, 'F')) << "the field in the frame colour";
  }
  Type("<Esc>");
  ExpectEnded("shown=1 last=8");
}

TEST_F(HelpWindowTest, FollowingAReferenceAndComingBackToTheSamePageAndReference) {
  Install(ShowAndClose(1, false));
  Start();
  Type("<Right><Enter><PgDn><Right>");  // Beta, its second page, the second reference there
  EXPECT_EQ(SelectedText(), "B");
  const std::vector<std::string> chars = WindowChars(), attrs = WindowAttrs();
  EXPECT_EQ(chars[2], "│ Beta line 12 A B                     │");
  Type("<Enter>");
  EXPECT_EQ(WindowChars()[0], "╒══════════════ Alphabet ══════════════╕");
  EXPECT_EQ(WindowChars()[1], "│ Letters.                             │");
  EXPECT_EQ(WindowChars()[11], "╘══════════════════════════════════════╛") << "one page: no field";
  Type("<Alt+F1>");
  EXPECT_EQ(WindowChars(), chars);
  EXPECT_EQ(WindowAttrs(), attrs);
  Type("<Alt+F1>");
  EXPECT_EQ(WindowChars(), kContentsChars);
  EXPECT_EQ(SelectedText(), "Beta") << "the reference that was followed";
  Type("<Alt+F1><Esc>");  // nothing left to go back to
  ExpectEnded("shown=1 last=8");
}

TEST_F(HelpWindowTest, TheIndexListsTheTopicsInTheirSortedOrderAndPicksOne) {
  Install(ShowAndClose(1, false));
  Start();
  Type("<F1>");
  const std::vector<std::string> w = WindowChars();
  EXPECT_EQ(w[0], "╒═══════════════ Topics ═══════════════╕");
  EXPECT_EQ(w[1], "│ Contents    Beta        Alpha        │");
  EXPECT_EQ(w[2], "│ Alphabet    Zeta                     │");
  EXPECT_EQ(w[3], "│                                      │");
  EXPECT_EQ(WindowAttrs()[1], "F.SSSSSSSS.............................F");
  Type("<Right><Down>");
  EXPECT_EQ(SelectedText(), "Zeta    ");
  Type("<Enter>");
  EXPECT_EQ(WindowChars()[0], "╒════════════════ Zeta ════════════════╕");
  EXPECT_EQ(WindowChars()[1], "│ The last one.                        │");
  Type("<Alt+F1>");
  EXPECT_EQ(WindowChars(), kContentsChars) << "back from the chosen topic";
  // A cross-reference to topic 0 opens the index; the previous-topic key
  // leaves it for the topic at its page and reference.
  Type("<Left><Enter>");
  EXPECT_EQ(WindowChars()[0], "╒═══════════════ Topics ═══════════════╕");
  Type("<Alt+F1>");
  EXPECT_EQ(WindowChars(), kContentsChars);
  EXPECT_EQ(SelectedText(), "index");
  Type("<F1><Esc>");  // leaving the index leaves the window
  ExpectEnded("shown=1 last=8");
}

TEST_F(HelpWindowTest, AKeyTableChangedInTheExecutableChangesTheKeysObeyed) {
  Install(ShowAndClose(1, false));
  // Bind Esc (1Bh) to command 15 in the file's help key table.
  std::ifstream in(drive_ / kExe, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string marker = std::string(1, char(kHelpKeyMarker.size())) + std::string(kHelpKeyMarker);
  const auto it = std::search(file.begin(), file.end(), marker.begin(), marker.end());
  ASSERT_NE(it, file.end());
  size_t entry = size_t(it - file.begin()) + marker.size();
  while (!(file[entry] == 2 && file[entry + 1] == 0x1B)) entry += file[entry] + 1u;
  file[entry + 2] = HelpExitFirst;
  std::ofstream(drive_ / kExe, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  Start();
  Type("<Esc>");
  ExpectEnded("shown=1 last=15");
}

TEST_F(HelpWindowTest, TheTopicForAWordOnTheScreenAlongThePath) {
  std::filesystem::create_directory(drive_ / "SUB");
  Install([](HelpRun& run) {
    run.screen.WriteAt("xx Alphab yy Alpha  z", 20, 1, 0x07);
    pc::Memory& mem = run.ctx.machine.mem();
    const pc::FarPtr dir = *run.ctx.HeapAlloc(16);
    mem.WriteAsciiz(dir, "SUB");
    pc::Regs q = run.ctx.machine.CallerRegs();
    q.ax = 0x3B00;  // change directory: HELP.HLP is found along the PATH
    q.ds = dir.segment;
    q.dx = dir.offset;
    run.ctx.machine.Int(0x21, q);
    const uint32_t free_before = run.heap.TotalFree();
    HelpWindow* hw = nullptr;
    const uint8_t opened = run.help.OpenHelp("HELP.HLP", kLeft, kTop, 12, 3, kTestColors, false, hw);
    if (opened != OpenOk) return 100 + opened;
    const NameTest exact = [](std::string_view name, std::string_view word) { return name == word; };
    const NameTest prefix = [](std::string_view name, std::string_view word) {
      return name.substr(0, word.size()) == word;
    };
    char line[80];
    std::snprintf(line, sizeof line, "%u %u %u %u %u %u %d",
                  run.help.TopicAtScreen(*hw, 6, 20, false, exact),    // "Alphab": no such name
                  run.help.TopicAtScreen(*hw, 6, 20, false, prefix),   // "Alphabet"
                  run.help.TopicAtScreen(*hw, 19, 20, true, exact),    // the blank after "Alpha"
                  run.help.TopicAtScreen(*hw, 19, 20, false, exact),   // the blank itself
                  run.help.TopicAtScreen(*hw, 1, 20, false, prefix),   // "xx"
                  run.help.TopicAtScreen(*hw, 14, 20, false, exact),   // "Alpha" from its first letter
                  run.help.ShowTopic(*hw, 5) ? 1 : 0);                 // an empty slot
    run.help.CloseHelp(hw);
    // DOS's own refusal comes back as it is, without a search along the PATH.
    HelpWindow* dir_hw = nullptr;
    const uint8_t refused = run.help.OpenHelp("C:\\SUB", kLeft, kTop, 12, 3, kTestColors, false, dir_hw);
    std::snprintf(line + std::strlen(line), sizeof line - std::strlen(line), " %u", refused);
    run.Say(line);
    return run.heap.TotalFree() == free_before ? 0 : 3;
  });
  Start();
  ExpectEnded("0 4 2 0 0 2 0 5");
}

}  // namespace
}  // namespace viewer::testing
