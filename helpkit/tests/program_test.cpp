// HELPKIT.EXE as the build writes it, run at the DOS prompt of the PC model:
// it unpacks the kit into an empty folder, keeps or replaces existing files
// as the user answers, and with COMPILE runs AUTOLARC.BAT, which compiles
// the help database. The database's cross-references all lead somewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "helpc/help_file.h"
#include "helpc/program.h"
#include "helpkit/archive.h"
#include "helpkit/program.h"
#include "pc/harness/harness.h"
#include "shell/program.h"

namespace helpkit {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "helpkit-XXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path kDrive = DOSPC_DRIVE;
const fs::path kKit = HELPKIT_KIT;
const char* kMembers[] = {"NOTICE.TXT",   "AUTOLARC.BAT", "BWRK.TXT",    "KEYLOHLP.TXT", "RIREVHLP.TXT",
                          "HLPCHLP.TXT", "WINDHLP.TXT",  "QUIBHLP.TXT", "HLPCOMP.EXE"};

// A PC whose C: holds the command interpreter, HLPCOMP and HELPKIT, with an
// empty folder KIT to unpack into.
class HelpkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"COMMAND.COM", "HELPKIT.EXE"}) fs::copy_file(kDrive / f, dir_.path() / f);
    fs::create_directory(dir_.path() / "KIT");
    pc::PcConfig cfg;
    cfg.drives['C'] = pc::DriveConfig{dir_.path()};
    shell::AddToCatalog(cfg.programs);
    helpc::AddToCatalog(cfg.programs);
    AddToCatalog(cfg.programs);
    h_ = std::make_unique<pc::Harness>(cfg);
    h_->Boot();
    ASSERT_TRUE(h_->Type("CD KIT<Enter>"));
  }

  // The screen rows from the one that starts with `first` on.
  std::vector<std::string> RowsFrom(const std::string& first) {
    std::vector<std::string> rows;
    bool on = false;
    for (int r = 0; r < h_->Rows(); ++r) {
      std::string row = h_->Row(r);
      row.erase(row.find_last_not_of(' ') + 1);
      if (row.rfind(first, 0) == 0) on = true;
      if (on) rows.push_back(row);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  TempDir dir_;
  std::unique_ptr<pc::Harness> h_;
};

TEST_F(HelpkitTest, CompileUnpacksEverythingAndBuildsTheDatabase) {
  ASSERT_TRUE(h_->Type("\\HELPKIT COMPILE<Enter>y"));
  ASSERT_EQ(h_->state(), pc::GuestState::Idle) << h_->fault();
  for (const char* m : kMembers) EXPECT_TRUE(fs::exists(dir_.path() / "KIT" / m)) << m << "\n" << h_->Text();
  for (const char* m : {"BWRK.TXT", "KEYLOHLP.TXT", "NOTICE.TXT"})
    EXPECT_EQ(ReadBytes(dir_.path() / "KIT" / m), ReadBytes(kKit / m)) << m;
  EXPECT_EQ(ReadBytes(dir_.path() / "KIT" / "HLPCOMP.EXE"), ReadBytes(kDrive / "HLPCOMP.EXE"));
  const auto hlp = ReadBytes(dir_.path() / "KIT" / "BWRK.HLP");
  ASSERT_FALSE(hlp.empty()) << h_->Text();
  helpc::HelpFile file;
  EXPECT_EQ(file.Load(hlp), helpc::LoadResult::Ok);
  // No temporary file is left.
  for (auto& e : fs::directory_iterator(dir_.path() / "KIT"))
    EXPECT_EQ(e.path().extension().string().find('$'), std::string::npos) << e.path();
  // The batch file's prompt comes back in the unpacking folder.
  EXPECT_EQ(RowsFrom("C:\\KIT>").back(), "C:\\KIT>");
}

TEST_F(HelpkitTest, NoAtTheStartUnpacksNothing) {
  ASSERT_TRUE(h_->Type("\\HELPKIT<Enter>n"));
  ASSERT_EQ(h_->state(), pc::GuestState::Idle) << h_->fault();
  EXPECT_TRUE(fs::is_empty(dir_.path() / "KIT"));
  EXPECT_EQ(RowsFrom("Unpack the help kit"),
            (std::vector<std::string>{"Unpack the help kit now (Y/N)? N", "Nothing unpacked.", "", "C:\\KIT>"}));
}

TEST_F(HelpkitTest, AsksBeforeOverwritingAndNoKeepsTheFile) {
  {
    std::ofstream f(dir_.path() / "KIT" / "BWRK.TXT", std::ios::binary);
    f << "mine";
  }
  {
    std::ofstream f(dir_.path() / "KIT" / "NOTICE.TXT", std::ios::binary);
    f << "old";
  }
  // Members come in archive order: NOTICE.TXT (yes), then BWRK.TXT (no).
  ASSERT_TRUE(h_->Type("\\HELPKIT<Enter>yyn"));
  ASSERT_EQ(h_->state(), pc::GuestState::Idle) << h_->fault();
  EXPECT_EQ(ReadBytes(dir_.path() / "KIT" / "NOTICE.TXT"), ReadBytes(kKit / "NOTICE.TXT"));
  const auto kept = ReadBytes(dir_.path() / "KIT" / "BWRK.TXT");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "mine");
  EXPECT_TRUE(fs::exists(dir_.path() / "KIT" / "QUIBHLP.TXT"));
  EXPECT_FALSE(fs::exists(dir_.path() / "KIT" / "BWRK.HLP"));  // no COMPILE, no batch file
  const auto rows = RowsFrom("  BWRK.TXT");
  ASSERT_GE(rows.size(), 1u) << h_->Text();
  EXPECT_EQ(rows[0], "  BWRK.TXT");
  EXPECT_EQ(rows[1], "  BWRK.TXT exists. Overwrite (Y/N)? N");
}

