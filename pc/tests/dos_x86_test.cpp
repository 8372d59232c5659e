// Real x86 programs under the DOS loader: .COM images bound to no native
// program run on the CPU, end through every exit DOS has, stay resident
// with handlers native code can call, and leave stale vectors that fault.
// The programs are assembled by hand below.
#include <string>
#include <vector>

#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using Bytes = std::vector<uint8_t>;

struct X86Programs : DosFixture {
  void Com(const std::string& name, const Bytes& code) {
    WriteFile(drive.path() / name, std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
  }
  // Registers for a native call on the kernel's stack, outside any program.
  static Regs KernelStack() {
    Regs q;
    q.ss = kKernelSegment;
    q.sp = kStackTop;
    q.flags = flag::Reserved | flag::Interrupt;
    return q;
  }
};

TEST_F(X86Programs, EveryExitEndsTheProgramWithItsCodeAndFreesItsMemory) {
  struct Case {
    const char* name;
    Bytes code;
    uint8_t code_out;
    ExitType type;
  };
  const Case cases[] = {
      {"RET.COM", {0xC3}, 0, ExitType::Normal},                           // ret (to INT 20h at PSP:0)
      {"INT20.COM", {0xCD, 0x20}, 0, ExitType::Normal},                   // int 20h
      {"FN00.COM", {0xB4, 0x00, 0xCD, 0x21}, 0, ExitType::Normal},        // mov ah,0; int 21h
      {"FN4C.COM", {0xB8, 0x07, 0x4C, 0xCD, 0x21}, 7, ExitType::Normal},  // mov ax,4C07h; int 21h
      {"KEEP.COM", {0xBA, 0x20, 0x00, 0xB8, 0x03, 0x31, 0xCD, 0x21}, 3, ExitType::Resident},  // dx=20h; ax=3103h
  };
  for (const Case& c : cases) Com(c.name, c.code);
  std::vector<RunResult> results;
  std::vector<uint32_t> free_after;
  uint32_t free_before = 0, resident_paragraphs = 0;
  Run([&](Machine&, Dos& d) {
    free_before = d.MemReport().free_bytes;
    for (const Case& c : cases) {
      results.push_back(d.StartProgram(c.name, ""));
      free_after.push_back(d.MemReport().free_bytes);
    }
    for (const ArenaBlock& b : d.MemReport().blocks)
      if (b.name == "KEEP") resident_paragraphs = b.paragraphs;
  });
  ASSERT_EQ(results.size(), std::size(cases));
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(results[i].error, DosError::None);
    EXPECT_EQ(results[i].exit_code, cases[i].code_out);
    EXPECT_EQ(results[i].exit_type, cases[i].type);
    if (cases[i].type == ExitType::Normal) {
      EXPECT_EQ(free_after[i], free_before);
    }
  }
  EXPECT_EQ(resident_paragraphs, 0x20u);
}

TEST_F(X86Programs, OutputGoesThroughDosAndTheCommandTailIsInThePsp) {
  // Prints the command tail at PSP:81h with function 40h, then "$"-text with 09h.
  Com("ECHO.COM", {
                      0xB4, 0x40,                    // mov ah,40h
                      0xBB, 0x01, 0x00,              // mov bx,1
                      0x8A, 0x0E, 0x80, 0x00,        // mov cl,[80h]
                      0x30, 0xED,                    // xor ch,ch
                      0xBA, 0x81, 0x00,              // mov dx,81h
                      0xCD, 0x21,                    // int 21h
                      0xB4, 0x09,                    // mov ah,9
                      0xBA, 0x19, 0x01,              // mov dx,0119h
                      0xCD, 0x21,                    // int 21h
                      0xC3,                          // ret
                      0x90,                          // (to 0119h)
                      '|', 'o', 'k', '$',
                  });
  Run([](Machine&, Dos& d) { EXPECT_EQ(d.StartProgram("ECHO.COM", "one two").error, DosError::None); });
  EXPECT_EQ(screen, " one two|ok");
}

