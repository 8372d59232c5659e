// The machine running x86 code beside native routines: calls both ways,
// chains, nested runs, faults, unwinding, hardware interrupts and time.
// The x86 code is assembled by hand below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/core/machine.h"
#include "pc/cpu/x86emu_cpu.h"

namespace pc {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t kCode = 0x2000;  // x86 code lives in 2000:0000-2FFF:FFFF
constexpr uint8_t kIret = 0xCF, kRetf = 0xCB, kHlt = 0xF4, kSti = 0xFB;

struct MachineCodeTest : ::testing::Test {
  Machine m;
  Regs r;
  MachineCodeTest() {
    m.InstallCpu(cpu::MakeX86emuCpu, CpuRate{1, 1});
    m.SetCodeMemory([](FarPtr at) { return at.Linear() >= 0x20000 && at.Linear() < 0x30000; });
    r.ss = 0x0800;
    r.sp = 0x1000;
    r.cs = 0x0700;
    r.ip = 0x0100;
    r.ds = r.es = kCode;
    r.flags = flag::Reserved | flag::Interrupt;
  }
  void Put(uint16_t offset, const Bytes& code) { m.mem().WriteBytes(FarPtr{kCode, offset}, code); }
  FarPtr At(uint16_t offset) const { return FarPtr{kCode, offset}; }
};

TEST_F(MachineCodeTest, NativeIntRunsAnX86HandlerThatReturnsToTheCaller) {
  Put(0x100, {0xB8, 0x34, 0x12, 0xF9, kIret});  // mov ax,1234h; stc; iret
  Put(0x110, {0xBB, 0x78, 0x56, 0xF9, 0xCA, 0x02, 0x00});  // mov bx,5678h; stc; retf 2
  m.SetVector(0x60, At(0x100));
  m.SetVector(0x61, At(0x110));
  m.Int(0x60, r);
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_FALSE(r.cf());  // IRET: the caller's flags
  EXPECT_EQ(r.sp, 0x1000);
  EXPECT_EQ((FarPtr{r.cs, r.ip}), (FarPtr{0x0700, 0x0100}));
  m.Int(0x61, r);
  EXPECT_EQ(r.bx, 0x5678);
  EXPECT_TRUE(r.cf());  // RETF 2: the handler's own flags
  EXPECT_EQ(r.sp, 0x1000);
  EXPECT_EQ((FarPtr{r.cs, r.ip}), (FarPtr{0x0700, 0x0100}));
  // The frame the handler saw returned to the machine, not to the caller's
  // CS:IP, which may hold anything.
  EXPECT_EQ(m.mem().ReadFar(FarPtr{r.ss, uint16_t(r.sp - 6)}), kCodeReturnPoint);
}

TEST_F(MachineCodeTest, X86HooksChainToNativeRoutinesByCallAndByJump) {
  // The native handler below the hooks: AX = 5 with zero set, its own flags.
  auto bios = m.Register(FarPtr{0xF000, 0x100}, "bios", "keyboard", [](Regs& q) {
    q.ax = 5;
    q.set_zf(true);
    return Exit::Retf2();
  });
  m.mem().WriteFar(At(0x0000), FarPtr{0xF000, 0x100});  // previous handler
  Put(0x100, {0x9C, 0x2E, 0xFF, 0x1E, 0x00, 0x00,       // pushf; call far [cs:0000]
              0x40, 0xCA, 0x02, 0x00});                 // inc ax; retf 2
  Put(0x120, {0x2E, 0xFF, 0x2E, 0x00, 0x00});           // jmp far [cs:0000]
  m.SetVector(0x16, At(0x100));
  m.Int(0x16, r);
  EXPECT_EQ(r.ax, 6);
  EXPECT_FALSE(r.zf());  // INC cleared what the native handler set
  EXPECT_EQ(r.sp, 0x1000);
  m.SetVector(0x16, At(0x120));
  m.Int(0x16, r);
  EXPECT_EQ(r.ax, 5);
  EXPECT_TRUE(r.zf());
  EXPECT_EQ(r.sp, 0x1000);
  EXPECT_EQ((FarPtr{r.cs, r.ip}), (FarPtr{0x0700, 0x0100}));
}

TEST_F(MachineCodeTest, NativeRoutinesCalledFromX86CodeMayCallX86CodeAgain) {
  // INT 21h (native) calls INT 2Fh, hooked by x86 code that doubles BX.
  auto dos = m.Register(FarPtr{0x0080, 0x400}, "dos", "INT 21h", [&](Regs& q) {
    Regs inner = q;
    inner.bx = q.ax;
    m.Int(0x2F, inner);
    q.ax = inner.bx;
    return Exit::Iret();
  });
  m.SetVector(0x21, FarPtr{0x0080, 0x400});
  Put(0x200, {0x01, 0xDB, kIret});  // add bx,bx; iret
  m.SetVector(0x2F, At(0x200));
  Put(0x100, {0xB8, 0x15, 0x00,     // mov ax,21
              0xCD, 0x21,           // int 21h
              0x89, 0xC1,           // mov cx,ax
              0xB8, 0x02, 0x00,     // mov ax,2
              0xCD, 0x21,           // int 21h
              0x01, 0xC8,           // add ax,cx
              kRetf});
  m.CallFar(At(0x100), r);
  EXPECT_EQ(r.ax, 42 + 4);
  EXPECT_EQ(r.sp, 0x1000);
  EXPECT_EQ((FarPtr{r.cs, r.ip}), (FarPtr{0x0700, 0x0100}));
}

TEST_F(MachineCodeTest, StaleVectorsAndStrayCodeStillFault) {
  // A vector into memory that holds no program's code (bytes of code there
  // or not) is a machine fault, from native code and from x86 code alike.
  m.mem().WriteBytes(FarPtr{0x4000, 0}, Bytes{0xB8, 0x01, 0x00, kIret});
  m.SetVector(0x60, FarPtr{0x4000, 0});
  EXPECT_THROW(m.Int(0x60, r), FaultUnwind);
  EXPECT_EQ(m.fault(), "machine fault: INT 60h reached 4000:0000, where there is no code");
  Put(0x100, {0xCD, 0x60, kRetf});  // int 60h; retf
  EXPECT_THROW(m.CallFar(At(0x100), r), FaultUnwind);
  EXPECT_EQ(m.fault(), "machine fault: INT 60h reached 4000:0000, where there is no code");
  Put(0x100, {0xFE, 0x38, kRetf});  // an invalid opcode where no routine lives
  EXPECT_THROW(m.CallFar(At(0x100), r), FaultUnwind);
  EXPECT_EQ(m.fault(), "machine fault: invalid opcode at 2000:0100");
  Put(0x100, {0x8B, 0x1E, 0xFF, 0xFF, kRetf});  // mov bx,[0FFFFh]: an 8086 wraps, the engine cannot
  EXPECT_THROW(m.CallFar(At(0x100), r), FaultUnwind);
  EXPECT_EQ(m.fault(), "machine fault: a word access at offset FFFFh by the instruction at 2000:0100 "
                       "(this CPU cannot wrap it inside the segment)");
  // The CPU is still fit for use afterwards.
  Put(0x100, {0xB8, 0x07, 0x00, kRetf});
  m.CallFar(At(0x100), r);
  EXPECT_EQ(r.ax, 7);
}

TEST_F(MachineCodeTest, AnUnwindFromANativeRoutineLeavesNestedRunsAndTheCpuRecovers) {
  // x86 code calls a native routine that calls x86 code that calls a
  // native routine that unwinds to a resume point outside everything.
  uint64_t token = 0;
  auto leave = m.Register(FarPtr{0xF000, 0x100}, "test", "leave", [&](Regs&) -> Exit { m.ResumeTo(token); });
  auto middle = m.Register(FarPtr{0xF000, 0x104}, "test", "middle", [&](Regs& q) {
    Regs inner = q;
    m.CallFar(At(0x200), inner);
    return Exit::Iret();
  });
  m.SetVector(0x60, FarPtr{0xF000, 0x104});
  m.SetVector(0x61, FarPtr{0xF000, 0x100});
  Put(0x100, {0xCD, 0x60, kRetf});  // int 60h; retf
  Put(0x200, {0xCD, 0x61, kRetf});  // int 61h; retf
  const bool resumed = m.RunResumable([&](uint64_t t) {
    token = t;
    m.CallFar(At(0x100), r);
  });
  EXPECT_TRUE(resumed);
  Put(0x100, {0xB8, 0x09, 0x00, kRetf});
  Regs fresh;
  fresh.ss = 0x0800;
  fresh.sp = 0x1000;
  m.CallFar(At(0x100), fresh);
  EXPECT_EQ(fresh.ax, 9);
  EXPECT_EQ(fresh.sp, 0x1000);
}

TEST_F(MachineCodeTest, TimeGrowsWithInstructionsAtTheConfiguredRate) {
  Put(0x100, {0xB9, 0xE8, 0x03,  // mov cx,1000
              0xE2, 0xFE,        // loop $
              kRetf});
  m.SetCpuRate(CpuRate{3, 2});
  const Cycles before = m.Now();
  const uint64_t executed = m.executed();
  m.CallFar(At(0x100), r);
  // MOV, 1000 times LOOP, RETF and the trap at the return point.
  EXPECT_EQ(m.executed() - executed, 1003u);
  EXPECT_EQ(m.Now() - before, 1504u);
}

TEST_F(MachineCodeTest, HardwareInterruptsReachX86HandlersBetweenInstructions) {
  // The IRQ 0 handler counts in [0010h] and acknowledges with an EOI.
  Put(0x200, {0x50,                      // push ax
              0x2E, 0xFF, 0x06, 0x10, 0x00,  // inc word [cs:0010h]
              0xB0, 0x20, 0xE6, 0x20,    // mov al,20h; out 20h,al
              0x58, kIret});             // pop ax; iret
  m.SetVector(0x08, At(0x200));
  // Main code: wait with STI until three interrupts have come, then HLT
  // once more, then return.
  Put(0x100, {kSti,
              0x2E, 0x83, 0x3E, 0x10, 0x00, 0x03,  // cmp word [cs:0010h],3
              0x72, 0xF8,                          // jb (back to the cmp)
              kHlt,
              kRetf});
  int raised = 0;
  std::function<void()> tick = [&] {
    m.pic().Raise(0);
    if (++raised < 4) m.scheduler().At(m.Now() + 5000, tick);
  };
  m.scheduler().At(5000, tick);
  Cycles woke_at = 0;
  m.Start([&](Machine&) {
    m.CallFar(At(0x100), r);
    woke_at = m.Now();
  });
  // Busy until the third interrupt, then idle in HLT: the fourth comes
  // once the harness lets the time pass.
  EXPECT_EQ(m.RunUntilIdle(), GuestState::Idle);
  EXPECT_EQ(m.mem().Read16(At(0x10)), 3);
  EXPECT_EQ(m.AdvanceTime(20), GuestState::Off);
  EXPECT_EQ(m.mem().Read16(At(0x10)), 4);
  EXPECT_GE(woke_at, 20000u);
  EXPECT_LT(woke_at, 20100u);
  EXPECT_EQ(r.sp, 0x1000);
  EXPECT_EQ(m.pic().isr(), 0);
}

TEST_F(MachineCodeTest, ClearedInterruptFlagHoldsARequestUntilSti) {
  Put(0x200, {0x2E, 0xC6, 0x06, 0x10, 0x00, 0x01,  // mov byte [cs:0010h],1
              0xB0, 0x20, 0xE6, 0x20, kIret});     // EOI; iret
  m.SetVector(0x08, At(0x200));
  // With IF clear, count CX up while the request waits; then STI and NOP.
  Put(0x100, {0xFA,                    // cli
              0x31, 0xC9,              // xor cx,cx
              0x41,                    // inc cx
              0x81, 0xF9, 0x00, 0x10,  // cmp cx,1000h
              0x72, 0xF9,              // jb (inc cx)
              0x2E, 0x8A, 0x1E, 0x10, 0x00,  // mov bl,[cs:0010h]
              kSti, 0x90, 0x90,        // sti; nop; nop
              0x2E, 0x8A, 0x3E, 0x10, 0x00,  // mov bh,[cs:0010h]
              kRetf});
  m.pic().Raise(0);
  m.CallFar(At(0x100), r);
  EXPECT_EQ(r.bl(), 0);  // not while IF was clear
  EXPECT_EQ(r.bh(), 1);  // within the two NOPs after STI
}

}  // namespace
}  // namespace pc
