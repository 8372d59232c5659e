// The key-script notation: what each form types, and what it refuses.
#include <gtest/gtest.h>

#include "pc/tests/test_label.h"

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

#include "pc/abi/key_script.h"

namespace pc {
namespace {

using K = PhysicalKey;

// Shorthand: "+X" presses X, "-X" releases it, a number waits.
struct Ev {
  // 'w' makes a wait and '+' a press; Events turns every other character into a release, so a
  // mistyped op shows up as a wrong expectation, not as an error.
  char op;
  K key;
  // Read only for 'w'. A time given with a press or release is dropped, because Events stores 0
  // for those.
  double ms = 0;
};

// Expands the shorthand into the parser's own event type, in the order given, so a whole script
// can be compared with one EXPECT_EQ.
std::vector<ScriptEvent> Events(std::initializer_list<Ev> evs) {
  std::vector<ScriptEvent> out;
  for (const Ev& e : evs) {
    if (e.op == 'w') {
      // A wait carries K::None whatever key its row names.
      out.push_back({ScriptEvent::Kind::Wait, K::None, e.ms});
    } else {
      out.push_back({e.op == '+' ? ScriptEvent::Kind::Press : ScriptEvent::Kind::Release, e.key, 0});
    }
  }
  return out;
}

struct ParseCase {
  const char* script;
  std::vector<ScriptEvent> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ParseCase. Without it a failing case would be shown as raw bytes, pointer included.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << Label(c.script); }

class KeyScriptParse : public testing::TestWithParam<ParseCase> {};

TEST_P(KeyScriptParse, GivesTheKeyChanges) {
  const ParsedScript p = ParseKeyScript(GetParam().script);
  // Stops here on a refused script, so the failure shows the parser's message and not a difference
  // against an empty list.
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.events, GetParam().expected);
}

// Modifiers go down in the order written and come up in reverse: <Ctrl+Alt+Del> releases Del, Alt,
// Ctrl. A bare "A" needs LShift, but the A in <Ctrl+A> adds none. In <Ctrl++> the last plus is the
// key itself; it is a shifted Equals, so LShift is nested inside LCtrl. "<<" types one less-than
// sign, while ">" outside a name needs no doubling. Plain Alt and Ctrl mean the left keys, and
// <press Alt> holds its key across what follows until <release Alt>.
INSTANTIATE_TEST_SUITE_P(
    Forms, KeyScriptParse,
    testing::Values(
        ParseCase{"a", Events({{'+', K::A}, {'-', K::A}})},
        ParseCase{"A", Events({{'+', K::LShift}, {'+', K::A}, {'-', K::A}, {'-', K::LShift}})},
        ParseCase{"1 ", Events({{'+', K::D1}, {'-', K::D1}, {'+', K::Space}, {'-', K::Space}})},
        ParseCase{"?", Events({{'+', K::LShift}, {'+', K::Slash}, {'-', K::Slash}, {'-', K::LShift}})},
        ParseCase{"\n", Events({{'+', K::Enter}, {'-', K::Enter}})},
        ParseCase{"<<", Events({{'+', K::LShift}, {'+', K::Comma}, {'-', K::Comma}, {'-', K::LShift}})},
        ParseCase{">", Events({{'+', K::LShift}, {'+', K::Period}, {'-', K::Period}, {'-', K::LShift}})},
        ParseCase{"<Enter>", Events({{'+', K::Enter}, {'-', K::Enter}})},
        ParseCase{"<esc>", Events({{'+', K::Esc}, {'-', K::Esc}})},
        ParseCase{"<F10><F12>", Events({{'+', K::F10}, {'-', K::F10}, {'+', K::F12}, {'-', K::F12}})},
        ParseCase{"<Alt+=>", Events({{'+', K::LAlt}, {'+', K::Equals}, {'-', K::Equals}, {'-', K::LAlt}})},
        ParseCase{"<Alt+`>", Events({{'+', K::LAlt}, {'+', K::Backquote}, {'-', K::Backquote}, {'-', K::LAlt}})},
        ParseCase{"<Ctrl+2>", Events({{'+', K::LCtrl}, {'+', K::D2}, {'-', K::D2}, {'-', K::LCtrl}})},
        ParseCase{"<Ctrl+A>", Events({{'+', K::LCtrl}, {'+', K::A}, {'-', K::A}, {'-', K::LCtrl}})},
        ParseCase{"<Ctrl+Right>", Events({{'+', K::LCtrl}, {'+', K::Right}, {'-', K::Right}, {'-', K::LCtrl}})},
        ParseCase{"<RShift+Tab>", Events({{'+', K::RShift}, {'+', K::Tab}, {'-', K::Tab}, {'-', K::RShift}})},
        ParseCase{"<Ctrl+Alt+Del>", Events({{'+', K::LCtrl}, {'+', K::LAlt}, {'+', K::Del}, {'-', K::Del},
                                            {'-', K::LAlt}, {'-', K::LCtrl}})},
        ParseCase{"<Ctrl++>", Events({{'+', K::LCtrl}, {'+', K::LShift}, {'+', K::Equals}, {'-', K::Equals},
                                      {'-', K::LShift}, {'-', K::LCtrl}})},
        ParseCase{"<Keypad+><Keypad5>", Events({{'+', K::KpPlus}, {'-', K::KpPlus}, {'+', K::Kp5}, {'-', K::Kp5}})},
        ParseCase{"<Alt+Space>", Events({{'+', K::LAlt}, {'+', K::Space}, {'-', K::Space}, {'-', K::LAlt}})},
        ParseCase{"<Break>", Events({{'+', K::LCtrl}, {'+', K::Pause}, {'-', K::Pause}, {'-', K::LCtrl}})},
        ParseCase{"<PrtSc>", Events({{'+', K::PrtSc}, {'-', K::PrtSc}})},
        ParseCase{"<wait 500>", Events({{'w', K::None, 500}})},
        ParseCase{"<wait 3600000><wait 0>", Events({{'w', K::None, 3600000}, {'w', K::None, 0}})},
        ParseCase{"<press Alt><Keypad6><release Alt>",
                  Events({{'+', K::LAlt}, {'+', K::Kp6}, {'-', K::Kp6}, {'-', K::LAlt}})},
        ParseCase{"", {}}));

// Has to be a std::string: the table joins it to string literals with +, which two plain literals
// do not allow.
const std::string kWaitRule = " (whole milliseconds up to 3600000)";

struct ErrorCase {
  const char* script;
  // The complete message, compared exactly, so a change of wording or punctuation in the parser
  // has to be made here too.
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << Label(c.script); }

class KeyScriptError : public testing::TestWithParam<ErrorCase> {};

TEST_P(KeyScriptError, IsRefusedAsAWholeNamingTheCulprit) {
  const ParsedScript p = ParseKeyScript(GetParam().script);
  EXPECT_FALSE(p.ok);
  // Keys before the mistake are dropped as well: "ab<Foo>c" gives no events for a and b, so a
  // caller cannot type half a script.
  EXPECT_TRUE(p.events.empty());
  EXPECT_EQ(p.error, GetParam().message);
}

// Positions count from 1 and point at the opening "<": in "ab<Foo>c" that is 3. They count bytes,
// not characters: the é of the last row begins with byte C3h, reported as code 195 at position 4.
// 3600001 is one past the limit, and the twenty nines do not fit in 64 bits, so the range check
// must survive overflow. A bad <press> quotes only the key name, a bad combination the whole text
// between the brackets.
INSTANTIATE_TEST_SUITE_P(
    Refused, KeyScriptError,
    testing::Values(
        ErrorCase{"ab<Foo>c", "unknown key name \"Foo\" at position 3"},
        ErrorCase{"<Hyper+a>", "unknown key name \"Hyper+a\" at position 1"},
        ErrorCase{"<F13>", "unknown key name \"F13\" at position 1"},
        ErrorCase{"<Alt+>", "unknown key name \"Alt+\" at position 1"},
        ErrorCase{"x<Enter", "unterminated \"<\" at position 2"},
        ErrorCase{"<wait soon>", "bad wait time \"wait soon\" at position 1" + kWaitRule},
        ErrorCase{"x<wait inf>", "bad wait time \"wait inf\" at position 2" + kWaitRule},
        ErrorCase{"<wait nan>", "bad wait time \"wait nan\" at position 1" + kWaitRule},
        ErrorCase{"<wait 1e300>", "bad wait time \"wait 1e300\" at position 1" + kWaitRule},
        ErrorCase{"<wait 1.5>", "bad wait time \"wait 1.5\" at position 1" + kWaitRule},
        ErrorCase{"<wait -1>", "bad wait time \"wait -1\" at position 1" + kWaitRule},
        ErrorCase{"<wait +5>", "bad wait time \"wait +5\" at position 1" + kWaitRule},
        ErrorCase{"<wait 3600001>", "bad wait time \"wait 3600001\" at position 1" + kWaitRule},
        ErrorCase{"<wait 99999999999999999999>", "bad wait time \"wait 99999999999999999999\" at position 1" + kWaitRule},
        ErrorCase{"<press Nothing>", "unknown key name \"Nothing\" at position 1"},
        ErrorCase{"\x01", "no key types the character of code 1 at position 1"},
        ErrorCase{"caf\xC3\xA9", "no key types the character of code 195 at position 4"}));


// The reader that types long scripts gives the parser's changes one by one,
// and stops where the parser refuses.
TEST(KeyScriptReader, GivesTheParsersChangesOneByOne) {
  // Three scripts that parse, the empty one among them, then one with an unknown name and one left
  // unterminated, so both branches below are taken.
  for (const char* script : {"", "dir a:<Enter>", "<press Alt><Keypad6><release Alt>x<wait 20><<",
                             "ab<Foo>c", "x<Enter"}) {
    const ParsedScript whole = ParseKeyScript(script);
    ScriptReader reader(script);
    std::vector<ScriptEvent> got;
    // Next returns false both at the end of a script and at a mistake; only error(), read after
    // the loop, tells the two apart.
    for (ScriptEvent e; reader.Next(e);) got.push_back(e);
    if (whole.ok) {
      // Events are compared only for accepted scripts, since a refused one leaves whole.events
      // empty and gives nothing to compare with.
      EXPECT_EQ(got, whole.events) << script;
      EXPECT_EQ(reader.error(), "") << script;
    } else {
      EXPECT_EQ(reader.error(), whole.error) << script;
      // CheckKeyScript is a third way to the same message, and has to agree with the other two to
      // the letter.
      EXPECT_EQ(CheckKeyScript(script), whole.error) << script;
    }
  }
}

}  // namespace
}  // namespace pc
