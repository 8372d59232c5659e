// A rewritten executable still runs under a real DOS (DOSBox, headless),
// and finds its block in memory right behind its own image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "pc/harness/temp_dir.h"
#include "reloc/quibex.h"
#include "reloc/tests/sample_kit.h"

namespace reloc::testing {
namespace {

namespace fs = std::filesystem;

std::string Hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

// Runs C:\PROBE.EXE with its output redirected to a file on the drive.
std::string RunUnderDosbox(const fs::path& dir, const Bytes& probe) {
  const fs::path c = dir / "c";
  fs::create_directories(c);
  WriteFile((c / "PROBE.EXE").string(), probe);
  const std::string cmd = std::string("HOME='") + dir.string() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" +
                          RELOC_DOSBOX + "' -c 'mount c " + c.string() + "' -c 'c:' -c 'PROBE.EXE > OUT.TXT' -c exit > '" +
                          (dir / "dosbox.log").string() + "' 2>&1";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "dosbox failed: " << cmd;
  std::string text;
  for (uint8_t ch : ReadFile((c / "OUT.TXT").string()))
    if (ch != '\r') text += char(ch);
  return text;
}

TEST(QuibexDosbox, RewrittenProbeFindsAndAppliesItsBlock) {
  RELOC_REQUIRE_FASM();
  if (!fs::exists(RELOC_DOSBOX)) GTEST_SKIP() << "dosbox is not installed";
  const Bytes probe = Assemble("probe.asm");
  ASSERT_FALSE(probe.empty());
  const auto table = TableOf(probe);
  ASSERT_EQ(table.size(), 3u);
  ASSERT_EQ(table[0].segment, 0);
  ASSERT_EQ(table[1].segment, 0);
  ASSERT_EQ(table[2].segment, 0x1000);
  const std::string seg0 = std::string("SEG 0000 N=0002: ") + Hex4(table[0].offset) + " " + Hex4(table[1].offset) + "\n";
  const std::string seg1 = std::string("SEG 1000 N=0001: ") + Hex4(table[2].offset) + "\n";

  struct Case {
    Build build;
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      // The loader applied every relocation; applying the block again doubles them.
      {Build::Ignore, {"PROBE"}, std::string("BEFORE RRR\nBLOCK L=0010 S=0002\n") + seg0 + seg1 + "AFTER DDD\n"},
      {Build::Ignore, {"PROBE", "0", "1000"}, "BEFORE RRR\nBLOCK L=0002 S=0000\nAFTER RRR\n"},
      // Nothing left for the loader; the block alone puts every word right.
      {Build::Keep, {"PROBE"}, std::string("BEFORE 000\nBLOCK L=0010 S=0002\n") + seg0 + seg1 + "AFTER RRR\n"},
      {Build::Keep, {"PROBE", "1000"}, std::string("BEFORE 00R\nBLOCK L=000A S=0001\n") + seg0 + "AFTER RRR\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.build == Build::Keep ? "keep" : "ignore") << " " << c.args.size());
    MemFileApi io;
    io.Put("PROBE.EXE", probe);
    ASSERT_EQ(RunQuibex(c.build, io, c.args), 0) << io.stdout_text;
    const pc::TempDir dir{"reloc"};
    EXPECT_EQ(RunUnderDosbox(dir.path(), io.Get("PROBE.EXE")), c.expected);
  }
}

}  // namespace
}  // namespace reloc::testing
