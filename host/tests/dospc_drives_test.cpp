// dospc's drives as a user meets them: an empty folder as C: with the
// programs on the read-only system drive Z:, the per-user C: folder seeded
// once (and the build's tree left alone by the tour), a size limit that
// makes a full disk, and links in a drive that must not lead out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/tests/dospc_run_util.h"

namespace {

namespace fs = std::filesystem;
using dospc_test::Quote;
using dospc_test::RunDospc;
using dospc_test::Slurp;
using dospc_test::TempDir;

const std::string kDospc = DOSPC_BINARY;

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  size_t at = 0;
  while (at < screen.size()) {
    const size_t nl = screen.find('\n', at);
    std::string row = screen.substr(at, nl - at);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return rows;
}

// The rows after the one that shows `command` at the prompt, up to the next prompt.
std::vector<std::string> OutputOf(const std::vector<std::string>& rows, const std::string& command) {
  auto it = std::find(rows.begin(), rows.end(), "C:\\>" + command);
  std::vector<std::string> out;
  if (it == rows.end()) return {"(no prompt with " + command + ")"};
  for (++it; it != rows.end() && it->rfind("C:\\>", 0) != 0; ++it) out.push_back(*it);
  return out;
}

struct Session {
  int status = -1;
  std::vector<std::string> rows;
  std::string err;
};

// dospc headless with XDG_DATA_HOME in the test's folder (never the real home).
Session Dospc(const TempDir& dir, const std::string& args, const std::string& keys) {
  const auto screen = dir / "screen.txt";
  const auto r = RunDospc("XDG_DATA_HOME=" + Quote((dir / "xdg").string()) + " " + kDospc +
                              " --headless --until-idle " + args + " --keys " + Quote(keys) +
                              " --screen-out " + Quote(screen.string()),
                          dir);
  return {r.status, Rows(Slurp(screen)), r.err};
}

// Name, size and bytes of every file below `dir`.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? Slurp(e.path()) : "(dir)";
  return out;
}

std::string LastRow(const std::vector<std::string>& rows) {
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (!it->empty()) return *it;
  return {};
}

TEST(DospcDrives, AnEmptyFolderAsCRunsTheProgramsFromTheSystemDrive) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  TempDir dir;
  fs::create_directory(dir / "c");
  const Session r = Dospc(dir, "--drive C=" + Quote((dir / "c").string()),
                      "SET<Enter>WINDEMO<Enter><wait 3000>x<wait 500>HLPCOMP<Enter>");
  ASSERT_EQ(r.rows.size(), 25u) << r.err;
  EXPECT_EQ(OutputOf(r.rows, "SET"), (std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", ""}));
  EXPECT_EQ(OutputOf(r.rows, "WINDEMO"), std::vector<std::string>{""});  // ran, and gave the screen back
  const std::vector<std::string> usage = OutputOf(r.rows, "HLPCOMP");
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage[0].rfind("HLPCOMP Help Compiler", 0), 0u) << usage[0];
  EXPECT_EQ(LastRow(r.rows), "C:\\>");
  EXPECT_TRUE(fs::is_empty(dir / "c"));
}

TEST(DospcDrives, TheUserFolderIsSeededOnceAndTheTourLeavesTheBuildsDriveAlone) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  TempDir dir;
  const fs::path user = dir / "xdg" / "dospc" / "C";
  const auto before = Snapshot(DOSPC_DRIVE_DIR);
  const Session tour = Dospc(dir, "", "HLPCOMP HELPDEMO<Enter>QUIBEX RELOCS<Enter>COPY HELPDEMO.TXT Z:\\X.TXT<Enter>");
  EXPECT_EQ(LastRow(tour.rows), "C:\\>") << tour.err;
  EXPECT_EQ(Snapshot(DOSPC_DRIVE_DIR), before);
  for (const char* name : {"HELPDEMO.TXT", "HELPDEM2.TXT", "RELOCS.EXE", "PROBE.EXE", "HELPDEMO.HLP"})
    EXPECT_TRUE(fs::is_regular_file(user / name)) << name;
  EXPECT_FALSE(fs::exists(user / "COMMAND.COM"));  // the programs stay on Z:
  // What the user removed from his folder stays removed.
  fs::remove(user / "HELPDEMO.TXT");
  const Session again = Dospc(dir, "", "DIR HELPDEMO.*<Enter>");
  EXPECT_EQ(LastRow(again.rows), "C:\\>") << again.err;
  EXPECT_FALSE(fs::exists(user / "HELPDEMO.TXT"));
  EXPECT_TRUE(fs::exists(user / "HELPDEMO.HLP"));
}

