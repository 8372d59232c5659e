// Device control (44h) as the IOCTL probe cannot show it under DOSBox: the
// standard auxiliary and printer handles, raw mode kept, remote handles, the
// drive map, and the requests no device here serves, which fail as unknown
// functions and are reported as such.
#include <string>
#include <vector>

#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using Ioctl = DosFixture;

TEST_F(Ioctl, EachSubfunctionAnswersForFilesDevicesAndDrives) {
  struct Case {
    const char* what;
    uint16_t ax, bx, dx;    // the call (bx 0xFF00 + n: the handle the set-up opened as n)
    bool fails;
    uint16_t out;           // AX on failure, else DX (or AL where `al`)
    bool al = false;
  };
  const Case cases[] = {
      {"AUX's information", 0x4400, 3, 0, false, 0x80C0},
      {"PRN's information", 0x4400, 4, 0, false, 0xA8C0},
      {"a new file's: drive C:, not written", 0x4400, 0xFF00, 0, false, 0x0042},
      {"raw mode on CON", 0x4401, 0xFF01, 0x00F3, false, 0x00F3},
      {"CON's information after it", 0x4400, 0xFF01, 0, false, 0x80F3},
      {"DH must be 0", 0x4401, 0xFF01, 0x01F3, true, 0x000D},
      {"input status of NUL: ready", 0x4406, 0xFF02, 0, false, 0xFF, true},
      {"input status of AUX: nothing", 0x4406, 3, 0, false, 0x00, true},
      {"a file handle is local", 0x440A, 0xFF00, 0xFFFF, false, 0x0000},
      {"drive C: is local", 0x4409, 3, 0xFFFF, false, 0x0000},
      {"drive map of C:", 0x440E, 3, 0, false, 0x00, true},
      {"drive map set for C:", 0x440F, 3, 0, false, 0x00, true},
      {"drive map of a missing drive", 0x440F, 17, 0, true, 0x000F},
      {"retry count", 0x440B, 0, 3, false, 3},
      {"control channel of CON", 0x4402, 0xFF01, 0, true, 0x0001},
      {"generic request to a drive", 0x440D, 3, 0, true, 0x0001},
      {"a handle that is not open", 0x4406, 19, 0, true, 0x0006},
  };
  std::vector<Regs> got;
  std::vector<std::string> reported;
  config.on_unimplemented = [&](const std::string& call) { reported.push_back(call); };
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const uint16_t opened[] = {k.Create("NEW.DAT").ax, k.Open("CON").ax, k.Open("NUL").ax};
    for (const Case& c : cases) {
      const uint16_t bx = (c.bx & 0xFF00) == 0xFF00 ? opened[c.bx & 0xFF] : c.bx;
      got.push_back(k.Dos(c.ax, bx, 0, c.dx));
    }
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(got[i].cf(), c.fails);
    const uint16_t out = c.fails ? got[i].ax : c.al ? got[i].al() : got[i].dx;
    EXPECT_EQ(out, c.out);
  }
  EXPECT_EQ(reported, (std::vector<std::string>{"INT 21h AX=4402h", "INT 21h AX=440Dh"}));
}

}  // namespace
}  // namespace pc::dos::testing
