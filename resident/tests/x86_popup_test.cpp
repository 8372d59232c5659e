// The resident manager's pop-ups over real x86 programs: one that waits for
// a key in INT 16h and one that polls the BIOS keyboard buffer in a loop
// of its own (never idle: its runs are bounded in virtual time). The
// pop-up comes and the program goes on to read its key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"
#include "resident/tests/test_tsr.h"
#include "shell/program.h"

namespace resident::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Both end by printing "got" and the key's character.
const Bytes kGotKey = {0x88, 0xC3,                    // mov bl,al
                       0xB4, 0x02, 0xB2, 'g', 0xCD, 0x21,  // putc 'g'
                       0xB2, 'o', 0xCD, 0x21,         // putc 'o'
                       0xB2, 't', 0xCD, 0x21,         // putc 't'
                       0x88, 0xDA, 0xCD, 0x21,        // putc key
                       0xC3};
Bytes Program(Bytes head) {
  head.insert(head.end(), kGotKey.begin(), kGotKey.end());
  return head;
}

TEST(X86PopupTest, HotKeyPopsUpOverRealProgramsWaitingAndPolling) {
  const struct {
    const char* name;
    Bytes code;
  } programs[] = {
      {"XWAIT", Program({0xB4, 0x00, 0xCD, 0x16})},  // mov ah,0; int 16h
      {"XPOLL", Program({0xB8, 0x40, 0x00, 0x8E, 0xD8,  // mov ax,40h; mov ds,ax
                         0xA1, 0x1A, 0x00,              // l: mov ax,[1Ah]
                         0x3B, 0x06, 0x1C, 0x00,        // cmp ax,[1Ch]
                         0x74, 0xF7,                    // je l
                         0x0E, 0x1F,                    // push cs; pop ds
                         0xB4, 0x00, 0xCD, 0x16})},     // mov ah,0; int 16h
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    const pc::TempDir dir{"x86_popup"};
    pc::PcConfig cfg;
    cfg.drives['C'] = pc::DriveConfig{dir.path()};
    shell::AddToCatalog(cfg.programs);
    std::shared_ptr<TestTsr> tsr;
    AddTestPrograms(cfg.programs, &tsr, nullptr, nullptr);
    for (const char* program : {"COMMAND", "TESTTSR"}) {
      pc::dos::ExeSpec exe;
      exe.program = program;
      ASSERT_TRUE(pc::dos::WriteExecutable(dir / (std::string(program) + (program[0] == 'C' ? ".COM" : ".EXE")), exe));
    }
    std::ofstream(dir / (std::string(p.name) + ".COM"), std::ios::binary)
        .write(reinterpret_cast<const char*>(p.code.data()), std::streamsize(p.code.size()));
    pc::Harness h(cfg);
    h.type_budget_ms = 2000;
    h.Boot();
    ASSERT_TRUE(h.Type("TESTTSR<Enter>"));
    ASSERT_TRUE(tsr);
    ASSERT_TRUE(h.Type(std::string(p.name) + "<Enter><wait 100><Alt+Y><wait 200>"));
    EXPECT_EQ(tsr->plain_popups, 1);
    EXPECT_EQ(h.Row(1).substr(0, 13), "PLAIN POPUP 1") << h.Text();
    ASSERT_TRUE(h.Type("k"));  // the program reads its key and ends
    EXPECT_NE(h.Text().find("gotk"), std::string::npos) << h.Text();
    EXPECT_EQ(h.state(), pc::GuestState::Idle) << h.fault();
    // Unloading after the real program ran leaves no vector behind: the
    // hot key and the next command pass through the keyboard vectors again.
    ASSERT_TRUE(h.Type("TESTTSR -U<Enter>"));
    EXPECT_NE(h.Text().find("TESTTSR unloaded"), std::string::npos) << h.Text();
    ASSERT_TRUE(h.Type("<Alt+Y><wait 200>ECHO AFTER<Enter>"));
    EXPECT_NE(h.Text().find("\nAFTER\n"), std::string::npos) << h.Text();
    EXPECT_EQ(h.state(), pc::GuestState::Idle) << h.fault();
  }
}

}  // namespace
}  // namespace resident::testing
