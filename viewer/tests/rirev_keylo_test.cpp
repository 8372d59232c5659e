// RIREV next to the macro processor: each pops up over the other's
// foreground, whichever was loaded first, and they unload newest first.
#include "keylo/program.h"
#include "viewer/tests/rirev_fixture.h"

namespace viewer::testing {
namespace {

struct RirevKeyloTest : RirevTest {
  RirevKeyloTest() {
    keylo::AddToCatalog(cfg_.programs);
    EXPECT_TRUE(pc::dos::WriteProgramImage(cfg_.programs, "KEYLO", (drive_ / "KEYLO.EXE").string()));
  }
  bool HasRow(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  // The help window over KEYLO's menu bar and the menu bar over the help window.
  void PopUpOverEachOther() {
    Type("CLS<Enter>ECHO Alpha<LShift+F1>");
    EXPECT_TRUE(HasRow("═ Alpha ═")) << h_->Text();
    Type("<Esc><Enter>");
    Type("<Alt+`>");
    EXPECT_TRUE(HasRow(" KEYLO PLUS: Macro Processor ")) << h_->Text();
    Type("<Esc>CLS<Enter>");
    EXPECT_FALSE(HasRow(" KEYLO PLUS: Macro Processor "));
  }
};

TEST_F(RirevKeyloTest, KeyloFirstThenRirev) {
  // RIREV in memory, in EMS and with swap files: KEYLO lies below it.
  for (const char* options : {"HELP /N", "HELP", "HELP /D"}) {
    Boot();
    Type(std::string("KEYLO<Enter>RIREV ") + options + "<Enter>");
    PopUpOverEachOther();
    // The older one cannot go while the newer one holds the chains.
    Type("KEYLO -U<Enter>");
    EXPECT_TRUE(HasRow("Unable to unload KEYLO PLUS")) << options << "\n" << h_->Text();
    Type("CLS<Enter>RIREV /U<Enter>KEYLO -U<Enter>");
    EXPECT_TRUE(HasRow("RIREV removed from memory")) << options << "\n" << h_->Text();
    EXPECT_TRUE(HasRow("KEYLO PLUS unloaded")) << options << "\n" << h_->Text();
  }
}

// KEYLO loaded after a swapping RIREV has its handlers where RIREV's image
// goes: RIREV does not pop up (a tone) until KEYLO is gone.
TEST_F(RirevKeyloTest, SwappingRirevFirstThenKeylo) {
  Boot();
  Type("RIREV HELP<Enter>KEYLO<Enter>CLS<Enter>ECHO Alpha<LShift+F1>");
  EXPECT_FALSE(HasRow("═ Alpha ═")) << h_->Text();
  Type("<Enter><Alt+`>");
  EXPECT_TRUE(HasRow(" KEYLO PLUS: Macro Processor ")) << h_->Text();
  Type("<Esc>CLS<Enter>KEYLO -U<Enter>CLS<Enter>ECHO Alpha<LShift+F1>");
  EXPECT_TRUE(HasRow("═ Alpha ═")) << h_->Text();
  Type("<Esc><Enter>RIREV /U<Enter>");
  EXPECT_TRUE(HasRow("RIREV removed from memory")) << h_->Text();
}

TEST_F(RirevKeyloTest, RirevFirstThenKeylo) {
  Boot();
  Type("RIREV HELP /N<Enter>KEYLO<Enter>");
  PopUpOverEachOther();
  Type("RIREV /U<Enter>");
  EXPECT_TRUE(HasRow("Unable to remove RIREV from memory")) << h_->Text();
  Type("CLS<Enter>KEYLO -U<Enter>RIREV /U<Enter>");
  EXPECT_TRUE(HasRow("KEYLO PLUS unloaded")) << h_->Text();
  EXPECT_TRUE(HasRow("RIREV removed from memory")) << h_->Text();
}

}  // namespace
}  // namespace viewer::testing
