// A PC with DOS on a temporary drive directory, console handlers of its own
// on INT 10h and INT 16h (keys from a queue, teletype output into a
// string), and a native test program bound to a real MZ image on the drive.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "pc/dos/dos.h"
#include "pc/harness/temp_dir.h"
#include "pc/pc.h"
#include "pc/program/exe_image.h"

namespace pc::dos::testing {

namespace fs = std::filesystem;

using pc::TempDir;

inline void WriteFile(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

using ProgramBody = std::function<int(ProgramContext&)>;

class ScriptProgram : public NativeProgram {
 public:
  explicit ScriptProgram(ProgramBody body) : body_(std::move(body)) {}
  int Main(ProgramContext& ctx) override { return body_(ctx); }

 private:
  ProgramBody body_;
};

// DOS calls from a native program, on the program's own stack.
class Calls {
 public:
  explicit Calls(ProgramContext& ctx) : ctx_(ctx) {}
  Regs Int(uint8_t n, Regs q) {
    q.ss = ctx_.regs.ss;
    q.sp = ctx_.regs.sp;
    q.cs = ctx_.regs.cs;
    q.ip = ctx_.regs.ip;
    q.flags = ctx_.regs.flags;
    ctx_.machine.Int(n, q);
    return q;
  }
  Regs Dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs q;
    q.ax = ax;
    q.bx = bx;
    q.cx = cx;
    q.dx = dx;
    q.ds = q.es = ctx_.psp;
    return Int(0x21, q);
  }
  // A 64-byte disk transfer area in the program's heap, made the current one (1Ah).
  FarPtr NewDta() {
    const FarPtr dta = *ctx_.HeapAlloc(64);
    Regs q;
    q.ax = 0x1A00;
    q.ds = dta.segment;
    q.dx = dta.offset;
    Int(0x21, q);
    return dta;
  }
  // A zero-terminated string in the program's heap.
  FarPtr Str(std::string_view s) {
    const FarPtr p = *ctx_.HeapAlloc(uint32_t(s.size() + 1));
    ctx_.machine.mem().WriteAsciiz(p, s);
    return p;
  }
  // Function AH with DS:DX at a string.
  Regs WithName(uint16_t ax, std::string_view name, uint16_t cx = 0) {
    const FarPtr p = Str(name);
    Regs q;
    q.ax = ax;
    q.cx = cx;
    q.ds = p.segment;
    q.dx = p.offset;
    return Int(0x21, q);
  }
  Regs Open(std::string_view name, uint8_t mode = 2) { return WithName(uint16_t(0x3D00 | mode), name); }
  Regs Create(std::string_view name) { return WithName(0x3C00, name); }
  Regs Write(uint16_t h, std::string_view bytes) {
    const FarPtr p = Str(bytes);
    Regs q;
    q.ax = 0x4000;
    q.bx = h;
    q.cx = uint16_t(bytes.size());
    q.ds = p.segment;
    q.dx = p.offset;
    return Int(0x21, q);
  }
  std::string Read(uint16_t h, uint16_t n, Regs* out = nullptr) {
    const FarPtr p = *ctx_.HeapAlloc(n + 1u);
    Regs q;
    q.ax = 0x3F00;
    q.bx = h;
    q.cx = n;
    q.ds = p.segment;
    q.dx = p.offset;
    q = Int(0x21, q);
    if (out) *out = q;
    if (q.cf()) return {};
    std::string s;
    for (uint16_t i = 0; i < q.ax; ++i) s += char(ctx_.machine.mem().Read8(p.Plus(i)));
    return s;
  }
  Machine& m() { return ctx_.machine; }

 private:
  ProgramContext& ctx_;
};

class DosFixture : public ::testing::Test {
 protected:
  ~DosFixture() override { Stop(); }

  // Adds a test program under `name`, bound to an image at `file` on C:.
  void AddProgram(const std::string& name, const std::string& file, ProgramBody body,
                  std::vector<uint8_t> data = {}) {
    config.programs.Add(name, [body] { return std::make_shared<ScriptProgram>(body); });
    ExeSpec exe;
    exe.program = name;
    exe.data = std::move(data);
    ASSERT_TRUE(WriteExecutable(drive.path() / file, exe));
  }

  // Boots the PC with `guest` as its main routine and runs it until idle;
  // a machine fault fails the test unless `fault_expected`.
  GuestState Run(std::function<void(Machine&, Dos&)> guest, bool fault_expected = false) {
    config.drives['C'].root = drive.path();
    pc = std::make_unique<Pc>(config);
    pc->Boot([this, guest](Machine& m) {
      InstallConsole(m);
      guest(m, *pc->Find<Dos>());
    });
    const GuestState s = pc->machine().RunUntilIdle();
    if (!fault_expected) {
      EXPECT_NE(s, GuestState::Faulted) << pc->machine().fault();
    }
    return s;
  }
  // Types keys (BIOS key words) and lets the guest run.
  GuestState Type(std::initializer_list<uint16_t> words) {
    keys.insert(keys.end(), words);
    return pc->machine().RunUntilIdle();
  }
  GuestState TypeText(std::string_view text) {
    for (char c : text) keys.push_back(uint16_t(uint8_t(c)));
    return pc->machine().RunUntilIdle();
  }
  void Stop() {
    if (!pc) return;
    pc->machine().PowerOff();
    handles.clear();
    pc.reset();
  }
  Dos& dos() { return *pc->Find<Dos>(); }

  TempDir drive;
  PcConfig config;
  std::unique_ptr<Pc> pc;
  std::deque<uint16_t> keys;
  std::string screen;
  std::vector<RoutineHandle> handles;

 private:
  void InstallConsole(Machine& m) {
    const FarPtr video{0xF000, 0xC000}, keyboard{0xF000, 0xC004};
    handles.push_back(m.Register(video, "test", "INT 10h teletype", [this](Regs& r) {
      if (r.ah() == 0x0E) screen += char(r.al());
      return Exit::Iret();
    }));
    handles.push_back(m.Register(keyboard, "test", "INT 16h key queue", [this, &m](Regs& r) {
      if (r.ah() == 0x01 || r.ah() == 0x11) {
        r.SetFlag(flag::Interrupt, true);
        r.set_zf(keys.empty());
        if (!keys.empty()) r.ax = keys.front();
        return Exit::Retf2();
      }
      while (keys.empty()) m.WaitForEvent();
      r.ax = keys.front();
      keys.pop_front();
      return Exit::Iret();
    }));
    m.SetVector(0x10, video);
    m.SetVector(0x16, keyboard);
  }
};

}  // namespace pc::dos::testing