TEST_F(X86Programs, AResidentHandlerServesNativeCallersAndAFreedOneFaults) {
  // Sets INT 60h to PSP:0111h (MOV AX,1234h; IRET), then keeps 20h
  // paragraphs (KEEP.COM) or ends normally (GONE.COM).
  const Bytes hook = {0xB8, 0x60, 0x25, 0xBA, 0x11, 0x01, 0xCD, 0x21};  // mov ax,2560h; mov dx,0111h; int 21h
  const Bytes handler = {0xB8, 0x34, 0x12, 0xCF};                       // mov ax,1234h; iret
  Bytes keep = hook, gone = hook;
  keep.insert(keep.end(), {0xBA, 0x20, 0x00, 0xB8, 0x00, 0x31, 0xCD, 0x21, 0x90});  // keep 20h paragraphs
  gone.insert(gone.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21, 0x90, 0x90, 0x90, 0x90});  // end
  keep.insert(keep.end(), handler.begin(), handler.end());
  gone.insert(gone.end(), handler.begin(), handler.end());
  Com("KEEP.COM", keep);
  Com("GONE.COM", gone);
  Regs served;
  Run([&](Machine& m, Dos& d) {
    EXPECT_EQ(d.StartProgram("KEEP.COM", "").exit_type, ExitType::Resident);
    served = KernelStack();
    m.Int(0x60, served);
    d.StartProgram("GONE.COM", "");
    Regs stale = KernelStack();
    m.Int(0x60, stale);
    ADD_FAILURE() << "a freed handler ran";
  }, true);
  EXPECT_EQ(served.ax, 0x1234);
  EXPECT_EQ(served.sp, kStackTop);
  EXPECT_EQ(pc->machine().state(), GuestState::Faulted);
  EXPECT_NE(pc->machine().fault().find("INT 60h reached"), std::string::npos) << pc->machine().fault();
}

TEST_F(X86Programs, AnUnimplementedFunctionFailsWithAx1AndIsReported) {
  // INT 21h AX=EE00h, then exit with AL | (carry ? 80h : 0).
  Com("NOFUNC.COM", {0xB8, 0x00, 0xEE, 0xCD, 0x21,  // mov ax,0EE00h; int 21h
                     0x18, 0xDB,                    // sbb bl,bl
                     0x80, 0xE3, 0x80,              // and bl,80h
                     0x08, 0xC3,                    // or bl,al
                     0x88, 0xD8, 0xB4, 0x4C, 0xCD, 0x21});
  std::vector<std::string> reported;
  config.on_unimplemented = [&](const std::string& call) { reported.push_back(call); };
  RunResult result;
  Run([&](Machine&, Dos& d) { result = d.StartProgram("NOFUNC.COM", ""); });
  EXPECT_EQ(result.exit_code, 0x81);
  EXPECT_EQ(reported, (std::vector<std::string>{"INT 21h AX=EE00h"}));
}

TEST_F(X86Programs, ExtendedOpenCreatesOpensAndReplacesAsAsked) {
  struct Case {
    uint8_t action;
    bool ok;
    uint16_t cx_or_error;
  };
  const Case cases[] = {
      {0x01, false, 0x02},  // open if it exists: it does not
      {0x10, true, 2},      // create if not: created
      {0x01, true, 1},      // opened
      {0x10, false, 0x50},  // exists, and nothing to do then
      {0x12, true, 3},      // replaced
  };
  std::vector<Regs> got;
  std::string size_after;
  AddProgram("XOPEN", "XOPEN.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const FarPtr name = k.Str("NEW.TXT");
    for (const Case& c : cases) {
      Regs q;
      q.ax = 0x6C00;
      q.bx = 0x0002;
      q.dx = c.action;
      q.ds = name.segment;
      q.si = name.offset;
      q = k.Int(0x21, q);
      got.push_back(q);
      if (!q.cf()) {
        if (c.action == 0x10) k.Write(q.ax, "hello");
        k.Dos(0x3E00, q.ax);
      }
    }
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("XOPEN.EXE", ""); });
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(!got[i].cf(), cases[i].ok);
    EXPECT_EQ(cases[i].ok ? got[i].cx : got[i].ax, cases[i].cx_or_error);
  }
  EXPECT_EQ(ReadFile(drive.path() / "NEW.TXT"), "");  // the replace emptied it
}

}  // namespace
}  // namespace pc::dos::testing

