// KEYLO over a real x86 program (KEYS.COM, assembled by fasm), one that
// waits for its keys in INT 16h and one that polls the keyboard status: a
// macro from a file plays into it, a macro recorded over it with the hot
// keys (its pop-ups drawn over the program's screen, the screen given back
// cell for cell with its cursor) plays into it too, the program ends, and
// after KEYLO is unloaded the command interpreter still works.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "keylo/tests/keylo_session.h"

namespace keylo::testing {

constexpr KeyCode kF5 = 0x3F00, kF6 = 0x4000;

TEST(PopupsOverX86Test, MacrosPlayIntoARealProgramAndThePopUpsGiveItsScreenBack) {
  if (std::string_view(X86_PROBE_BIN).empty()) GTEST_SKIP() << "no x86 probe images (fasm or the CPU missing)";
  for (const char* wait : {"W", "P"}) {
    SCOPED_TRACE(std::string("KEYS ") + wait);
    Session t;
    fs::copy_file(fs::path(X86_PROBE_BIN) / "KEYS.COM", t.run.drive / "KEYS.COM");
    t.Put("START.MAC", MacroFileBytes().Keys(kF5, MacroFileBytes::TextKeys("hello"), "hi").bytes());
    t.run.Boot();
    t.run.Type("KEYLO START.MAC<Enter>CLS<Enter>");
    t.run.Type(std::string("KEYS ") + wait + " go<Enter>");
    EXPECT_EQ(t.run.Row(2), "go") << t.run.Text();

    // The macro from the file, played into the program.
    t.run.Type("<F5>");
    EXPECT_EQ(t.run.Row(2), "gohello") << t.run.Text();

    // Recording over it: each pop-up over the program's screen, which
    // comes back as it was; the keys typed meanwhile reach the program.
    const View before = t.Now();
    t.run.Type("<Alt+=>");
    t.ExpectGrid(WithBox(before.grid, " Record macro ", "Press key to define"));
    t.run.Type("<F6>");
    t.ExpectScreen(before);
    t.run.Type("xy");
    EXPECT_EQ(t.run.Row(2), "gohelloxy") << t.run.Text();
    const View typed = t.Now();
    t.run.Type("<Alt+->");
    t.ExpectGrid(WithBox(typed.grid, " Macro Name ", ""));
    t.ExpectShown("two<Enter>", WithBox(typed.grid, "", "Macro saved..."));
    t.ExpectScreen(typed);
    t.run.Type("<F6>");
    EXPECT_EQ(t.run.Row(2), "gohelloxyxy") << t.run.Text();

    // The program ends on a full stop.
    t.run.Type(".");
    EXPECT_EQ(t.run.Row(3), "END") << t.run.Text();
    EXPECT_EQ(t.run.Row(5), "C:\\>") << t.run.Text();

    t.run.Type("CLS<Enter>KEYLO -U<Enter>");
    EXPECT_NE(t.run.Text().find("KEYLO PLUS unloaded"), std::string::npos) << t.run.Text();
    t.run.Type("CLS<Enter>ECHO AFTER<Enter>");
    EXPECT_EQ(t.run.Row(1), "C:\\>ECHO AFTER");
    EXPECT_EQ(t.run.Row(2), "AFTER");
    EXPECT_EQ(t.run.Row(4), "C:\\>");
  }
}

}  // namespace keylo::testing
