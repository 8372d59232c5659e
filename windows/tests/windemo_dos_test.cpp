// WINDEMO started from the DOS prompt of the PC model, as a person runs it:
// the command typed, a key after five seconds, then the prompt again over
// the screen as it was, with exit code 0; on a VGA, a CGA (snow avoidance)
// and a 50-row VGA.
#include <gtest/gtest.h>

#include <filesystem>

#include "pc/dos/dos.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"
#include "shell/program.h"
#include "windows/program.h"

namespace windows {
namespace {

namespace fs = std::filesystem;

struct Drive {
  pc::TempDir dir{"windemo_test"};
  const fs::path path = dir.path();
};

struct Screen {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
};

Screen Capture(pc::Harness& h) {
  Screen s;
  for (int r = 0; r < h.Rows(); ++r) {
    s.rows.push_back(h.Row(r));
    s.attrs.push_back(h.Attributes(r));
  }
  return s;
}

struct Setup {
  const char* name;
  pc::Adapter adapter;
  int rows;
};

class WinDemoDos : public ::testing::TestWithParam<Setup> {};

TEST_P(WinDemoDos, RunsUntilAKeyAndLeavesTheScreenAsItWas) {
  Drive drive;
  pc::PcConfig cfg;
  cfg.adapter = GetParam().adapter;
  cfg.rows = GetParam().rows;
  cfg.drives['C'] = pc::DriveConfig{drive.path};
  shell::AddToCatalog(cfg.programs);
  AddToCatalog(cfg.programs);
  for (auto [file, program] : {std::pair{"COMMAND.COM", shell::kProgramName},
                                std::pair{"WINDEMO.EXE", kWinDemoProgramName}}) {
    pc::dos::ExeSpec exe;
    exe.program = program;
    ASSERT_TRUE(pc::dos::WriteExecutable(drive.path / file, exe));
  }
  pc::Harness h(cfg);
  ASSERT_EQ(h.Boot(), pc::GuestState::Idle) << h.fault();
  const Screen before = Capture(h);
  const pc::CursorState cursor = h.Cursor();
  pc::dos::Dos& dos = *h.pc().Find<pc::dos::Dos>();
  const uint32_t free_before = dos.MemReport().free_bytes;
  const pc::FarPtr break_vector = h.machine().Vector(0x1B);

  ASSERT_TRUE(h.Type("WINDEMO<Enter><wait 5000>x")) << h.error();
  ASSERT_EQ(h.state(), pc::GuestState::Idle) << h.fault();
  EXPECT_EQ(dos.last_exit_code, 0);
  EXPECT_EQ(dos.MemReport().free_bytes, free_before) << "every window buffer given back";
  EXPECT_EQ(h.machine().Vector(0x1B), break_vector) << "the Ctrl-Break vector given back";

  // The command line and the next prompt are new; everything else is as it was.
  const Screen after = Capture(h);
  ASSERT_EQ(after.rows.size(), before.rows.size());
  const int prompt_row = cursor.row;
  EXPECT_EQ(after.rows[size_t(prompt_row)].substr(0, size_t(cursor.column) + 7),
            before.rows[size_t(prompt_row)].substr(0, size_t(cursor.column)) + "WINDEMO");
  for (size_t r = 0; r < after.rows.size(); ++r) {
    EXPECT_EQ(after.attrs[r], before.attrs[r]) << "row " << r;
    if (int(r) > prompt_row + 2 || int(r) < prompt_row) {
      EXPECT_EQ(after.rows[r], before.rows[r]) << r;
    }
  }
  EXPECT_NE(h.Text().find("WINDEMO\n"), std::string::npos) << h.Text();
  EXPECT_TRUE(h.Cursor().visible);
  EXPECT_GT(h.Cursor().row, prompt_row);
}

INSTANTIATE_TEST_SUITE_P(Adapters, WinDemoDos,
                         ::testing::Values(Setup{"Vga", pc::Adapter::Vga, 25},
                                           Setup{"Cga", pc::Adapter::Cga, 25},
                                           Setup{"Vga50", pc::Adapter::Vga, 50}),
                         [](const ::testing::TestParamInfo<Setup>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace windows
