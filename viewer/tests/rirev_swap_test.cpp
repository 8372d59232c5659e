// RIREV swapped out between pop-ups: the same pop-ups from EMS, from swap
// files and with everything in memory; the small block left resident; the
// memory of a program loaded after it kept across a pop-up; a pop-up
// refused while a later program's handler lies where the image goes; and
// swap files that cannot be written.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "pc/devices/speaker.h"
#include "pc/standins/ems_driver.h"
#include "resident/dos_calls.h"
#include "viewer/tests/rirev_fixture.h"

namespace viewer::testing {
namespace {

uint8_t PatternAt(uint32_t linear) { return uint8_t((linear * 7) ^ (linear >> 9)); }

// Through the BIOS teletype, so that no DOS call runs between the
// program's key and its verdict.
void PutChar(pc::Machine& m, char c) {
  pc::Regs q = resident::Scratch(m);
  q.ax = uint16_t(0x0E00 | uint8_t(c));
  q.bx = 0x0007;
  m.Int(0x10, q);
}

void Say(pc::Machine& m, const std::string& text) {
  for (char c : text) PutChar(m, c);
}

// FILLER: fills its heap (everything above its load module and stack) with
// a pattern, writes "Alpha" and waits for a key (DOS 08h) with the cursor
// behind the word; then says whether the pattern is still there (exit 0) or
// where it was first broken (exit 1).
class Filler : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Machine& m = ctx.machine;
    const uint32_t first = ctx.heap_org.Linear(), end = uint32_t(ctx.BlockEnd()) * 16;
    for (uint32_t at = first; at < end; ++at) m.mem().Write8(pc::FarPtr{uint16_t(at >> 4), uint16_t(at & 15)}, PatternAt(at));
    Say(m, "Alpha ");
    pc::Regs q = resident::Scratch(m);
    q.ax = 0x0800;
    m.Int(0x21, q);
    for (uint32_t at = first; at < end; ++at) {
      if (m.mem().Read8(pc::FarPtr{uint16_t(at >> 4), uint16_t(at & 15)}) != PatternAt(at)) {
        char where[16];
        std::snprintf(where, sizeof where, "%05X", unsigned(at));
        Say(m, std::string("\r\nPattern broken at ") + where + "\r\n");
        return 1;
      }
    }
    Say(m, "\r\nPattern intact\r\n");
    return 0;
  }
};

// HOOK1C: stays resident with a handler on the user timer tick (1Ch) that
// passes every call on.
class Hook1C : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Machine& m = ctx.machine;
    const pc::FarPtr previous = resident::GetVector(m, 0x1C);
    resident::SetVector(m, 0x1C, ctx.AddRoutine("timer tick hook", [previous](pc::Regs&) {
      return pc::Exit::JumpTo(previous);
    }));
    pc::Regs q = resident::Scratch(m);
    q.ax = 0x3100;
    q.dx = uint16_t(ctx.heap_ptr.segment - ctx.psp + 1);
    m.Int(0x21, q);
    return 1;
  }
};

// EMSHOG n: allocates all free expanded-memory pages but n (they stay
// allocated after it ends, as expanded memory does).
class EmsHog : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Machine& m = ctx.machine;
    pc::Regs q = resident::Scratch(m);
    q.ax = 0x4200;
    m.Int(0x67, q);
    const uint16_t leave = uint16_t(std::stoi(ctx.command_tail));
    q.ax = 0x4300;
    q.bx = uint16_t(q.bx - leave);
    m.Int(0x67, q);
    return q.ah();
  }
};

// EMSUSER: maps four expanded-memory pages of its own into the page frame,
// fills the frame with a pattern, writes "Alpha" and waits for a key; then
// says whether its pages are still mapped there as it left them.
class EmsUser : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Machine& m = ctx.machine;
    pc::Regs q = resident::Scratch(m);
    q.ax = 0x4100;
    m.Int(0x67, q);
    const uint32_t first = uint32_t(q.bx) * 16, end = first + 0x10000;
    q.ax = 0x4300;
    q.bx = 4;
    m.Int(0x67, q);
    const uint16_t handle = q.dx;
    for (uint16_t page = 0; page < 4; ++page) {
      q.ax = uint16_t(0x4400 | page);
      q.bx = page;
      q.dx = handle;
      m.Int(0x67, q);
    }
    for (uint32_t at = first; at < end; ++at) m.mem().Write8(pc::FarPtr{uint16_t(at >> 4), uint16_t(at & 15)}, PatternAt(at));
    Say(m, "Alpha ");
    q.ax = 0x0800;
    m.Int(0x21, q);
    bool intact = true;
    for (uint32_t at = first; at < end && intact; ++at)
      intact = m.mem().Read8(pc::FarPtr{uint16_t(at >> 4), uint16_t(at & 15)}) == PatternAt(at);
    Say(m, intact ? "\r\nPages intact\r\n" : "\r\nPages lost\r\n");
    q.ax = 0x4500;
    q.dx = handle;
    m.Int(0x67, q);
    return intact ? 0 : 1;
  }
};

