// dospc's command line: what each option sets, and the one-line errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "host/frontend/options.h"

namespace frontend {
namespace {

TEST(Options, GoodCommandLines) {
  // Each row carries a predicate instead of a full Options value, so it states only the fields its
  // arguments are about.
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const Options&)> holds;
  };
  // A DOS minor version counts in hundredths: "3.3" gives 30, "2.11" gives 11, and "20" without a
  // point gives 0.
  const std::vector<Case> cases = {
      {{}, [](const Options& o) {
         return o.action == Options::Action::Run && !o.headless && !o.until_idle && o.pc.drives.empty() &&
                o.pc.clock == pc::ClockMode::RealTime && o.pc.adapter == pc::Adapter::Vga;
       }},
      {{"--headless"}, [](const Options& o) {
         // Headless alone changes two other settings: the clock becomes manual and the run ends
         // when idle. The rows below show that --max-seconds takes away the second and an explicit
         // --clock overrides the first.
         return o.headless && o.pc.clock == pc::ClockMode::Manual && o.until_idle;
       }},
      // A time limit alone ends a headless run; so does idleness when asked for.
      {{"--headless", "--max-seconds", "3"}, [](const Options& o) { return !o.until_idle; }},
      {{"--headless", "--max-seconds", "3", "--until-idle"}, [](const Options& o) { return o.until_idle; }},
      {{"--max-seconds", "3"}, [](const Options& o) { return !o.until_idle; }},
      {{"--headless", "--clock", "real"}, [](const Options& o) { return o.pc.clock == pc::ClockMode::RealTime; }},
      {{"--drive", "c=/tmp/x", "--drive=D=/tmp/y"}, [](const Options& o) {
         // The value may follow as its own argument or after "=". Only the first "=" divides
         // option from value, so --drive=D=/tmp/y leaves D=/tmp/y, and the lower-case c is stored
         // under 'C'.
         return o.pc.drives.at('C').root == "/tmp/x" && o.pc.drives.at('D').root == "/tmp/y";
       }},
      {{"--adapter", "ega-mono", "--rows", "43"}, [](const Options& o) {
         return o.pc.adapter == pc::Adapter::EgaMono && o.pc.rows == 43;
       }},
      {{"--adapter=vga", "--rows=50"}, [](const Options& o) { return o.pc.rows == 50; }},
      {{"--adapter", "hgcplus"}, [](const Options& o) { return o.pc.adapter == pc::Adapter::HgcPlus; }},
      {{"--dos", "3.3"}, [](const Options& o) { return o.pc.dos.major == 3 && o.pc.dos.minor == 30; }},
      {{"--dos", "2.11"}, [](const Options& o) { return o.pc.dos.major == 2 && o.pc.dos.minor == 11; }},
      {{"--dos", "20"}, [](const Options& o) { return o.pc.dos.major == 20 && o.pc.dos.minor == 0; }},
      {{"--keyboard", "84"}, [](const Options& o) { return o.pc.keyboard == pc::KeyboardKind::At84; }},
      {{"--no-ems", "--no-mouse", "--no-spooler"}, [](const Options& o) {
         return !o.pc.ems && !o.pc.mouse && !o.pc.spooler;
       }},
      {{"--printer", "out"}, [](const Options& o) { return o.pc.spool_dir == "out"; }},
      {{}, [](const Options& o) { return o.pc.spool_dir.empty(); }},
      {{"--run", "KEYLO", "--run", "DIR /W"}, [](const Options& o) {
         // Repeated --run options add up in the order given, and "DIR /W" stays one command with
         // its space.
         return o.run == std::vector<std::string>{"KEYLO", "DIR /W"};
       }},
      {{"--keys", "VER<Enter>", "--keys-file", "k.txt", "--keys", "x"}, [](const Options& o) {
         // Typed text and key files share one list, so their order on the command line is kept
         // across the two kinds.
         return o.keys.size() == 3 && !o.keys[0].is_file && o.keys[1].is_file &&
                o.keys[1].text == "k.txt" && o.keys[2].text == "x";
       }},
      {{"--until-idle", "--max-seconds", "2.5", "--screen-out", "s.txt", "--attrs-out", "a.txt"},
       [](const Options& o) {
         // Comparing with == is exact here, since 2.5 has an exact binary form.
         return o.until_idle && o.max_seconds == 2.5 && o.screen_out == "s.txt" && o.attrs_out == "a.txt";
       }},
      {{"--help"}, [](const Options& o) { return o.action == Options::Action::Help; }},
      {{"--version"}, [](const Options& o) { return o.action == Options::Action::Version; }},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseOptions(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    // An ASSERT, because after a refused command line the options are not worth checking; it ends
    // the test at that row.
    ASSERT_TRUE(r.ok()) << line << ": " << r.error;
    EXPECT_TRUE(c.holds(r.options)) << line;
  }
}

TEST(Options, BadCommandLinesNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    std::string error_has;
  };
  // Checks that involve two options must wait until all arguments are read: "--rows 50" comes
  // before "--adapter ega" and --record before --headless, and both are still refused. Drive
  // letters are compared without case, so C and c clash, and a number must fill its whole value,
  // so "3s" fails.
  const std::vector<Case> cases = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-x"}, "unknown option -x"},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--drive"}, "--drive needs a value"},
      {{"--drive", "/tmp"}, "LETTER=DIRECTORY"},
      {{"--drive", "C=/a", "--drive", "c=/b"}, "drive C: given twice"},
      {{"--adapter", "svga"}, "unknown adapter \"svga\""},
      {{"--rows", "30"}, "--rows must be 25, 43 or 50"},
      {{"--rows", "50", "--adapter", "ega"}, "--rows 50 needs a VGA"},
      {{"--adapter", "cga", "--rows", "43"}, "--rows 43 needs an EGA or VGA"},
      {{"--dos", "six"}, "bad DOS version \"six\""},
      {{"--dos", "6.222"}, "bad DOS version"},
      {{"--keyboard", "102"}, "--keyboard must be 101 or 84"},
      {{"--clock", "fast"}, "--clock must be real or manual"},
      {{"--max-seconds", "-1"}, "--max-seconds wants a positive number"},
      {{"--max-seconds", "3s"}, "--max-seconds wants a positive number"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--record", "r.cast", "--headless"}, "--record records the terminal session"},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseOptions(c.args);
    // A command line accepted with an empty error fails here too, since find then returns npos; no
    // separate ok() check is needed. The message uses args[0], so each row needs at least one
    // argument.
    EXPECT_NE(r.error.find(c.error_has), std::string::npos)
        << c.args[0] << ": got \"" << r.error << "\"";
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line only";
  }
}

// Parsing looks only at the text, so a path that does not exist still gives ok(). CheckOptions is
// the step that looks at the disk, and it must run on options that parsed.
TEST(Options, MissingDriveDirectoryAndKeyFileAreErrors) {
  // The temporary directory exists on the host, which makes it a drive root that must pass. The
  // two "no-such" names below it rely on nothing having created them.
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  ParseResult r = ParseOptions({"--drive", "C=" + dir.string()});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(CheckOptions(r.options), "");

  r = ParseOptions({"--drive", "D=" + (dir / "no-such-dospc-dir").string()});
  ASSERT_TRUE(r.ok());
  EXPECT_NE(CheckOptions(r.options).find("drive D: directory"), std::string::npos);

  // Parsed afresh without a drive, so the missing key file is the only thing CheckOptions can
  // complain about.
  r = ParseOptions({"--keys-file", (dir / "no-such-dospc-keys").string()});
  ASSERT_TRUE(r.ok());
  EXPECT_NE(CheckOptions(r.options).find("key file"), std::string::npos);
}

}  // namespace
}  // namespace frontend