namespace pc::dos::testing {
namespace {

struct LoadOnly : X86Programs {
  // A native program that loads CHILD.COM with 4B01h and tail `tail`; `then`
  // sees the block and the child's PSP.
  void LoadChild(std::string tail, std::function<void(Calls&, FarPtr block)> then) {
    Com("CHILD.COM", {0xB8, 0x2A, 0x4C, 0xCD, 0x21});  // mov ax,4C2Ah; int 21h
    AddProgram("T", "T.EXE", [tail, then](ProgramContext& ctx) {
      Calls k(ctx);
      Memory& mem = ctx.machine.mem();
      k.Dos(0x4A00, 0x800);  // room for the child
      const FarPtr name = k.Str("CHILD.COM"), text = *ctx.HeapAlloc(130), block = *ctx.HeapAlloc(32);
      mem.Write8(text, uint8_t(tail.size()));
      for (size_t i = 0; i < tail.size(); ++i) mem.Write8(text.Plus(int32_t(1 + i)), uint8_t(tail[i]));
      mem.Write8(text.Plus(int32_t(1 + tail.size())), '\r');
      mem.Fill(block, 32, 0);
      abi::WriteExecBlock(mem, block, 0, text, FarPtr{}, FarPtr{});
      Regs q;
      q.ax = 0x4B01;
      q.ds = name.segment;
      q.dx = name.offset;
      q.es = block.segment;
      q.bx = block.offset;
      q = k.Int(0x21, q);
      EXPECT_FALSE(q.cf()) << q.ax;
      then(k, block);
      return 0;
    });
  }
};

TEST_F(LoadOnly, TheBlockGetsTheEntryAndTheStackWithAxOnItAndTheChildIsCurrent) {
  FarPtr entry, stack;
  uint16_t ax_on_stack = 0, current = 0, parent = 0, self = 0;
  LoadChild(" Q:X", [&](Calls& k, FarPtr block) {
    Memory& mem = k.m().mem();
    entry = mem.ReadFar(block.Plus(0x12));
    stack = mem.ReadFar(block.Plus(0x0E));
    ax_on_stack = mem.Read16(stack);
    current = k.Dos(0x6200).bx;
    parent = mem.Read16(FarPtr{current, 0x16});
    k.Dos(0x5000, parent);  // back to itself before it ends, as a debugger does
    self = k.Dos(0x6200).bx;
  });
  Run([](Machine&, Dos& d) { EXPECT_EQ(d.StartProgram("T.EXE", "").error, DosError::None); });
  EXPECT_EQ(entry, (FarPtr{current, 0x100}));
  EXPECT_EQ(stack.segment, current);
  EXPECT_EQ(ax_on_stack, 0x00FF);  // drive Q: does not exist
  EXPECT_EQ(self, parent);
  EXPECT_NE(current, parent);
}

TEST_F(LoadOnly, AChildThatEndsWithNoX86ParentToGoOnIsAMachineFault) {
  LoadChild("", [&](Calls& k, FarPtr block) {
    Regs q = k.m().CallerRegs();
    const FarPtr stack = k.m().mem().ReadFar(block.Plus(0x0E));
    q.ss = stack.segment;
    q.sp = uint16_t(stack.offset + 2);
    k.m().CallFar(k.m().mem().ReadFar(block.Plus(0x12)), q);
    ADD_FAILURE() << "the child came back";
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); }, true);
  EXPECT_EQ(pc->machine().state(), GuestState::Faulted);
  EXPECT_NE(pc->machine().fault().find("loaded without being run ended"), std::string::npos) << pc->machine().fault();
}

}  // namespace
}  // namespace pc::dos::testing
