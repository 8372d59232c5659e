// Small real-mode programs, assembled by hand below, run on a bare Memory.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pc/cpu/x86emu_cpu.h"

namespace pc::cpu {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kHlt = 0xF4;
constexpr uint16_t kArithFlags = flag::Carry | flag::Zero | flag::Sign | flag::Overflow | flag::Parity;

// A host that records port writes and lets each test decide about interrupts.
struct TestHost : CpuHost {
  std::function<bool(uint8_t, Regs&)> on_int = [](uint8_t, Regs&) { return false; };
  std::function<bool(Regs&)> on_invalid = [](Regs&) { return false; };
  std::function<void(uint16_t, uint8_t)> on_out = [](uint16_t, uint8_t) {};
  std::map<uint16_t, uint8_t> ports;
  std::vector<std::pair<uint16_t, uint8_t>> outs;
  std::vector<uint16_t> ins;

  bool SoftwareInterrupt(uint8_t n, Regs& r) override { return on_int(n, r); }
  bool InvalidOpcode(Regs& r) override { return on_invalid(r); }
  uint8_t In(uint16_t port) override {
    ins.push_back(port);
    auto it = ports.find(port);
    return it == ports.end() ? 0xFF : it->second;
  }
  void Out(uint16_t port, uint8_t value) override {
    outs.emplace_back(port, value);
    on_out(port, value);
  }
};

class CpuTest : public ::testing::Test {
 protected:
  // Code at 1000:0100 with the stack at 1000:FFFE and DS = ES = 1000h.
  void Load(const Bytes& code, Regs start = {}) {
    Put(FarPtr{0x1000, 0x0100}, code);
    start.cs = start.ds = start.es = start.ss = 0x1000;
    start.ip = 0x0100;
    start.sp = 0xFFFE;
    cpu->set_regs(start);
  }
  void Put(FarPtr at, const Bytes& bytes) { mem->WriteBytes(at, bytes); }
  Regs RunToHalt() {
    RunResult result = cpu->Run(100000);
    EXPECT_EQ(result.stop, Stop::Halted);
    return cpu->regs();
  }

