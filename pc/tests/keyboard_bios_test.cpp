// The BIOS keyboard as a person uses it: keys typed through the harness,
// key words in the BIOS buffer, shift flags and special actions out.
#include <gtest/gtest.h>

#include "pc/tests/test_label.h"

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

#include "pc/abi/bda.h"
#include "pc/bios/keyboard_bios.h"
#include "pc/harness/guests.h"
#include "pc/harness/harness.h"

namespace pc {
namespace {

using Words = std::vector<KeyCode>;
constexpr KeyboardKind k101 = KeyboardKind::Enhanced101;
constexpr KeyboardKind k84 = KeyboardKind::At84;

// Leaves the rest of PcConfig at its defaults. Tests that declare a plain `Harness h;` depend on
// the default keyboard being the 101-key one: the shift flag test expects kEnhancedKeyboard there.
PcConfig Config(KeyboardKind kind) {
  PcConfig c;
  c.keyboard = kind;
  return c;
}

// Reads a single byte, which suits the flag fields. The buffer pointers are words, so the ring
// test reads them with Read16.
uint8_t Bda(Harness& h, uint16_t offset) { return h.mem().Read8(bda::At(offset)); }

// `expected` is the whole buffer, oldest word first, so a key that must store nothing is tested by
// its absence. The high byte is normally the scan code and the low byte the character: 0x1E61 is
// code 1Eh with 'a'.
struct TypeCase {
  const char* script;
  KeyboardKind kind;
  Words expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TypeCase.
void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << (c.kind == k101 ? "101_" : "84_") << Label(c.script);
}

class KeyWords : public testing::TestWithParam<TypeCase> {};

TEST_P(KeyWords, AreStoredInTheBiosBuffer) {
  const TypeCase& c = GetParam();
  Harness h(Config(c.kind));
  h.Boot(IdleGuest());
  ASSERT_TRUE(h.Type(c.script)) << h.error();
  EXPECT_EQ(h.BufferedKeys(), c.expected) << c.script;
}

// Some scripts have more keys than words. `<Ctrl+1>` stores nothing, so six chords give five words
// in the Ctrl and Alt row. Shift and a lock key cancel out: after Caps Lock, `aA1` gives 'A'
// (41h), 'a' (61h) and an unchanged '1', and Keypad7 is 4700h or 4737h depending on whether
// exactly one of Shift and Num Lock is on. A low byte of E0h marks the separate cursor keys, as in
// 47E0h for Home against 4700h on the keypad.
INSTANTIATE_TEST_SUITE_P(
    Enhanced, KeyWords,
    testing::Values(
        TypeCase{"<Alt+=><Ctrl+Right><F11>a<Shift+Tab>", k101, {0x8300, 0x74E0, 0x8500, 0x1E61, 0x0F00}},
        TypeCase{"aZ1!", k101, {0x1E61, 0x2C5A, 0x0231, 0x0221}},
        TypeCase{"<CapsLock>aA1", k101, {0x1E41, 0x1E61, 0x0231}},
        TypeCase{"<Ctrl+a><Alt+a><Ctrl+2><Ctrl+6><Ctrl+1><Ctrl+->", k101,
                 {0x1E01, 0x1E00, 0x0300, 0x071E, 0x0C1F}},
        TypeCase{"<Alt+1><Alt+0><Alt+-><Alt+`><Alt+Space>", k101,
                 {0x7800, 0x8100, 0x8200, 0x2900, 0x3920}},
        TypeCase{"<Esc><Alt+Esc><Backspace><Ctrl+Backspace><Alt+Backspace>", k101,
                 {0x011B, 0x0100, 0x0E08, 0x0E7F, 0x0E00}},
        TypeCase{"<Tab><Ctrl+Tab><Alt+Tab><Enter><Ctrl+Enter><Alt+Enter>", k101,
                 {0x0F09, 0x9400, 0xA500, 0x1C0D, 0x1C0A, 0x1C00}},
        TypeCase{"<F1><Shift+F1><Ctrl+F10><Alt+F10><F12><Shift+F11><Ctrl+F12><Alt+F12>", k101,
                 {0x3B00, 0x5400, 0x6700, 0x7100, 0x8600, 0x8700, 0x8A00, 0x8C00}},
        TypeCase{"<Ctrl+[><Ctrl+\\><Alt+;><Shift+;>", k101, {0x1A1B, 0x2B1C, 0x2700, 0x273A}},
        TypeCase{"<Home><Shift+Up><Ctrl+PgUp><Ctrl+Up><Alt+Del><End>", k101,
                 {0x47E0, 0x48E0, 0x84E0, 0x8DE0, 0xA300, 0x4FE0}},
        TypeCase{"<NumLock><Left><Ctrl+Down>", k101, {0x4BE0, 0x91E0}},
        TypeCase{"<Keypad7><Shift+Keypad7><NumLock><Keypad7><Shift+Keypad7>", k101,
                 {0x4700, 0x4737, 0x4737, 0x4700}},
        TypeCase{"<Keypad5><Ctrl+Keypad5><Ctrl+Keypad4><Ctrl+Keypad8>", k101,
                 {0x4C00, 0x8F00, 0x7300, 0x8D00}},
        TypeCase{"<Keypad*><Ctrl+Keypad*><Alt+Keypad*><Keypad-><Alt+Keypad+>", k101,
                 {0x372A, 0x9600, 0x3700, 0x4A2D, 0x4E00}},
        TypeCase{"<Keypad/><Alt+Keypad/><KeypadEnter><Ctrl+KeypadEnter><Alt+KeypadEnter>", k101,
                 {0xE02F, 0xA400, 0xE00D, 0xE00A, 0xA600}},
        TypeCase{"<RCtrl+a><RAlt+a><RShift+a>", k101, {0x1E01, 0x1E00, 0x1E41}},
        TypeCase{"<Ctrl+PrtSc><Shift+Keypad*>", k101, {0x7200, 0x372A}}));

// The first script is the same as in the Enhanced suite, to show the difference: F11 has no word,
// and Ctrl+Right is 7400h instead of 74E0h. Cursor keys share the keypad's words here, yet Num
// Lock must not turn them into digits: after `<NumLock>`, Right is still 4D00h while Keypad6
// becomes 4D36h.
INSTANTIATE_TEST_SUITE_P(
    Basic84, KeyWords,
    testing::Values(
        TypeCase{"<Alt+=><Ctrl+Right><F11>a<Shift+Tab>", k84, {0x8300, 0x7400, 0x1E61, 0x0F00}},
        TypeCase{"<F11><F12><Alt+`><Alt+Enter><Ctrl+Tab><Alt+Esc><Keypad5><Ctrl+Up>", k84, {}},
        TypeCase{"<Right><NumLock><Right><Keypad6><Shift+Right>", k84, {0x4D00, 0x4D00, 0x4D36, 0x4D00}},
        TypeCase{"<Home><Ctrl+Home><Ins><Del>", k84, {0x4700, 0x7700, 0x5200, 0x5300}},
        TypeCase{"<KeypadEnter><Ctrl+KeypadEnter><Keypad/><Shift+Keypad/>", k84,
                 {0x1C0D, 0x1C0A, 0x352F, 0x352F}},
        TypeCase{"<Ctrl+Keypad*><Keypad*><RCtrl+a><RAlt+a>", k84, {0x7200, 0x372A, 0x1E01, 0x1E00}}));

// Alt + keypad digits: the value is stored when Alt comes up.
INSTANTIATE_TEST_SUITE_P(
    AltKeypad, KeyWords,
    testing::Values(
        TypeCase{"<press Alt><Keypad6><Keypad5><release Alt>", k101, {0x0041}},
        TypeCase{"<press Alt><Keypad3><Keypad0><Keypad0><release Alt>", k101, {0x002C}},
        TypeCase{"<press Alt><Keypad0><release Alt>", k101, {}},
        TypeCase{"<press Alt><Keypad6>a<Keypad5><release Alt>", k101, {0x1E00, 0x0005}},
        TypeCase{"<press Alt><Keypad2><Keypad2><Keypad4><release Alt>", k84, {0x00E0}},
        TypeCase{"<NumLock><press RAlt><Keypad9><Keypad7><release RAlt>", k101, {0x0061}},
        // The separate cursor block is not a digit pad on a 101-key BIOS.
        TypeCase{"<press Alt><Right><release Alt>", k101, {0x9D00}}));

// The flags are compared whole, not masked, so a stray bit left by an earlier step fails the test.
// The steps build on each other and cannot be reordered.
TEST(KeyboardBiosTest, ShiftFlagsFollowTheKeysHeldAndLocksToggled) {
  Harness h;
  h.Boot(IdleGuest());
  ASSERT_TRUE(h.Type("<press LShift><press RCtrl><press LAlt>"));
  EXPECT_EQ(Bda(h, bda::kShiftFlags), KeyboardBios::kLeftShift | KeyboardBios::kCtrl | KeyboardBios::kAlt);
  // Ctrl and Alt are tracked per side. The right Ctrl held here shows up in kKbdStatus3 and must
  // not set a bit in this byte.
  EXPECT_EQ(Bda(h, bda::kShiftFlags2), KeyboardBios::kLeftAltDown);
  EXPECT_EQ(Bda(h, bda::kKbdStatus3), KeyboardBios::kEnhancedKeyboard | KeyboardBios::kRightCtrlDown);
  ASSERT_TRUE(h.Type("<press LCtrl><release RCtrl>"));
  EXPECT_TRUE(Bda(h, bda::kShiftFlags) & KeyboardBios::kCtrl);  // the left one is still down
  ASSERT_TRUE(h.Type("<release LCtrl><release LAlt><release LShift><ScrollLock><NumLock><CapsLock>"));
  EXPECT_EQ(Bda(h, bda::kShiftFlags),
            KeyboardBios::kScrollLock | KeyboardBios::kNumLock | KeyboardBios::kCapsLock);
  EXPECT_EQ(Bda(h, bda::kShiftFlags2), 0);
  // The mask keeps the low three bits, which must be set once the three locks are on.
  EXPECT_EQ(Bda(h, bda::kKbdLeds) & 0x07, 0x07);
  // A held lock key repeats its make code; it toggles only once.
  ASSERT_TRUE(h.Type("<press CapsLock><press CapsLock>"));
  EXPECT_EQ(Bda(h, bda::kShiftFlags2), KeyboardBios::kCapsLockDown);
  ASSERT_TRUE(h.Type("<release CapsLock>"));
  // Caps Lock was on before the two presses. One toggle turns it off; a second would have turned
  // it on again, so the missing bit proves that the repeat was ignored.
  EXPECT_EQ(Bda(h, bda::kShiftFlags), KeyboardBios::kScrollLock | KeyboardBios::kNumLock);
  EXPECT_EQ(Bda(h, bda::kShiftFlags2), 0);
  EXPECT_TRUE(h.BufferedKeys().empty());
}

// The cursor block's Ins and the keypad's 0 work on the same Insert state: the first turns it on,
// the second turns it off.
TEST(KeyboardBiosTest, InsertTogglesOnlyWhereTheKeyMeansInsert) {
  Harness h;
  h.Boot(IdleGuest());
  ASSERT_TRUE(h.Type("<Ins>"));
  EXPECT_EQ(Bda(h, bda::kShiftFlags), KeyboardBios::kInsert);
  ASSERT_TRUE(h.Type("<Keypad0>"));
  EXPECT_EQ(Bda(h, bda::kShiftFlags), 0);
  ASSERT_TRUE(h.Type("<NumLock><Keypad0>"));  // the digit 0: no toggle
  EXPECT_EQ(Bda(h, bda::kShiftFlags), KeyboardBios::kNumLock);
  // Three presses, three different words: Ins from the cursor block (E0h), Ins from the keypad
  // (00h) and the digit '0' (30h).
  EXPECT_EQ(h.BufferedKeys(), (Words{0x52E0, 0x5200, 0x5230}));
}

TEST(KeyboardBiosTest, EnhancedFlagIsSetOnlyForThe101KeyBios) {
  Harness h101(Config(k101)), h84(Config(k84));
  h101.Boot(IdleGuest());
  h84.Boot(IdleGuest());
  EXPECT_EQ(Bda(h101, bda::kKbdStatus3) & KeyboardBios::kEnhancedKeyboard, KeyboardBios::kEnhancedKeyboard);
  EXPECT_EQ(Bda(h84, bda::kKbdStatus3) & KeyboardBios::kEnhancedKeyboard, 0);
}

// A guest with its own handler on INT 1Bh or 05h that counts the calls.
struct CountingVector {
  int calls = 0;
  RoutineHandle handle;
  // The routine captures `this`, so the object must not be copied or moved while the vector points
  // at it. Its address is fixed at 0900:0000, so use one per harness, and create it after Boot as
  // the tests here do.
  CountingVector(Harness& h, uint8_t vector) {
    const FarPtr at{0x0900, 0x0000};
    handle = h.machine().Register(at, "test", "counter", [this](Regs&) {
      ++calls;
      return Exit::Iret();
    });
    h.machine().SetVector(vector, at);
  }
};

struct Bios {
  KeyboardKind kind;
  const char* name;
};
void PrintTo(const Bios& b, std::ostream* os) { *os << b.name; }

class SpecialKeys : public testing::TestWithParam<Bios> {};

// Three letters are waiting when Break comes, and a single zero word is left, so the buffer has to
// be emptied before the zero is stored.
TEST_P(SpecialKeys, CtrlBreakEmptiesTheBufferStoresZeroAndRaisesInt1B) {
  Harness h(Config(GetParam().kind));
  h.Boot(IdleGuest());
  CountingVector break_handler(h, 0x1B);
  ASSERT_TRUE(h.Type("abc<Break>"));
  EXPECT_EQ(break_handler.calls, 1);
  EXPECT_EQ(h.BufferedKeys(), Words{0x0000});
  EXPECT_EQ(Bda(h, bda::kBreakFlag) & KeyboardBios::kBreakSeen, KeyboardBios::kBreakSeen);
  ASSERT_TRUE(h.Type("<Ctrl+ScrollLock>"));
  EXPECT_EQ(break_handler.calls, 2);
  // With Ctrl held the key means Break, so it must not toggle Scroll Lock as well.
  EXPECT_EQ(Bda(h, bda::kShiftFlags) & KeyboardBios::kScrollLock, 0);
}

TEST_P(SpecialKeys, PrintScreenRaisesInt05AndStoresNothing) {
  Harness h(Config(GetParam().kind));
  h.Boot(IdleGuest());
  CountingVector print_screen(h, 0x05);
  // PrtSc sends E0 2A E0 37, and 2Ah without its prefix is the left Shift key. Were it taken as
  // Shift, the 'a' would be stored as 1E41h.
  ASSERT_TRUE(h.Type("<PrtSc>a"));
  EXPECT_EQ(print_screen.calls, 1);
  EXPECT_EQ(h.BufferedKeys(), Words{0x1E61});  // Shift is not left down
}

TEST_P(SpecialKeys, PauseHoldsTheMachineUntilTheNextKeyWhichItUsesUp) {
  Harness h(Config(GetParam().kind));
  h.Boot(IdleGuest());
  ASSERT_TRUE(h.Type("<Pause>"));
  // The wait inside the pause has to count as idle, or the harness could not tell a held machine
  // from a busy one.
  EXPECT_EQ(h.state(), GuestState::Idle);
  EXPECT_EQ(Bda(h, bda::kShiftFlags2) & KeyboardBios::kPauseActive, KeyboardBios::kPauseActive);
  ASSERT_TRUE(h.Type("<press LShift><release LShift>"));  // Shift keys do not end a pause
  EXPECT_EQ(Bda(h, bda::kShiftFlags2) & KeyboardBios::kPauseActive, KeyboardBios::kPauseActive);
  // 'x' ends the pause and is lost, so the buffer holds just 'y', 1579h.
  ASSERT_TRUE(h.Type("xy"));
  EXPECT_EQ(Bda(h, bda::kShiftFlags2) & KeyboardBios::kPauseActive, 0);
  EXPECT_EQ(h.BufferedKeys(), Words{0x1579});
  // The bytes of Pause include 1Dh and 45h, the codes of Ctrl and Num Lock. Zero here shows that
  // neither was acted on, and that the Shift pressed during the pause left nothing behind.
  EXPECT_EQ(Bda(h, bda::kShiftFlags), 0);
}

INSTANTIATE_TEST_SUITE_P(BothBioses, SpecialKeys,
                         testing::Values(Bios{k101, "Enhanced101"}, Bios{k84, "At84"}));

TEST(KeyboardBiosTest, SysReqIsReportedAsHeldAndStoresNothing) {
  Harness h;
  h.Boot(IdleGuest());
  ASSERT_TRUE(h.Type("<press Alt><press PrtSc>"));
  EXPECT_EQ(Bda(h, bda::kShiftFlags2) & KeyboardBios::kSysReqDown, KeyboardBios::kSysReqDown);
  // PrtSc goes up while Alt is still down, so its release is D4h, the partner of the 54h sent on
  // the press. Without Alt the release would be a different sequence.
  ASSERT_TRUE(h.Type("<release PrtSc><release Alt>"));
  EXPECT_EQ(Bda(h, bda::kShiftFlags2) & KeyboardBios::kSysReqDown, 0);
  EXPECT_TRUE(h.BufferedKeys().empty());
}

TEST(KeyboardBiosTest, BufferHonoursItsPointersAndLosesKeysWhenFull) {
  Harness h;
  // The idle guest takes no keys, so typing has to go on into a full buffer for the loss to be
  // seen.
  h.wait_for_room = false;
  std::vector<uint16_t> read;
  h.Boot(IdleGuest());
  // A 4-slot ring at 0040:0120 holds three keys.
  Memory& mem = h.mem();
  // Start, head and tail get the same value, which makes the ring empty.
  for (uint16_t off : {bda::kKbdStart, bda::kKbdHead, bda::kKbdTail}) mem.Write16(bda::At(off), 0x0120);
  // The end is exclusive: (0128h - 0120h) / 2 gives 4 slots. One stays free, because head equal to
  // tail already means empty.
  mem.Write16(bda::At(bda::kKbdEnd), 0x0128);
  // After 'c' the tail is 0126h. Storing 'd' would move it to 0128h, which wraps to 0120h, the
  // head, so 'd' is dropped.
  ASSERT_TRUE(h.Type("abcd"));
  EXPECT_EQ(h.BufferedKeys(), (Words{0x1E61, 0x3062, 0x2E63}));
  EXPECT_EQ(mem.Read16(FarPtr{0x0040, 0x0120}), 0x1E61);
  // Take one from the head as a program would; the next key wraps to the start.
  mem.Write16(bda::At(bda::kKbdHead), 0x0122);
  ASSERT_TRUE(h.Type("e"));
  EXPECT_EQ(h.BufferedKeys(), (Words{0x3062, 0x2E63, 0x1265}));
  EXPECT_EQ(mem.Read16(FarPtr{0x0040, 0x0126}), 0x1265);
  // 'e' filled the last slot at 0126h, and the tail wrapped to the start. That is allowed now
  // because the head has moved on to 0122h.
  EXPECT_EQ(mem.Read16(bda::At(bda::kKbdTail)), 0x0120);
}

// A handler of its own on INT 09h that reads each byte but sends EOI only
// when the test lets it: the next byte's interrupt waits for that EOI.
TEST(KeyboardBiosTest, KeyboardInterruptIsNotDeliveredAgainUntilEndOfInterrupt) {
  Harness h;
  std::vector<uint8_t> bytes;
  bool send_eoi = false;
  h.Boot([&](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    for (;;) {
      m.WaitForEvent();
      // Clearing the flag first limits each permission from the test to one EOI.
      if (send_eoi) {
        send_eoi = false;
        m.Out(Pic::kCommandPort, Pic::kEoi);
      }
    }
  });
  RoutineHandle handler = h.machine().Register(FarPtr{0x0900, 0}, "test", "int 09h", [&](Regs&) {
    // The read frees the controller for its next byte, so the missing EOI is what holds the second
    // interrupt back.
    bytes.push_back(h.machine().In(Kbc::kDataPort));
    return Exit::Iret();
  });
  h.machine().SetVector(0x09, FarPtr{0x0900, 0});
  // Right sends two bytes, E0h and 4Dh; just the first may have reached the handler.
  ASSERT_TRUE(h.Type("<Right>"));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xE0}));
  send_eoi = true;
  // Lets the guest's loop run, see the flag and send the EOI.
  h.AdvanceTime(1);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xE0, 0x4D}));
}

}  // namespace
}  // namespace pc
