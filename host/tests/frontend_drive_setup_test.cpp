// dospc's drives before the PC starts: --drive options, the system
// drive's letter, and the user's C: folder seeded once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/frontend/drive_setup.h"
#include "host/tests/dospc_run_util.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;

TEST(DriveSetup, DriveSpecifications) {
  struct Case {
    std::string option;
    char letter;
    std::string root;
    uint64_t size;
    bool read_only;
    std::string error_has;  // empty = accepted
  };
  const std::vector<Case> cases = {
      {"c=/tmp/x", 'C', "/tmp/x", 0, false, ""},
      {"D=/tmp/y,size=64K", 'D', "/tmp/y", 64 * 1024, false, ""},
      {"E=dir,size=2m,ro", 'E', "dir", 2 * 1024 * 1024, true, ""},
      {"E=dir,ro,size=1000", 'E', "dir", 1000, true, ""},
      {"F=a,b", 'F', "a,b", 0, false, ""},  // a comma that starts no option belongs to the name
      {"C=/tmp/x,size=", 0, "", 0, false, "size must be"},
      {"C=/tmp/x,size=0", 0, "", 0, false, "size must be"},
      {"C=/tmp/x,size=64Q", 0, "", 0, false, "size must be"},
      {"C=/tmp/x,size=99999999999999K", 0, "", 0, false, "size must be"},
      {"C=/tmp/x,size=17179869185G", 0, "", 0, false, "size must be"},  // 2^64 + 1G
      {"C=,ro", 0, "", 0, false, "LETTER=DIRECTORY"},
      {"/tmp", 0, "", 0, false, "LETTER=DIRECTORY"},
      {"1=/tmp", 0, "", 0, false, "LETTER=DIRECTORY"},
  };
  for (const Case& c : cases) {
    char letter = 0;
    pc::DriveConfig d;
    const std::string e = ParseDriveOption(c.option, letter, d);
    if (!c.error_has.empty()) {
      EXPECT_NE(e.find(c.error_has), std::string::npos) << c.option << ": " << e;
      continue;
    }
    EXPECT_EQ(e, "") << c.option;
    EXPECT_EQ(letter, c.letter) << c.option;
    EXPECT_EQ(d.root, c.root) << c.option;
    EXPECT_EQ(d.size_limit, c.size) << c.option;
    EXPECT_EQ(d.read_only, c.read_only) << c.option;
  }
}

TEST(DriveSetup, UserFolderFollowsXdgDataHome) {
  EXPECT_EQ(UserDriveDir("/x/data", "/home/u"), fs::path("/x/data/dospc/C"));
  EXPECT_EQ(UserDriveDir("", "/home/u"), fs::path("/home/u/.local/share/dospc/C"));
  EXPECT_EQ(UserDriveDir(nullptr, "/home/u"), fs::path("/home/u/.local/share/dospc/C"));
  EXPECT_EQ(UserDriveDir(nullptr, nullptr), fs::path());
}

TEST(DriveSetup, SystemDriveIsZUnlessTakenAndCIsTheUsersFolderSeededOnce) {
  dospc_test::TempDir dir;
  const fs::path sys = dir / "sys", user = dir / "data" / "dospc" / "C";
  fs::create_directories(sys);
  for (const char* name : {"COMMAND.COM", "HELPDEMO.TXT", "RELOCS.EXE"}) std::ofstream(sys / name) << name;
  fs::permissions(sys / "RELOCS.EXE", fs::perms::owner_read);

  pc::PcConfig pc;
  ASSERT_EQ(SetUpDrives(pc, sys, user), "");
  EXPECT_EQ(pc.system_drive, 'Z');
  EXPECT_TRUE(pc.drives.at('Z').read_only);
  EXPECT_EQ(pc.drives.at('Z').root, sys);
  EXPECT_EQ(pc.drives.at('C').root, user);
  EXPECT_EQ(pc.default_drive, 'C');
  EXPECT_TRUE(fs::exists(user / "HELPDEMO.TXT"));
  EXPECT_TRUE(fs::exists(user / "RELOCS.EXE"));
  EXPECT_FALSE(fs::exists(user / "COMMAND.COM"));  // programs are not samples
  // The copy is the user's: writable even where the build's file is not.
  EXPECT_NE(fs::status(user / "RELOCS.EXE").permissions() & fs::perms::owner_write, fs::perms::none);
  fs::remove(user / "HELPDEMO.TXT");
  pc::PcConfig again;
  ASSERT_EQ(SetUpDrives(again, sys, user), "");
  EXPECT_FALSE(fs::exists(user / "HELPDEMO.TXT"));  // seeded once only

  // The user's own Z: and C: stay his; the system drive moves to Y:, and
  // nothing is seeded.
  pc::PcConfig own;
  own.drives['Z'].root = dir / "z";
  own.drives['C'].root = dir / "c";
  own.default_drive = 'Z';
  const fs::path other_user = dir / "other";
  ASSERT_EQ(SetUpDrives(own, sys, other_user), "");
  EXPECT_EQ(own.system_drive, 'Y');
  EXPECT_EQ(own.drives.at('Y').root, sys);
  EXPECT_EQ(own.drives.at('Z').root, dir / "z");
  EXPECT_FALSE(own.drives.at('Z').read_only);
  EXPECT_EQ(own.drives.at('C').root, dir / "c");
  EXPECT_EQ(own.default_drive, 'C');
  EXPECT_FALSE(fs::exists(other_user));
}

}  // namespace
}  // namespace frontend
