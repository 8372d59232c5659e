// The command line: options, names completed with drive and directory,
// extensions, and the messages that stop a run before it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpc/tests/compile_util.h"

namespace helpc::testing {
namespace {

// The tests compare the whole standard output, so this text must match byte for byte, blank line
// included.
const std::string kBanner = "HLPCOMP Help Compiler. Version 5.21\r\n\r\n";

// Each command line must end with exit code 1 and print the banner followed by exactly one message
// or the usage text.
TEST(CommandLineTest, RefusedCommandLines) {
  struct Case { std::vector<std::string> args; std::string output; };
  // Names are compared after completion: with no current directory set, "help" and "c:help.txt"
  // both become C:\HELP.TXT and so clash. The last message shows the completed name, so 90 letters
  // appear with drive, backslash and extension, 97 characters in all.
  const std::vector<Case> cases = {
      {{}, kBanner + "Usage: HLPCOMP [/Q] InFile [OutFile]\r\n\r\n"
                     "  If OutFile is not specified, HLPCOMP uses the InFile name\r\n"
                     "  with an extension of HLP\r\n\r\n"
                     "  /Q  keeps HLPCOMP from writing wrap warnings\r\n"},
      {{"/Q"}, kBanner + "Usage: HLPCOMP [/Q] InFile [OutFile]\r\n\r\n"
                         "  If OutFile is not specified, HLPCOMP uses the InFile name\r\n"
                         "  with an extension of HLP\r\n\r\n"
                         "  /Q  keeps HLPCOMP from writing wrap warnings\r\n"},
      {{"/X", "help"}, kBanner + "Invalid command line option\r\n"},
      {{"-QQ", "help"}, kBanner + "Invalid command line option\r\n"},
      {{"/", "help"}, kBanner + "Invalid command line option\r\n"},
      {{"a", "b", "c"}, kBanner + "Too many filenames specified\r\n"},
      {{"help.txt", "HELP.TXT"}, kBanner + "Input and output filenames must differ\r\n"},
      {{"help", "c:help.txt"}, kBanner + "Input and output filenames must differ\r\n"},
      {{std::string(90, 'n')}, kBanner + "Filename too long: C:\\" + std::string(90, 'N') + ".TXT\r\n"},
  };
  for (const Case& c : cases) {
    MemFileApi io;
    // A source that exists leaves the command line as the reason for refusal, and a run that
    // wrongly went on to write an output would raise the file count above one.
    io.Put("HELP.TXT", "!TOPIC 1\nx\n");
    EXPECT_EQ(RunHlpcomp(io, c.args), 1);
    EXPECT_EQ(io.stdout_text, c.output);
    EXPECT_EQ(io.files.size(), 1u);  // nothing created
  }
}

TEST(CommandLineTest, NamesAreCompletedAndUpperCased) {
  struct Case { std::string dir; std::vector<std::string> args; std::string in, out; };
  // A leading backslash replaces the current directory, so WORK drops out of C:\SRC\HELP.DOC. The
  // dot in "doc.v1" belongs to a directory, so "help" still gains .TXT, while an output named
  // outright as "out" gains no extension.
  const std::vector<Case> cases = {
      {"", {"help"}, "C:\\HELP.TXT", "C:\\HELP.HLP"},
      {"WORK", {"-q", "help"}, "C:\\WORK\\HELP.TXT", "C:\\WORK\\HELP.HLP"},
      {"WORK", {"help", "help.hlp"}, "C:\\WORK\\HELP.TXT", "C:\\WORK\\HELP.HLP"},
      {"WORK", {"\\src\\help.doc"}, "C:\\SRC\\HELP.DOC", "C:\\SRC\\HELP.HLP"},
      {"", {"doc.v1\\help", "/Q", "out"}, "C:\\DOC.V1\\HELP.TXT", "C:\\OUT"},
  };
  for (const Case& c : cases) {
    MemFileApi io;
    io.current_dir = c.dir;
    // The source is stored only under the expected full name, so exit code 0 also checks how the
    // input name was completed.
    io.files[c.in] = {'!', 'T', 'O', 'P', 'I', 'C', ' ', '1', '\n'};
    EXPECT_EQ(RunHlpcomp(io, c.args), 0) << c.in << io.stdout_text;
    EXPECT_TRUE(io.files.count(c.out)) << c.out;
  }
}

}  // namespace
}  // namespace helpc::testing