// A damaged member is reported and not left behind, the rest unpacks.
TEST_F(HelpkitTest, DamagedMemberIsNotWritten) {
  auto exe = ReadBytes(dir_.path() / "HELPKIT.EXE");
  const size_t start = ArchiveStart(exe);
  ArchiveReader r(std::span<const uint8_t>(exe).subspan(start));
  Member m;
  while (r.Next(m) && m.header.name != "KEYLOHLP.TXT") {
  }
  ASSERT_EQ(m.header.name, "KEYLOHLP.TXT");
  exe[start + m.data_offset + 20] ^= 0x40;
  {
    std::ofstream f(dir_.path() / "HELPKIT.EXE", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(exe.data()), std::streamsize(exe.size()));
  }
  ASSERT_TRUE(h_->Type("\\HELPKIT COMPILE<Enter>y"));
  ASSERT_EQ(h_->state(), pc::GuestState::Idle) << h_->fault();
  EXPECT_FALSE(fs::exists(dir_.path() / "KIT" / "KEYLOHLP.TXT"));
  EXPECT_TRUE(fs::exists(dir_.path() / "KIT" / "QUIBHLP.TXT"));
  EXPECT_FALSE(fs::exists(dir_.path() / "KIT" / "BWRK.HLP"));  // a failed unpack runs no batch file
  const auto rows = RowsFrom("  KEYLOHLP.TXT");
  ASSERT_FALSE(rows.empty()) << h_->Text();
  EXPECT_TRUE(rows[0] == "  KEYLOHLP.TXT - CRC error, not unpacked" ||
              rows[0] == "  KEYLOHLP.TXT - damaged, not unpacked")
      << rows[0];
}

// Every cross-reference of the database leads to a topic with text (or to
// the index, topic 0), and every named topic can be reached from topic 1.
TEST(HelpDatabase, EveryCrossReferenceLeadsToATopic) {
  TempDir t;
  for (const char* f : {"BWRK.TXT", "KEYLOHLP.TXT", "RIREVHLP.TXT", "HLPCHLP.TXT", "WINDHLP.TXT", "QUIBHLP.TXT"})
    fs::copy_file(kKit / f, t.path() / f);
  const std::string cmd = "cd '" + t.path().string() + "' && '" + (fs::path(DOSPC_DRIVE).parent_path() / "bin" / "hlpcomp").string() +
                          "' /Q BWRK > out.txt < /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto bytes = ReadBytes(t.path() / "BWRK.HLP");
  helpc::HelpFile file;
  ASSERT_EQ(file.Load(bytes), helpc::LoadResult::Ok);
  std::set<unsigned> reached = {1}, todo = {1};
  while (!todo.empty()) {
    const unsigned topic = *todo.begin();
    todo.erase(todo.begin());
    std::string text;
    ASSERT_TRUE(file.ReadTopic(uint16_t(topic), text)) << "topic " << topic;
    for (size_t i = 0; i + 2 < text.size(); ++i) {
      if (uint8_t(text[i]) != 0x04) continue;
      const unsigned target = uint8_t(text[i + 1]) | unsigned(uint8_t(text[i + 2])) << 8;
      if (target == 0) continue;
      std::string other;
      ASSERT_TRUE(file.ReadTopic(uint16_t(target), other) && !other.empty())
          << "topic " << topic << " refers to " << target;
      if (reached.insert(target).second) todo.insert(target);
    }
  }
  std::set<unsigned> with_text;
  for (unsigned n = 1; n <= file.Header().TopicSlots; ++n) {
    std::string text;
    if (file.ReadTopic(uint16_t(n), text) && !text.empty()) with_text.insert(n);
  }
  EXPECT_EQ(reached, with_text);
}

}  // namespace
}  // namespace helpkit
