// The terminal escape decoder and the key sequencer: byte strings per
// terminal family in, PC key events and key changes out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/frontend/key_decoder.h"
#include "host/frontend/key_sequencer.h"

namespace frontend {
namespace {

using K = PcKey;
// A terminal's modifier parameter names Shift, Ctrl or Alt without a side, so the tables expect
// the left-hand bits even beside a right-hand key: 57447;2u is RShift with LS.
constexpr uint8_t LS = Mods::kLShift, LC = Mods::kLCtrl, LA = Mods::kLAlt;

// Turns events into one string, so that a comparison covers their order and number as well as
// their content, and a failed one prints both sides readably. A tap has no sign, a press "+", a
// release "-"; key and modifier bits are in hex.
std::string Show(const std::vector<InputEvent>& events) {
  std::string s;
  for (const InputEvent& e : events) {
    char buf[64];
    switch (e.type) {
      case InputEvent::Type::Key:
        std::snprintf(buf, sizeof buf, "%s%04X/%02X ",
                      e.kind == InputEvent::Kind::Tap ? "" : e.kind == InputEvent::Kind::Press ? "+" : "-",
                      unsigned(e.key), unsigned(e.mods.bits));
        s += buf;
        break;
      case InputEvent::Type::Text:
        s += "text[";
        // Code points go out in hex, so control characters stay visible in a failure message:
        // U"a\r" reads text[61,D,].
        for (char32_t c : e.text) {
          std::snprintf(buf, sizeof buf, "%X,", unsigned(c));
          s += buf;
        }
        s += "] ";
        break;
      case InputEvent::Type::KittyFlags:
        s += "kitty" + std::to_string(e.value) + " ";
        break;
      // The answer's value is not shown, so for device attributes the tables compare only that the
      // event arrived, not the number given to Answer.
      case InputEvent::Type::DeviceAttrs:
        s += "da ";
        break;
    }
  }
  return s;
}

InputEvent Ev(K k, uint8_t mods = 0, InputEvent::Kind kind = InputEvent::Kind::Tap) {
  InputEvent e = InputEvent::Tap(k, mods);
  e.kind = kind;
  return e;
}
InputEvent Press(K k, uint8_t mods = 0) { return Ev(k, mods, InputEvent::Kind::Press); }
InputEvent Release(K k, uint8_t mods = 0) { return Ev(k, mods, InputEvent::Kind::Release); }
InputEvent Text(std::u32string t) {
  InputEvent e;
  e.type = InputEvent::Type::Text;
  e.text = std::move(t);
  return e;
}

// For the terminal's replies to queries, which are not keystrokes. Show prints the value for
// KittyFlags alone.
InputEvent Answer(InputEvent::Type t, int value) {
  InputEvent e;
  e.type = t;
  e.value = value;
  return e;
}

// The bytes are a std::string rather than a char pointer because one row holds a NUL, which must
// be passed with an explicit length.
struct Case {
  const char* family;
  std::string bytes;
  std::vector<InputEvent> want;
};

// Decodes the bytes as one burst followed by a pause.
std::vector<InputEvent> DecodeAll(const std::string& bytes, bool kitty = false) {
  KeyDecoder d;
  // The mode must be set before the bytes go in: it decides whether a key without an event type
  // becomes a Press or a Tap.
  d.SetKittyEvents(kitty);
  std::vector<InputEvent> out = d.Feed(bytes);
  // A lone ESC or an unfinished "ESC [" could still grow into a longer sequence, so Feed holds it
  // back and only the pause turns it into Esc or Alt+[.
  for (InputEvent& e : d.Timeout()) out.push_back(e);
  return out;
}

TEST(KeyDecoder, LegacyTerminalsTable) {
  // The modifier parameter is one more than a sum of Shift 1, Alt 2 and Ctrl 4. So 1;3A has 3 - 1
  // = 2, Alt+Up; 1;7H has 6, Ctrl+Alt+Home; and 27;6;65~ has 5, Ctrl+Shift, with 65 as the
  // character A.
  const std::vector<Case> cases = {
      {"plain", "a", {Ev(K::A)}},
      {"plain", "A!~", {Ev(K::A, LS), Ev(K::D1, LS), Ev(K::Backquote, LS)}},
      {"plain", "\r\t\x7f\x08", {Ev(K::Enter), Ev(K::Tab), Ev(K::Backspace), Ev(K::Backspace)}},
      {"plain", std::string("\x01\x1a\x00\x1d", 4),
       {Ev(K::A, LC), Ev(K::Z, LC), Ev(K::D2, LC), Ev(K::RBracket, LC)}},
      {"plain", "\xc3\xa9", {Text(U"\u00e9")}},
      {"alt", "\x1b`", {Ev(K::Backquote, LA)}},
      {"alt", "\x1b=\x1b-\x1b ", {Ev(K::Equals, LA), Ev(K::Minus, LA), Ev(K::Space, LA)}},
      {"alt", "\x1bX", {Ev(K::X, LA | LS)}},
      {"alt", "\x1b\x1b[A", {Ev(K::Up, LA)}},
      {"alt", "\x1b[", {Ev(K::LBracket, LA)}},
      {"esc", "\x1b", {Ev(K::Esc)}},
      {"esc", "\x1b\x1b", {Ev(K::Esc), Ev(K::Esc)}},
      {"esc", "\x1b\x1b[200~x\x1b[201~", {Ev(K::Esc), Text(U"x")}},  // Esc, then a paste
      {"xterm", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ev(K::Up), Ev(K::Down), Ev(K::Right), Ev(K::Left)}},
      {"xterm", "\x1b[1;3A\x1b[1;5C\x1b[1;2D", {Ev(K::Up, LA), Ev(K::Right, LC), Ev(K::Left, LS)}},
      {"xterm", "\x1b[1;7H\x1b[F", {Ev(K::Home, LC | LA), Ev(K::End)}},
      {"xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ev(K::F1), Ev(K::F2), Ev(K::F3), Ev(K::F4)}},
      {"xterm", "\x1b[1;2P", {Ev(K::F1, LS)}},
      {"xterm", "\x1b[15~\x1b[21~\x1b[23;2~\x1b[24;5~",
       {Ev(K::F5), Ev(K::F10), Ev(K::F11, LS), Ev(K::F12, LC)}},
      {"xterm", "\x1b[2~\x1b[3;5~\x1b[5~\x1b[6~", {Ev(K::Ins), Ev(K::Del, LC), Ev(K::PgUp), Ev(K::PgDn)}},
      {"xterm", "\x1b[Z", {Ev(K::Tab, LS)}},
      {"xterm", "\x1b[27;5;9~\x1b[27;3;96~\x1b[27;6;65~",  // modifyOtherKeys
       {Ev(K::Tab, LC), Ev(K::Backquote, LA), Ev(K::A, LC | LS)}},
      {"xterm", "\x1bOA\x1bOp\x1bOM", {Ev(K::Up), Ev(K::Kp0), Ev(K::KpEnter)}},
      {"xterm", "\x1b[12;40R", {}},  // a cursor position report, not a key
      {"xterm", "\x1b[?1;2c", {Answer(InputEvent::Type::DeviceAttrs, 0)}},
      {"linux", "\x1b[[A\x1b[[E", {Ev(K::F1), Ev(K::F5)}},
      {"linux", "\x1b[1~\x1b[4~\x1b[25~\x1b[34~", {Ev(K::Home), Ev(K::End), Ev(K::F3, LS), Ev(K::F10, LS)}},
      {"rxvt", "\x1b[11~\x1b[14~\x1b[7~\x1b[8~", {Ev(K::F1), Ev(K::F4), Ev(K::Home), Ev(K::End)}},
  };
  for (const Case& c : cases) {
    // Dropping the first byte keeps a leading ESC out of the message. A row needs at least one
    // byte, since substr(1) on an empty string would throw once that row failed.
    EXPECT_EQ(Show(DecodeAll(c.bytes)), Show(c.want)) << c.family << " bytes: " << c.bytes.substr(1);
  }
}

TEST(KeyDecoder, KittyProtocolTable) {
  // The number after the colon is the event type: 3 is a release, while 2, a repeat, comes out as
  // another Press, and no number means a press. In 97;2:3u, 97 is "a", 2 - 1 = 1 is Shift and 3
  // lets it go. 57441;1:3u releases Left Shift with no modifier bits left, as 1 - 1 = 0.
  const std::vector<Case> cases = {
      {"kitty", "\x1b[57441;2u\x1b[97;2u\x1b[97;2:3u\x1b[57441;1:3u",
       {Press(K::LShift, LS), Press(K::A, LS), Release(K::A, LS), Release(K::LShift)}},
      {"kitty", "\x1b[57447;2u\x1b[57448;5u\x1b[57449;3u",
       {Press(K::RShift, LS), Press(K::RCtrl, LC), Press(K::RAlt, LA)}},
      {"kitty", "\x1b[96;3u\x1b[96;3:2u", {Press(K::Backquote, LA), Press(K::Backquote, LA)}},
      {"kitty", "\x1b[1;2P\x1b[1;2:3P", {Press(K::F1, LS), Release(K::F1, LS)}},
      {"kitty", "\x1b[13u\x1b[27u\x1b[127u\x1b[9u",
       {Press(K::Enter), Press(K::Esc), Press(K::Backspace), Press(K::Tab)}},
      {"kitty", "\x1b[57399u\x1b[57414u\x1b[57358u\x1b[57359u",
       {Press(K::Kp0), Press(K::KpEnter), Press(K::CapsLock), Press(K::ScrollLock)}},
      {"kitty", "\x1b[3;5~\x1b[1;3A", {Press(K::Del, LC), Press(K::Up, LA)}},
      {"kitty", "\x1b[?11u", {Answer(InputEvent::Type::KittyFlags, 11)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(DecodeAll(c.bytes, true)), Show(c.want)) << "bytes: " << c.bytes.substr(1);
  // Before the protocol is on, an event without a type is a plain keystroke.
  EXPECT_EQ(Show(DecodeAll("\x1b[97;5u")), Show({Ev(K::A, LC)}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAndPaste) {
  // One decoder serves the whole test, so each step also shows that the step before left no bytes
  // or paste state behind.
  KeyDecoder d;
  // The sequence has no final byte yet, so nothing may come out. The decoder keeps the bytes, and
  // "3A" in the next read completes them as 1;3A.
  EXPECT_TRUE(d.Feed("\x1b[1;").empty());
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(Show(d.Feed("3A")), Show({Ev(K::Up, LA)}));
  EXPECT_TRUE(d.Feed("\x1b").empty());
  EXPECT_EQ(Show(d.Timeout()), Show({Ev(K::Esc)}));

  // A paste is text, even where it holds bytes that look like keys.
  EXPECT_TRUE(d.Feed("\x1b[200~a\x1b[A\xc3").empty());
  // Both cuts fall inside a unit: C3 ends the previous read and A9 opens this one, together one
  // e-acute, and the closing marker 201~ is split after "20". Neither half may be lost or taken
  // for text.
  EXPECT_TRUE(d.Feed("\xa9\r\n\x1b[20").empty());
  EXPECT_EQ(Show(d.Feed("1~b")), Show({Text(U"a\x1b[A\u00e9\r\n"), Ev(K::B)}));
}

// However the bytes are split into reads, the events are the same; and no
// byte string crashes the decoder or leaves it holding bytes after a pause.
TEST(KeyDecoder, ReadBoundariesDoNotChangeTheEvents) {
  // ESC, "[" and ";" are repeated to make sequences more frequent in the random bytes. The last
  // two bytes begin a three-byte UTF-8 character without its end, so broken characters occur too.
  static constexpr char kAlphabet[] = "\x1b\x1b\x1b[[[O;;:~u1235790Aa~ZPR?c\x1d\x7f\r\xc3\xa9\xe2\x95";
  // A fixed seed gives the same byte strings on every run, so the round number in a failure is
  // enough to find its input again.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the result is taken from the
    // upper half: 0 to 32767.
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int len = 1 + int(next() % 40);
    // The size less one leaves out the literal's closing NUL.
    for (int i = 0; i < len; ++i) bytes += kAlphabet[next() % (sizeof kAlphabet - 1)];
    // Puts a parameter of up to 89 digits in front, far beyond what an int holds. Seven is odd, so
    // these rounds fall on both even and odd numbers and meet both settings of kitty.
    if (round % 7 == 0) bytes = "\x1b[" + std::string(next() % 90, '1') + "A" + bytes;
    const bool kitty = round % 2 == 1;

    KeyDecoder split;
    split.SetKittyEvents(kitty);
    std::vector<InputEvent> got;
    for (size_t at = 0; at < bytes.size();) {
      // Reads are 1 to 4 bytes long, cut to what is left. At least one byte is taken each time, so
      // the loop ends.
      const size_t n = std::min<size_t>(1 + next() % 4, bytes.size() - at);
      for (InputEvent& e : split.Feed(bytes.substr(at, n))) got.push_back(e);
      at += n;
    }
    // The pause comes only after the last piece. One between pieces would settle a pending ESC
    // early, and the events would rightly differ from those of the single burst.
    for (InputEvent& e : split.Timeout()) got.push_back(e);
    EXPECT_FALSE(split.Pending());
    ASSERT_EQ(Show(got), Show(DecodeAll(bytes, kitty))) << "round " << round;
  }
}

// Writes "+" for a key going down and "-" for one coming up, with the key's number in hex. The
// order of the changes is part of the string, so it is compared too.
std::string ShowChanges(const std::vector<KeyChange>& v) {
  std::string s;
  for (const KeyChange& c : v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%X ", c.pressed ? "+" : "-", unsigned(c.key));
    s += buf;
  }
  return s;
}

// A tap is a whole keystroke, so its modifiers go down first and come up in reverse order after
// the key. For Ctrl+Alt+= that is 1D, 38 and D down, then D, 38 and 1D up. Nothing is held when
// the next Add begins, which is why one sequencer can take all three.
TEST(KeySequencer, TapsGetModifiersAroundThem) {
  KeySequencer seq;
  std::vector<KeyChange> out;
  seq.Add(Ev(K::F1, LS), out);
  seq.Add(Ev(K::Backquote, LA), out);
  seq.Add(Ev(K::Equals, LC | LA), out);
  EXPECT_EQ(ShowChanges(out),
            "+2A +3B -3B -2A "       // Left Shift+F1
            "+38 +29 -29 -38 "       // Alt+`
            "+1D +38 +D -D -38 -1D ");  // Ctrl+Alt+=
}

TEST(KeySequencer, PressAndReleaseFollowTheTerminal) {
  KeySequencer seq;
  std::vector<KeyChange> out;
  // The event carries the left Shift bit although the right key is meant. Only 36 goes down; an
  // added 2A would leave the PC holding a second Shift.
  seq.Add(Press(K::RShift, LS), out);
  seq.Add(Press(K::A, LS), out);   // Shift already held by the right key
  seq.Add(Press(K::A, LS), out);   // typematic repeat
  seq.Add(Release(K::A, LS), out);
  seq.Add(Release(K::RShift), out);
  seq.Add(Release(K::B), out);     // never went down: nothing to release
  EXPECT_EQ(ShowChanges(out), "+36 +1E +1E -1E -36 ");

  // A press reported with Ctrl that the PC does not hold brings Ctrl down;
  // ReleaseAll lets go of everything.
  out.clear();
  seq.Add(Press(K::C, LC), out);
  // No release was fed for C or Ctrl, so both are still down here. They come up in reverse order,
  // C (2E) before Ctrl (1D).
  seq.ReleaseAll(out);
  EXPECT_EQ(ShowChanges(out), "+1D +2E -2E -1D ");
}

TEST(KeySequencer, TextIsTypedKeyByKey) {
  KeySequencer seq;
  std::vector<KeyChange> out;
  // In the expected changes Alt (38) stays down while the keypad digits 1, 3 and 0 (4F, 51, 52)
  // are each pressed and let go; its release ends the number.
  seq.Add(Text(U"Hi\r\n\u00e9\u4e00"), out);
  // H with Shift, i, one Enter for CR LF, e-acute as Alt+130 on the keypad;
  // a character code page 437 lacks types nothing.
  EXPECT_EQ(ShowChanges(out), "+2A +23 -23 -2A +17 -17 +1C -1C +38 +4F -4F +51 -51 +52 -52 -38 ");
}

}  // namespace
}  // namespace frontend
