// The host tools' file interface on real host files: created files appear
// only when closed and never through a link, names are found whatever their
// case, and write errors reach the caller as DOS errors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/dosapi/host_file_api.h"
#include "pc/harness/temp_dir.h"

namespace pc::dosapi {
namespace {

namespace fs = std::filesystem;

class HostFileApiTest : public ::testing::Test {
 protected:
  pc::TempDir temp{"host_file_api"};
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    root = temp.path();
    fs::create_directories(root / "drive" / "SUB");
    fs::create_directories(root / "outside");
    dir = root / "drive";
  }
  static void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Creates `name`, writes `text` and leaves the handle open.
  Handle CreateWith(HostFileApi& api, const fs::path& name, const std::string& text) {
    Handle h = 0;
    EXPECT_EQ(api.Create(name.string(), h), DosError::None);
    uint16_t put = 0;
    EXPECT_EQ(api.Write(h, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), put),
              DosError::None);
    EXPECT_EQ(put, text.size());
    return h;
  }
  size_t Entries(const fs::path& d) { return size_t(std::distance(fs::directory_iterator(d), {})); }

  fs::path root, dir;
};

TEST_F(HostFileApiTest, ACreatedFileTakesItsNameWhenClosedAndNotBefore) {
  HostFileApi api;
  Put(dir / "OUT.HLP", "old");
  Handle h = CreateWith(api, dir / "OUT.HLP", "new text");
  EXPECT_EQ(Get(dir / "OUT.HLP"), "old");  // still the earlier file
  EXPECT_EQ(api.Close(h), DosError::None);
  EXPECT_EQ(Get(dir / "OUT.HLP"), "new text");
  EXPECT_EQ(Entries(dir), 2u) << "no temporary file left";

  // Discarded, or never closed: the earlier file stays and nothing is left.
  h = CreateWith(api, dir / "OUT.HLP", "half");
  EXPECT_EQ(api.Discard(h, (dir / "OUT.HLP").string()), DosError::None);
  {
    HostFileApi gone;
    CreateWith(gone, dir / "OUT.HLP", "half");
    CreateWith(gone, dir / "NEW.HLP", "half");
  }
  EXPECT_EQ(Get(dir / "OUT.HLP"), "new text");
  EXPECT_FALSE(fs::exists(dir / "NEW.HLP"));
  EXPECT_EQ(Entries(dir), 2u);
}

