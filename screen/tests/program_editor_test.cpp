// The line editor in a real program on a booted PC: a small native program
// bound to an executable on drive C: whose initialised data carries the key
// command table behind its marker. Keys are typed through the harness (the
// keyboard controller, INT 09h, the BIOS buffer); the field is read off the
// screen. Changing the table's bytes in the executable file changes the keys
// the editor obeys at the next start.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "screen/editor.h"
#include "screen/tests/program_fixture.h"

namespace screen::testing {
namespace {

// Asks for a name at row 2 and shows what came back at row 4.
int AskForAName(ProgramUnits& u) {
  Mouse mouse(u.screen, u.arena);
  mouse.StartMouse();
  // The key table is found behind its marker in the program's own image.
  const std::optional<pc::FarPtr> table =
      FindEditKeyTable(u.ctx.machine.mem(), u.ctx.image, u.ctx.image_bytes);
  if (!table) return 2;
  LineEditor ed(u.screen, mouse, *table);
  bool escaped = false;
  std::string text = "old";
  ed.EditText("Name: ", 2, 1, 12, 0x07, 0x1F, 0x4E, escaped, text);
  u.screen.WriteAt((escaped ? "Escaped: " : "Got: ") + text, 4, 1, 0x07);
  mouse.ExitMouse();
  return escaped ? 1 : 0;
}

class ProgramEditorTest : public ProgramTest {
 protected:
  ProgramEditorTest() {
    std::vector<uint8_t> data(40, 0xAA);  // other initialised data before the table
    const auto& table = DefaultEditKeyArray();
    data.insert(data.end(), table.begin(), table.end());
    Install(AskForAName, data);
  }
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
