/*
 * Checks the rules that turn a member's name into a place on disk or a line on the screen.
 * SafeMemberPath splits a name into folder and file parts or returns nothing, IsDosName judges the
 * 8.3 form, and PrintableName makes names fit for messages, including the traces here.
 */
#include <gtest/gtest.h>

#include "helpkit/member_name.h"

namespace helpkit {
namespace {

TEST(MemberName, SafeNamesBecomePathsInsideTheTarget) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;
  } cases[] = {
      {"BWRK.TXT", {"BWRK.TXT"}},
      {"HELP\\KEYLO.TXT", {"HELP", "KEYLO.TXT"}},
      {"a/b/c.txt", {"a", "b", "c.txt"}},
      {"CONFIG.SYS", {"CONFIG.SYS"}},  // a device name only when it is the whole base name
      {"CONSOLE.TXT", {"CONSOLE.TXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = SafeMemberPath(c.name);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, c.parts);
  }
}

TEST(MemberName, RefusesNamesThatLeaveTheTargetOrReachADevice) {
  // Device names count in either case, with an extension, inside a folder or with a trailing
  // space. Empty parts, as in a doubled or final backslash, are refused too.
  for (const char* name : {"", "C:EVIL.TXT", "C:\\EVIL.TXT", "\\ROOT.TXT", "/etc/passwd", "..\\UP.TXT",
                           "SUB\\..\\..\\UP.TXT", "SUB\\.\\X", "A\\\\B", "SUB\\", "CON", "con.txt", "NUL",
                           "PRN.DAT", "SUB\\AUX", "COM1", "LPT3.TXT", "CLOCK$", "EMMXXXX0", "CON ",
                           "BAD\x01NAME", "A:B"}) {
    SCOPED_TRACE(PrintableName(name));
    EXPECT_FALSE(SafeMemberPath(name));
  }
}

TEST(MemberName, DosNamesAreEightDotThree) {
  // The literal is split after \x81 because B and E are hex digits and would be read into the
  // escape.
  for (const char* name : {"BWRK.TXT", "A", "LONGNAME.EXT", "lower.txt", "$TMP~1.(X)", "\x81" "BER.TXT", "NOEXT"}) {
    SCOPED_TRACE(PrintableName(name));
    EXPECT_TRUE(IsDosName(name));
  }
  for (const char* name : {"", ".TXT", "NINECHARS.TXT", "A.TEXT", "TWO.DOTS.TXT", "TRAILING.", "SPACE X.TXT",
                           "PLUS+.TXT", "A*.TXT", "Q?.TXT", "SEMI;.TXT", "EQ=.TXT", "BR[1].TXT", "QUOTE\".TXT",
                           "LT<.TXT", "PIPE|.TXT", "COMMA,.TXT"}) {
    SCOPED_TRACE(PrintableName(name));
    EXPECT_FALSE(IsDosName(name));
  }
}

TEST(MemberName, PrintableNameEscapesControlBytes) {
  // Only the escape byte and 0xFF change; the printable [2J stays but no longer acts as a screen
  // command.
  EXPECT_EQ(PrintableName("A\x1b[2JB\xff"), "A\\x1B[2JB\\xFF");
}

}  // namespace
}  // namespace helpkit
