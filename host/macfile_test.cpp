// KEYLO's macro file: its bytes, the reader's refusals, and the host tool
// macfile that turns it into key-script text and back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "keylo/macro_file_format.h"
#include "keylo/macro_file_text.h"
#include "keylo/tests/macro_file_bytes.h"
#include "pc/harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using keylo::KeyCode;
using keylo::MacroFileRecord;
using keylo::MacroFileStatus;
using Bytes = std::vector<uint8_t>;

using keylo::testing::MacroFileBytes;  // a file written field by field from the layout

// For ordinary keys the low byte is the character and the high byte the scan code: 2064h, 1769h
// and 1372h type d, i and r, and 1C0Dh is Enter. F1 has no character, hence 3B00h.
const MacroFileRecord kDir{0x3B00, {0x2064, 0x1769, 0x1372, 0x1C0D}, "List the directory"};
const MacroFileRecord kUnnamed{0x6800, {0x011B}, ""};

TEST(MacroFileFormat, BytesAreTheLayoutAndReadBack) {
  // The expected bytes come from a separate writer, not from EncodeMacroFile, so a mistake shared
  // by encoder and parser cannot cancel out.
  const Bytes want =
      MacroFileBytes().Keys(kDir.trigger, kDir.keys, kDir.name).Keys(kUnnamed.trigger, kUnnamed.keys, "").bytes();
  EXPECT_EQ(keylo::EncodeMacroFile({kDir, kUnnamed}), want);
  const keylo::ParsedMacroFile p = keylo::ParseMacroFile(want);
  EXPECT_EQ(p.status, MacroFileStatus::Ok);
  EXPECT_EQ(p.records, (std::vector<MacroFileRecord>{kDir, kUnnamed}));

  EXPECT_EQ(keylo::EncodeMacroFile({}), (Bytes{0x87, 0x10, 0x00, 0x04}));
  const keylo::ParsedMacroFile empty = keylo::ParseMacroFile(Bytes{0x87, 0x10, 0x00, 0x04});
  EXPECT_EQ(empty.status, MacroFileStatus::Ok);
  EXPECT_TRUE(empty.records.empty());
}

