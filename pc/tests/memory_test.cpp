#include "pc/core/memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

TEST(MemoryTest, WordsAreLittleEndianAndOffsetsWrapInsideTheSegment) {
  Memory m;
  m.Write16(FarPtr{0x1000, 0xFFFF}, 0xBEEF);
  EXPECT_EQ(m.Read8(FarPtr{0x1000, 0xFFFF}), 0xEF);
  EXPECT_EQ(m.Read8(FarPtr{0x1000, 0x0000}), 0xBE);  // offset wrapped, not the next segment
  EXPECT_EQ(m.Read16(FarPtr{0x1000, 0xFFFF}), 0xBEEF);
}

TEST(MemoryTest, LinearAddressesWrapAt1MiB) {
  Memory m;
  m.Write8(FarPtr{0xFFFF, 0x0010}, 0x5A);  // FFFF0h + 10h = 100000h -> 00000h
  EXPECT_EQ(m.Read8(0u), 0x5A);
  EXPECT_EQ(FarPtr(0xFFFF, 0xFFFF).Linear(), 0x0FFEFu);
}

// Every place a doubleword can wrap: inside the segment after its first,
// second or third byte, at 1 MiB after each of them, and nowhere.
TEST(MemoryTest, DoublewordsAndWordsWrapWhereverTheyCrossAnEdge) {
  const FarPtr cases[] = {{0x1000, 0xFFFD}, {0x1000, 0xFFFE}, {0x1000, 0xFFFF}, {0xFFFF, 0x000D},
                          {0xFFFF, 0x000E}, {0xFFFF, 0x000F}, {0x1000, 0x1234}};
  for (const FarPtr p : cases) {
    Memory m;
    m.Write32(p, 0x44332211);
    for (int i = 0; i < 4; ++i) {
      const FarPtr byte = p.Plus(i);
      EXPECT_EQ(m.Read8(byte), 0x11 * (i + 1)) << p.ToString() << " byte " << i;
    }
    EXPECT_EQ(m.Read32(p), 0x44332211u) << p.ToString();
    EXPECT_EQ(m.Read16(p.Plus(1)), 0x3322) << p.ToString();
    m.Write16(p.Plus(2), 0xBBAA);
    EXPECT_EQ(m.Read8(p.Plus(2)), 0xAA) << p.ToString();
    EXPECT_EQ(m.Read8(p.Plus(3)), 0xBB) << p.ToString();
  }
}

// Runs of bytes (records, strings, fills) wrap as words do, wherever they
// start; a run of exactly 64 KiB covers its segment once.
TEST(MemoryTest, ByteRunsWrapInsideTheSegmentAndAt1MiB) {
  const FarPtr cases[] = {{0x1000, 0xFFFD}, {0x1000, 0x0000}, {0xFFFF, 0x000D}, {0xFFFF, 0x0010}};
  for (const FarPtr p : cases) {
    Memory m;
    const std::vector<uint8_t> run = {1, 2, 3, 4, 5, 6};
    m.WriteBytes(p, run);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.Read8(p.Plus(i)), i + 1) << p.ToString() << " byte " << i;
    EXPECT_EQ(m.ReadBytes(p, 6), run) << p.ToString();
    m.Fill(p.Plus(1), 4, 0xEE);
    EXPECT_EQ(m.ReadBytes(p, 6), (std::vector<uint8_t>{1, 0xEE, 0xEE, 0xEE, 0xEE, 6})) << p.ToString();
  }
  Memory m;
  m.Fill(FarPtr{0x1000, 0x8000}, 0x10000, 0x77);
  EXPECT_EQ(m.Read8(FarPtr{0x1000, 0x7FFF}), 0x77);  // wrapped round to the segment's start
  EXPECT_EQ(m.Read8(FarPtr{0x2000, 0x0000}), 0x00);  // the next segment is untouched
}

TEST(MemoryTest, FarPointersAreStoredOffsetFirst) {
  Memory m;
  m.WriteFar(FarPtr{0, 0x40}, FarPtr{0x1234, 0x5678});
  EXPECT_EQ(m.Read16(FarPtr{0, 0x40}), 0x5678);
  EXPECT_EQ(m.Read16(FarPtr{0, 0x42}), 0x1234);
  EXPECT_EQ(m.ReadFar(FarPtr{0, 0x40}), (FarPtr{0x1234, 0x5678}));
}

TEST(MemoryTest, StringsAndKeyListsRoundTrip) {
  Memory m;
  m.WritePString(FarPtr{0x2000, 0}, "KEYLO");
  EXPECT_EQ(m.Read8(FarPtr{0x2000, 0}), 5);
  EXPECT_EQ(m.ReadPString(FarPtr{0x2000, 0}), "KEYLO");
  m.WritePString(FarPtr{0x2000, 0x100}, std::string(300, 'x'));
  EXPECT_EQ(m.ReadPString(FarPtr{0x2000, 0x100}).size(), 255u);

  m.WriteAsciiz(FarPtr{0x2000, 0x300}, "C:\\A.TXT");
  EXPECT_EQ(m.ReadAsciiz(FarPtr{0x2000, 0x300}), "C:\\A.TXT");

  const std::vector<KeyCode> keys = {0x1E61, 0x3B00, 0x1C0D};
  m.WriteKeyList(FarPtr{0x3000, 0}, keys);
  EXPECT_EQ(m.Read16(FarPtr{0x3000, 0}), 3);
  EXPECT_EQ(m.Read16(FarPtr{0x3000, 8}), kNoKey);
  EXPECT_EQ(m.ReadKeyList(FarPtr{0x3000, 0}), keys);
  EXPECT_EQ(Memory::KeyListBytes(3), 10u);
}

TEST(MemoryTest, RecordsAreCopiedByteForByte) {
  struct [[gnu::packed]] Rec {
    uint16_t a;
    uint8_t b;
    uint32_t c;
  };
  static_assert(sizeof(Rec) == 7);
  Memory m;
  m.WriteRecord(FarPtr{0x4000, 0xFFFC}, Rec{0x1122, 0x33, 0x44556677});  // crosses the wrap
  const Rec r = m.ReadRecord<Rec>(FarPtr{0x4000, 0xFFFC});
  EXPECT_EQ(r.a, 0x1122);
  EXPECT_EQ(r.b, 0x33);
  EXPECT_EQ(r.c, 0x44556677u);
  EXPECT_EQ(m.Read8(FarPtr{0x4000, 0x0002}), 0x44);  // last byte of c, past the wrap
}

}  // namespace
}  // namespace pc
