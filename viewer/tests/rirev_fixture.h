// RIREV on a booted PC: the program, the command interpreter and two help
// files (HELP.HLP and the default BWRK.HLP, both the viewer's sample) on
// drive C:. A run either starts RIREV straight from the boot (its exit code
// is kept) or types at the DOS prompt.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/devices/speaker.h"
#include "pc/dos/dos.h"
#include "pc/program/exe_image.h"
#include "pc/program/program_catalog.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/text/cp437.h"
#include "shell/program.h"
#include "viewer/rirev_program.h"
#include "viewer/tests/sample.h"

namespace viewer::testing {

class RirevTest : public ::testing::Test {
 protected:
  RirevTest() {
    shell::AddToCatalog(cfg_.programs);
    AddToCatalog(cfg_.programs);
    cfg_.drives['C'].root = drive_;
    EXPECT_TRUE(pc::dos::WriteProgramImage(cfg_.programs, "RIREV", (drive_ / "RIREV.EXE").string()));
    EXPECT_TRUE(pc::dos::WriteProgramImage(cfg_.programs, "COMMAND", (drive_ / "COMMAND.COM").string()));
    const std::vector<uint8_t> help = CompileHelp(SampleSource());
    for (const char* name : {"HELP.HLP", "BWRK.HLP"}) WriteFile(name, help);
  }
  void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(drive_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // RIREV started at boot with `tail`; returns when it ended or waits for a key.
  void Run(const std::string& tail) {
    h_ = std::make_unique<pc::Harness>(cfg_);
    h_->Boot([this, tail](pc::Machine&) {
      result_ = h_->pc().Find<pc::dos::Dos>()->StartProgram("C:\\RIREV.EXE", tail);
    });
    ASSERT_NE(h_->state(), pc::GuestState::Faulted) << h_->fault();
  }
  // The command interpreter at its prompt.
  void Boot() {
    h_ = std::make_unique<pc::Harness>(cfg_);
    h_->Boot();
    ASSERT_NE(h_->state(), pc::GuestState::Faulted) << h_->fault();
  }
  void Type(std::string_view keys) {
    ASSERT_TRUE(h_->Type(keys)) << h_->error();
    ASSERT_NE(h_->state(), pc::GuestState::Faulted) << h_->fault();
  }
  std::string Row(int row) {  // 1-based, trailing blanks cut
    std::string s = h_->Row(row - 1);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // Rows `from`..`to` (1-based) as text, trailing blanks cut.
  std::vector<std::string> Rows(int from, int to) {
    std::vector<std::string> rows;
    for (int r = from; r <= to; ++r) rows.push_back(Row(r));
    return rows;
  }
  // Rows `top`..`bottom`, columns `left`..`right` (1-based) as UTF-8.
  std::vector<std::string> Chars(int left, int top, int right, int bottom) {
    std::vector<std::string> rows;
    for (int r = top; r <= bottom; ++r) {
      std::string text;
      for (int c = left; c <= right; ++c) text.push_back(char(h_->Char(r - 1, c - 1)));
      rows.push_back(pc::cp437::ToUtf8(text));
    }
    return rows;
  }
  // Attributes as two hex digits per cell, cells separated by nothing.
  std::vector<std::string> Attrs(int left, int top, int right, int bottom) {
    std::vector<std::string> rows;
    for (int r = top; r <= bottom; ++r) {
      std::string text;
      for (int c = left; c <= right; ++c) {
        static const char kHex[] = "0123456789ABCDEF";
        const uint8_t a = h_->Attribute(r - 1, c - 1);
        text += kHex[a >> 4];
        text += kHex[a & 15];
      }
      rows.push_back(text);
    }
    return rows;
  }

  // The tones played since `from`, in tens of hertz (the timer divisor
  // rounds) and whole milliseconds.
  std::vector<std::pair<int, int>> TonesSince(size_t from) {
    std::vector<std::pair<int, int>> out;
    const auto& tones = h_->pc().Find<pc::Speaker>()->tones();
    for (size_t i = from; i < tones.size(); ++i)
      out.emplace_back(int(std::lround(tones[i].Hz() / 10)) * 10, int(std::lround(tones[i].DurationMs())));
    return out;
  }
  size_t ToneCount() { return h_->pc().Find<pc::Speaker>()->tones().size(); }

  const pc::TempDir temp_{"rirev_test"};
  const std::filesystem::path drive_ = temp_.path();
  pc::PcConfig cfg_;
  std::unique_ptr<pc::Harness> h_;
  pc::dos::RunResult result_;
};

}  // namespace viewer::testing