  std::unique_ptr<Memory> mem = std::make_unique<Memory>();
  TestHost host;
  std::unique_ptr<Cpu> cpu = MakeX86emuCpu(*mem, host);
};

struct ArithCase {
  const char* name;
  Bytes code;  // ends before HLT
  uint16_t ax, bx, dx;
  uint16_t want_ax, want_dx, want_flags;
  uint16_t flags_defined = kArithFlags;  // the flags the instruction defines
};

TEST_F(CpuTest, ArithmeticSetsResultsAndFlags) {
  const ArithCase cases[] = {
      {"add wraps to zero", {0x01, 0xD8}, 0xFFFF, 1, 0, 0, 0, flag::Carry | flag::Zero | flag::Parity},
      {"add overflows sign", {0x01, 0xD8}, 0x7FFF, 1, 0, 0x8000, 0, flag::Sign | flag::Overflow | flag::Parity},
      {"sub borrows", {0x29, 0xD8}, 1, 2, 0, 0xFFFF, 0, flag::Carry | flag::Sign | flag::Parity},
      {"mul widens into dx", {0xF7, 0xE3}, 0x1234, 0x0100, 0, 0x3400, 0x0012, flag::Carry | flag::Overflow,
       flag::Carry | flag::Overflow},
      {"div leaves remainder", {0xF7, 0xF3}, 100, 7, 0, 14, 2, 0, 0},
      {"shl shifts out the top", {0xD1, 0xE0}, 0x8001, 0, 0, 0x0002, 0, flag::Carry | flag::Overflow,
       flag::Carry | flag::Overflow},
      {"neg of zero clears carry", {0xF7, 0xD8}, 0, 0, 0, 0, 0, flag::Zero | flag::Parity},
  };
  for (const ArithCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes code = c.code;
    code.push_back(kHlt);
    Regs start;
    start.ax = c.ax, start.bx = c.bx, start.dx = c.dx;
    start.flags = flag::Reserved;
    Load(code, start);
    Regs r = RunToHalt();
    EXPECT_EQ(r.ax, c.want_ax);
    EXPECT_EQ(r.dx, c.want_dx);
    EXPECT_EQ(r.flags & c.flags_defined, c.want_flags);
    EXPECT_EQ(r.flags & flag::Reserved, flag::Reserved);
  }
}

TEST_F(CpuTest, StringInstructionsCopyScanAndStoreBackwards) {
  Put(FarPtr{0x1000, 0x0200}, {'H', 'e', 'l', 'l', 'o'});
  Load({
      0xFC,                    // cld
      0xBE, 0x00, 0x02,        // mov si,0200h
      0xBF, 0x00, 0x03,        // mov di,0300h
      0xB9, 0x05, 0x00,        // mov cx,5
      0xF3, 0xA4,              // rep movsb
      0xBF, 0x00, 0x03,        // mov di,0300h
      0xB9, 0x05, 0x00,        // mov cx,5
      0xB0, 'l',               // mov al,'l'
      0xF2, 0xAE,              // repne scasb
      0x89, 0xFB,              // mov bx,di
      0x89, 0xCA,              // mov dx,cx
      0xFD,                    // std
      0xBF, 0x06, 0x04,        // mov di,0406h
      0xB9, 0x03, 0x00,        // mov cx,3
      0xB8, 0xAA, 0x55,        // mov ax,55AAh
      0xF3, 0xAB,              // rep stosw
      0xFC,                    // cld
      kHlt,
  });
  Regs r = RunToHalt();
  EXPECT_EQ(mem->ReadBytes(FarPtr{0x1000, 0x0300}, 5), (Bytes{'H', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(r.bx, 0x0303);  // one past the first 'l'
  EXPECT_EQ(r.dx, 2);
  EXPECT_EQ(r.di, 0x0400);
  EXPECT_EQ(mem->ReadBytes(FarPtr{0x1000, 0x0402}, 6), (Bytes{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}));
  EXPECT_EQ(mem->Read8(FarPtr{0x1000, 0x0401}), 0);
}

// What a program sees when it tells the processor by its pushes: flags bits
// 12-15 after POPF of a word with them clear (BX) and with them set (CX), the
// word PUSH SP leaves (DX, against SP 0FFFEh before it), and the flags in the
// frame of an INT after POPF of 0 (SI).
TEST_F(CpuTest, PushesShowTheGenerationsView) {
  const Bytes code = {
      0x31, 0xC0,        // xor ax,ax
      0x50, 0x9D,        // push ax; popf
      0x9C, 0x5B,        // pushf; pop bx
      0xB8, 0x00, 0xF0,  // mov ax,0F000h
      0x50, 0x9D,        // push ax; popf
      0x9C, 0x59,        // pushf; pop cx
      0x54, 0x5A,        // push sp; pop dx
      0x31, 0xC0,        // xor ax,ax
      0x50, 0x9D,        // push ax; popf
      0xCD, 0x60,        // int 60h: the handler takes the frame's flags into SI
      0x9C,              // pushf (the stack word checked below)
      kHlt,
  };
  host.on_int = [](uint8_t, Regs&) { return false; };
  mem->WriteFar(FarPtr{0, 0x60 * 4}, FarPtr{0x3000, 0});
  Put(FarPtr{0x3000, 0}, {0x89, 0xE5,        // mov bp,sp
                          0x8B, 0x76, 0x04,  // mov si,[bp+4]
                          0xCF});            // iret
  const struct {
    Model model;
    uint16_t cleared, set, push_sp;
  } cases[] = {{Model::P8086, 0xF002, 0xF002, 0xFFFC}, {Model::P286, 0x0002, 0x0002, 0xFFFE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model == Model::P8086 ? "8086" : "286");
    cpu = MakeX86emuCpuAs(c.model, *mem, host);
    Load(code);
    const Regs r = RunToHalt();
    EXPECT_EQ(r.bx, c.cleared);
    EXPECT_EQ(r.cx, c.set);
    EXPECT_EQ(r.dx, c.push_sp);
    EXPECT_EQ(r.si, c.cleared);
    EXPECT_EQ(mem->Read16(FarPtr{0x1000, 0xFFFA}), 0x1000);  // the frame's CS and IP as written
    EXPECT_EQ(mem->Read16(FarPtr{0x1000, 0xFFF8}), 0x0115);
    EXPECT_EQ(mem->Read16(FarPtr{0x1000, 0xFFFC}) & 0xF000, c.cleared & 0xF000);
    // Other word writes keep their values.
    EXPECT_EQ(r.sp, 0xFFFC);
  }
}

// Shifts and rotates by CL: a 286 takes the count modulo 32, an 8086 the
// whole of CL (a shift by 32 clears the operand there and leaves it on a
// 286); CL itself is as it was. An arithmetic shift by the width or more
// leaves sign bits, and the last bit out is one.
TEST_F(CpuTest, ShiftCountsAreTheGenerationsOwn) {
  struct Case {
    const char* name;
    Bytes op;  // the instruction, AX (or AL) its operand unless said
    uint16_t ax;
    uint8_t cl;
    uint16_t ax_8086, ax_286;
    bool cf_8086, cf_286;
  };
  const Case cases[] = {
      {"shl ax by 32", {0xD3, 0xE0}, 0x8001, 32, 0x0000, 0x8001, false, false},
      {"shl ax by 33", {0xD3, 0xE0}, 0x8001, 33, 0x0000, 0x0002, false, true},
      {"shl ax by 16", {0xD3, 0xE0}, 0x8001, 16, 0x0000, 0x0000, true, true},
      {"shr al by 40", {0xD2, 0xE8}, 0x0081, 40, 0x0000, 0x0000, false, true},
      {"sar ax by 17", {0xD3, 0xF8}, 0x8001, 17, 0xFFFF, 0xFFFF, true, true},
      {"sar ax by 40", {0xD3, 0xF8}, 0x4001, 40, 0x0000, 0x0040, false, false},
      {"sar ax by 48", {0xD3, 0xF8}, 0x8001, 48, 0xFFFF, 0xFFFF, true, true},
      {"rol ax by 32", {0xD3, 0xC0}, 0x8001, 32, 0x8001, 0x8001, true, false},
      {"rol ax by 33", {0xD3, 0xC0}, 0x8001, 33, 0x0003, 0x0003, true, true},
      {"ror al by 44", {0xD2, 0xC8}, 0x0081, 44, 0x0018, 0x0018, false, false},
      {"rcl ax by 34", {0xD3, 0xD0}, 0x8001, 34, 0x8001, 0x0005, false, false},
      {"shl [bx] by 32, es:", {0x26, 0xD3, 0x27}, 0x0000, 32, 0x0000, 0x8001, false, false},
  };
  for (const Model model : {Model::P8086, Model::P286}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (model == Model::P8086 ? ", 8086" : ", 286"));
      cpu = MakeX86emuCpuAs(model, *mem, host);
      mem->Write16(FarPtr{0x2000, 0x0010}, 0x8001);
      Bytes code = {0xBB, 0x10, 0x00, 0xB8, 0x00, 0x20, 0x8E, 0xC0};  // mov bx,10h; mov ax,2000h; mov es,ax
      code.insert(code.end(), {0xB8, uint8_t(c.ax), uint8_t(c.ax >> 8), 0xB1, c.cl, 0xF8});  // mov ax; mov cl; clc
      code.insert(code.end(), c.op.begin(), c.op.end());
      code.push_back(kHlt);
      Load(code);
      const Regs r = RunToHalt();
      const bool memory = c.op[0] == 0x26;
      EXPECT_EQ(memory ? mem->Read16(FarPtr{0x2000, 0x0010}) : r.ax, model == Model::P8086 ? c.ax_8086 : c.ax_286);
      EXPECT_EQ(r.cf(), model == Model::P8086 ? c.cf_8086 : c.cf_286);
      EXPECT_EQ(r.cl(), c.cl);
    }
  }
}

// Shifts by an immediate count (186 and later) take it modulo 32 too; the
// count byte in the code is as it was afterwards.
TEST_F(CpuTest, ImmediateShiftCountsAreThe286s) {
  struct Case {
    const char* name;
    Bytes op;
    uint16_t want;  // AX, or the word at DS:0010h
    bool cf;
  };
  const Case cases[] = {
      {"shl ax,32", {0xC1, 0xE0, 32}, 0x8001, false},
      {"sar ax,17", {0xC1, 0xF8, 17}, 0xFFFF, true},
      {"shr al,40", {0xC0, 0xE8, 40}, 0x8000, false},
      {"shl word [0010h],33", {0xC1, 0x26, 0x10, 0x00, 33}, 0x0002, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpu = MakeX86emuCpuAs(Model::P286, *mem, host);
    mem->Write16(FarPtr{0x1000, 0x0010}, 0x8001);
    Bytes code = {0xB8, 0x01, 0x80, 0xF8};  // mov ax,8001h; clc
    code.insert(code.end(), c.op.begin(), c.op.end());
    code.push_back(kHlt);
    Load(code);
    const Regs r = RunToHalt();
    const bool memory = c.op[1] == 0x26;
    EXPECT_EQ(memory ? mem->Read16(FarPtr{0x1000, 0x0010}) : r.ax, c.want);
    EXPECT_EQ(r.cf(), c.cf);
    EXPECT_EQ(mem->Read8(FarPtr{0x1000, uint16_t(0x0104 + c.op.size() - 1)}), c.op.back());
  }
}

// Opcodes a 186 gave new instructions are others on an 8086: 60h-6Fh the
// conditional jumps of 70h-7Fh, C0h/C1h RET imm16/RET, C8h/C9h RETF
// imm16/RETF, 0Fh POP CS. The 286 view runs the 186 instructions.
TEST_F(CpuTest, The8086ReadsTheOpcodesOfLaterProcessorsAsOlderOnes) {
  struct Case {
    const char* name;
    Bytes code;     // at 1000:0100, ends in HLT; DX holds the answer
    Bytes routine;  // at 1000:0200
    uint16_t dx_8086;
    std::optional<uint16_t> dx_286;
  };
  const Case cases[] = {
      // xor ax,ax (PF) ; 6Ah 03h (8086: jp +3; 186: push 3) ; pop dx ; hlt ; nop ; mov dx,8 ; hlt
      {"6Ah", {0x31, 0xC0, 0x6A, 0x03, 0x5A, kHlt, 0x90, 0xBA, 0x08, 0x00, kHlt}, {}, 8, 3},
      // mov dx,1 ; call 0200h ; hlt -- C1h E0h 00h (8086: ret; 186: shl ax,0) ; mov dx,2 ; ret
      {"C1h", {0xBA, 0x01, 0x00, 0xE8, 0xFA, 0x00, kHlt}, {0xC1, 0xE0, 0x00, 0xBA, 0x02, 0x00, 0xC3}, 1, 2},
      // mov dx,1 ; push cs ; call 0200h ; hlt -- mov bp,sp ; C9h (8086: retf; 186: leave) ; mov dx,2 ; hlt
      {"C9h", {0xBA, 0x01, 0x00, 0x0E, 0xE8, 0xF9, 0x00, kHlt}, {0x89, 0xE5, 0xC9, 0xBA, 0x02, 0x00, kHlt}, 1, 2},
      // mov dx,1 ; push ax ; push cs ; call 0200h ; hlt -- C8h 02h 00h 00h (8086: retf 2; 186: enter 2,0) ;
      // mov dx,2 ; hlt
      {"C8h", {0xBA, 0x01, 0x00, 0x50, 0x0E, 0xE8, 0xF8, 0x00, kHlt}, {0xC8, 0x02, 0x00, 0x00, 0xBA, 0x02, 0x00, kHlt},
       1, 2},
      // mov ax,3000h ; push ax ; 0Fh (8086: pop cs: on at 3000:0105)
      {"0Fh", {0xB8, 0x00, 0x30, 0x50, 0x0F, kHlt}, {}, 3, std::nullopt},
  };
  for (const Model model : {Model::P8086, Model::P286}) {
    for (const Case& c : cases) {
      if (model == Model::P286 && !c.dx_286) continue;
      SCOPED_TRACE(std::string(c.name) + (model == Model::P8086 ? ", 8086" : ", 286"));
      cpu = MakeX86emuCpuAs(model, *mem, host);
      Put(FarPtr{0x1000, 0x0200}, c.routine);
      Put(FarPtr{0x3000, 0x0105}, {0xBA, 0x03, 0x00, kHlt});
      Load(c.code);
      const Regs r = RunToHalt();
      EXPECT_EQ(r.dx, model == Model::P8086 ? c.dx_8086 : *c.dx_286);
      if (std::string(c.name) == "C8h" && model == Model::P8086) {
        EXPECT_EQ(r.sp, 0xFFFE);  // RETF 2 took the pushed word too
      }
    }
  }
}

TEST_F(CpuTest, FarCallPushesTheReturnPointAndRetfComesBack) {
  Put(FarPtr{0x2000, 0x0010}, {0xB8, 0x34, 0x12, 0xCB});  // mov ax,1234h; retf
  Load({0x9A, 0x10, 0x00, 0x00, 0x20, kHlt});             // call 2000:0010; hlt
  Regs r = RunToHalt();
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_EQ(r.cs, 0x1000);
  EXPECT_EQ(r.ip, 0x0106);
  EXPECT_EQ(r.sp, 0xFFFE);
  EXPECT_EQ(mem->ReadFar(FarPtr{0x1000, 0xFFFA}), (FarPtr{0x1000, 0x0105}));
}

TEST_F(CpuTest, HostServesAnIntAndItsResultsReachTheCode) {
  host.on_int = [](uint8_t n, Regs& r) {
    if (n != 0x21) return false;
    EXPECT_EQ(r.ah(), 0x09);
    EXPECT_EQ(r.ip, 0x0104);  // after the INT
    r.ax = 0x55AA;
    r.set_cf(true);
    return true;
  };
  Load({
      0xB4, 0x09,        // mov ah,9
      0xCD, 0x21,        // int 21h
      0x72, 0x03,        // jc +3
      0xBB, 0x01, 0x00,  // mov bx,1
      kHlt,
  });
  Regs r = RunToHalt();
  EXPECT_EQ(r.ax, 0x55AA);
  EXPECT_EQ(r.bx, 0);
}

TEST_F(CpuTest, IntTheHostDeclinesRunsTheVectorFromMemory) {
  std::vector<uint8_t> asked;
  host.on_int = [&](uint8_t n, Regs&) {
    asked.push_back(n);
    return false;
  };
  mem->WriteFar(FarPtr{0, 0x60 * 4}, FarPtr{0x3000, 0});
  Put(FarPtr{0x3000, 0}, {0xB9, 0x77, 0x00, 0xCF});  // mov cx,77h; iret
  Load({0xCD, 0x60, kHlt});
  Regs r = RunToHalt();
  EXPECT_EQ(r.cx, 0x77);
  EXPECT_EQ(r.ip, 0x0103);
  EXPECT_EQ(asked, (std::vector<uint8_t>{0x60}));
}

// A native routine's marker is an invalid opcode; the host plays the routine.
TEST_F(CpuTest, InvalidOpcodeReachesTheHostAtItsAddress) {
  Put(FarPtr{0x4000, 0}, {0xFE, 0x38, 0x00, 0x00});
  host.on_invalid = [&](Regs& r) {
    EXPECT_EQ((FarPtr{r.cs, r.ip}), (FarPtr{0x4000, 0}));
    FarPtr back = mem->ReadFar(FarPtr{r.ss, r.sp});  // what RETF would pop
    r.ip = back.offset, r.cs = back.segment;
    r.sp = uint16_t(r.sp + 4);
    r.dx = 0xBEEF;
    return true;
  };
  Load({0x9A, 0x00, 0x00, 0x00, 0x40, kHlt});
  Regs r = RunToHalt();
  EXPECT_EQ(r.dx, 0xBEEF);
  EXPECT_EQ(r.sp, 0xFFFE);

  host.on_invalid = [](Regs&) { return false; };
  Load({0x9A, 0x00, 0x00, 0x00, 0x40, kHlt});
  EXPECT_EQ(cpu->Run(1000).stop, Stop::InvalidOpcode);
  EXPECT_EQ((FarPtr{cpu->regs().cs, cpu->regs().ip}), (FarPtr{0x4000, 0}));
}

TEST_F(CpuTest, CoprocessorInstructionsPassWithoutEffectAsWithNoCoprocessor) {
  Put(FarPtr{0x1000, 0x0200}, {0x5A, 0x5A});
  Load({
      0xDB, 0xE3,              // fninit
      0xDD, 0x3E, 0x00, 0x02,  // fnstsw [0200h]
      0x26, 0xD9, 0x7F, 0x04,  // fnstcw [es:bx+4]
      0xDC, 0x84, 0x00, 0x01,  // fadd qword [si+0100h]
      0xB8, 0x34, 0x12,        // mov ax,1234h
      kHlt,
  });
  bool trapped = false;
  host.on_invalid = [&](Regs&) { return trapped = true; };
  Regs r = RunToHalt();
  EXPECT_FALSE(trapped);
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_EQ(mem->Read16(FarPtr{0x1000, 0x0200}), 0x5A5A);  // no status word written: no coprocessor
}

TEST_F(CpuTest, AddressesWrapAtOneMebibyte) {
  Load({
      0xB8, 0xFF, 0xFF,              // mov ax,FFFFh
      0x8E, 0xD8,                    // mov ds,ax
      0xC6, 0x06, 0x10, 0x00, 0x42,  // mov byte [0010h],42h   (linear 100000h)
      0xC7, 0x06, 0x0F, 0x00, 0x34, 0x12,  // mov word [000Fh],1234h (FFFFFh and 0)
      0xA1, 0x20, 0x00,              // mov ax,[0020h]          (linear 10h)
      kHlt,
  });
  mem->Write8(0x10, 0x99);
  mem->Write8(0x11, 0x88);
  Regs r = RunToHalt();
  EXPECT_EQ(mem->Read8(0xFFFFF), 0x34);
  EXPECT_EQ(mem->Read8(0x00000), 0x12);
  EXPECT_EQ(r.ax, 0x8899);
}

TEST_F(CpuTest, BudgetStopsExactlyAndTheNextRunResumes) {
  Load({
      0xB9, 0xE8, 0x03,  // mov cx,1000
      0x40,              // inc ax
      0xE2, 0xFD,        // loop -3
      kHlt,
  });
  RunResult first = cpu->Run(101);
  EXPECT_EQ(first.stop, Stop::Budget);
  EXPECT_EQ(first.executed, 101u);
  EXPECT_EQ(cpu->regs().ax, 50);
  RunResult rest = cpu->Run(100000);
  EXPECT_EQ(rest.stop, Stop::Halted);
  EXPECT_EQ(rest.executed, 1u + 2000u + 1u - 101u);
  EXPECT_EQ(cpu->regs().ax, 1000);
  EXPECT_EQ(cpu->executed(), 2002u);
  EXPECT_EQ(cpu->Run(0).executed, 0u);
}

TEST_F(CpuTest, PortsGoToTheHostByteByByte) {
  host.ports = {{0x60, 0x1E}, {0x3D4, 0x0E}, {0x3D5, 0x07}};
  host.on_out = [&](uint16_t port, uint8_t) {
    if (port == 0xF0) cpu->RequestStop();
  };
  Load({
      0xE4, 0x60,        // in al,60h
      0x88, 0xC3,        // mov bl,al
      0xB0, 0x3C,        // mov al,3Ch
      0xE6, 0x61,        // out 61h,al
      0xBA, 0xD4, 0x03,  // mov dx,3D4h
      0xB8, 0x0E, 0x0A,  // mov ax,0A0Eh
      0xEF,              // out dx,ax
      0xED,              // in ax,dx
      0xE6, 0xF0,        // out F0h,al   (the host stops the run)
      0x90, kHlt,
  });
  RunResult result = cpu->Run(1000);
  EXPECT_EQ(result.stop, Stop::Requested);
  Regs r = cpu->regs();
  EXPECT_EQ(r.ip, 0x0112);
  EXPECT_EQ(r.bl(), 0x1E);
  EXPECT_EQ(r.ax, 0x070E);
  using Out = std::pair<uint16_t, uint8_t>;
  EXPECT_EQ(host.outs, (std::vector<Out>{{0x61, 0x3C}, {0x3D4, 0x0E}, {0x3D5, 0x0A}, {0xF0, 0x0E}}));
  EXPECT_EQ(host.ins, (std::vector<uint16_t>{0x60, 0x3D4, 0x3D5}));
  EXPECT_EQ(RunToHalt().ip, 0x0114);
}

// A native call into x86 code: the host runs the CPU again from inside a
// callback; its instructions count against the outer run's budget.
TEST_F(CpuTest, NestedRunFromACallbackLeavesTheOuterRunIntact) {
  Put(FarPtr{0x2000, 0}, {0xBA, 0x99, 0x00, kHlt});  // mov dx,99h; hlt
  host.on_int = [&](uint8_t, Regs& r) {
    Regs inner = r;
    inner.cs = 0x2000, inner.ip = 0;
    cpu->set_regs(inner);
    RunResult nested = cpu->Run(50);
    EXPECT_EQ(nested.stop, Stop::Halted);
    EXPECT_EQ(nested.executed, 2u);
    r.bx = cpu->regs().dx;
    return true;
  };
  Load({0xCD, 0x21, 0x41, 0x41, 0x41, kHlt});  // int 21h; inc cx (3x); hlt
  RunResult outer = cpu->Run(5);
  EXPECT_EQ(outer.stop, Stop::Budget);
  EXPECT_EQ(outer.executed, 5u);  // int 21h, the nested two, then two of the incs
  Regs r = cpu->regs();
  EXPECT_EQ(r.bx, 0x99);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.cx, 2);
  EXPECT_EQ(r.ip, 0x0104);
}

struct Unwinding : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST_F(CpuTest, ExceptionFromACallbackLeavesRunAndTheCpuStaysUsable) {
  host.on_int = [](uint8_t n, Regs&) -> bool { throw Unwinding("exit " + std::to_string(n)); };
  Load({0xCD, 0x20, kHlt});
  EXPECT_THROW(cpu->Run(1000), Unwinding);
  host.on_out = [](uint16_t, uint8_t) { throw Unwinding("power off"); };
  Load({0xE6, 0x80, kHlt});
  EXPECT_THROW(cpu->Run(1000), Unwinding);
  host.on_out = [](uint16_t, uint8_t) {};
  Load({0x41, kHlt});
  EXPECT_EQ(RunToHalt().cx, 1);
}

}  // namespace
}  // namespace pc::cpu
