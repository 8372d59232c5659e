// Bad input and failing DOS calls: the failure line, exit code 1, and the
// input left exactly as it was under its own name.
#include <gtest/gtest.h>

#include <functional>

#include "reloc/quibex.h"
#include "reloc/tests/sample_kit.h"

namespace reloc::testing {
namespace {

using pc::dosapi::DosError;
using Op = MemFileApi::Op;

// Gives each test a fresh executable with one segment and two relocations, followed by three
// overlay bytes behind the load image.
class QuibexFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    RELOC_REQUIRE_FASM();
    exe = Segments(1, 2);
    ASSERT_FALSE(exe.empty());
    // The overlay makes the run read the input a fourth time, which the fault table further down
    // relies on.
    exe.insert(exe.end(), {'O', 'V', 'L'});
  }
  Bytes exe;
};

TEST_F(QuibexFailure, BadInputIsRefusedInBothBuilds) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
    const char* text;
  };
  // The words changed here are header fields: offset 4 holds the page count, 6 the number of
  // relocation entries and 24 the position of their table. One page more claims 512 further bytes,
  // which the three overlay bytes cannot supply. The entry count (size - 28) / 4 + 1 is one more
  // than could fit even if the table began right behind the 28-byte header.
  const Case cases[] = {
      {"a text file", [](Bytes& b) { b.assign(40, 'x'); }, "Not an EXE file"},
      {"signature reversed", [](Bytes& b) { b[0] = 'Z', b[1] = 'M'; }, "Not an EXE file"},
      {"shorter than the header", [](Bytes& b) { b.resize(27); }, "Header read error"},
      {"table behind the file", [](Bytes& b) { SetWord(b, 24, uint16_t(b.size() + 100)); }, "Input file read error"},
      {"table running past the end", [](Bytes& b) { SetWord(b, 6, uint16_t((b.size() - 28) / 4 + 1)); },
       "Input file read error"},
      {"table inside the fixed header", [](Bytes& b) { SetWord(b, 24, 20); }, "Not an EXE file"},
      {"image larger than the file", [](Bytes& b) { SetWord(b, 4, uint16_t(Word(b, 4) + 1)); },
       "Input file read byte count error"},
  };
  for (Build build : {Build::Ignore, Build::Keep}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Each case spoils its own copy, which then serves as the reference for the untouched input.
      Bytes input = exe;
      c.spoil(input);
      MemFileApi io;
      io.Put("PROG.EXE", input);
      EXPECT_EQ(RunQuibex(build, io, {"PROG"}), 1);
      EXPECT_TRUE(EndsWith(io.stdout_text, Fails(c.text))) << io.stdout_text;
      EXPECT_EQ(io.files.size(), 1u) << "nothing but the input";
      EXPECT_EQ(io.Get("PROG.EXE"), input);
      EXPECT_EQ(io.open_handles(), 0);
    }
  }
}

// An image of 65535 full pages has no room for the block in the page count;
// the rewrite is refused rather than written with a wrapped count.
TEST_F(QuibexFailure, NewSizePastTheLargestPageCountIsRefused) {
  constexpr int32_t kLargest = 0xFFFF * 512;
  // The padding is the gap between a small sample's image and 65535 * 512 = 33553920 bytes, and
  // the assertion after it confirms that the last page is exactly full. A block of even a few
  // bytes would need page 65536, a count that wraps to 0 in a 16-bit word.
  const Bytes exe_full = Segments(1, 1, kLargest - ImageOf(Segments(1, 1)));
  ASSERT_EQ(ImageOf(exe_full), kLargest);
  for (Build build : {Build::Ignore, Build::Keep}) {
    MemFileApi io;
    io.Put("BIG.EXE", exe_full);
    EXPECT_EQ(RunQuibex(build, io, {"BIG"}), 1);
    EXPECT_TRUE(EndsWith(io.stdout_text, Fails("Output file write error"))) << io.stdout_text;
    EXPECT_EQ(io.files.size(), 1u) << "nothing but the input";
    EXPECT_EQ(io.Get("BIG.EXE"), exe_full);
  }
}

TEST_F(QuibexFailure, MissingFile) {
  MemFileApi io;
  EXPECT_EQ(RunQuibex(Build::Ignore, io, {"NONE"}), 1);
  // The whole output is compared, so nothing may be printed between the opening lines and the
  // failure.
  EXPECT_EQ(io.stdout_text, Head(Build::Ignore) + Fails("Input file open error"));
  EXPECT_TRUE(io.files.empty());
}