// Each BadRecord case appends one faulty record to a good file and checks two things: the record
// before it is kept, and bad_offset is where the faulty record starts, not the byte where the
// fault shows.
TEST(MacroFileFormat, BadInputIsRefusedFromTheBadRecordOn) {
  const Bytes good = MacroFileBytes().Keys(kDir.trigger, kDir.keys, kDir.name).bytes();
  const size_t second = good.size();  // where a second record starts
  auto with = [&](const Bytes& tail) {
    Bytes b = good;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const std::string long_name(81, 'x');
  // A record is trigger, key count, keys, the word FFFFh, a name-length byte and the name, words
  // low byte first. Here 00 3C is trigger 3C00h, 01 00 one key and 61 1E that key; all 81
  // characters follow, so only the length is at fault.
  Bytes named81 = with({0x00, 0x3C, 0x01, 0x00, 0x61, 0x1E, 0xFF, 0xFF, 81});
  named81.insert(named81.end(), long_name.begin(), long_name.end());
  // E9 03 is 03E9h, or 1001. The 1001 * 2 + 3 = 2005 zero bytes cover keys, terminator and name
  // length; the two FFh bytes set below complete the terminator, so the count is the one fault.
  Bytes keys1001 = with({0x00, 0x3C, 0xE9, 0x03});
  keys1001.insert(keys1001.end(), 1001 * 2 + 3, 0x00);
  keys1001[keys1001.size() - 3] = 0xFF;
  keys1001[keys1001.size() - 2] = 0xFF;
  struct Case {
    const char* what;
    Bytes bytes;
    MacroFileStatus status;
    size_t kept;
  } cases[] = {
      {"nothing", {}, MacroFileStatus::ShortSignature, 0},
      {"three bytes", {0x87, 0x10, 0x00}, MacroFileStatus::ShortSignature, 0},
      {"first word wrong", {0x88, 0x10, 0x00, 0x04}, MacroFileStatus::BadSignature, 0},
      {"second word wrong", {0x87, 0x10, 0x00, 0x05}, MacroFileStatus::BadSignature, 0},
      {"one byte of a record", with({0x00}), MacroFileStatus::BadRecord, 1},
      {"cut inside the keys", with({0x00, 0x3C, 0x02, 0x00, 0x61, 0x1E, 0x62}), MacroFileStatus::BadRecord, 1},
      {"no name length", with({0x00, 0x3C, 0x01, 0x00, 0x61, 0x1E, 0xFF, 0xFF}), MacroFileStatus::BadRecord, 1},
      {"cut inside the name", with({0x00, 0x3C, 0x01, 0x00, 0x61, 0x1E, 0xFF, 0xFF, 3, 'a'}), MacroFileStatus::BadRecord, 1},
      {"terminator not FFFFh", with({0x00, 0x3C, 0x01, 0x00, 0x61, 0x1E, 0xFE, 0xFF, 0}), MacroFileStatus::BadRecord, 1},
      {"1001 keys", keys1001, MacroFileStatus::BadRecord, 1},
      {"an 81-character name", named81, MacroFileStatus::BadRecord, 1},
  };
  for (const Case& c : cases) {
    const keylo::ParsedMacroFile p = keylo::ParseMacroFile(c.bytes);
    EXPECT_EQ(p.status, c.status) << c.what;
    EXPECT_EQ(p.records.size(), c.kept) << c.what;
    if (c.status == MacroFileStatus::BadRecord) {
      EXPECT_EQ(p.bad_offset, second) << c.what;
    }
  }
  // The limits themselves are accepted: 1000 keys and an 80-character name.
  const std::vector<KeyCode> many(1000, 0x1E61);
  const keylo::ParsedMacroFile at_limits =
      keylo::ParseMacroFile(MacroFileBytes().Keys(0x3C00, many, std::string(80, 'n')).bytes());
  EXPECT_EQ(at_limits.status, MacroFileStatus::Ok);
  ASSERT_EQ(at_limits.records.size(), 1u);
  EXPECT_EQ(at_limits.records[0].keys.size(), 1000u);
}

// The table includes the awkward spellings: a literal < is doubled, 47E0h and 4700h share a high
// byte yet name different keys, and E9h, which is 233, becomes Alt held while 2, 3 and 3 are typed
// on the keypad. FFFEh has no script and gives an empty string.
TEST(MacroFileText, KeyScriptsOfKeystrokes) {
  const struct {
    KeyCode key;
    const char* script;
  } cases[] = {
      {0x1E61, "a"},           {0x1E41, "A"},          {0x333C, "<<"},         {0x3920, " "},
      {0x1C0D, "<Enter>"},     {0x011B, "<Esc>"},      {0x3B00, "<F1>"},       {0x6800, "<Alt+F1>"},
      {0x1E01, "<Ctrl+a>"},    {0x8500, "<F11>"},      {0x47E0, "<Home>"},     {0x4700, "<Keypad7>"},
      {0x00E9, "<press Alt><Keypad2><Keypad3><Keypad3><release Alt>"},
      {0x0000, "<Break>"},     {0x7200, "<Ctrl+PrtSc>"}, {0xFFFE, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keylo::KeyScriptFor(c.key), c.script) << std::hex << c.key;
  }
}

// Every word that has a script is typed back as exactly that word.
TEST(MacroFileText, EveryScriptTypesItsWord) {
  // Words without a script are skipped, so a KeyScriptFor that returned nothing would pass the
  // loop; the count checked at the end rules that out.
  int scripted = 0;
  for (uint32_t w = 0; w <= 0xFFFF; ++w) {
    const std::string s = keylo::KeyScriptFor(KeyCode(w));
    if (s.empty()) continue;
    ++scripted;
    std::vector<KeyCode> keys;
    std::string error;
    ASSERT_TRUE(keylo::KeysFromScript(s, keys, error)) << s << ": " << error;
    ASSERT_EQ(keys, std::vector<KeyCode>{KeyCode(w)}) << std::hex << w << " " << s;
  }
  EXPECT_GT(scripted, 500);
}

// The first macro's keys are spread over two lines, which are joined in order, and one ends in CR
// LF, whose CR must not become a key. The second macro has no name line and gets an empty name.
TEST(MacroFileText, BuildReadsTheListingNotation) {
  const std::string text =
      "; two macros\n"
      "trigger: <F1>\n"
      "name: List the directory\n"
      "keys: dir\r\n"
      "keys: <Enter>\n"
      "\n"
      "trigger: <Alt+F1>\n"
      "keys: <Esc>\n";
  std::vector<MacroFileRecord> records;
  std::string error;
  ASSERT_TRUE(keylo::BuildMacroText(text, records, error)) << error;
  EXPECT_EQ(records, (std::vector<MacroFileRecord>{kDir, kUnnamed}));

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"keys: a\n", "line 1: no trigger: above it"},
      {"trigger: <F1>\nkey: a\n", "line 2: expected trigger:, name: or keys:"},
      {"trigger: ab\nkeys: a\n", "line 1: a trigger is one keystroke"},
      {"trigger: <F1>\nname: a\nname: b\nkeys: a\n", "line 3: a second name"},
      {"trigger: <F1>\n", "macro at line 1: a macro has 1 to 1000 keys"},
      {"trigger: <F1>\nkeys: <Nokey>\n", "macro at line 1: "},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(keylo::BuildMacroText(b.text, records, error)) << b.text;
    EXPECT_EQ(error.rfind(b.error, 0), 0u) << b.text << " gave " << error;
  }
}

