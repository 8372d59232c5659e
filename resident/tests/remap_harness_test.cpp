// Keyboard remapping on the PC model's BIOS: keys typed through the
// harness, key words read from the BIOS buffer.
#include <gtest/gtest.h>

#include <optional>

#include "pc/abi/bda.h"
#include "pc/harness/harness.h"
#include "resident/remap.h"

namespace resident {
namespace {

namespace bda = pc::bda;

// A PC whose guest starts the remapping unit (or not) and then reads keys
// with the old BIOS function 00h, as a program of the 84-key era does.
struct RemapPc {
  pc::Harness h;
  std::optional<Remapper> remap;
  std::vector<pc::KeyCode> read;

  RemapPc(pc::KeyboardKind kind, bool with_remap, bool reader = true,
          std::function<void(pc::Memory&)> corrupt = {})
      : h(Config(kind)) {
    h.Boot([this, with_remap, reader, corrupt](pc::Machine& m) {
      pc::Regs r;
      r.ss = 0x9000;
      r.sp = 0xFFFE;
      pc::Machine::Context ctx(m, r);
      pc::RoutineArena arena(m, FarPtr{0x8F00, 0}, 0x100, "remap test");
      if (corrupt) corrupt(m.mem());
      if (with_remap) remap.emplace(m, arena, true);
      for (;;) {
        if (!reader) {
          m.WaitForEvent();
          continue;
        }
        pc::Regs q = r;
        q.ax = 0x0000;
        m.Int(0x16, q);
        read.push_back(q.ax);
      }
    });
  }
  static pc::PcConfig Config(pc::KeyboardKind kind) {
    pc::PcConfig cfg;
    cfg.keyboard = kind;
    return cfg;
  }
  std::vector<pc::KeyCode> Keys(std::string_view script) {
    read.clear();
    EXPECT_TRUE(h.Type(script)) << h.error();
    return read;
  }
};

using Keys = std::vector<pc::KeyCode>;

TEST(RemapHarnessTest, ProducesExtendedCodesOnAnOldKeyboard) {
  struct Case {
    const char* script;
    Keys expected;
  };
  const Case cases[] = {
      {"<Alt+`>", {0x2900}},        {"<Alt+=>", {0x8300}},  // Alt+= is the BIOS's own
      {"<Alt+Up>", {0x9800}},       {"<Ctrl+Up>", {0x8D00}}, {"<Alt+Tab>", {0xA500}},
      {"<Ctrl+Tab>", {0x9400}},     {"<Alt+Keypad->", {0x4A00}}, {"<Keypad5>", {0x4C00}},
      {"<Alt+Del>", {0xA300}},      {"<Alt+Esc>", {0x0100}},
  };
  for (const Case& c : cases) {
    RemapPc pc_(pc::KeyboardKind::At84, true);
    EXPECT_EQ(pc_.Keys(c.script), c.expected) << c.script;
  }
}

TEST(RemapHarnessTest, CombinationsThatAreNeverRemappedReachTheBios) {
  const char* scripts[] = {"<Ctrl+Alt+Up>", "<LShift+Alt+Up>", "<Shift+Keypad5>", "<NumLock><Keypad5>",
                           "a", "<Ctrl+Right>", "<Alt+x>"};
  for (const char* s : scripts) {
    RemapPc with(pc::KeyboardKind::At84, true), without(pc::KeyboardKind::At84, false);
    EXPECT_EQ(with.Keys(s), without.Keys(s)) << s;
  }
  RemapPc numlock(pc::KeyboardKind::At84, true);
  EXPECT_EQ(numlock.Keys("<NumLock><Shift+Keypad5>"), Keys{0x4C00});
}

TEST(RemapHarnessTest, EnhancedKeyboardRemapsOnlyAltWithKeypadAndCursorKeys) {
  RemapPc a(pc::KeyboardKind::Enhanced101, true), b(pc::KeyboardKind::Enhanced101, false);
  EXPECT_EQ(a.Keys("<Alt+Keypad*>"), Keys{0x3700});
  // Ctrl+Tab is the BIOS's own extended code, which function 00h alone hides.
  EXPECT_EQ(a.Keys("<Ctrl+Tab>"), Keys{0x9400});
  EXPECT_EQ(b.Keys("<Ctrl+Tab>"), Keys{});
}

TEST(RemapHarnessTest, OldReadFunctionSeesExtendedCodesWithE0Cleared) {
  RemapPc with(pc::KeyboardKind::Enhanced101, true), without(pc::KeyboardKind::Enhanced101, false);
  EXPECT_EQ(with.Keys("<F11><Right>"), (Keys{0x8500, 0x4D00}));
  EXPECT_EQ(without.Keys("<F11><Right>"), (Keys{0x4D00}));  // the BIOS alone skips F11
  EXPECT_TRUE(with.remap->RemapEnhanced);
}

TEST(RemapHarnessTest, TheEightyFourKeyBiosHidesExtendedCodes) {
  RemapPc pc_(pc::KeyboardKind::At84, true, /*reader=*/false);
  EXPECT_TRUE(pc_.remap->BiosHidesExtended);
  EXPECT_FALSE(pc_.remap->RemapEnhanced);
  EXPECT_TRUE(pc_.h.BufferedKeys().empty());  // the BIOS dropped the code it hides
}

TEST(RemapHarnessTest, CorruptBufferPointersAreReset) {
  RemapPc pc_(pc::KeyboardKind::At84, true, true, [](pc::Memory& mem) {
    mem.Write16(bda::At(bda::kKbdStart), 0x0100);
    mem.Write16(bda::At(bda::kKbdEnd), 0x0080);  // end before start
  });
  pc::Memory& mem = pc_.h.mem();
  EXPECT_EQ(mem.Read16(bda::At(bda::kKbdStart)), bda::kKbdBuffer);
  EXPECT_EQ(mem.Read16(bda::At(bda::kKbdEnd)), bda::kKbdBufferEnd);
  EXPECT_EQ(pc_.Keys("<Alt+`>"), Keys{0x2900});
}

TEST(RemapHarnessTest, AFullBufferDropsTheRemappedCodeAndSwitchingOffPassesKeysOn) {
  RemapPc pc_(pc::KeyboardKind::At84, true, /*reader=*/false);
  pc_.h.wait_for_room = false;
  ASSERT_TRUE(pc_.h.Type("<Right>abcdefghijklmn"));  // 15 words: full
  ASSERT_EQ(pc_.h.BufferedKeys().size(), 15u);
  ASSERT_TRUE(pc_.h.Type("<Alt+`>"));
  EXPECT_EQ(pc_.h.BufferedKeys().size(), 15u);
  EXPECT_EQ(pc_.h.BufferedKeys().back(), 0x316E);
  RemapPc off(pc::KeyboardKind::At84, true), bios(pc::KeyboardKind::At84, false);
  off.remap->RemapOn = 0;
  EXPECT_EQ(off.Keys("<Alt+Up>"), bios.Keys("<Alt+Up>"));
}

TEST(RemapHarnessTest, NothingIsRemappedUntilEveryShiftKeyHasOnceBeenUp) {
  // Each shift key held when the program starts: the combination goes to
  // the BIOS as it would without remapping, until an interrupt finds no
  // Shift, Ctrl or Alt down.
  struct Case {
    const char* name;
    uint8_t held;  // 0040:0017 at start
    const char* script;
    pc::KeyCode code;
  } cases[] = {
      {"Alt", 0x08, "<Alt+`>", 0x2900},
      {"right Shift", 0x01, "<press RShift><Alt+`><release RShift>", 0x2900},
      {"left Shift", 0x02, "<press LShift><Ctrl+Up><release LShift>", 0x8D00},
      {"Ctrl", 0x04, "<Ctrl+Up>", 0x8D00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto held = [&c](pc::Memory& mem) { mem.Write8(bda::At(bda::kShiftFlags), c.held); };
    RemapPc pc_(pc::KeyboardKind::At84, true, true, held);
    RemapPc bios(pc::KeyboardKind::At84, false, true, held);
    EXPECT_EQ(pc_.Keys(c.script), bios.Keys(c.script));
    EXPECT_EQ(pc_.remap->RemapArmed, 0);
    EXPECT_EQ(pc_.Keys(c.script), Keys{c.code});
  }
}

// StuffKey on the BIOS buffer alone, with a buffer that does not start at
// the standard place.
struct StuffKeyTest : ::testing::Test {
  pc::Machine m;
  pc::Regs r;
  std::optional<pc::Machine::Context> ctx;
  pc::RoutineArena program{m, FarPtr{0x2000, 0}, 0x100, "test program"};
  pc::RoutineArena rom{m, FarPtr{0xF000, 0xE000}, 0x100, "test rom"};
  static constexpr uint16_t kStart = 0x0100, kEnd = 0x0108;  // room for 3 keys

  StuffKeyTest() {
    r.ss = 0x0800;
    r.sp = 0x1000;
    ctx.emplace(m, r);
    for (int v = 0; v < 256; ++v) m.SetVector(uint8_t(v), FarPtr{0xF000, 0xFF53});
    m.mem().Write8(FarPtr{0xF000, 0xFF53}, 0xCF);
    m.SetVector(0x21, rom.Add("vectors", [this](pc::Regs& q) {
      if (q.ah() == 0x25) m.SetVector(q.al(), FarPtr{q.ds, q.dx});
      if (q.ah() == 0x35) {
        q.es = m.Vector(q.al()).segment;
        q.bx = m.Vector(q.al()).offset;
      }
      return pc::Exit::Iret();
    }));
    SetBuffer(kStart, kStart);
  }
  void SetBuffer(uint16_t head, uint16_t tail) {
    pc::Memory& mem = m.mem();
    mem.Write16(bda::At(bda::kKbdStart), kStart);
    mem.Write16(bda::At(bda::kKbdEnd), kEnd);
    mem.Write16(bda::At(bda::kKbdHead), head);
    mem.Write16(bda::At(bda::kKbdTail), tail);
  }
  uint16_t Tail() { return m.mem().Read16(bda::At(bda::kKbdTail)); }
  uint16_t Word(uint16_t at) { return m.mem().Read16(bda::At(at)); }
};

TEST_F(StuffKeyTest, TheTailWrapsAtTheBufferEndAndAFullBufferDropsTheKey) {
  Remapper remap(m, program, true);
  SetBuffer(kStart + 2, kEnd - 2);  // one key waiting, the tail in the last slot
  m.mem().Write16(bda::At(kStart), 0x1234);
  remap.StuffKey(0x2900);
  EXPECT_EQ(Word(kEnd - 2), 0x2900);
  EXPECT_EQ(Tail(), kStart);  // wrapped to the start, not past the end
  remap.StuffKey(0x9800);     // would meet the head: full, dropped
  EXPECT_EQ(Tail(), kStart);
  EXPECT_EQ(Word(kStart), 0x1234);
  SetBuffer(kStart, kStart);
  remap.StuffKey(0x1E00);
  EXPECT_EQ(Word(kStart), 0x1E00);
  EXPECT_EQ(Tail(), kStart + 2);
}

}  // namespace
}  // namespace resident
