// The configuration block is bytes of KEYLO.EXE: a test patches the file
// and the next start obeys it; values the block should never hold do not
// crash the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "keylo/config_block.h"
#include "keylo/keylo.h"
#include "keylo/tests/keylo_pc.h"

namespace keylo::testing {
namespace {

// Offset of the configuration block in the file: its marker's first occurrence.
size_t BlockOffset(const std::vector<uint8_t>& file) {
  // A length byte of 10 and then ten characters, the form of a Pascal string. A file without the
  // marker fails the check below and gives its own size as the offset.
  const uint8_t marker[] = {10, 'K', 'E', 'Y', 'L', 'O', ' ', 'P', 'L', 'U', 'S'};
  const auto at = std::search(file.begin(), file.end(), std::begin(marker), std::end(marker));
  EXPECT_NE(at, file.end());
  return size_t(at - file.begin());
}

// `field` is an offset within ConfigBlock; it serves in the file too because the block lies there
// byte for byte as in the struct. The word goes in low byte first, so 0x0844 becomes 44 08.
void PatchWord(std::vector<uint8_t>& file, size_t field, uint16_t value) {
  const size_t at = BlockOffset(file) + field;
  file[at] = uint8_t(value);
  file[at + 1] = uint8_t(value >> 8);
}

TEST(ConfigHarnessTest, TheImageCarriesTheDefaultBlockOnce) {
  KeyloPc run;
  const std::vector<uint8_t> file = run.File("KEYLO.EXE");
  const size_t at = BlockOffset(file);
  const ConfigBlock want = DefaultConfigBlock();
  EXPECT_EQ(std::memcmp(&file[at], &want, sizeof want), 0);
  const uint8_t marker[] = {10, 'K', 'E', 'Y', 'L', 'O', ' ', 'P', 'L', 'U', 'S'};
  // The search resumes one byte after the first marker and must reach the end: with a second copy,
  // BlockOffset would still patch only the first.
  EXPECT_EQ(std::search(file.begin() + long(at) + 1, file.end(), std::begin(marker), std::end(marker)), file.end());
}

TEST(ConfigHarnessTest, APatchedMainMenuKeyIsObeyedAtTheNextStart) {
  KeyloPc run;
  run.WriteKeylo([](std::vector<uint8_t>& f) { PatchWord(f, offsetof(ConfigBlock, MainMenuKey), 0x0844); });
  run.Boot();
  run.Type("CLS<Enter>KEYLO<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS loaded, press <Alt><F10> to activate main menu.");
  const Grid under = run.Screen();
  run.Type("<Alt+`>");
  EXPECT_TRUE(run.Screen() == under);
  run.Type("<Alt+F10>");
  EXPECT_EQ(run.Screen().Text(1).substr(0, 8), "\xB3  Edit ");
  run.Type("<Esc>");
  EXPECT_TRUE(run.Screen() == under);
}

TEST(ConfigHarnessTest, HotKeysThePopUpsRefuseStopTheStart) {
  struct Case {
    const char* name;
    size_t field;
    uint16_t key;
  };
  // The low byte is the scan code, and it decides each case. 0x040D differs from the default Begin
  // macro key 0x080D in its shift byte, 04 against 08, yet the shared 0D is enough for a refusal;
  // 0x0859 holds 59h, which is 89.
  const Case cases[] = {
      // The End macro key on Ctrl + the scan code of the Begin macro key.
      {"same scan code", offsetof(ConfigBlock, EndMacroKey), 0x040D},
      {"scan code 89", offsetof(ConfigBlock, MainMenuKey), 0x0859},
      {"scan code 0", offsetof(ConfigBlock, ScreenReaderKey), 0x0800},
  };
  for (const Case& c : cases) {
    KeyloPc run;
    run.WriteKeylo([&c](std::vector<uint8_t>& f) { PatchWord(f, c.field, c.key); });
    run.Boot();
    run.Type("CLS<Enter>KEYLO<Enter>");
    EXPECT_EQ(run.Row(5), "Unable to install KEYLO PLUS. Aborting...") << c.name;
    EXPECT_EQ(run.LastExitCode(), 1) << c.name;
    // The screen is cleared first because the typed command and the message both contain KEYLO and
    // would be found; after that, only a program left resident could bring the name up in MEM's
    // list.
    run.Type("CLS<Enter>MEM<Enter>");
    EXPECT_EQ(run.Text().find("KEYLO"), std::string::npos) << c.name << "\n" << run.Text();
  }
}

TEST(ConfigHarnessTest, TheMacroMemoryIsKeptBehindTheProgram) {
  struct Case {
    uint16_t memory;
    uint16_t delay;
  };
  for (const Case c : {Case{8000, 0}, Case{65535, 65535}, Case{0, 100}}) {
    KeyloPc run;
    run.WriteKeylo([&c](std::vector<uint8_t>& f) {
      PatchWord(f, offsetof(ConfigBlock, MacroMemory), c.memory);
      PatchWord(f, offsetof(ConfigBlock, DelayFactor), c.delay);
    });
    run.Boot();
    run.Type("CLS<Enter>KEYLO<Enter>");
    ASSERT_EQ(run.Row(5), "KEYLO PLUS loaded, press <Alt>` to activate main menu.") << c.memory;
    Keylo& k = *run.last_keylo->keylo();
    EXPECT_EQ(k.engine->PlaybackDelay, c.delay);
    // The macro memory is counted in whole paragraphs of 16 bytes, rounded down: 8000 adds 500,
    // 65535 adds 4095 and 0 adds none.
    const uint32_t kept = uint32_t(k.manager->ParagraphsToKeep()) + c.memory / 16;
    const pc::dos::MemoryReport report = run.h->pc().Find<pc::dos::Dos>()->MemReport();
    bool found = false;
    for (const auto& b : report.blocks)
      if (b.segment == k.ctx.psp) {
        found = true;
        EXPECT_EQ(b.paragraphs, kept) << c.memory;
      }
    // Without this, a block absent from the report would skip the size check and the test would
    // pass.
    EXPECT_TRUE(found);
    // The menu still opens and closes.
    const Grid under = run.Screen();
    run.Type("<Alt+`><Esc>");
    EXPECT_TRUE(run.Screen() == under) << c.memory;
  }
}

}  // namespace
}  // namespace keylo::testing
