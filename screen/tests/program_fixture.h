// A native program bound to an executable on drive C: of a booted PC, for
// testing the library the way a program uses it: the test supplies the
// program's body and its initialised data, types keys through the harness
// and reads the screen.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/core/routine_arena.h"
#include "pc/dos/dos.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"
#include "pc/program/program.h"
#include "screen/screen.h"

namespace screen::testing {

// The running program: its DOS context, its exit path and the screen unit, started.
struct ProgramUnits {
  pc::dos::ProgramContext& ctx;
  Screen& screen;
  pc::RoutineArena& arena;
  ExitPath& exit;
};
using ProgramBody = std::function<int(ProgramUnits&)>;

class BodyProgram : public pc::dos::NativeProgram {
 public:
  explicit BodyProgram(ProgramBody body) : body_(std::move(body)) {}
  int Main(pc::dos::ProgramContext& ctx) override {
    const pc::FarPtr block = *ctx.HeapAlloc(128);
    pc::RoutineArena arena(ctx.machine, block, 128, "TEST");
    ExitPath exit(ctx.machine);
    Screen s(ctx.machine, arena, exit);
    s.StartScreen();
    ProgramUnits units{ctx, s, arena, exit};
    const int code = body_(units);
    exit.Exit(uint8_t(code));
    return code;
  }

 private:
  ProgramBody body_;
};

class ProgramTest : public ::testing::Test {
 protected:
  static constexpr char kFile[] = "TEST.EXE";

  void Install(ProgramBody body, std::vector<uint8_t> data = {}) {
    body_ = std::move(body);
    pc::dos::ExeSpec exe;
    exe.program = "screentest";
    exe.data = std::move(data);
    ASSERT_TRUE(pc::dos::WriteExecutable(drive_ / kFile, exe));
  }
  // Boots a PC with the program on C:, starts it and types `keys`; the
  // program has ended when this returns.
  void Run(pc::Adapter adapter, std::string_view keys) {
    pc::PcConfig cfg;
    cfg.adapter = adapter;
    cfg.drives['C'].root = drive_;
    cfg.programs.Add("screentest", [this] { return std::make_shared<BodyProgram>(body_); });
    h_ = std::make_unique<pc::Harness>(cfg);
    h_->Boot([this](pc::Machine&) {
      result_ = h_->pc().Find<pc::dos::Dos>()->StartProgram("C:\\TEST.EXE", "");
    });
    if (!keys.empty()) {
      ASSERT_TRUE(h_->Type(keys)) << h_->error();
    }
    ASSERT_EQ(h_->state(), pc::GuestState::Off) << h_->fault();
  }
  // Cells of a row as bytes (code page 437).
  std::string Row(int row, int from, int count) {
    std::string s;
    for (int c = from; c < from + count; ++c) s.push_back(char(h_->Char(row, c)));
    return s;
  }

  pc::TempDir drive_dir_{"screen_test"};
  const std::filesystem::path drive_ = drive_dir_.path();
  ProgramBody body_;
  std::unique_ptr<pc::Harness> h_;
  pc::dos::RunResult result_;
};

}  // namespace screen::testing