class MacfileToolTest : public ::testing::Test {
 protected:
  pc::TempDir temp_{"macfile_test"};
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
  }

  void Write(const std::string& name, const Bytes& b) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  Bytes Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Standard error is merged into out.txt, so `out` holds refusals as well as listings. A shell
  // that does not exit normally gives -1, which no exit code equals.
  int Run(const std::string& args, std::string& out) {
    const std::string cmd = "cd '" + dir_.string() + "' && '" MACFILE_EXE "' " + args + " >out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    const Bytes b = Read("out.txt");
    out.assign(b.begin(), b.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

// The keys are hard to carry through text: a blank right after Enter and another at the very end,
// a literal <, words such as 00E9h and 0000h, and 60 letters in a row. Equal bytes at the end show
// that line breaks add and lose nothing.
TEST_F(MacfileToolTest, ListThenBuildGivesTheSameBytes) {
  std::vector<KeyCode> keys = {0x2064, 0x3920, 0x333C, 0x1C0D, 0x3920, 0x00E9, 0x0000, 0x47E0, 0x4700, 0x6800};
  for (int i = 0; i < 60; ++i) keys.push_back(0x1E61);  // a long line, split when listed
  keys.push_back(0x3920);                               // a trailing blank
  const Bytes file = MacroFileBytes().Keys(0x3B00, keys, "Odd keys").Keys(0x2300, {0x011B}, "").bytes();
  Write("ODD.MAC", file);
  std::string listing;
  ASSERT_EQ(Run("list ODD.MAC", listing), 0) << listing;
  EXPECT_NE(listing.find("trigger: <F1>\nname: Odd keys\nkeys: d <<<Enter>\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find(" \n"), std::string::npos) << "no line ends in a blank";
  Write("odd.txt", Bytes(listing.begin(), listing.end()));
  std::string out;
  ASSERT_EQ(Run("build odd.txt BACK.MAC", out), 0) << out;
  EXPECT_EQ(Read("BACK.MAC"), file);
}

TEST_F(MacfileToolTest, RefusalsNameTheirPlace) {
  // The signature takes 4 bytes and the unnamed one-key record 2 + 2 + 2 + 2 + 1 = 9, so the stray
  // zero starts a second record at byte 13.
  Write("CUT.MAC", MacroFileBytes().Keys(0x3B00, {0x1E61}, "").Byte(0x00).bytes());
  Write("bad.txt", Bytes{'t', 'r', 'i', 'g', 'g', 'e', 'r', ':', ' ', '<', 'F', '1', '>', '\n', 'x', '\n'});
  std::string out;
  EXPECT_EQ(Run("list CUT.MAC", out), 1);
  EXPECT_NE(out.find("at byte 13"), std::string::npos) << out;
  EXPECT_EQ(Run("build bad.txt NEW.MAC", out), 1);
  EXPECT_NE(out.find("line 2: expected trigger:, name: or keys:"), std::string::npos) << out;
  // The tool opens its output only after the text has been accepted, so a refused text leaves no
  // file.
  EXPECT_FALSE(fs::exists(dir_ / "NEW.MAC"));
  EXPECT_EQ(Run("list", out), 2);
  EXPECT_EQ(out.rfind("Usage: macfile list FILE.MAC\n", 0), 0u) << out;
  EXPECT_EQ(Run("--help", out), 0);
  EXPECT_EQ(out.rfind("Usage: macfile list FILE.MAC\n", 0), 0u) << out;
  EXPECT_EQ(Run("--version", out), 0);
  EXPECT_EQ(out, "macfile 5.21\n");
}

}  // namespace
