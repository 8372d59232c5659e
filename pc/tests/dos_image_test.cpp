// Executable images of native programs: what the writer puts in the MZ
// file, that the binding survives a rewrite that grows the load image, and
// that a real DOS runs the stub (the image the build wrote, under DOSBox).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc/abi/little_endian.h"
#include "pc/dos/test_image_data.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;

using abi::Get16;

TEST(ExeImage, WriterMakesALoadableImageWithDataStubAndBinding) {
  ExeSpec exe;
  exe.program = "KEYLO";
  exe.data = {'c', 'f', 'g', 1, 2, 3};
  exe.stack_bytes = 0x400;
  const std::vector<uint8_t> f = BuildExecutable(exe);
  LoadImage img;
  ASSERT_EQ(ParseImage(f, true, img), DosError::None);
  EXPECT_TRUE(img.exe);
  EXPECT_EQ(img.binding, "KEYLO");
  EXPECT_EQ(std::memcmp(f.data() + img.module_offset, exe.data.data(), exe.data.size()), 0);
  // The stub sits behind the data, paragraph aligned, and starts the program.
  EXPECT_EQ(img.cs, 1);
  EXPECT_EQ(img.ip, 0);
  EXPECT_EQ(f[img.module_offset + 16], 0x0E);  // push cs
  EXPECT_GE(img.min_extra, 0x400 / 16);
  EXPECT_EQ(img.ss, img.cs);
  EXPECT_GT(img.sp, 0x400);
  const std::string text(f.begin(), f.end());
  EXPECT_NE(text.find(std::string(kStubMessage) + "\r\n$"), std::string::npos);
  // The header's size fields cover header and module, nothing more.
  const uint32_t image = uint32_t(Get16(f, 4)) * 512 - (Get16(f, 2) ? 512 - Get16(f, 2) : 0);
  EXPECT_EQ(image, img.module_offset + img.module_bytes);
}

TEST(ExeImage, BindingSurvivesABlockAppendedToTheLoadImage) {
  ExeSpec exe;
  exe.program = "QUIBEXED";
  std::vector<uint8_t> f = BuildExecutable(exe);
  LoadImage before;
  ASSERT_EQ(ParseImage(f, true, before), DosError::None);
  // Append an 8-byte block behind the load image and grow the size fields,
  // as a relocation tool does; data behind the image follows unchanged.
  const uint32_t image = before.module_offset + before.module_bytes;
  const uint8_t block[8] = {'E', 'N', 'D', 'P', 2, 0, 0, 0};
  f.insert(f.begin() + image, std::begin(block), std::end(block));
  const uint32_t grown = image + 8;
  f[2] = uint8_t(grown % 512);
  f[3] = uint8_t((grown % 512) >> 8);
  f[4] = uint8_t((grown + 511) / 512);
  f[5] = uint8_t(((grown + 511) / 512) >> 8);
  LoadImage after;
  ASSERT_EQ(ParseImage(f, true, after), DosError::None);
  EXPECT_EQ(after.module_bytes, before.module_bytes + 8);
  EXPECT_EQ(after.binding, "QUIBEXED");
}

TEST(ExeImage, BuildWritesDriveImagesThatARealDosRuns) {
  const fs::path exe = fs::path(DOSPC_TEST_IMAGE_DIR) / "DOSTEST.EXE";
  ASSERT_TRUE(fs::exists(exe)) << exe;
  {
    std::ifstream in(exe, std::ios::binary);
    const std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LoadImage img;
    ASSERT_EQ(ParseImage(f, true, img), DosError::None);
    EXPECT_EQ(img.binding, "DOSTEST");
    const std::vector<uint8_t> data = TestImageData();
    ASSERT_GE(f.size(), img.module_offset + data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), f.begin() + img.module_offset));
  }
  if (std::system("command -v dosbox > /dev/null 2>&1") != 0) GTEST_SKIP() << "dosbox is not installed";
  const pc::TempDir temp("dosbox");
  const fs::path dir = temp.path();
  fs::create_directories(dir / "c");
  fs::copy_file(exe, dir / "c" / "DOSTEST.EXE");
  {
    std::ofstream bat(dir / "c" / "RUN.BAT", std::ios::binary);
    bat << "@ECHO OFF\r\nDOSTEST.EXE > OUT.TXT\r\nIF ERRORLEVEL 2 GOTO OTHER\r\n"
           "IF ERRORLEVEL 1 GOTO ONE\r\nECHO ZERO> CODE.TXT\r\nGOTO END\r\n:ONE\r\n"
           "ECHO ONE> CODE.TXT\r\nGOTO END\r\n:OTHER\r\nECHO OTHER> CODE.TXT\r\n:END\r\nEXIT\r\n";
    std::ofstream conf(dir / "dosbox.conf");
    conf << "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n";
  }
  const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                          "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf dosbox.conf"
                          " -c 'mount c \"" + (dir / "c").string() + "\"' -c c: -c RUN.BAT > log.txt 2>&1";
  std::system(cmd.c_str());
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read(dir / "c" / "OUT.TXT"), std::string(kStubMessage) + "\r\n");
  EXPECT_EQ(read(dir / "c" / "CODE.TXT"), "ONE\r\n");
}

}  // namespace
}  // namespace pc::dos
