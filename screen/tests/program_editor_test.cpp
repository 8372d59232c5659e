// The line editor in a real program on a booted PC: a small native program
// bound to an executable on drive C: whose initialised data carries the key
// command table behind its marker. Keys are typed through the harness (the
// keyboard controller, INT 09h, the BIOS buffer); the field is read off the
// screen. Changing the table's bytes in the executable file changes the keys
// the editor obeys at the next start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "pc/dos/dos.h"
#include "pc/dos/exe_image.h"
#include "pc/dos/program.h"
#include "pc/harness/harness.h"
#include "screen/editor.h"

namespace screen::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kProgram[] = "edtest";
constexpr char kFile[] = "EDTEST.EXE";

// Asks for a name at row 2 and shows what came back at row 4.
class EditTestProgram : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Machine& m = ctx.machine;
    const pc::FarPtr block = *ctx.HeapAlloc(64);
    pc::RoutineArena arena(m, block, 64, "EDTEST");
    Screen s(m, arena);
    s.StartScreen();
    Mouse mouse(s, arena);
    mouse.StartMouse();
    // The key table is found behind its marker in the program's own image.
    const std::optional<pc::FarPtr> table = FindEditKeyTable(m.mem(), ctx.image, ctx.image_bytes);
    if (!table) return 2;
    LineEditor ed(s, mouse, *table);
    bool escaped = false;
    std::string text = "old";
    ed.EditText("Name: ", 2, 1, 12, 0x07, 0x1F, 0x4E, escaped, text);
    s.WriteAt((escaped ? "Escaped: " : "Got: ") + text, 4, 1, 0x07);
    mouse.ExitMouse();
    s.ExitScreen();
    return escaped ? 1 : 0;
  }
};

class ProgramEditorTest : public ::testing::Test {
 protected:
  ProgramEditorTest() {
    std::string tmpl = (fs::temp_directory_path() / "screen_test_XXXXXX").string();
    drive_ = ::mkdtemp(tmpl.data());
    pc::dos::ExeSpec spec;
    spec.program = kProgram;
    spec.data.assign(40, 0xAA);  // other initialised data before the table
    const auto& table = DefaultEditKeyArray();
    spec.data.insert(spec.data.end(), table.begin(), table.end());
    EXPECT_TRUE(pc::dos::WriteExecutable(drive_ / kFile, spec));
  }
  ~ProgramEditorTest() override {
    std::error_code ec;
    fs::remove_all(drive_, ec);
  }

  // Boots a PC with the program on C:, starts it and types `keys`.
  void Run(pc::Adapter adapter, std::string_view keys) {
    pc::PcConfig cfg;
    cfg.adapter = adapter;
    cfg.drives['C'].root = drive_;
    cfg.programs.Add(kProgram, [] { return std::make_shared<EditTestProgram>(); });
    h_ = std::make_unique<pc::Harness>(cfg);
    h_->Boot([this](pc::Machine&) {
      result_ = h_->pc().Find<pc::dos::Dos>()->StartProgram("C:\\EDTEST.EXE", "");
    });
    ASSERT_TRUE(h_->Type(keys)) << h_->error();
    ASSERT_EQ(h_->state(), pc::GuestState::Off) << h_->fault();
  }
  std::string Row(int row, int from, int count) {
    std::string s;
    for (int c = from; c < from + count; ++c) s.push_back(char(h_->Char(row, c)));
    return s;
  }

  fs::path drive_;
  std::unique_ptr<pc::Harness> h_;
  pc::dos::RunResult result_;
};

TEST_F(ProgramEditorTest, TypedKeysEditTheFieldOnEachAdapter) {
  for (pc::Adapter adapter : {pc::Adapter::Vga, pc::Adapter::Cga, pc::Adapter::Mda, pc::Adapter::Hgc}) {
    SCOPED_TRACE(int(adapter));
    Run(adapter, "<Left>x<Ctrl+Left>Q<End> z<Enter>");
    EXPECT_EQ(result_.error, pc::dos::DosError::None);
    EXPECT_EQ(result_.exit_code, 0);
    EXPECT_EQ(Row(1, 0, 20), "Name: Qolxd z       ");
    EXPECT_EQ(Row(3, 0, 15), "Got: Qolxd z   ");
    // The field's colour on a colour screen; a monochrome one shows it as is,
    // since absolute writes pass attributes unchanged.
    EXPECT_EQ(h_->Attribute(1, 6), 0x1F);
  }
}

TEST_F(ProgramEditorTest, EscapeAndCtrlBreakGiveBackTheOldText) {
  Run(pc::Adapter::Vga, "abc<Esc>");
  EXPECT_EQ(result_.exit_code, 1);
  EXPECT_EQ(Row(3, 0, 12), "Escaped: old");
  Run(pc::Adapter::Vga, "abc<Break>");
  EXPECT_EQ(result_.exit_code, 1);
  EXPECT_EQ(Row(3, 0, 12), "Escaped: old");
}

TEST_F(ProgramEditorTest, AChangedTableInTheExecutableChangesTheKeysObeyed) {
  // Rewrite the Esc entry (1Bh -> CmdQuit) of the file's table to accept.
  std::ifstream in(drive_ / kFile, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string marker = std::string(1, char(kEditKeyMarker.size())) + std::string(kEditKeyMarker);
  const auto it = std::search(file.begin(), file.end(), marker.begin(), marker.end());
  ASSERT_NE(it, file.end());
  size_t entry = size_t(it - file.begin()) + marker.size();
  while (!(file[entry] == 2 && file[entry + 1] == 0x1B)) entry += file[entry] + 1u;
  file[entry + 2] = CmdAccept;
  std::ofstream(drive_ / kFile, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                        std::streamsize(file.size()));
  Run(pc::Adapter::Vga, "new<Esc>");
  EXPECT_EQ(result_.exit_code, 0);
  EXPECT_EQ(Row(3, 0, 8), "Got: new");
}

}  // namespace
}  // namespace screen::testing
