// A PC with the command interpreter on a temporary drive C:, for tests that
// type at its prompt and read the screen and the drive back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"
#include "pc/program/program.h"
#include "shell/program.h"

namespace shell::testing {

namespace fs = std::filesystem;

// RETCODE n: ends with exit code n.
class RetCode : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override { return std::atoi(ctx.command_tail.c_str()); }
};

// GETKEY: reads a key with function 08h (Ctrl-C checked) and ends with its code.
class GetKey : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Regs q = ctx.regs;
    q.ax = 0x0800;
    ctx.machine.Int(0x21, q);
    return q.al();
  }
};

// STAY: stays resident with 512 bytes kept (function 31h); a test writes
// its STAY.EXE where it needs one.
class Stay : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Regs q = ctx.regs;
    q.ax = 0x3100;
    q.dx = 0x20;
    ctx.machine.Int(0x21, q);
    return 1;  // not reached
  }
};

struct ShellPc {
  pc::TempDir drive{"shell_test"};
  const fs::path dir = drive.path();
  std::unique_ptr<pc::Harness> h;

  explicit ShellPc(const std::function<void(pc::PcConfig&)>& adjust = {}) {
    fs::create_directories(dir / "SUB");
    pc::PcConfig cfg;
    cfg.drives['C'] = pc::DriveConfig{dir};
    AddToCatalog(cfg.programs);
    cfg.programs.Add("RETCODE", [] { return std::make_shared<RetCode>(); });
    cfg.programs.Add("GETKEY", [] { return std::make_shared<GetKey>(); });
    cfg.programs.Add("STAY", [] { return std::make_shared<Stay>(); });
    if (adjust) adjust(cfg);
    for (const auto& [file, program] : {std::pair{"COMMAND.COM", "COMMAND"}, {"SUB/RETCODE.EXE", "RETCODE"}, {"GETKEY.EXE", "GETKEY"}}) {
      pc::dos::ExeSpec exe;
      exe.program = program;
      EXPECT_TRUE(pc::dos::WriteExecutable(dir / file, exe));
    }
    h = std::make_unique<pc::Harness>(cfg);
    h->Boot();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Types keys and expects the PC to wait for more; the screen as text.
  std::string Type(std::string_view keys) {
    EXPECT_TRUE(h->Type(keys)) << h->error();
    EXPECT_EQ(h->state(), pc::GuestState::Idle) << h->fault();
    return h->Text();
  }
  // The screen rows from the top to the cursor's row, trailing blanks cut.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    const int last = h->Cursor().row;
    for (int r = 0; r <= last; ++r) {
      std::string line = h->Row(r);
      line.erase(line.find_last_not_of(' ') + 1);
      out.push_back(line);
    }
    return out;
  }
  // The last n rows up to the cursor's row.
  std::vector<std::string> Last(size_t n) {
    std::vector<std::string> all = Rows();
    if (all.size() > n) all.erase(all.begin(), all.end() - long(n));
    return all;
  }
  // Clears the screen first, so Rows() shows only what follows.
  std::vector<std::string> Run(std::string_view keys) {
    Type("CLS<Enter>");
    Type(keys);
    return Rows();
  }
};

using Lines = std::vector<std::string>;

}  // namespace shell::testing
