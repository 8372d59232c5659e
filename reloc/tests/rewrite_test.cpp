// The rewritten executable of each build, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "reloc/quibex.h"
#include "reloc/tests/sample_kit.h"

namespace reloc::testing {
namespace {

// Takes the half-open range [from, to); both must lie within b, with from <= to, since the
// iterators are not checked.
Bytes Slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + long(from), b.begin() + long(to)); }

// The block for groups of (segment, offsets), built from the layout.
Bytes Block(const std::vector<std::pair<uint16_t, std::vector<uint16_t>>>& groups) {
  // The signature, then two words: the length, filled in at the end, and the group count, whose
  // high byte is fixed at 0, so at most 255 groups fit.
  Bytes b = {'E', 'N', 'D', 'P', 0, 0, uint8_t(groups.size()), 0};
  size_t n = 0;
  for (const auto& [seg, offs] : groups) {
    b.insert(b.end(), {uint8_t(seg), uint8_t(seg >> 8), uint8_t(offs.size()), uint8_t(offs.size() >> 8)});
    for (uint16_t o : offs) b.insert(b.end(), {uint8_t(o), uint8_t(o >> 8)});
    n += offs.size();
  }
  // The length leaves out the signature and itself: 3 groups with 6 offsets give 2 + 12 + 12 = 26
  // in a block of 32 bytes.
  SetWord(b, 4, uint16_t(2 + 4 * groups.size() + 2 * n));
  return b;
}

// segments.asm with three segments of two entries, its table reordered so
// that groups open in the order 1000h, 0000h, 2000h, and overlay data
// behind the load image.
class QuibexRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    RELOC_REQUIRE_FASM();
    exe = Segments(3, 2);
    ASSERT_FALSE(exe.empty());
    // Nothing may follow the load image yet, so that the overlay added below starts exactly at
    // `image`.
    ASSERT_EQ(size_t(ImageOf(exe)), exe.size());
    // Entries are {offset, segment}, the reverse of Block's order. SetTable leaves the count in
    // the header alone, so there must be six, as Segments(3, 2) made.
    SetTable(exe, {{0, 0x1000}, {0, 0}, {2, 0x2000}, {2, 0x1000}, {2, 0}, {0, 0x2000}});
    image = ImageOf(exe);
    // Longer than a 512-byte page, and neighbouring bytes differ, so an overlay cut short or
    // shifted by a byte shows up.
    for (int i = 0; i < 700; ++i) overlay.push_back(uint8_t(i * 7 + 1));
    exe.insert(exe.end(), overlay.begin(), overlay.end());
    io.Put("PROG.EXE", exe);
  }

  int Run(Build b, std::vector<std::string> args) { return RunQuibex(b, io, args); }

  // Header words of `out` other than the size fields and the ones in `changed` match the input's.
  void ExpectHeaderCopied(const Bytes& out, std::vector<size_t> changed) {
    // Words 2 and 4 hold the size, which the appended block changes; ExpectSize checks them
    // instead.
    changed.insert(changed.end(), {2, 4});
    for (size_t at = 0; at < 28; at += 2) {
      if (std::find(changed.begin(), changed.end(), at) == changed.end()) {
        EXPECT_EQ(Word(out, at), Word(exe, at)) << "header word at " << at;
      }
    }
  }

  void ExpectSize(const Bytes& out, size_t image_size) {
    EXPECT_EQ(size_t(ImageOf(out)), image_size);
    // Pages round up, and the byte count of the last page is 0 when it is full: 1000 bytes give 2
    // pages and 488.
    EXPECT_EQ(Word(out, 4), (image_size + 511) / 512);
    EXPECT_EQ(Word(out, 2), image_size % 512);
  }

  void ExpectReplaced() {
    EXPECT_EQ(io.Get("PROG.BAK"), exe);
    EXPECT_FALSE(io.Has("PROG.EX$"));
    EXPECT_EQ(io.open_handles(), 0);
  }

  MemFileApi io;
  Bytes exe, overlay;
  int32_t image = 0;
};

// This build leaves the table as it is and puts the block between image and overlay. Within 2000h
// the offsets stay in table order, 2 before 0.
TEST_F(QuibexRewrite, IgnoreBuildAppendsGroupsInFirstOccurrenceOrder) {
  ASSERT_EQ(Run(Build::Ignore, {"PROG"}), 0);
  EXPECT_EQ(io.stdout_text, Head(Build::Ignore) + "\n6 relocation entries found\n6 relocation entries copied\n");
  const Bytes& out = io.Get("PROG.EXE");
  const Bytes block = Block({{0x1000, {0, 2}}, {0x0000, {0, 2}}, {0x2000, {2, 0}}});
  // 8 bytes of head, 3 group heads of 4 and 6 offsets of 2.
  ASSERT_EQ(block.size(), 32u);
  ASSERT_EQ(out.size(), exe.size() + block.size());
  ExpectHeaderCopied(out, {});
  ExpectSize(out, size_t(image) + block.size());
  EXPECT_EQ(Slice(out, 28, size_t(image)), Slice(exe, 28, size_t(image)));
  EXPECT_EQ(Slice(out, size_t(image), size_t(image) + 32), block);
  EXPECT_EQ(Slice(out, size_t(image) + 32, out.size()), overlay);
  ExpectReplaced();
}