TEST(DospcDrives, EveryProgramOnTheSystemDriveStartsAndTheSessionGoesOn) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  std::vector<std::string> programs;
  for (const auto& e : fs::directory_iterator(DOSPC_DRIVE_DIR)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".EXE" || ext == ".COM") programs.push_back(e.path().stem().string());
  }
  ASSERT_FALSE(programs.empty());  // COMMAND.COM at least
  for (const std::string& name : programs) {
    TempDir dir;
    fs::create_directory(dir / "c");
    // Esc and N answer the programs that ask; the session must still take a command.
    const Session r = Dospc(dir, "--max-seconds 20 --drive C=" + Quote((dir / "c").string()),
                            "Z:\\" + name + "<Enter><wait 1500><Esc><wait 500>N<wait 500><Esc><wait 500>VER<Enter>");
    EXPECT_NE(r.status, 70) << name << ": " << r.err;
    EXPECT_EQ(r.err.find("machine fault"), std::string::npos) << name << ": " << r.err;
    EXPECT_EQ(LastRow(r.rows), "C:\\>") << name << ": " << r.err;
  }
}

TEST(DospcDrives, ASizeLimitIsAFullDiskInsideThePc) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  TempDir dir;
  fs::create_directory(dir / "c");
  std::ofstream(dir / "c" / "BIG.DAT", std::ios::binary) << std::string(40000, 'b');
  const Session r = Dospc(dir, "--drive C=" + Quote((dir / "c").string()) + ",size=64K",
                      "COPY BIG.DAT COPY.DAT<Enter>DIR BIG.DAT<Enter>");
  const std::vector<std::string> copy = OutputOf(r.rows, "COPY BIG.DAT COPY.DAT");
  ASSERT_FALSE(copy.empty()) << r.err;
  EXPECT_EQ(copy[0], "Insufficient disk space");
  EXPECT_FALSE(fs::exists(dir / "c" / "COPY.DAT"));  // no partial copy left
  // DIR's free space follows the limit: at most what 64K leaves beside BIG.DAT.
  const std::vector<std::string> listing = OutputOf(r.rows, "DIR BIG.DAT");
  const auto free_row = std::find_if(listing.begin(), listing.end(),
                                     [](const std::string& s) { return s.find("bytes free") != std::string::npos; });
  ASSERT_NE(free_row, listing.end());
  const long long free_bytes = std::stoll(*free_row);
  EXPECT_LT(free_bytes, 65536 - 40000);
}

TEST(DospcDrives, LinksInADriveDoNotLeadOutOfItThroughTheCommandInterpreter) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  TempDir dir;
  const fs::path c = dir / "drive", outside = dir / "outside";
  fs::create_directories(c);
  fs::create_directories(outside);
  std::ofstream(outside / "SECRET.TXT") << "TOPSECRET";
  std::ofstream(c / "X.TXT") << "x";
  fs::create_directory_symlink(".", c / "SELF");
  fs::create_symlink("../outside/SECRET.TXT", c / "OUTF");
  fs::create_directory_symlink("../outside", c / "OUTD");
  fs::path up;
  const fs::path real = fs::canonical(c);
  for (auto it = std::next(real.begin()); it != real.end(); ++it) up /= "..";
  fs::create_directory_symlink(up / "etc", c / "ETC");
  const Session r = Dospc(dir, "--drive C=" + Quote(c.string()),
                      "TYPE SELF\\OUTF<Enter>TYPE SELF\\SELF\\SELF\\ETC\\PASSWD<Enter>"
                      "COPY X.TXT SELF\\OUTD\\NEW.TXT<Enter>COPY OUTF Y.TXT<Enter>DEL OUTF<Enter>");
  ASSERT_EQ(r.rows.size(), 25u) << r.err;
  for (const std::string& row : r.rows) {
    EXPECT_EQ(row.find("TOPSECRET"), std::string::npos) << row;
    EXPECT_EQ(row.find("root:"), std::string::npos) << row;
  }
  // DOS refuses such a link with "access denied", and the interpreter says so.
  using Rows = std::vector<std::string>;
  EXPECT_EQ(OutputOf(r.rows, "TYPE SELF\\OUTF"), (Rows{"Access denied - SELF\\OUTF", ""}));
  EXPECT_EQ(OutputOf(r.rows, "COPY OUTF Y.TXT"), (Rows{"Access denied - OUTF", "        0 file(s) copied", ""}));
  EXPECT_EQ(OutputOf(r.rows, "DEL OUTF"), (Rows{"Access denied", ""}));
  EXPECT_TRUE(fs::is_symlink(c / "OUTF"));
  EXPECT_EQ(LastRow(r.rows), "C:\\>");
  EXPECT_FALSE(fs::exists(outside / "NEW.TXT"));
  EXPECT_EQ(Slurp(outside / "SECRET.TXT"), "TOPSECRET");
}

}  // namespace
