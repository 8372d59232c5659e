// The INT 21h FileApi: a console program's file and console calls in the PC model.
#include "pc/dosapi/dos_file_api.h"
#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using dosapi::DosFileApi;
using dosapi::Handle;
using dosapi::OpenMode;
using dosapi::SeekFrom;

using FileApiInPc = DosFixture;

// The program body runs inside the model while the host side drives it. It is still waiting in
// ReadKey when Run returns, so the captured locals must outlive that call, and TypeText has to
// come before the final checks.
TEST_F(FileApiInPc, FilesAndConsoleThroughInt21) {
  WriteFile(drive.path() / "Input.Txt", std::string(10000, 'x') + "end");
  std::string big_tail, dir, renamed_data;
  DosError missing = DosError::None, deleted = DosError::None;
  uint32_t size = 0;
  uint16_t attr = 0, got = 0;
  uint8_t drv = 0;
  std::vector<uint8_t> key_bytes;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    // With 0x200 (512) bytes of buffer, the 10003-byte file needs at least 20 transfers in each
    // direction.
    DosFileApi api(ctx, 0x200);  // small buffer: reads and writes go in pieces
    Handle h = 0;
    EXPECT_EQ(api.Open("input.txt", OpenMode::Read, h), DosError::None);
    std::vector<uint8_t> all(20000);
    EXPECT_EQ(api.Read(h, all, got), DosError::None);
    // Asking for 20000 bytes yields 10003, so these are bytes 10000 to 10002. They read "end" only
    // if the pieces were joined in order and the short last one was kept.
    big_tail.assign(all.begin() + got - 3, all.begin() + got);
    api.Seek(h, 0, SeekFrom::End, size);
    api.Close(h);
    Handle o = 0;
    EXPECT_EQ(api.Create("OUT.BIN", o), DosError::None);
    uint16_t put = 0;
    EXPECT_EQ(api.Write(o, std::span<const uint8_t>(all.data(), got), put), DosError::None);
    EXPECT_EQ(put, got);
    api.Close(o);
    EXPECT_EQ(api.Rename("OUT.BIN", "NEW.BIN"), DosError::None);
    api.GetAttributes("NEW.BIN", attr);
    missing = api.Open("OUT.BIN", OpenMode::Read, o);
    deleted = api.Delete("NEW.BIN");
    api.CurrentDirectory(0, dir);
    drv = api.CurrentDrive();
    api.WriteStdout("hello\r\n");
    // Enter is typed as a lone CR, but line input hands back CR and LF. The loop therefore stops
    // at the LF; stopping at the CR would miss the last byte expected below.
    while (auto k = api.ReadKey()) {
      key_bytes.push_back(*k);
      if (*k == '\n') break;
    }
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  TypeText("ok\r");
  EXPECT_EQ(got, 10003);
  EXPECT_EQ(big_tail, "end");
  EXPECT_EQ(size, 10003u);
  EXPECT_EQ(attr & 0x20, 0x20);
  EXPECT_EQ(missing, DosError::FileNotFound);
  EXPECT_EQ(deleted, DosError::None);
  EXPECT_FALSE(fs::exists(drive.path() / "NEW.BIN"));
  EXPECT_EQ(dir, "");
  // Drives count from zero here, so 2 is C:.
  EXPECT_EQ(drv, 2);
  EXPECT_EQ(std::string(key_bytes.begin(), key_bytes.end()), "ok\r\n");
  EXPECT_EQ(screen, "hello\r\nok\r\n");
}

// A name longer than DOS takes is refused as DOS refuses it, never cut to a
// shorter name that may lead somewhere else.
TEST_F(FileApiInPc, ANameTooLongForDosIsRefusedNotCut) {
  fs::create_directory(drive.path() / "D");
  WriteFile(drive.path() / "D" / "OLD.TXT", "old");
  std::string dots;
  for (int i = 0; i < 60; ++i) dots += ".\\";
  // The lengths are 3 for "\D\", 120 for sixty ".\" and 4 for "NEWF", 127 in all. Each ".\" stays
  // in D, so p128 cut by one character would name D\NEWF exactly.
  const std::string p127 = "\\D\\" + dots + "NEWF", p128 = p127 + "X";
  ASSERT_EQ(p127.size(), 127u);
  std::vector<DosError> results;
  // Starts as true so that the check below fails if the program never gets as far as setting it.
  bool cut_name_made = true;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    DosFileApi api(ctx, 0x200);
    Handle h = 0;
    uint16_t attr = 0;
    // The braces evaluate in order, and Rename is tried with the long name on either side, since
    // both arguments have to be checked.
    results = {api.Create(p128, h),
               api.Open(p128, OpenMode::Read, h),
               api.Delete(p128),
               api.GetAttributes(p128, attr),
               api.Rename("\\D\\OLD.TXT", p128),
               api.Rename(p128, "\\D\\OLD.TXT")};
    // Looked up before the next line, which creates this very file through the 127-character name.
    cut_name_made = fs::exists(drive.path() / "D" / "NEWF");
    if (api.Create(p127, h) == DosError::None) api.Close(h);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], DosError::PathNotFound) << i;
  EXPECT_FALSE(cut_name_made);
  EXPECT_TRUE(fs::exists(drive.path() / "D" / "NEWF"));  // 127 characters are fine
  // The two entries are OLD.TXT and NEWF; a third would mean that a refused call had still left
  // something behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(drive.path() / "D"), fs::directory_iterator()), 2);
  EXPECT_EQ(ReadFile(drive.path() / "D" / "OLD.TXT"), "old");
}

}  // namespace
}  // namespace pc::dos::testing
