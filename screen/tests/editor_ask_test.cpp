// Number fields and one-key questions of the line editor.
#include "screen/tests/editor_fixture.h"

namespace screen::testing {
namespace {

// The limits are tested on both sides: -2147483648 is accepted while 2147483648 is not. $80000000
// is refused as well, since hex digits are read as a magnitude and not as a bit pattern.
TEST(ParseLongTest, AcceptsDecimalAndDollarHexWithinSigned32Bits) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},           {"  42", true, 42},         {" -12", true, -12},
      {"+7", true, 7},          {"$1F", true, 31},          {"$1f", true, 31},
      {"-$10", true, -16},      {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0}, {"$80000000", false, 0},    {"", false, 0},
      {"-", false, 0},          {"$", false, 0},            {"12a", false, 0},
      {"1 2", false, 0},        {"$G", false, 0},           {"   ", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 99;
    EXPECT_EQ(ParseLong(c.text, v), c.ok) << c.text;
    // After a refusal the output value is left unchecked, so callers should go by the returned
    // flag.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

struct NumberTest : EditorTest {
  // A narrow field: an invalid number only sounds the bell.
  bool Word(const char* keys, uint16_t low, uint16_t high, uint16_t& value) {
    // Keys left over from an earlier call would otherwise be typed into this field.
    bios.keys.clear();
    Type(keys);
    bool escaped = false;
    ed.EditWord("N: ", 5, 1, 6, 0x07, 0x70, low, high, escaped, value);
    return escaped;
  }
};

TEST_F(NumberTest, EditWordRejectsValuesOutsideItsLimitsAndOutside16Bits) {
  const char* rejected[] = {"499", "65001", "70000", "-1", "", "12a"};
  for (const char* text : rejected) {
    uint16_t value = 1000;
    bios.teletype.clear();
    // Ctrl+Y empties the field that shows 1000. The refused Enter keeps the editor open, so Esc is
    // needed to get out, and the old value must survive.
    const std::string keys = std::string("<Ctrl+Y>") + text + "<Enter><Esc>";
    EXPECT_TRUE(Word(keys.c_str(), 500, 65000, value)) << text;
    EXPECT_EQ(value, 1000) << text;
    EXPECT_EQ(bios.teletype, "\x07") << text;
  }
  // Equal limits switch the range check off: 0 to 0 accepts 65535, and 7 to 7 accepts $FFFF. The
  // 16-bit bound is tested with the real limits above.
  const struct {
    const char* keys;
    uint16_t low, high, want;
  } accepted[] = {{"500<Enter>", 500, 65000, 500}, {"65000<Enter>", 500, 65000, 65000},
                  {"0<Enter>", 0, 0, 0},           {"65535<Enter>", 0, 0, 65535},
                  {"$FFFF<Enter>", 7, 7, 65535}};
  for (const auto& c : accepted) {
    uint16_t value = 1;
    EXPECT_FALSE(Word(c.keys, c.low, c.high, value)) << c.keys;
    EXPECT_EQ(value, c.want) << c.keys;
  }
}

// The value is carried from one call to the next: 31, then -12, which Esc must keep although 999
// was typed.
TEST_F(NumberTest, EditLongAcceptsHexAndSignsAndShowsTheValueAgainOnEscape) {
  bool escaped = false;
  int32_t value = 5;
  Type("$1F<Enter>");
  ed.EditLong("Count: ", 2, 1, 8, 0x07, 0x70, 0, 0, escaped, value);
  EXPECT_EQ(value, 31);
  Type(" -12<Enter>");
  ed.EditLong("Count: ", 2, 1, 8, 0x07, 0x70, -100, 100, escaped, value);
  EXPECT_EQ(value, -12);
  Type("999<Esc>");
  ed.EditLong("Count: ", 2, 1, 8, 0x07, 0x70, -100, 100, escaped, value);
  EXPECT_TRUE(escaped);
  EXPECT_EQ(value, -12);
  // The prompt takes 7 cells, and the field takes 9, one more than its maximum of 8.
  EXPECT_EQ(bios.RowText(1, 7, 9), "-12      ");
  EXPECT_TRUE(ed.TrimResult);  // put back as they were
  EXPECT_TRUE(ed.CtrlAsLetters);
}

TEST_F(NumberTest, AWideFieldExplainsAnInvalidNumberAndWaitsForAKey) {
  bool escaped = false;
  int32_t value = 5;
  std::string shown;
  // Read the screen when the editor waits for the key after the message.
  ed.EditKeyReader = [&] {
    // Nine keys are queued. After "abc" and Enter five are left, which is the moment the editor
    // waits with its message on the screen. The space then dismisses it, and Ctrl+Y clears the bad
    // text before 77 is typed.
    if (bios.keys.size() == 5) shown = bios.RowText(9, 0, 35);
    return s.ReadKeyCode();
  };
  Type("abc<Enter> <Ctrl+Y>77<Enter>");
  ed.EditLong("A number between 1 and 100: ", 10, 1, 6, 0x07, 0x70, 1, 100, escaped, value);
  EXPECT_EQ(value, 77);
  // The message is padded to 35 cells, the 28 of the prompt plus the 7 of the field, so nothing of
  // either shows through.
  EXPECT_EQ(shown, "Invalid number. Press any key...   ");
  EXPECT_EQ(bios.teletype, "");
}

TEST_F(EditorTest, AskYesNoShowsTheDefaultAndTakesEnterForIt) {
  Type("<Enter>");
  EXPECT_TRUE(ed.AskYesNo("Save changes?", 4, 1, 0x07, 'y'));
  EXPECT_EQ(bios.RowText(3, 0, 19), "Save changes? [Y]  ");
  Type("<Enter>n");  // no default: Enter is not an answer
  EXPECT_FALSE(ed.AskYesNo("Quit?", 5, 1, 0x07, '?'));
  EXPECT_TRUE(bios.keys.empty());
  // The x is no valid answer and is passed over, and y wins over the default N.
  Type("xy");
  EXPECT_TRUE(ed.AskYesNo("Go on?", 6, 1, 0x07, 'N'));
}

TEST_F(EditorTest, AskCharTakesAllowedAnswersOnlyAndMapsExtendedKeys) {
  CharSet allowed;
  // An extended key is looked up as its scan code plus 80h, so 3Bh becomes BBh.
  allowed['A'] = allowed['B'] = allowed[0xBB] = true;  // BBh: F1
  uint8_t answer = 0;
  ed.EchoAnswer = true;
  // The z is not allowed and is skipped; the small b is matched and returned as a capital.
  Type("zb");
  ed.AskChar("Pick: ", 8, 3, 0x1F, allowed, answer);
  EXPECT_EQ(answer, 'B');
  EXPECT_EQ(bios.RowText(7, 2, 7), "Pick: B");
  Type("<F1>");
  ed.AskChar("Pick: ", 8, 3, 0x1F, allowed, answer);
  EXPECT_EQ(answer, 0xBB);
  // Mouse pseudo-keys count only with MouseKeys on.
  allowed['\r'] = true;
  ed.MouseKeys = true;
  // With MouseKeys on, this pseudo-key counts as Enter, which is why the carriage return had to be
  // allowed first.
  bios.keys = {0xEF00};
  ed.AskChar("Pick: ", 8, 3, 0x1F, allowed, answer);
  EXPECT_EQ(answer, '\r');
}

TEST_F(EditorTest, AskCharShowsOrHidesTheCursor) {
  CharSet allowed;
  allowed['A'] = true;
  uint8_t answer = 0;
  uint16_t shape = 0, pos = 0;
  // The cursor is sampled from inside the key reader, because that is when the question is
  // waiting.
  ed.EditKeyReader = [&] {
    shape = s.CursorShape();
    pos = s.CursorPosAbs();
    return s.ReadKeyCode();
  };
  Type("a");
  ed.AskChar("Pick: ", 8, 3, 0x1F, allowed, answer);
  EXPECT_EQ(shape, 0x0607);
  // Row 8, column 9: the prompt starts at column 3 and is 6 characters long.
  EXPECT_EQ(pos, 0x0809);
  ed.HideCursorOnAsk = true;
  Type("a");
  ed.AskChar("Pick: ", 8, 3, 0x1F, allowed, answer);
  // A start line of 20h has the bit set that switches the hardware cursor off.
  EXPECT_EQ(shape >> 8, 0x20);
}

}  // namespace
}  // namespace screen::testing
