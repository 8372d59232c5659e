// The help window in a native program on a booted PC: the program's image
// carries both key command tables behind their markers, its buffers come
// from the program heap inside its own memory block, and the test types keys through
// the harness and reads the screen as grids of characters and attributes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/core/routine_arena.h"
#include "pc/dos/dos.h"
#include "pc/program/exe_image.h"
#include "pc/program/program.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/text/cp437.h"
#include "screen/marker_table.h"
#include "viewer/help_window.h"
#include "viewer/tests/file_pc.h"
#include "viewer/tests/sample.h"

namespace viewer::testing {

struct HelpRun {
  pc::dos::ProgramContext& ctx;
  screen::Screen& screen;
  windows::WindowLibrary& lib;
  HelpUnit& help;
  pc::dos::ProgramHeap& heap;  // the program's own, which every buffer comes from
  // A line of results at the bottom row.
  void Say(const std::string& text) { screen.WriteAt(text, uint8_t(screen.state.Rows), 1, 0x07); }
};
using HelpBody = std::function<int(HelpRun&)>;

class HelpTestProgram : public pc::dos::NativeProgram {
 public:
  explicit HelpTestProgram(HelpBody body) : body_(std::move(body)) {}
  int Main(pc::dos::ProgramContext& ctx) override {
    const pc::FarPtr slots = *ctx.HeapAlloc(64);
    pc::RoutineArena arena(ctx.machine, slots, 64, "HELPTEST");
    screen::ProgramFarHeap heap(ctx.heap);
    screen::Screen s(ctx.machine, arena);
    s.StartScreen();
    s.heap = &heap;
    windows::WindowLibrary lib(s);
    if (!lib.StartWindows()) return 90;
    pc::Memory& mem = ctx.machine.mem();
    const auto help_keys = screen::FindMarkerTable(mem, ctx.image, ctx.image_bytes, kHelpKeyMarker);
    const auto pick_keys = screen::FindMarkerTable(mem, ctx.image, ctx.image_bytes, kPickKeyMarker);
    if (!help_keys || !pick_keys) return 91;
    HelpUnit help(s, lib, heap, *help_keys, *pick_keys);
    HelpRun run{ctx, s, lib, help, ctx.heap};
    const int code = body_(run);
    s.ExitScreen();
    return code;
  }

 private:
  HelpBody body_;
};

// Attributes of the test colours as letters: F frame, . text, T title,
// S selected cross-reference, X cross-reference, 1 2 3 highlights.
inline char AttrLetter(uint8_t a) {
  static const std::map<uint8_t, char> letters = {{0x1E, 'F'}, {0x17, '.'}, {0x1F, 'T'}, {0x70, 'S'},
                                                  {0x1B, 'X'}, {0x1C, '1'}, {0x1D, '2'}, {0x1A, '3'}};
  const auto it = letters.find(a);
  return it == letters.end() ? '?' : it->second;
}

class HelpProgramTest : public ::testing::Test {
 protected:
  static constexpr char kExe[] = "HELPTEST.EXE";

  void Install(HelpBody body, const std::vector<uint8_t>& help = CompileHelp(SampleSource())) {
    body_ = std::move(body);
    std::ofstream(drive_ / "HELP.HLP", std::ios::binary)
        .write(reinterpret_cast<const char*>(help.data()), std::streamsize(help.size()));
    pc::dos::ExeSpec exe;
    exe.program = "helptest";
    exe.data.assign(32, 0xAA);  // other initialised data around the tables
    const KeyArrayImage& keys = DefaultHelpKeyArray();
    exe.data.insert(exe.data.end(), keys.begin(), keys.end());
    exe.data.insert(exe.data.end(), 8, 0x55);
    const KeyArrayImage& pick = DefaultPickKeyArray();
    exe.data.insert(exe.data.end(), pick.begin(), pick.end());
    ASSERT_TRUE(pc::dos::WriteExecutable(drive_ / kExe, exe));
  }
  // Boots a PC with the program on C: and starts it; returns when the
  // program waits for a key or has ended.
  void Start(pc::Adapter adapter = pc::Adapter::Vga) {
    pc::PcConfig cfg;
    cfg.adapter = adapter;
    cfg.drives['C'].root = drive_;
    cfg.programs.Add("helptest", [this] { return std::make_shared<HelpTestProgram>(body_); });
    h_ = std::make_unique<pc::Harness>(cfg);
    h_->Boot([this](pc::Machine&) {
      result_ = h_->pc().Find<pc::dos::Dos>()->StartProgram(std::string("C:\\") + kExe, "");
    });
    ASSERT_NE(h_->state(), pc::GuestState::Faulted) << h_->fault();
  }
  void Type(std::string_view keys) {
    ASSERT_TRUE(h_->Type(keys)) << h_->error();
    ASSERT_NE(h_->state(), pc::GuestState::Faulted) << h_->fault();
  }
  // Rows `top`..`bottom` (1-based), columns `left`..`right`, as UTF-8.
  std::vector<std::string> Chars(int left, int top, int right, int bottom) {
    std::vector<std::string> rows;
    for (int r = top; r <= bottom; ++r) {
      std::string pc_text;
      for (int c = left; c <= right; ++c) pc_text.push_back(char(h_->Char(r - 1, c - 1)));
      rows.push_back(pc::cp437::ToUtf8(pc_text));
    }
    return rows;
  }
  std::vector<std::string> Attrs(int left, int top, int right, int bottom) {
    std::vector<std::string> rows;
    for (int r = top; r <= bottom; ++r) {
      std::string letters;
      for (int c = left; c <= right; ++c) letters.push_back(AttrLetter(h_->Attribute(r - 1, c - 1)));
      rows.push_back(letters);
    }
    return rows;
  }
  // The text of the window's cells in the selected cross-reference colour.
  std::string Selected(int left, int top, int right, int bottom) {
    std::string s;
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        if (h_->Attribute(r - 1, c - 1) == 0x70) s.push_back(char(h_->Char(r - 1, c - 1)));
    return s;
  }
  std::string LastRow() {
    std::string s = h_->Row(h_->Rows() - 1);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }

  const pc::TempDir temp_{"viewer_test"};
  const std::filesystem::path drive_ = temp_.path();
  HelpBody body_;
  std::unique_ptr<pc::Harness> h_;
  pc::dos::RunResult result_;
};

}  // namespace viewer::testing