TEST_F(QuibexRewrite, IgnoreListLeavesSegmentsOutOfTheBlock) {
  struct Case {
    std::vector<std::string> args;
    Bytes block;
    const char* copied;
  };
  // Arguments after the name are hexadecimal segments, with or without 0x. When all three are
  // listed, the eight-byte head is still appended, with length 2 and no groups.
  const Case cases[] = {
      {{"PROG", "1000"}, Block({{0x0000, {0, 2}}, {0x2000, {2, 0}}}), "4"},
      {{"PROG", "0x2000", "0"}, Block({{0x1000, {0, 2}}}), "2"},
      {{"PROG", "0", "1000", "2000"}, Bytes{'E', 'N', 'D', 'P', 2, 0, 0, 0}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // The previous case left a rewritten PROG.EXE and a PROG.BAK behind, so each case starts from
    // the original again.
    io.files.clear();
    io.stdout_text.clear();
    io.Put("PROG.EXE", exe);
    ASSERT_EQ(Run(Build::Ignore, c.args), 0);
    // The newline in front pins the number to the start of a line.
    EXPECT_NE(io.stdout_text.find(std::string("\n") + c.copied + " relocation entries copied\n"), std::string::npos);
    const Bytes& out = io.Get("PROG.EXE");
    EXPECT_EQ(Slice(out, 28, size_t(image)), Slice(exe, 28, size_t(image)));
    EXPECT_EQ(Slice(out, size_t(image), size_t(image) + c.block.size()), c.block);
    EXPECT_EQ(Slice(out, size_t(image) + c.block.size(), out.size()), overlay);
    ExpectSize(out, size_t(image) + c.block.size());
    ExpectReplaced();
  }
}

// Here the listed segments stay in the relocation table and the others go to the block. Table
// order wins over argument order: for 2000 and 0 the kept entries still open with segment 0.
TEST_F(QuibexRewrite, KeepBuildRebuildsTheTableFromTheKeptSegments) {
  struct Case {
    std::vector<std::string> args;
    std::vector<RelocEntry> base;
    Bytes block;
  };
  const Case cases[] = {
      {{"PROG", "1000"}, {{0, 0x1000}, {2, 0x1000}}, Block({{0x0000, {0, 2}}, {0x2000, {2, 0}}})},
      {{"PROG"}, {}, Block({{0x1000, {0, 2}}, {0x0000, {0, 2}}, {0x2000, {2, 0}}})},
      {{"PROG", "2000", "0"}, {{0, 0}, {2, 0x2000}, {2, 0}, {0, 0x2000}}, Block({{0x1000, {0, 2}}})},
  };
  const size_t old_header = size_t(Word(exe, 8)) * 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "no list");
    io.files.clear();
    io.stdout_text.clear();
    io.Put("PROG.EXE", exe);
    ASSERT_EQ(Run(Build::Keep, c.args), 0);
    EXPECT_EQ(io.stdout_text, Head(Build::Keep) + "\n6 relocation entries found\n" +
                                  std::to_string(6 - c.base.size()) + " relocation entries copied\n" +
                                  std::to_string(c.base.size()) + " relocation entries in base table\n");
    const Bytes& out = io.Get("PROG.EXE");
    const size_t table_end = 28 + 4 * c.base.size();
    // Rounded up to whole paragraphs: two kept entries end at 36 and give 48, none end at 28 and
    // give 32.
    const size_t header = (table_end + 15) / 16 * 16;
    // The entry count at 6 and the header's paragraph count at 8 follow the new table, so they are
    // checked on their own.
    ExpectHeaderCopied(out, {6, 8});
    EXPECT_EQ(Word(out, 6), c.base.size());
    EXPECT_EQ(Word(out, 8), header / 16);
    EXPECT_EQ(TableOf(out).size(), c.base.size());
    for (size_t i = 0; i < c.base.size(); ++i) {
      EXPECT_EQ(TableOf(out)[i].offset, c.base[i].offset);
      EXPECT_EQ(TableOf(out)[i].segment, c.base[i].segment);
    }
    EXPECT_EQ(Slice(out, table_end, header), Bytes(header - table_end, 0)) << "zero fill";
    // The image without its header; it is compared at its new place, because the header size can
    // change with the table.
    const size_t module = size_t(image) - old_header;
    EXPECT_EQ(Slice(out, header, header + module), Slice(exe, old_header, size_t(image)));
    EXPECT_EQ(Slice(out, header + module, header + module + c.block.size()), c.block);
    EXPECT_EQ(Slice(out, header + module + c.block.size(), out.size()), overlay);
    ExpectSize(out, header + module + c.block.size());
    ExpectReplaced();
  }
}

