// Number fields and one-key questions of the line editor.
#include <string>

#include "pc/text/hex_digit.h"
#include "screen/editor.h"
#include "screen/strings.h"

namespace screen {

namespace {
constexpr std::string_view kInvalidNumber = "Invalid number. Press any key...";
constexpr size_t kMessageCells = 33;  // the message needs this many cells, else a bell
}  // namespace

// `value` is set only on success. "$1F" gives 1 * 16 + 15 = 31, and " -12" gives -12.
bool ParseLong(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Refuses empty or blank text, and also a sign or "$" with no digit behind it.
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
  const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
  for (; i < text.size(); ++i) {
    const int d = pc::text::HexDigit(text[i]);
    if (d < 0 || d >= base) return false;
    magnitude = magnitude * base + d;
    // Testing after each digit keeps the 64-bit magnitude from overflowing, however long the text
    // is.
    if (magnitude > limit) return false;
  }
  value = int32_t(negative ? -magnitude : magnitude);
  return true;
}

void LineEditor::EditLong(std::string_view prompt, uint8_t row, uint8_t column, uint8_t width,
                          VideoAttr prompt_attr, VideoAttr text_attr, int32_t low, int32_t high,
                          bool& escaped, int32_t& value) {
  // Lives outside the loop, so a refused entry comes back for correction instead of the old value.
  std::string text = std::to_string(value);
  const bool mouse_shown = mouse_.MouseVisible;
  const bool trim = TrimResult, letters = CtrlAsLetters;
  // ParseLong accepts leading blanks but not trailing ones, hence the trimming. CtrlAsLetters
  // together with equal text and control attributes makes EditText ignore the literal command.
  // Both settings are put back at the end.
  TrimResult = CtrlAsLetters = true;
  prompt = prompt.substr(0, kMaxString);
  for (;;) {
    EditText(prompt, row, column, width, prompt_attr, text_attr, text_attr, escaped, text);
    if (escaped) {
      // After an escape `value` is unchanged, and the field shows it again in its normal form.
      PutWithMouseHidden(PadRightBlanks(std::to_string(value), width), row,
                         uint8_t(column + prompt.size()), text_attr);
      break;
    }
    int32_t parsed = 0;
    // Equal limits mean no range check at all.
    const bool valid = ParseLong(text, parsed) && (low == high || (parsed >= low && parsed <= high));
    if (valid) {
      value = parsed;
      break;
    }
    // Prompt, field and end cell together: a prompt of 22 and a width of 10 give 33 cells and show
    // the message, a prompt of 21 only sounds the bell.
    const size_t cells = size_t(width) + prompt.size() + 1;
    if (cells < kMessageCells) {
      scr_.ConsoleWrite("\x07");
    } else {
      // The message covers the prompt as well; the next round of EditText draws both again.
      PutWithMouseHidden(PadRightBlanks(kInvalidNumber, std::min(cells, kMaxString)), row, column,
                         text_attr);
      LastEditKey = EditKeyReader();
    }
  }
  TrimResult = trim;
  CtrlAsLetters = letters;
  ShowMouseAsBefore(mouse_shown);
}

void LineEditor::EditWord(std::string_view prompt, uint8_t row, uint8_t column, uint8_t width,
                          VideoAttr prompt_attr, VideoAttr text_attr, uint16_t low, uint16_t high,
                          bool& escaped, uint16_t& value) {
  int32_t wide = value;
  // Equal limits would switch off the check in EditLong and let through values that do not fit 16
  // bits, so they become the full range 0 to 65535 here.
  const int32_t lo = low == high ? 0 : low;
  const int32_t hi = low == high ? 65535 : high;
  EditLong(prompt, row, column, width, prompt_attr, text_attr, lo, hi, escaped, wide);
  value = uint16_t(wide);
}

void LineEditor::AskChar(std::string_view prompt, uint8_t row, uint8_t column, VideoAttr attr,
                         const CharSet& allowed, uint8_t& answer) {
  const Saved saved = SaveAndStopBreak();
  // Leaves room for the pad character, whose cell is where the answer goes.
  prompt = prompt.substr(0, kMaxString - 1);
  std::string line(prompt);
  line.push_back(char(FieldPadChar));
  PutWithMouseHidden(line, row, column, attr);
  const uint8_t answer_column = uint8_t(column + prompt.size());
  if (HideCursorOnAsk) {
    scr_.HideCursor();
  } else {
    scr_.UnderlineCursor();
    PlaceCursor(row, answer_column);
  }
  uint8_t a;
  do {
    LastEditKey = EditKeyReader();
    KeyCode key = LastEditKey;
    // Mouse pseudo-keys are swapped for real keys before the test: EF00h takes entry 6, 1C0Dh, and
    // so counts as Enter.
    if (MouseKeys && uint8_t(key) == 0 && (key >> 8) >= 0xE9 && (key >> 8) <= 0xEF)
      key = MouseKeyMap[(key >> 8) - 0xE9];
    if (uint8_t(key) == 0) {
      // Keys without a character are answered as scan code plus 80h: F1, 3B00h, becomes BBh, and
      // `allowed` must name it that way. They are not echoed.
      a = uint8_t((key >> 8) | 0x80);
    } else {
      a = UpperChar(uint8_t(key));
      if (EchoAnswer && allowed[a]) {
        const char ch = char(a);
        PutWithMouseHidden(std::string_view(&ch, 1), row, answer_column, attr);
      }
    }
  } while (!allowed[a]);
  answer = a;
  Restore(saved);
}

bool LineEditor::AskYesNo(std::string_view prompt, uint8_t row, uint8_t column, VideoAttr attr,
                          uint8_t default_answer) {
  const bool mouse_shown = mouse_.MouseVisible;
  const bool echo = EchoAnswer;
  // Echo is held back during the question because Enter stands for the default: the letter is
  // drawn afterwards, once the real answer is known.
  EchoAnswer = false;
  const uint8_t d = UpperChar(default_answer);
  std::string full(prompt.substr(0, kMaxString));
  CharSet allowed;
  allowed['N'] = allowed['Y'] = true;
  uint8_t answer = 0;
  // With any other default no hint is shown and Enter is not accepted, so the user must press Y or
  // N.
  if (d == 'Y' || d == 'N') {
    full += " [";
    full.push_back(char(d));
    full += "] ";
    full = full.substr(0, kMaxString);
    allowed['\r'] = true;
    AskChar(full, row, column, attr, allowed, answer);
    if (answer == '\r') answer = d;
  } else {
    AskChar(full, row, column, attr, allowed, answer);
  }
  EchoAnswer = echo;
  if (EchoAnswer) {
    const char ch = char(answer);
    PutWithMouseHidden(std::string_view(&ch, 1), row, uint8_t(column + full.size()), attr);
  }
  ShowMouseAsBefore(mouse_shown);
  return answer == 'Y';
}

}  // namespace screen