TEST_F(QuibexFailure, EveryFailingCallHasItsMessage) {
  struct Case {
    Build build;
    MemFileApi::Fault fault;
    const char* text;  // nullptr: the run succeeds
  };
  const DosError denied = DosError::AccessDenied, none = DosError::None;
  // A fault names the call, the file, how many matching calls pass first, the error returned and
  // by how many bytes the transfer falls short. Reads 0 to 3 of the input fetch the header, the
  // table, the image and the overlay; the table has two entries, or 8 bytes, so a shortfall of 4
  // loses one entry. A failed backup deletion stops the run for AccessDenied but is tolerated for
  // PathNotFound and InvalidDrive.
  const Case cases[] = {
      {Build::Ignore, {Op::Open, "PROG.EXE", 0, denied, 0}, "Input file open error"},
      {Build::Ignore, {Op::Read, "PROG.EXE", 0, denied, 0}, "Header read error"},
      {Build::Ignore, {Op::Read, "PROG.EXE", 0, none, 1}, "Header read error"},
      {Build::Ignore, {Op::Seek, "PROG.EXE", 0, denied, 0}, "File seek error"},
      {Build::Ignore, {Op::Read, "PROG.EXE", 1, none, 4}, "Input file read error"},
      {Build::Ignore, {Op::Create, "PROG.EX$", 0, denied, 0}, "Output file open error"},
      {Build::Ignore, {Op::Seek, "PROG.EXE", 1, denied, 0}, "File seek error"},
      {Build::Ignore, {Op::Seek, "PROG.EXE", 2, denied, 0}, "File seek error"},
      {Build::Ignore, {Op::Read, "PROG.EXE", 2, denied, 0}, "Input file read error"},
      {Build::Ignore, {Op::Read, "PROG.EXE", 2, none, 1}, "Input file read byte count error"},
      {Build::Ignore, {Op::Read, "PROG.EXE", 3, none, 3}, "Input file read error"},  // the overlay copy reads 0
      {Build::Ignore, {Op::Write, "PROG.EX$", 0, none, 1}, "Output file write error"},  // the header
      {Build::Ignore, {Op::Write, "PROG.EX$", 1, denied, 0}, "Output file write error"},
      {Build::Ignore, {Op::Write, "PROG.EX$", 1, none, 1}, "Output file write byte count error"},
      {Build::Ignore, {Op::Write, "PROG.EX$", 2, none, 1}, "Output file write byte count error"},  // "ENDP"
      {Build::Keep, {Op::Write, "PROG.EX$", 1, none, 1}, "Output file write byte count error"},  // zero fill
      {Build::Ignore, {Op::Close, "PROG.EXE", 0, denied, 0}, "Input file close error"},
      {Build::Ignore, {Op::Close, "PROG.EX$", 0, denied, 0}, "Output file close error"},
      {Build::Ignore, {Op::Delete, "PROG.BAK", 0, denied, 0}, "Backup file deletion error"},
      {Build::Ignore, {Op::Delete, "PROG.BAK", 0, DosError::PathNotFound, 0}, nullptr},
      {Build::Ignore, {Op::Delete, "PROG.BAK", 0, DosError::InvalidDrive, 0}, nullptr},
      {Build::Ignore, {Op::Rename, "PROG.EXE", 0, denied, 0}, "Old EXE file rename error"},
      {Build::Keep, {Op::Rename, "PROG.EX$", 0, denied, 0}, "New EXE file rename error"},
  };
  // A host tool reports on standard error and leaves the folder as it was;
  // the DOS program leaves the temporary file and a done first rename.
  for (const bool host : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (host ? "host " : "DOS ") << "op " << int(c.fault.op) << " on "
                                      << c.fault.name << " #" << c.fault.skip << (c.text ? c.text : ""));
    // A new file system for each case keeps a fault or a renamed file from affecting the next one.
    MemFileApi io;
    io.host = host;
    io.Put("PROG.EXE", exe);
    io.fault = c.fault;
    const int code = RunQuibex(c.build, io, {"PROG"});
    // Checked before the outcome is looked at, so it also covers the runs in which a close call
    // itself fails.
    EXPECT_EQ(io.open_handles(), 0);
    if (!c.text) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(io.Get("PROG.BAK"), exe);
      continue;
    }
    EXPECT_EQ(code, 1);
    const std::string& reports = host ? io.stderr_text : io.stdout_text;
    EXPECT_TRUE(EndsWith(reports, Fails(c.text))) << reports;
    if (host) {
      // This includes the failed second rename, where the finished first rename has to be undone
      // for the input to be back under its own name.
      EXPECT_EQ(io.files.size(), 1u) << "nothing but the input";
      EXPECT_EQ(io.Get("PROG.EXE"), exe);
      continue;
    }
    // By then the input already carries its backup name, so PROG.EXE does not exist; the other
    // failures in the table strike before the input has been renamed.
    if (c.fault.name == "PROG.EX$" && c.fault.op == Op::Rename) {
      EXPECT_EQ(io.Get("PROG.BAK"), exe);  // the first rename was done
      EXPECT_FALSE(io.Has("PROG.EXE"));
    } else {
      EXPECT_EQ(io.Get("PROG.EXE"), exe);
      EXPECT_FALSE(io.Has("PROG.BAK"));
    }
  }
}

TEST_F(QuibexFailure, TemporaryOrBackupNameEqualToTheInputIsRefused) {
  struct Case {
    const char* name;
    const char* text;
  };
  // Creating the temporary file would destroy an input of the same name, and deleting the old
  // backup would remove it. The mixed-case names show that the comparison ignores case, as DOS
  // does: prog.ex$ yields the temporary name prog.EX$.
  const Case cases[] = {
      {"PROG.EX$", "Output file open error"},
      {"prog.ex$", "Output file open error"},
      {"PROG.BAK", "Backup file deletion error"},
      {"Prog.Bak", "Backup file deletion error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemFileApi io;
    io.Put(c.name, exe);
    EXPECT_EQ(RunQuibex(Build::Ignore, io, {c.name}), 1);
    EXPECT_TRUE(EndsWith(io.stdout_text, Fails(c.text)));
    EXPECT_EQ(io.files.size(), 1u);
    EXPECT_EQ(io.Get(c.name), exe);
  }
}

}  // namespace
}  // namespace reloc::testing