TEST(QuibexKeepBuild, TableAtOffsetThirtyWithThreeKeptEntries) {
  RELOC_REQUIRE_FASM();
  Bytes exe = Segments(2, 3);
  ASSERT_FALSE(exe.empty());
  MoveTable(exe, 30);
  // Set after MoveTable, which zeroes the header from byte 28 on.
  exe[28] = 0xAB;  // header bytes before the table are copied as they are
  exe[29] = 0xCD;
  MemFileApi io;
  io.Put("P.EXE", exe);
  ASSERT_EQ(RunQuibex(Build::Keep, io, {"P", "0"}), 0);
  const Bytes& out = io.Get("P.EXE");
  EXPECT_EQ(Word(out, 8), 3);  // P = (30 + 12 + 15) / 16
  EXPECT_EQ(Word(out, 6), 3);
  EXPECT_EQ(Word(out, 24), 30);
  EXPECT_EQ(Slice(out, 28, 30), (Bytes{0xAB, 0xCD}));
  // Offset and segment words, low byte first: offsets 0, 2 and 4 in segment 0.
  EXPECT_EQ(Slice(out, 30, 42), (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0}));
  EXPECT_EQ(Slice(out, 42, 48), Bytes(6, 0));  // Z = 6
  const size_t old_header = size_t(Word(exe, 8)) * 16;
  EXPECT_EQ(Slice(out, 48, 48 + exe.size() - old_header), Slice(exe, old_header, exe.size()));
  // This input has no overlay, so the block runs to the end of the file.
  EXPECT_EQ(Slice(out, 48 + exe.size() - old_header, out.size()), Block({{0x1000, {0, 2, 4}}}));
}

TEST(QuibexBothBuilds, SizeOfWholePagesHasAFullLastPage) {
  RELOC_REQUIRE_FASM();
  const int32_t unpadded = ImageOf(Segments(1, 1));
  // One group with one offset: signature and length word, group count, group head, offset.
  const int32_t appended = 6 + 2 + 4 + 2;
  // The outer % 512 turns a padding of 512 into 0 when the size already fits. An unpadded 600
  // would give 614 % 512 = 102, so 410 bytes of padding and 1024 in all.
  const int pad = int((512 - (unpadded + appended) % 512) % 512);
  const Bytes exe = Segments(1, 1, pad);
  ASSERT_EQ(ImageOf(exe), unpadded + pad);
  MemFileApi io;
  io.Put("PROG.EXE", exe);
  ASSERT_EQ(RunQuibex(Build::Ignore, io, {"PROG"}), 0);
  const Bytes& out = io.Get("PROG.EXE");
  ASSERT_EQ(out.size() % 512, 0u);
  EXPECT_EQ(Word(out, 2), 0);
  EXPECT_EQ(Word(out, 4), out.size() / 512);
}

TEST(QuibexBothBuilds, NoRelocationEntriesWritesNothing) {
  RELOC_REQUIRE_FASM();
  const Bytes exe = Segments(1, 0);
  ASSERT_EQ(Word(exe, 6), 0);
  for (Build b : {Build::Ignore, Build::Keep}) {
    MemFileApi io;
    io.Put("PROG.EXE", exe);
    EXPECT_EQ(RunQuibex(b, io, {"PROG"}), 1);
    EXPECT_EQ(io.stdout_text, Head(b) + "\nNo relocation table entries present, QUIBEX aborted\n");
    // One file left means that neither a working file nor a backup stayed behind.
    EXPECT_EQ(io.files.size(), 1u);
    EXPECT_EQ(io.Get("PROG.EXE"), exe);
  }
}

TEST(QuibexBothBuilds, NamesAndBackup) {
  RELOC_REQUIRE_FASM();
  const Bytes exe = Segments(1, 2);
  struct Case {
    std::vector<std::string> args;
    std::string stdin_text;
    const char* file;
    bool old_backup;
  };
  // A name without an extension gets .EXE and a given extension is kept; the prompted name loses
  // its leading blanks and line end. The backup is PROG.BAK in each case.
  const Case cases[] = {
      {{"PROG"}, "", "PROG.EXE", false},
      {{"prog.com"}, "", "PROG.COM", true},  // an existing backup is replaced
      {{}, "  prog.com\r\n", "PROG.COM", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    MemFileApi io;
    io.stdin_text = c.stdin_text;
    io.Put(c.file, exe);
    // These bytes differ from exe, so the backup check below fails if the old file stays.
    if (c.old_backup) io.Put("PROG.BAK", {1, 2, 3});
    ASSERT_EQ(RunQuibex(Build::Ignore, io, c.args), 0);
    EXPECT_EQ(io.Get("PROG.BAK"), exe);
    // The block for one group of two offsets adds 16 bytes.
    EXPECT_EQ(io.Get(c.file).size(), exe.size() + 6 + 2 + 4 + 4);
    EXPECT_FALSE(io.Has("PROG.EX$"));
    const std::string prompt = c.args.empty() ? "\nEnter file name: " : "";
    EXPECT_EQ(io.stdout_text,
              Head(Build::Ignore) + prompt + "\n2 relocation entries found\n2 relocation entries copied\n");
  }
}

}  // namespace
}  // namespace reloc::testing
