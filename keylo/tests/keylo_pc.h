// A PC with the command interpreter and KEYLO.EXE on drive C:, for testing
// KEYLO the way a person uses it: typed at the prompt, popped up over other
// programs, started a second time. Screens are compared as grids of
// characters and attributes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "keylo/program.h"
#include "pc/dos/dos.h"
#include "pc/program/exe_image.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "shell/program.h"

namespace keylo::testing {

namespace fs = std::filesystem;

// Every cell of the screen: character and attribute.
struct Grid {
  int rows = 0, columns = 0;
  std::vector<uint8_t> chars, attrs;
  uint8_t Char(int row, int column) const { return chars[size_t(row * columns + column)]; }
  uint8_t Attr(int row, int column) const { return attrs[size_t(row * columns + column)]; }
  // Row `row` (0-based) as code page 437 bytes.
  std::string Text(int row) const {
    return std::string(chars.begin() + row * columns, chars.begin() + (row + 1) * columns);
  }
  std::string Attrs(int row) const {
    return std::string(attrs.begin() + row * columns, attrs.begin() + (row + 1) * columns);
  }
  // Writes text in one attribute at a 0-based place.
  void Put(int row, int column, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      chars[size_t(row * columns + column) + i] = uint8_t(text[i]);
      attrs[size_t(row * columns + column) + i] = attr;
    }
  }
  void Paint(int row, int column, int count, uint8_t attr) {
    for (int i = 0; i < count; ++i) attrs[size_t(row * columns + column + i)] = attr;
  }
  friend bool operator==(const Grid&, const Grid&) = default;
};

// The rows of two grids that differ, for failure messages.
std::string GridDiff(const Grid& want, const Grid& got);

// Small programs the tests start at the prompt:
//   HOOKER nn     a resident program that takes over vector nn (hex) and chains
//                 on: a program loaded after KEYLO
//   FINDEXE name  the DOS utility unit's FindExecutable: "found NAME" or "not found NAME"
//   KCALL         finds KEYLO through the module query and calls its service
//                 entry with requests 3, 3, 4, 5, 6 ("dir" on F1), 5, 6 (empty
//                 text, F2) and 42h, one line each: "nn AL=xx same|changed"
//   DESKTOP [P]   a resident program whose timer handler looks like the old
//                 desktop program's (P: with the jump that can be patched)
//   MODE40        reads one key in the 40-column text mode
void AddHooker(pc::dos::ProgramCatalog& catalog);

class KeyloPc {
 public:
  explicit KeyloPc(pc::Adapter adapter = pc::Adapter::Vga, int rows = 25);
  ~KeyloPc();

  // Writes KEYLO.EXE onto C: (again); `patch` may change its bytes first.
  void WriteKeylo(const std::function<void(std::vector<uint8_t>&)>& patch = {});
  void Boot();
  // Types keys and runs until the PC is idle again; false on a bad script or a fault.
  bool Type(std::string_view keys);
  Grid Screen();
  std::string Text() { return h->Text(); }
  // The rows of the screen as text with trailing blanks removed.
  std::string Row(int row);
  uint8_t LastExitCode();
  std::vector<uint8_t> File(const std::string& name);
  const pc::TempDir temp{"keylo_test"};
  const fs::path drive = temp.path();

  pc::PcConfig config;
  std::unique_ptr<pc::Harness> h;
  std::shared_ptr<KeyloProgram> last_keylo;
};

}  // namespace keylo::testing
