// The lzh tool as a user runs it, and archives exchanged with the peer
// tools Debian ships: lhasa reads ours, the Java LHA library writes archives
// that ours reads. A test skips when its peer is not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "helpkit/archive.h"
#include "helpkit/tests/test_data.h"
#include "pc/harness/temp_dir.h"

namespace helpkit {
namespace {

namespace fs = std::filesystem;

using pc::TempDir;

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A file that cannot be opened reads as an empty vector, with no error.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Runs a shell command in `dir`; its exit status.
int RunIn(const fs::path& dir, const std::string& cmd) {
  // The redirections belong to cmd, and the shell opens them after the cd, so out.txt and err.txt
  // land in dir. The next run there overwrites them: read them with Slurp first.
  const std::string full = "cd '" + dir.string() + "' && " + cmd + " >out.txt 2>err.txt";
  const int rc = std::system(full.c_str());
  // A command ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string Slurp(const fs::path& p) {
  const auto b = ReadBytes(p);
  return {b.begin(), b.end()};
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// RunIn changes folder before it starts the tool, so a relative path here would be looked up from
// the test's folder.
const std::string kLzh = LZH_TOOL;

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, and a plain char above 0x7F may be
  // negative.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Several MB of members of every kind the help kit holds.
void MakeInputs(const fs::path& dir) {
  WriteBytes(dir / "BIG.TXT", testing::Text(3'000'000));
  WriteBytes(dir / "NOISE.BIN", testing::Noise(700'000));
  WriteBytes(dir / "EMPTY.TXT", {});
  WriteBytes(dir / "MIXED.DAT", [] {
    auto v = testing::Text(500'000);
    auto n = testing::Noise(200'000, 9);
    // Noise in the middle makes one member pass from text to noise and back, so the adaptive code
    // has to adjust twice within a stream.
    v.insert(v.begin() + 250'000, n.begin(), n.end());
    return v;
  }());
}

// These names must match the files MakeInputs writes and the member lists spelled out in the
// commands below.
const char* kInputs[] = {"BIG.TXT", "NOISE.BIN", "EMPTY.TXT", "MIXED.DAT"};

TEST(LzhTool, LhasaListsTestsAndExtractsOurArchive) {
  if (!Have("lhasa")) GTEST_SKIP() << "lhasa is not installed";
  TempDir t;
  MakeInputs(t.path());
  ASSERT_EQ(RunIn(t.path(), kLzh + " a --time 1995-01-01T12:00:00 KIT.LZH BIG.TXT NOISE.BIN EMPTY.TXT MIXED.DAT"), 0)
      << Slurp(t.path() / "err.txt");
  ASSERT_EQ(RunIn(t.path(), "lhasa t KIT.LZH"), 0) << Slurp(t.path() / "out.txt");
  // Taken now because the listing run below writes over the same out.txt.
  const std::string tested = Slurp(t.path() / "out.txt");
  // lhasa shows and writes an all-capitals DOS name in lower case.
  for (const char* n : kInputs) EXPECT_NE(tested.find(Lower(n) + "\t- Tested"), std::string::npos) << n;
  ASSERT_EQ(RunIn(t.path(), "lhasa v KIT.LZH"), 0);
  const std::string listing = Slurp(t.path() / "out.txt");
  EXPECT_NE(listing.find("-lh1-"), std::string::npos);
  EXPECT_NE(listing.find("-lh0-"), std::string::npos);  // the noise is stored
  // A separate folder keeps the extracted files apart from the inputs they are compared with.
  // RunIn also puts its out.txt and err.txt there.
  fs::create_directory(t.path() / "x");
  ASSERT_EQ(RunIn(t.path() / "x", "lhasa xf ../KIT.LZH"), 0) << Slurp(t.path() / "x" / "err.txt");
  for (const char* n : kInputs) EXPECT_EQ(ReadBytes(t.path() / "x" / Lower(n)), ReadBytes(t.path() / n)) << n;
}

TEST(LzhTool, SameInputsSameArchiveBytes) {
  TempDir t;
  MakeInputs(t.path());
  // Passing the time keeps the clock out of the comparison: both runs get the same stamp however
  // far apart they happen.
  ASSERT_EQ(RunIn(t.path(), kLzh + " a --time 1995-01-01T12:00:00 A.LZH BIG.TXT EMPTY.TXT"), 0);
  ASSERT_EQ(RunIn(t.path(), kLzh + " a --time 1995-01-01T12:00:00 B.LZH BIG.TXT EMPTY.TXT"), 0);
  EXPECT_EQ(ReadBytes(t.path() / "A.LZH"), ReadBytes(t.path() / "B.LZH"));
}

TEST(LzhTool, ExtractsPeerArchivesByteForByte) {
  const char* jar = "/usr/share/java/jlha.jar";
  if (!Have("java") || !fs::exists(jar)) GTEST_SKIP() << "java or the LHA library is not installed";
  TempDir t;
  MakeInputs(t.path());
  // Given a .java file, java compiles it in memory and runs it, with the library taken from the
  // class path. HELPKIT_TESTS is a string literal that joins its neighbours at compile time.
  const std::string pack = std::string("java -cp ") + jar + " " HELPKIT_TESTS "/JlhaPack.java";
  for (const char* method : {"-lh0-", "-lh1-"}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(RunIn(t.path(), pack + " PEER.LZH " + method + " BIG.TXT NOISE.BIN EMPTY.TXT MIXED.DAT"), 0)
        << Slurp(t.path() / "err.txt");
    // Files left by the -lh0- round would otherwise let a failed -lh1- extraction pass the
    // comparison. On the first round there is nothing to remove, which is not an error.
    fs::remove_all(t.path() / "x");
    fs::create_directory(t.path() / "x");
    ASSERT_EQ(RunIn(t.path(), kLzh + " x PEER.LZH x"), 0) << Slurp(t.path() / "err.txt");
    for (const char* n : kInputs) EXPECT_EQ(ReadBytes(t.path() / "x" / n), ReadBytes(t.path() / n)) << n;
  }
}

// A hostile archive: members named to escape, a link planted as a folder.
TEST(LzhTool, ExtractionStaysInsideTheTarget) {
  TempDir t;
  std::vector<uint8_t> a;
  const std::vector<uint8_t> data = {'x'};
  // The first three names climb up, name a drive or start at the root, and CON is a device.
  // LINK\ESCAPE.TXT looks harmless as a name; it leads out only through the link on disk, so
  // checking the text alone would not catch it. The last name must still unpack after all the
  // refusals.
  for (const char* name : {"..\\ESCAPE.TXT", "C:\\ESCAPE.TXT", "\\ESCAPE.TXT", "CON", "LINK\\ESCAPE.TXT",
                           "SUB\\GOOD.TXT"})
    ASSERT_TRUE(AddMember(a, {name, data}));
  FinishArchive(a);
  WriteBytes(t.path() / "EVIL.LZH", a);
  fs::create_directories(t.path() / "x");
  fs::create_directories(t.path() / "outside");
  // The link has to stand before the tool runs, so that the member's folder already exists and
  // points outside.
  fs::create_directory_symlink(t.path() / "outside", t.path() / "x" / "LINK");
  // Refused members make the exit status 1 even though the good one is unpacked.
  EXPECT_EQ(RunIn(t.path(), kLzh + " x EVIL.LZH x"), 1);
  EXPECT_TRUE(fs::is_empty(t.path() / "outside"));
  EXPECT_FALSE(fs::exists(t.path() / "ESCAPE.TXT"));
  EXPECT_EQ(ReadBytes(t.path() / "x" / "SUB" / "GOOD.TXT"), data);
  // Nothing but the good member and the planted link.
  size_t entries = 0;
  // The iterator does not follow directory links by default, so LINK counts as one entry and
  // nothing behind it is visited.
  for (auto it = fs::recursive_directory_iterator(t.path() / "x"); it != fs::recursive_directory_iterator(); ++it)
    ++entries;
  EXPECT_EQ(entries, 3u);  // LINK, SUB, SUB/GOOD.TXT
}

TEST(LzhTool, DamagedMemberIsReportedAndNotLeftBehind) {
  TempDir t;
  std::vector<uint8_t> a;
  ASSERT_TRUE(AddMember(a, {"GOOD.TXT", testing::Text(5000)}));
  // The size before the second member is added is the offset of that member's header.
  const size_t second = a.size();
  ASSERT_TRUE(AddMember(a, {"BAD.TXT", testing::Text(5000)}));
  FinishArchive(a);
  // The header's size byte plus 2 leads to the packed data. For the 7-character name that is 29 +
  // 2, so the changed byte lies 71 bytes after second.
  a[second + size_t(a[second]) + 2 + 40] ^= 0x01;  // a bit of BAD.TXT's packed data
  WriteBytes(t.path() / "D.LZH", a);
  fs::create_directory(t.path() / "x");
  WriteBytes(t.path() / "x" / "BAD.TXT", {'o', 'l', 'd'});
  // With --overwrite the old BAD.TXT may be replaced, so its survival shows that a failed member
  // does not destroy the file it was meant to replace.
  EXPECT_EQ(RunIn(t.path(), kLzh + " x --overwrite D.LZH x"), 1);
  EXPECT_NE(Slurp(t.path() / "err.txt").find("BAD.TXT"), std::string::npos);
  EXPECT_EQ(ReadBytes(t.path() / "x" / "GOOD.TXT"), testing::Text(5000));
  EXPECT_EQ(Slurp(t.path() / "x" / "BAD.TXT"), "old");  // the old file is kept
  size_t entries = 0;
  for (auto& e : fs::directory_iterator(t.path() / "x")) (void)e, ++entries;
  EXPECT_EQ(entries, 2u);  // no temporary file left
}

TEST(LzhTool, LengthsPastTheEndStopWithAMessage) {
  TempDir t;
  std::vector<uint8_t> a;
  ASSERT_TRUE(AddMember(a, {"A.TXT", testing::Text(5000)}));
  // The header stays whole and its checksum good; only the packed size it states now reaches 100
  // bytes beyond the end of the file.
  a.resize(a.size() - 100);
  WriteBytes(t.path() / "CUT.LZH", a);
  EXPECT_EQ(RunIn(t.path(), kLzh + " t CUT.LZH"), 1);
  EXPECT_NE(Slurp(t.path() / "err.txt").find("past the end"), std::string::npos);
}

}  // namespace
}  // namespace helpkit
