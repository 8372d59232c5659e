// HELPKIT.EXE as the build writes it, run at the DOS prompt of the PC model:
// it unpacks the kit into an empty folder, keeps or replaces existing files
// as the user answers, and with COMPILE runs AUTOLARC.BAT, which compiles
// the help database. The database's cross-references all lead somewhere.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "helpc/help_file.h"
#include "helpc/program.h"
#include "helpkit/archive.h"
#include "helpkit/program.h"
#include "pc/harness/harness.h"
#include "shell/program.h"
#if HELPKIT_WITH_RIREV
#include "pc/harness/temp_dir.h"
#include "viewer/rirev_program.h"
#endif

namespace helpkit {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

using pc::TempDir;

const fs::path kDrive = DOSPC_DRIVE;
const fs::path kKit = HELPKIT_KIT;
const char* kMembers[] = {"NOTICE.TXT",   "AUTOLARC.BAT", "BWRK.TXT",    "KEYLOHLP.TXT", "RIREVHLP.TXT",
                          "HLPCHLP.TXT", "WINDHLP.TXT",  "QUIBHLP.TXT", "HLPCOMP.EXE",
#if HELPKIT_WITH_RIREV
                          "RIREV.EXE"
#endif
};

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
#if HELPKIT_WITH_RIREV
    viewer::AddToCatalog(cfg.programs);
#endif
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

#if HELPKIT_WITH_RIREV
// The viewer the kit carries finds the database it built in the same folder
// and pops up its first topic for the word at the cursor.
TEST_F(HelpkitTest, AfterCompileTheViewerShowsHelpOnHelp) {
  ASSERT_TRUE(h_->Type("\\HELPKIT COMPILE<Enter>y"));
  ASSERT_TRUE(h_->Type("CLS<Enter>RIREV /N<Enter>"));
  ASSERT_NE(h_->Text().find("Installing RIREV"), std::string::npos) << h_->Text();
  ASSERT_TRUE(h_->Type("ECHO Help<LShift+F1>"));
  ASSERT_EQ(h_->state(), pc::GuestState::Idle) << h_->fault();
  int title_row = -1;
  for (int r = 0; r < h_->Rows(); ++r)
    if (h_->Row(r).find("═ Help on Help ═") != std::string::npos) title_row = r;
  EXPECT_GT(title_row, 5) << h_->Text();  // the cursor is in the upper half: the window at the bottom
}
#endif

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

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

int RunIn(const fs::path& dir, const std::string& cmd) {
  const int rc = std::system(("cd '" + dir.string() + "' && " + cmd + " >out.txt 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The archive part of the kit as the build writes it is an archive that
// Debian's lhasa tests without errors.
TEST(HelpkitArchive, LhasaTestsTheKitsArchive) {
  if (!Have("lhasa")) GTEST_SKIP() << "lhasa is not installed";
  TempDir t;
  const auto exe = ReadBytes(kDrive / "HELPKIT.EXE");
  const size_t start = ArchiveStart(exe);
  ASSERT_GT(start, 0u);
  {
    std::ofstream f(t.path() / "KIT.LZH", std::ios::binary);
    f.write(reinterpret_cast<const char*>(exe.data() + start), std::streamsize(exe.size() - start));
  }
  ASSERT_EQ(RunIn(t.path(), "lhasa t KIT.LZH"), 0);
  std::ifstream out(t.path() / "out.txt");
  const std::string text((std::istreambuf_iterator<char>(out)), {});
  for (const char* m : kMembers) {
    std::string lower = m;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(text.find(lower + "\t- Tested"), std::string::npos) << m << "\n" << text;
  }
}

// An archive written by the Java LHA library, behind the extractor, unpacks
// in the PC byte for byte.
TEST_F(HelpkitTest, ExtractorUnpacksPeerArchives) {
  const char* jar = "/usr/share/java/jlha.jar";
  if (!Have("java") || !fs::exists(jar)) GTEST_SKIP() << "java or the LHA library is not installed";
  TempDir t;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the peer's help text\r\n";
  std::ofstream(t.path() / "PEER.TXT", std::ios::binary) << text;
  std::string bin;
  for (unsigned i = 0; i < 5000; ++i) bin += char((i * 2654435761u) >> 13);
  std::ofstream(t.path() / "PEER.BIN", std::ios::binary) << bin;
  for (const char* method : {"-lh1-", "-lh0-"}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(RunIn(t.path(), std::string("java -cp ") + jar + " " HELPKIT_TESTS "/JlhaPack.java P.LZH " + method +
                                  " PEER.TXT PEER.BIN"),
              0);
    pc::dos::ProgramCatalog catalog;
    AddToCatalog(catalog);
    ASSERT_TRUE(pc::dos::WriteProgramImage(catalog, kHelpkitProgram, dir_.path() / "PEERKIT.EXE",
                                           ReadBytes(t.path() / "P.LZH")));
    for (const char* f : {"PEER.TXT", "PEER.BIN"}) fs::remove(dir_.path() / "KIT" / f);
    ASSERT_TRUE(h_->Type("\\PEERKIT<Enter>y"));
    ASSERT_EQ(h_->state(), pc::GuestState::Idle) << h_->fault();
    // The Java library writes names as given; DOS keeps them in capitals.
    EXPECT_EQ(ReadBytes(dir_.path() / "KIT" / "PEER.TXT"), ReadBytes(t.path() / "PEER.TXT")) << h_->Text();
    EXPECT_EQ(ReadBytes(dir_.path() / "KIT" / "PEER.BIN"), ReadBytes(t.path() / "PEER.BIN"));
  }
}

// Members named to leave the folder or to reach a device are refused in the
// PC too; a subfolder is made inside the folder.
TEST_F(HelpkitTest, HostileNamesStayInsideTheFolder) {
  std::vector<uint8_t> a;
  const std::vector<uint8_t> data = {'x', '\r', '\n'};
  for (const char* name : {"..\\ESCAPE.TXT", "C:\\ESCAPE.TXT", "\\ESCAPE.TXT", "CON", "NUL.TXT", "SUB\\GOOD.TXT"})
    ASSERT_TRUE(AddMember(a, {name, data}));
  FinishArchive(a);
  pc::dos::ProgramCatalog catalog;
  AddToCatalog(catalog);
  ASSERT_TRUE(pc::dos::WriteProgramImage(catalog, kHelpkitProgram, dir_.path() / "EVILKIT.EXE", a));
  ASSERT_TRUE(h_->Type("\\EVILKIT<Enter>y"));
  ASSERT_EQ(h_->state(), pc::GuestState::Idle) << h_->fault();
  EXPECT_FALSE(fs::exists(dir_.path() / "ESCAPE.TXT"));
  EXPECT_EQ(ReadBytes(dir_.path() / "KIT" / "SUB" / "GOOD.TXT"), data);
  size_t entries = 0;
  for (auto it = fs::recursive_directory_iterator(dir_.path() / "KIT"); it != fs::recursive_directory_iterator(); ++it)
    ++entries;
  EXPECT_EQ(entries, 2u) << h_->Text();  // SUB and SUB\GOOD.TXT
  const auto rows = RowsFrom("  ..\\ESCAPE.TXT");
  ASSERT_GE(rows.size(), 6u) << h_->Text();
  for (size_t i = 0; i < 5; ++i) EXPECT_NE(rows[i].find(" - refused:"), std::string::npos) << rows[i];
  EXPECT_EQ(rows[5], "  SUB\\GOOD.TXT");
  EXPECT_EQ(rows[6], "5 file(s) not unpacked.");
}

// A member whose name DOS would cut to eight and three characters is refused
// with a message, not unpacked under the cut name (where it could replace
// another member or a file of the user's).
TEST_F(HelpkitTest, NamesDosWouldCutAreRefused) {
  std::vector<uint8_t> a;
  const std::vector<uint8_t> data = {'x', '\r', '\n'};
  for (const char* name : {"LONGFILENAME.TXT", "NOTES.TEXT", "LONGSUBDIR\\A.TXT", "SHORT.TXT"})
    ASSERT_TRUE(AddMember(a, {name, data}));
  FinishArchive(a);
  pc::dos::ProgramCatalog catalog;
  AddToCatalog(catalog);
  ASSERT_TRUE(pc::dos::WriteProgramImage(catalog, kHelpkitProgram, dir_.path() / "LONGKIT.EXE", a));
  ASSERT_TRUE(h_->Type("\\LONGKIT<Enter>y"));
  ASSERT_EQ(h_->state(), pc::GuestState::Idle) << h_->fault();
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(dir_.path() / "KIT"); it != fs::recursive_directory_iterator(); ++it)
    files.push_back(fs::relative(it->path(), dir_.path() / "KIT").string());
  EXPECT_EQ(files, std::vector<std::string>{"SHORT.TXT"}) << h_->Text();
  const std::string refused = " - refused: not an 8.3 DOS name";
  EXPECT_EQ(RowsFrom("  LONGFILENAME.TXT"),
            (std::vector<std::string>{"  LONGFILENAME.TXT" + refused, "  NOTES.TEXT" + refused,
                                      "  LONGSUBDIR\\A.TXT" + refused, "  SHORT.TXT", "3 file(s) not unpacked.", "",
                                      "C:\\KIT>"}));
}

const char* kSources[] = {"BWRK.TXT", "KEYLOHLP.TXT", "RIREVHLP.TXT", "HLPCHLP.TXT", "WINDHLP.TXT", "QUIBHLP.TXT"};

// The kit's help sources compiled by the host help compiler.
void CompileTheKit(const TempDir& t, helpc::HelpFile& file) {
  for (const char* f : kSources) fs::copy_file(kKit / f, t.path() / f);
  const std::string cmd = "cd '" + t.path().string() + "' && '" + (fs::path(DOSPC_DRIVE).parent_path() / "bin" / "hlpcomp").string() +
                          "' /Q BWRK > out.txt < /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_EQ(file.Load(ReadBytes(t.path() / "BWRK.HLP")), helpc::LoadResult::Ok);
}

// Every cross-reference of the database leads to a topic with text (or to
// the index, topic 0), and every named topic can be reached from topic 1.
TEST(HelpDatabase, EveryCrossReferenceLeadsToATopic) {
  TempDir t;
  helpc::HelpFile file;
  ASSERT_NO_FATAL_FAILURE(CompileTheKit(t, file));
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

// A list kept as it stands (NOWRAP) starts on a line of its own: right behind
// a paragraph's last line its first line would continue that line, past the
// window's edge. Every line of the database fits the text area.
TEST(HelpDatabase, ListsStartOnTheirOwnLineAndEveryLineFits) {
  for (const char* f : kSources) {
    std::ifstream in(kKit / f);
    std::string line, before;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("!NOWRAP", 0) == 0) {
        EXPECT_TRUE(before.empty() || before[0] == '!') << f << " line " << number;
      }
      if (line.empty() || line[0] != ';') before = line;  // the compiler skips comments
    }
  }
  TempDir t;
  helpc::HelpFile file;
  ASSERT_NO_FATAL_FAILURE(CompileTheKit(t, file));
  const unsigned fits = file.Header().Width - 4u;
  for (unsigned n = 1; n <= file.Header().TopicSlots; ++n) {
    std::string text;
    if (!file.ReadTopic(uint16_t(n), text)) continue;
    unsigned column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t c = uint8_t(text[i]);
      if (c == 0x0D || c == 0x0C) {
        column = 0;
      } else if (c == 0x04) {
        i += 2;  // the topic number
      } else if (c > 0x05 && ++column == fits + 1) {
        ADD_FAILURE() << "topic " << n << " has a line longer than " << fits << ": "
                      << text.substr(text.rfind('\r', i) + 1, 40);
      }
    }
  }
}

}  // namespace
}  // namespace helpkit
