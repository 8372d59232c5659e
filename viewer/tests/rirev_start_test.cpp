// RIREV's start through the PC model: the banner, the fatal messages with
// their exit codes, the usage text on two screens, installing, and removing
// the resident copy again.
#include "viewer/tests/rirev_fixture.h"

namespace viewer::testing {
namespace {

// One start that must fail: its command tail, the line expected under the banner and the exit
// code.
struct FatalCase {
  const char* tail;
  const char* message;
  uint8_t exit_code;
};

// Exit codes separate the causes: 1 for the command line or a missing resident copy, 3 for a help
// file that cannot be opened, 2 for one that opens but has bad contents.
TEST_F(RirevTest, FatalMessagesEndWithTheHelpHintAndTheirExitCode) {
  WriteFile("BAD.HLP", std::vector<uint8_t>(300, 0x41));
  // Cut inside its topic texts: the tables are whole, the topics are not.
  std::vector<uint8_t> cut = CompileHelp(SampleSource());
  // This cuts only while the compiled sample is longer than 300 bytes; resize would pad a shorter
  // one with zeros, and the case would test something else.
  cut.resize(300);
  WriteFile("CUT.HLP", cut);
  const FatalCase cases[] = {
      {"/X", "Invalid parameter: /X", 1},
      {"HELP /H 30", "Invalid help height: 30", 1},
      {"/L 08G4", "Invalid hot key specified", 1},
      {"/P 023B", "Hot key conflict", 1},
      {"A B", "Too many help files specified: B", 1},
      {"/U", "RIREV not currently installed", 1},
      {"NOFILE", "Unable to open NOFILE.HLP", 3},
      {"bad", "BAD.HLP is not a valid help file", 2},
      {"cut", "CUT.HLP is not a valid help file", 2},
  };
  for (const FatalCase& c : cases) {
    Run(c.tail);
    EXPECT_EQ(h_->state(), pc::GuestState::Off) << c.tail;
    EXPECT_EQ(result_.exit_code, c.exit_code) << c.tail;
    // All five rows are compared, blank ones included, so extra output between the banner and the
    // hint fails the test too.
    EXPECT_EQ(Rows(1, 5), (std::vector<std::string>{"RIREV Version 1.09", c.message, "", "RIREV /? for help", ""}))
        << c.tail;
  }
}

TEST_F(RirevTest, UsageComesOnTwoScreensAndCtrlCEndsItWithZero) {
  Run("/?");
  // Idle, not Off: the program is still running and waits for a key between the two screens.
  EXPECT_EQ(h_->state(), pc::GuestState::Idle);
  const std::string first = h_->Text();
  EXPECT_NE(first.find("    /S Path    Specify drive and directory for disk swapping."), std::string::npos) << first;
  // The cursor row counts from 0 and Row() from 1, hence the + 1.
  EXPECT_EQ(Row(h_->Cursor().row + 1), "Press a key to continue...");
  Type("x");
  EXPECT_EQ(h_->state(), pc::GuestState::Off);
  EXPECT_EQ(result_.exit_code, 0);
  const std::string second = h_->Text();
  EXPECT_NE(second.find("<Left Shift><F1>   Look up help topic based on word at cursor."), std::string::npos)
      << second;
  EXPECT_NE(second.find("See the Help on Help topic for additional information."), std::string::npos);

  Run("/?");
  Type("<Ctrl+C>");
  EXPECT_EQ(h_->state(), pc::GuestState::Off);
  EXPECT_EQ(result_.exit_code, 0);
  // Text of the second screen; its absence shows that Ctrl+C ended the program at the pause,
  // although the exit code is 0 as after a full reading.
  EXPECT_EQ(h_->Text().find("Unless modified"), std::string::npos);
}

TEST_F(RirevTest, InstallsWithNAndASecondStartRemovesIt) {
  // One boot serves the whole test, since the resident copy has to outlive each command for the
  // next one to find it.
  Boot();
  Type("RIREV HELP /N<Enter>");
  EXPECT_EQ(Rows(3, 10), (std::vector<std::string>{
                            "RIREV Version 1.09",
                            "Default hot keys:",
                            "  <Left Shift><F1> displays help for word at cursor position",
                            "  <Left Shift><F2> displays last help topic",
                            "  <Left Shift><F3> displays help index",
                            "",
                            "Installing RIREV",
                            "",
                        }));
  // A plain second start only reports the copy; it takes /U to remove it. The screen is not
  // cleared in between, so each search relies on a message that no earlier command has printed.
  Type("RIREV<Enter>");
  EXPECT_NE(h_->Text().find("RIREV already installed"), std::string::npos) << h_->Text();
  Type("RIREV /U<Enter>");
  EXPECT_NE(h_->Text().find("RIREV removed from memory"), std::string::npos) << h_->Text();
  Type("RIREV /U<Enter>");
  EXPECT_NE(h_->Text().find("RIREV not currently installed"), std::string::npos) << h_->Text();
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

TEST_F(RirevTest, ExecModeEndsWithZeroOrTheDosError) {
  Run("HELP /N /E NOSUCH");
  EXPECT_EQ(h_->state(), pc::GuestState::Off);
  // The DOS error becomes the exit code, here 2 for file not found. A bad help file also ends with
  // 2, so the message row is what tells them apart.
  EXPECT_EQ(result_.exit_code, 2);
  EXPECT_EQ(Rows(1, 4), (std::vector<std::string>{"RIREV Version 1.09", "Unable to execute program. DOS error 2", "",
                                                   "RIREV /? for help"}));
  // Everything behind /E goes to the child, so /C EXIT makes COMMAND end at once and RIREV ends
  // with it.
  Run("HELP /N /E COMMAND /C EXIT");
  EXPECT_EQ(h_->state(), pc::GuestState::Off);
  EXPECT_EQ(result_.exit_code, 0);
}

}  // namespace
}  // namespace viewer::testing