struct RirevSwapTest : RirevTest {
  RirevSwapTest() {
    cfg_.programs.Add("FILLER", [] { return std::make_shared<Filler>(); });
    cfg_.programs.Add("HOOK1C", [] { return std::make_shared<Hook1C>(); });
    cfg_.programs.Add("EMSHOG", [] { return std::make_shared<EmsHog>(); });
    cfg_.programs.Add("EMSUSER", [] { return std::make_shared<EmsUser>(); });
    for (const char* name : {"FILLER", "HOOK1C", "EMSHOG", "EMSUSER"})
      EXPECT_TRUE(pc::dos::WriteProgramImage(cfg_.programs, name, (drive_ / (std::string(name) + ".EXE")).string()));
  }
  // Types the installation and returns the row that begins with "Installing".
  std::string Install(const std::string& options) {
    Boot();
    Type("RIREV " + options + "<Enter>");
    for (int r = 1; r <= 25; ++r)
      if (Row(r).rfind("Installing", 0) == 0) return Row(r);
    return "";
  }
  bool HasRow(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  // The whole screen: its characters, then its attributes.
  std::vector<std::string> Grid() {
    std::vector<std::string> g = Chars(1, 1, 80, 25);
    const std::vector<std::string> a = Attrs(1, 1, 80, 25);
    g.insert(g.end(), a.begin(), a.end());
    return g;
  }
  // The bytes of the largest block MEM lists for RIREV (0 when none).
  uint32_t ResidentBytes() {
    Type("CLS<Enter>MEM<Enter>");
    uint32_t largest = 0;
    for (int r = 1; r <= 25; ++r) {
      unsigned segment = 0, bytes = 0;
      char owner[16] = {};
      if (std::sscanf(Row(r).c_str(), " %x %u %15s", &segment, &bytes, owner) == 3 &&
          std::string(owner) == "RIREV" && bytes > largest)
        largest = bytes;
    }
    return largest;
  }
  bool Exists(const char* name) { return std::filesystem::exists(drive_ / name); }
};

struct Mode {
  const char* options;
  bool ems;
  const char* line;
};
const Mode kModes[] = {
    {"HELP /N", true, "Installing RIREV"},
    {"HELP", true, "Installing RIREV in EMS"},
    {"HELP /D", true, "Installing RIREV with swap files in C:\\"},
    {"HELP", false, "Installing RIREV with swap files in C:\\"},
};

TEST_F(RirevSwapTest, PopupsAreTheSameFromEmsFromSwapFilesAndInMemory) {
  WriteFile("OTHER.HLP", CompileHelp("!TOPIC 1 Other\n!INDEX 1\nThe other file.\n"));
  std::vector<std::vector<std::string>> in_memory;
  for (const Mode& mode : kModes) {
    cfg_.ems = mode.ems;
    EXPECT_EQ(Install(mode.options), mode.line);
    Type("CLS<Enter>ECHO Contents");
    const std::vector<std::string> prompt = Grid();
    std::vector<std::vector<std::string>> shots;
    // A lookup, a reference followed, the screen given back, the topic
    // shown last (kept in the image across the swap), the index and a pick;
    // another help file loaded, whose tables the next pop-up finds in the
    // image written back.
    for (const char* keys : {"<LShift+F1>", "<Enter>", "<Esc>", "<LShift+F2>", "<Alt+F1>", "<Esc>",
                             "<LShift+F3>", "<Right><Enter>", "<Esc>", "<LShift+F1><F3>other<Enter>",
                             "<LShift+F3>", "<Esc>"}) {
      Type(keys);
      shots.push_back(Grid());
      if (shots.size() == 11) {
        EXPECT_EQ(Chars(43, 15, 50, 15)[0], "Other   ") << mode.options;
      }
    }
    EXPECT_EQ(shots[2], prompt) << mode.options;
    EXPECT_EQ(shots[8], prompt) << mode.options;
    EXPECT_EQ(shots[9], prompt) << mode.options;
    if (in_memory.empty()) {
      in_memory = shots;
      continue;
    }
    ASSERT_EQ(shots.size(), in_memory.size());
    for (size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(shots[i], in_memory[i]) << mode.options << " step " << i;
  }
}

TEST_F(RirevSwapTest, EmsIsUsedOnlyWithRoomForTheImageAndTheMemoryUnderIt) {
  // The image is below 16 KiB: one page for it, one for the memory under it.
  for (const auto& [left, line] : {std::pair{2, "Installing RIREV in EMS"},
                                   std::pair{1, "Installing RIREV with swap files in C:\\"}}) {
    Boot();
    Type("EMSHOG " + std::to_string(left) + "<Enter>CLS<Enter>RIREV HELP<Enter>");
    EXPECT_TRUE(HasRow(line)) << h_->Text();
    Type("CLS<Enter>ECHO Alpha<LShift+F1>");
    EXPECT_TRUE(HasRow("═ Alpha ═")) << h_->Text();
  }
}

TEST_F(RirevSwapTest, SwappingLeavesASmallBlockAndUnloadingTakesTheSwapFiles) {
  Install("HELP /N");
  const uint32_t in_memory = ResidentBytes();
  Install("HELP");
  const uint32_t with_ems = ResidentBytes();
  EXPECT_FALSE(Exists("RIREV.SW1"));
  const pc::standins::EmsDriver& ems = *h_->pc().Find<pc::standins::EmsDriver>();
  EXPECT_EQ(ems.FreePages(), pc::standins::EmsDriver::kTotalPages - 2);  // the image and the memory under it
  Type("CLS<Enter>RIREV /U<Enter>");
  EXPECT_EQ(ems.FreePages(), pc::standins::EmsDriver::kTotalPages);
  Install("HELP /D");
  const uint32_t with_files = ResidentBytes();
  EXPECT_TRUE(Exists("RIREV.SW1"));
  EXPECT_EQ(with_ems, with_files);
  EXPECT_LT(with_files, 3 * 1024u);
  EXPECT_GT(in_memory, with_files + 4 * 1024u);
  // The image file holds everything above the kernel that was kept.
  EXPECT_EQ(std::filesystem::file_size(drive_ / "RIREV.SW1"), in_memory - with_files);
  Type("ECHO Alpha<LShift+F1><Esc><Enter>");
  EXPECT_TRUE(Exists("RIREV.SW2"));
  Type("CLS<Enter>RIREV /U<Enter>");
  EXPECT_EQ(Row(4), "RIREV removed from memory");
  EXPECT_EQ(ResidentBytes(), 0u);
  EXPECT_FALSE(Exists("RIREV.SW1"));
  EXPECT_FALSE(Exists("RIREV.SW2"));
}

TEST_F(RirevSwapTest, AProgramLoadedAfterwardsKeepsItsMemoryAcrossAPopup) {
  for (const char* options : {"HELP", "HELP /D"}) {
    Install(options);
    Type("CLS<Enter>FILLER<Enter>");
    Type("<LShift+F1>");
    EXPECT_EQ(Chars(41, 14, 80, 15), (std::vector<std::string>{
                                          "╒═══════════════ Alpha ════════════════╕",
                                          "│ Alpha text, back to Contents.        │",
                                      }))
        << options << "\n" << h_->Text();
    Type("<Esc>x");
    EXPECT_EQ(Row(4), "Pattern intact") << options << "\n" << h_->Text();
  }
}

TEST_F(RirevSwapTest, AProgramsOwnExpandedMemoryPagesStayMappedAcrossAPopup) {
  Install("HELP");
  Type("CLS<Enter>EMSUSER<Enter><LShift+F1>");
  EXPECT_TRUE(HasRow("═ Alpha ═")) << h_->Text();
  Type("<Esc>x");
  EXPECT_EQ(Row(4), "Pages intact") << h_->Text();
}

TEST_F(RirevSwapTest, SwapFilesThatCannotBeWrittenAtInstallationEndRirev) {
  std::filesystem::create_directory(drive_ / "D");
  struct Case {
    bool write_protected;
    uint64_t size_limit;
  };
  for (const Case& c : {Case{true, 0}, Case{false, 4096}}) {
    cfg_.drives['D'].root = drive_ / "D";
    cfg_.drives['D'].write_protected = c.write_protected;
    cfg_.drives['D'].size_limit = c.size_limit;
    Boot();
    Type("CLS<Enter>RIREV HELP /D /S D:<Enter>");
    EXPECT_EQ(Rows(9, 12), (std::vector<std::string>{"Installing RIREV with swap files in D:\\",
                                                     "Error attempting to swap memory - program aborting", "",
                                                     "RIREV /? for help"}))
        << h_->Text();
    EXPECT_EQ(ResidentBytes(), 0u);
    Type("CLS<Enter>ECHO Alpha<LShift+F1>");
    EXPECT_FALSE(HasRow("═ Alpha ═"));
    EXPECT_TRUE(std::filesystem::is_empty(drive_ / "D"));
  }
}

// A pop-up that cannot have the image in is refused: one low tone, the
// screen as it was, and what lies under the image as it was.
TEST_F(RirevSwapTest, APopupThatCannotHaveTheImageInIsRefused) {
  std::filesystem::create_directory(drive_ / "D");
  struct Case {
    const char* what;
    std::function<void()> arrange;  // RIREV installed, the program under the pop-up started
    std::function<void()> after;    // what else holds once the pop-up was refused
  };
  const Case cases[] = {
      {"a later program's handler lies under the image",
       [&] {
         Install("HELP");
         Type("CLS<Enter>HOOK1C<Enter>CLS<Enter>ECHO Alpha");
       },
       [&] {
         // With everything in memory nothing lies under it.
         Install("HELP /N");
         Type("CLS<Enter>HOOK1C<Enter>CLS<Enter>ECHO Alpha<LShift+F1>");
         EXPECT_TRUE(HasRow("═ Alpha ═")) << h_->Text();
       }},
      {"no room to save the memory under the image",
       [&] {
         Install("HELP /N");
         const uint32_t in_memory = ResidentBytes();
         // Room for the image, not for the memory under it as well.
         cfg_.drives['D'].root = drive_ / "D";
         cfg_.drives['D'].size_limit = in_memory;
         EXPECT_EQ(Install("HELP /D /S D:\\"), "Installing RIREV with swap files in D:\\");
         Type("CLS<Enter>FILLER<Enter>");
       },
       [&] {
         Type("x");
         EXPECT_EQ(Row(4), "Pattern intact") << h_->Text();
         EXPECT_GT(ResidentBytes(), 0u);  // still there, and still removable
         Type("CLS<Enter>RIREV /U<Enter>");
         EXPECT_EQ(Row(4), "RIREV removed from memory");
       }},
      {"an image that cannot be read in (the memory is put back)",
       [&] {
         Install("HELP /D");
         // Cut short: reading it in covers part of the memory, then fails.
         const std::filesystem::path image = drive_ / "RIREV.SW1";
         std::filesystem::resize_file(image, std::filesystem::file_size(image) / 2);
         Type("CLS<Enter>FILLER<Enter>");
       },
       [&] {
         Type("x");
         EXPECT_EQ(Row(4), "Pattern intact") << h_->Text();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    const std::vector<std::string> before = Grid();
    const size_t from = ToneCount();
    Type("<LShift+F1>");
    EXPECT_EQ(TonesSince(from), (std::vector<std::pair<int, int>>{{400, 200}}));
    EXPECT_EQ(Grid(), before);
    c.after();
  }
}

TEST_F(RirevSwapTest, AnImageThatCannotBeWrittenBackEndsRirevAfterThePopup) {
  Install("HELP /D");
  std::filesystem::permissions(drive_ / "RIREV.SW1", std::filesystem::perms::owner_read);
  Type("CLS<Enter>FILLER<Enter>");
  const std::vector<std::string> before = Grid();
  Type("<LShift+F1>");
  EXPECT_TRUE(HasRow("═ Alpha ═")) << h_->Text();
  Type("<Esc>");
  EXPECT_EQ(Row(1), "Error attempting to swap memory - program aborting") << h_->Text();
  Type("<Space>");
  EXPECT_EQ(Grid(), before);
  Type("x");
  EXPECT_EQ(Row(4), "Pattern intact") << h_->Text();
  EXPECT_EQ(ResidentBytes(), 0u);
  Type("CLS<Enter>RIREV /U<Enter>");
  EXPECT_EQ(Row(4), "RIREV not currently installed");
}

TEST_F(RirevSwapTest, MemoryThatCannotBeReadBackStopsThePcWithTheRestartMessage) {
  Install("HELP /D");
  Type("CLS<Enter>FILLER<Enter><LShift+F1>");
  ASSERT_TRUE(HasRow("═ Alpha ═")) << h_->Text();
  // While the window is up, the saved memory is cut short.
  const std::filesystem::path saved = drive_ / "RIREV.SW2";
  std::filesystem::resize_file(saved, std::filesystem::file_size(saved) / 2);
  Type("<Esc>");
  EXPECT_EQ(Row(1), "Fatal error swapping between file and memory. Restart with <Ctrl>,<Alt><Del>.");
  EXPECT_EQ(h_->state(), pc::GuestState::Idle);
  Type("x<Enter>");
  EXPECT_EQ(Row(4), "") << "nothing runs on";
}

// What the top row says whenever a swap file is created or opened, and the
// DOS memory calls: a spy on INT 21h outside conventional memory, so it
// lies under no image.
struct SwapNoteSpy {
  pc::RoutineArena arena;
  std::vector<std::string> seen;  // "<file> <row 1 text>"
  explicit SwapNoteSpy(pc::Machine& m) : arena(m, pc::FarPtr{0xE000, 0}, 16, "test spy") {
    const pc::FarPtr dos = m.Vector(0x21);
    m.SetVector(0x21, arena.Add("swap file spy", [this, &m, dos](pc::Regs& r) {
      if (r.ah() >= 0x48 && r.ah() <= 0x4A) seen.push_back("memory call");
      if (r.ah() == 0x3C || r.ah() == 0x3D) {
        const std::string name = m.mem().ReadAsciiz(pc::FarPtr{r.ds, r.dx}, 80);
        if (name.size() > 4 && name.substr(name.size() - 4, 3) == ".SW") {
          std::string row;
          for (uint16_t c = 0; c < 15; ++c) row.push_back(char(m.mem().Read8(pc::FarPtr{0xB800, uint16_t(c * 2)})));
          const std::string entry = name.substr(name.size() - 9) + " " + row;
          seen.push_back(entry.substr(0, entry.find_last_not_of(' ') + 1));
        }
      }
      return pc::Exit::JumpTo(dos);
    }));
  }
};

TEST_F(RirevSwapTest, SwappingToDiskShowsANoteUnlessM) {
  const std::vector<std::string> noted = {"RIREV.SW2 Swapping in...", "RIREV.SW1 Swapping in...",
                                          "RIREV.SW1 Swapping out...", "RIREV.SW2 Swapping out..."};
  const std::vector<std::string> quiet = {"RIREV.SW2", "RIREV.SW1", "RIREV.SW1", "RIREV.SW2"};
  for (const auto& [options, expected] : {std::pair{"HELP /D", noted}, std::pair{"HELP /D /M", quiet}}) {
    Boot();
    SwapNoteSpy spy(h_->machine());
    Type(std::string("RIREV ") + options + "<Enter>CLS<Enter>");
    spy.seen.clear();  // the image written at installation
    Type("<LShift+F3><Esc>");
    EXPECT_EQ(spy.seen, expected) << options;
    EXPECT_EQ(Row(1), "");
  }
}

TEST_F(RirevSwapTest, NoDosMemoryCallIsMadeWhileTheImageIsIn) {
  WriteFile("OTHER.HLP", CompileHelp("!TOPIC 1 Other\n!INDEX 1\nThe other file.\n"));
  Boot();
  SwapNoteSpy spy(h_->machine());
  Type("RIREV HELP /D /M<Enter>CLS<Enter>ECHO Contents");
  spy.seen.clear();
  // Topics, the index, the load box with a new file (its buffers), a move.
  Type("<LShift+F1><Enter><F1><Esc><LShift+F1><F3>other<Enter><LShift+F3><Enter><F5><Left><Enter><Esc>");
  EXPECT_EQ(spy.seen, (std::vector<std::string>{"RIREV.SW2", "RIREV.SW1", "RIREV.SW1", "RIREV.SW2", "RIREV.SW2",
                                                "RIREV.SW1", "RIREV.SW1", "RIREV.SW2", "RIREV.SW2", "RIREV.SW1",
                                                "RIREV.SW1", "RIREV.SW2"}));
}

TEST_F(RirevSwapTest, SwapFileNamesAreFullPathsOfAtMost64Characters) {
  std::filesystem::create_directories(drive_ / "SWAP");
  EXPECT_EQ(Install("HELP /D /S swap"), "Installing RIREV with swap files in C:\\SWAP\\");
  EXPECT_TRUE(Exists("SWAP/RIREV.SW1"));
  const std::string dir = "\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" + std::string(8, 'C') +
                          "\\" + std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\" + std::string(8, 'F');
  Run("HELP /D /S C:" + dir);
  EXPECT_EQ(result_.exit_code, 1);
  EXPECT_EQ(Rows(2, 6), (std::vector<std::string>{"Complete path to swap files must not exceed 64 characters",
                                                  "C:" + dir + "\\RIREV.SW1", "C:" + dir + "\\RIREV.SW2", "",
                                                  "RIREV /? for help"}));
}

}  // namespace
}  // namespace viewer::testing
