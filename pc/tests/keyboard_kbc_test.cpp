// The keyboard controller: the bytes a key change sends, and how they pass
// through ports 60h/64h, IRQ1 and the acknowledge on port 61h.
#include <gtest/gtest.h>

#include <ostream>

#include "pc/devices/kbc.h"

namespace pc {
namespace {

using K = PhysicalKey;
using Bytes = std::vector<uint8_t>;


// The modifiers are those held at the moment of the key change. They are part of the input because
// Pause and PrtSc send different bytes depending on them.
struct BytesCase {
  K key;
  bool pressed;
  bool shift, ctrl, alt;
  Bytes expected;
};

void PrintTo(const BytesCase& c, std::ostream* os) {
  *os << "key" << std::hex << uint16_t(c.key) << (c.pressed ? "_down" : "_up") << (c.shift ? "_shift" : "")
      << (c.ctrl ? "_ctrl" : "") << (c.alt ? "_alt" : "");
}

class KbcBytes : public testing::TestWithParam<BytesCase> {};

// BytesFor is called without a controller object, so these cases need no PC.
TEST_P(KbcBytes, AreTheKeyboardsScanCodeSet1Bytes) {
  const BytesCase& c = GetParam();
  EXPECT_EQ(Kbc::BytesFor(c.key, c.pressed, c.shift, c.ctrl, c.alt), c.expected);
}

// A release is the press code plus 80h, with any E0h prefix kept: 1Eh becomes 9Eh, and E0 4D
// becomes E0 CD. Pause sends both halves on the press and nothing on release. PrtSc adds a Shift
// code (2Ah, AAh) unless Shift is already held, and becomes 54h with Alt.
INSTANTIATE_TEST_SUITE_P(
    Keys, KbcBytes,
    testing::Values(BytesCase{K::A, true, false, false, false, {0x1E}},
                    BytesCase{K::A, false, false, false, false, {0x9E}},
                    BytesCase{K::F12, true, false, false, false, {0x58}},
                    BytesCase{K::Right, true, false, false, false, {0xE0, 0x4D}},
                    BytesCase{K::Right, false, false, true, false, {0xE0, 0xCD}},
                    BytesCase{K::RCtrl, true, false, false, false, {0xE0, 0x1D}},
                    BytesCase{K::KpEnter, false, false, false, false, {0xE0, 0x9C}},
                    BytesCase{K::Pause, true, false, false, false, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
                    BytesCase{K::Pause, false, false, false, false, {}},
                    BytesCase{K::Pause, true, false, true, false, {0xE0, 0x46, 0xE0, 0xC6}},
                    BytesCase{K::PrtSc, true, false, false, false, {0xE0, 0x2A, 0xE0, 0x37}},
                    BytesCase{K::PrtSc, false, false, false, false, {0xE0, 0xB7, 0xE0, 0xAA}},
                    BytesCase{K::PrtSc, true, true, false, false, {0xE0, 0x37}},
                    BytesCase{K::PrtSc, true, false, false, true, {0x54}},
                    BytesCase{K::PrtSc, false, false, false, true, {0xD4}}));

// The controller on its own, driven through its ports from the test thread.
class KbcPorts : public testing::Test {
 protected:
  // `kbc` and `m` refer into `pc`, so `pc` must stay declared before them: members are initialised
  // in the order of declaration. Just the controller is booted here, with no guest main.
  KbcPorts() : kbc(*pc.Find<Kbc>()), m(pc.machine()) { kbc.Boot(pc); }
  Pc pc;
  Kbc& kbc;
  Machine& m;
};

TEST_F(KbcPorts, ByteStaysForEveryReaderUntilOneByteTimeAfterTheRead) {
  kbc.KeyEvent(K::Right, true);
  EXPECT_EQ(m.In(Kbc::kStatusPort) & Kbc::kOutputFull, Kbc::kOutputFull);
  // Bit 1 is IRQ1, raised as soon as the byte is in the buffer.
  EXPECT_EQ(m.pic().irr() & 0x02, 0x02);
  EXPECT_EQ(m.In(Kbc::kDataPort), 0xE0);
  EXPECT_EQ(m.In(Kbc::kStatusPort) & Kbc::kOutputFull, 0);
  EXPECT_EQ(m.In(Kbc::kDataPort), 0xE0);  // a second handler in the chain reads the same byte
  // The second byte of Right is not loaded by the read itself but one byte time later.
  m.Sleep(Kbc::kByteCycles);
  EXPECT_EQ(m.In(Kbc::kStatusPort) & Kbc::kOutputFull, Kbc::kOutputFull);
  EXPECT_EQ(m.In(Kbc::kDataPort), 0x4D);
  m.Sleep(10 * Kbc::kByteCycles);
  EXPECT_EQ(m.In(Kbc::kStatusPort) & Kbc::kOutputFull, 0);  // nothing more to come
}

TEST_F(KbcPorts, NextByteWaitsUntilTheBufferIsReadOrAcknowledged) {
  kbc.KeyEvent(K::A, true);
  kbc.KeyEvent(K::A, false);
  // However long the wait, time alone does not replace an unread byte.
  m.Sleep(100 * Kbc::kByteCycles);
  EXPECT_EQ(kbc.queued(), 1u);  // 9Eh waits behind the unread 1Eh
  EXPECT_EQ(kbc.bytes_delivered(), 1u);
  // The acknowledge pulse on port 61h frees the buffer without a read.
  m.Out(SystemControlPort::kPort, SystemControlPort::kKeyboardAck);
  m.Out(SystemControlPort::kPort, 0);
  // An acknowledge starts the same one-byte delay as a read.
  m.Sleep(Kbc::kByteCycles);
  EXPECT_EQ(m.In(Kbc::kDataPort), 0x9E);
}

TEST_F(KbcPorts, ReadingBeforeTheInterruptIsTakenWithdrawsTheRequest) {
  kbc.KeyEvent(K::B, true);
  EXPECT_EQ(m.In(Kbc::kDataPort), 0x30);
  // The request has to go with the byte, or a handler would later run for a key already read.
  EXPECT_EQ(m.pic().irr() & 0x02, 0);
}

TEST_F(KbcPorts, DisabledKeyboardHoldsItsBytes) {
  // ADh disables the keyboard and AEh enables it again.
  m.Out(Kbc::kStatusPort, 0xAD);
  kbc.KeyEvent(K::C, true);
  EXPECT_EQ(m.In(Kbc::kStatusPort) & Kbc::kOutputFull, 0);
  m.Out(Kbc::kStatusPort, 0xAE);
  // There is no Sleep before this read: the held byte must be there as soon as the keyboard is
  // enabled.
  EXPECT_EQ(m.In(Kbc::kDataPort), 0x2E);
}

}  // namespace
}  // namespace pc