TEST_F(HostFileApiTest, ALinkIsReplacedNeverWrittenThrough) {
  HostFileApi api;
  fs::create_symlink("../outside/NEW.HLP", dir / "DANG.HLP");  // dangling
  Put(root / "outside" / "OLD.HLP", "outside");
  fs::create_symlink("../outside/OLD.HLP", dir / "LIVE.HLP");
  for (const char* name : {"DANG.HLP", "LIVE.HLP"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(api.Close(CreateWith(api, dir / name, "inside")), DosError::None);
    EXPECT_FALSE(fs::is_symlink(dir / name));
    EXPECT_EQ(Get(dir / name), "inside");
  }
  EXPECT_FALSE(fs::exists(root / "outside" / "NEW.HLP"));
  EXPECT_EQ(Get(root / "outside" / "OLD.HLP"), "outside");
  // Reopening for writing does not follow a link either.
  fs::create_symlink("../outside/OLD.HLP", dir / "AGAIN.HLP");
  Handle h = 0;
  EXPECT_EQ(api.Open((dir / "AGAIN.HLP").string(), OpenMode::Write, h), DosError::AccessDenied);
}

TEST_F(HostFileApiTest, NamesAreFoundWhateverTheirCase) {
  HostFileApi api;
  Put(dir / "SUB" / "HELPDEMO.HLP", "x");
  Handle h = 0;
  EXPECT_EQ(api.Open((dir / "sub" / "helpdemo.hlp").string(), OpenMode::Read, h), DosError::None);
  EXPECT_EQ(api.Close(h), DosError::None);
  // DOS-style separators, as an INCLUDE line in a help source has them.
  EXPECT_EQ(api.Open(dir.string() + "\\sub\\HelpDemo.Hlp", OpenMode::Read, h), DosError::None);
  EXPECT_EQ(api.Close(h), DosError::None);
  // A file created under another case replaces the one that is there.
  EXPECT_EQ(api.Close(CreateWith(api, dir / "sub" / "helpdemo.hlp", "y")), DosError::None);
  EXPECT_EQ(Get(dir / "SUB" / "HELPDEMO.HLP"), "y");
  EXPECT_EQ(Entries(dir / "SUB"), 1u);
  EXPECT_TRUE(api.SameFile((dir / "SUB" / "HELPDEMO.HLP").string(), (dir / "sub" / ".." / "sub" / "helpdemo.HLP").string()));
  fs::create_symlink("SUB/HELPDEMO.HLP", dir / "LINK.HLP");
  EXPECT_TRUE(api.SameFile((dir / "LINK.HLP").string(), (dir / "SUB" / "HELPDEMO.HLP").string()));
  EXPECT_FALSE(api.SameFile((dir / "LINK.HLP").string(), (dir / "NONE.HLP").string()));
}

// Gathered writes of odd sizes across block ends, seeks back and forth, a
// write over earlier bytes and a read between: the file holds what was
// written where it was written, and it appears only when closed.
TEST_F(HostFileApiTest, GatheredWritesLandWhereTheyWereWritten) {
  HostFileApi api;
  api.GatherWrites();
  Handle h = 0;
  ASSERT_EQ(api.Create((dir / "BIG.HLP").string(), h), DosError::None);
  std::string want;
  auto write = [&](const std::string& bytes) {
    uint16_t put = 0;
    EXPECT_EQ(api.Write(h, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), put),
              DosError::None);
    EXPECT_EQ(put, bytes.size());
  };
  for (int k = 0; want.size() < (5u << 20) / 2; ++k) {
    const std::string piece(size_t(1 + k * 7919 % 65535), char('a' + k % 26));
    write(piece);
    want += piece;
  }
  uint32_t pos = 0;
  ASSERT_EQ(api.Seek(h, 0, SeekFrom::Current, pos), DosError::None);
  EXPECT_EQ(pos, want.size());
  ASSERT_EQ(api.Seek(h, 3, SeekFrom::Start, pos), DosError::None);
  write("HEAD");
  want.replace(3, 4, "HEAD");
  ASSERT_EQ(api.Seek(h, (1 << 20) - 2, SeekFrom::Start, pos), DosError::None);
  write("across");
  want.replace((1 << 20) - 2, 6, "across");
  ASSERT_EQ(api.Seek(h, 0, SeekFrom::Start, pos), DosError::None);
  uint8_t first[8] = {};
  uint16_t got = 0;
  ASSERT_EQ(api.Read(h, first, got), DosError::None);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), got), want.substr(0, 8));
  ASSERT_EQ(api.Seek(h, 0, SeekFrom::End, pos), DosError::None);
  EXPECT_EQ(pos, want.size());
  write("tail");
  want += "tail";
  EXPECT_FALSE(fs::exists(dir / "BIG.HLP"));
  EXPECT_EQ(api.Close(h), DosError::None);
  EXPECT_TRUE(Get(dir / "BIG.HLP") == want);
}

TEST_F(HostFileApiTest, AFullDiskIsADosError) {
  HostFileApi api;
  Handle h = 0;
  ASSERT_EQ(api.Open("/dev/full", OpenMode::Write, h), DosError::None);
  const uint8_t bytes[16] = {};
  uint16_t put = 99;
  EXPECT_EQ(api.Write(h, bytes, put), DosError::DiskFull);
  EXPECT_EQ(put, 0);
  EXPECT_EQ(api.Close(h), DosError::None);
  // A folder or a missing folder cannot be created or opened as a file.
  EXPECT_EQ(api.Create(dir.string(), h), DosError::AccessDenied);
  EXPECT_EQ(api.Create((dir / "NONE" / "X.HLP").string(), h), DosError::PathNotFound);
  EXPECT_EQ(api.Open(dir.string(), OpenMode::Read, h), DosError::AccessDenied);
}

}  // namespace
}  // namespace pc::dosapi
