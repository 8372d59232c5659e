/*
 * Checks the path helpers against literal DOS paths. Splitting and slash handling are plain string
 * cases, while AbsolutePath gets its directories from a callback, here backed by a map and a log
 * of the drives asked for, so no real drive is touched.
 */
#include "screen/paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace screen {
namespace {

TEST(PathsTest, TakingPathsApart) {
  struct Case { std::string path, file, dir; };
  // The directory keeps its final backslash only for a root: without it, "C:\" would turn into
  // "C:", the current directory of the drive.
  const std::vector<Case> cases = {
      {"C:\\DOS\\FORMAT.COM", "FORMAT.COM", "C:\\DOS"},
      {"C:\\FORMAT.COM", "FORMAT.COM", "C:\\"},
      {"C:FORMAT.COM", "FORMAT.COM", "C:"},
      {"A:README", "README", "A:"},
      {"README", "README", ""},
      {"\\X", "X", "\\"},
      {"C:\\DOS\\", "", "C:\\DOS"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNamePart(c.path), c.file) << c.path;
    EXPECT_EQ(DirectoryPart(c.path), c.dir) << c.path;
  }
  EXPECT_EQ(FileNamePart(std::string(70, 'N')).size(), 64u);
}

TEST(PathsTest, EnsureTrailingSlash) {
  EXPECT_EQ(EnsureTrailingSlash(""), "");
  EXPECT_EQ(EnsureTrailingSlash("C:"), "C:");
  EXPECT_EQ(EnsureTrailingSlash("C:\\"), "C:\\");
  EXPECT_EQ(EnsureTrailingSlash("C:\\DOS"), "C:\\DOS\\");
}

TEST(PathsTest, AbsolutePathFillsInDriveAndDirectory) {
  std::vector<uint8_t> asked;
  const std::map<uint8_t, std::string> dirs = {{0, "C:\\WORK"}, {3, "C:\\WORK"}, {4, "D:\\"}};
  CurrentDirFn fn = [&](uint8_t drive) {
    asked.push_back(drive);
    auto it = dirs.find(drive);
    return it == dirs.end() ? std::string("?:\\") : it->second;
  };
  struct Case { std::string name, full; };
  const std::vector<Case> cases = {
      {"X.TXT", "C:\\WORK\\X.TXT"},
      {"\\X.TXT", "C:\\X.TXT"},
      {"D:X.TXT", "D:\\X.TXT"},
      {"d:x.txt", "D:\\x.txt"},  // drive letter looked up in upper case, name keeps its case
      {"D:\\X.TXT", "D:\\X.TXT"},
      {"..\\X", "C:\\WORK\\..\\X"},
  };
  for (const Case& c : cases) EXPECT_EQ(AbsolutePath(c.name, fn), c.full) << c.name;
  // One lookup for each name that lacks a drive or a directory, with 0 for the current drive and 4
  // for D:. "D:\X.TXT" has both and asks nothing. Later calls add to the log too, so this check
  // comes before them.
  EXPECT_EQ(asked, (std::vector<uint8_t>{0, 0, 4, 4, 0}));
  EXPECT_EQ(AbsolutePath(std::string(250, 'N'), fn).size(), 255u);
  // After "D:" at most 100 characters of the name are taken.
  EXPECT_EQ(AbsolutePath("D:" + std::string(150, 'N'), fn), "D:\\" + std::string(100, 'N'));
}

}  // namespace
}  // namespace screen
