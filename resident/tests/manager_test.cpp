/*
 * Runs the resident manager against a small DOS model and raises the hooked interrupts as a
 * program or the hardware would. The fixture builds a manager but does not start it, so a test can
 * first set the DOS version or plant foreign handlers. The tests then follow its life: hooking,
 * passing calls through, starting or lapsing pop-ups, answering module queries, going resident and
 * unloading. Results are read from registers, vectors, memory and the manager's own fields.
 */
#include "resident/manager.h"

#include <utility>
#include <vector>

#include "pc/abi/bda.h"
#include "resident/tests/mini_dos.h"

namespace resident {
namespace {

struct ManagerTest : testing::ResidentFixture {
  HookRegistry registry{m};
  FarPtr heap_top{0x1800, 0};
  FarPtr heap_end{0x2800, 0};
  std::array<FarPtr, 256> startup{};
  uint8_t io_result = 0;
  // Holds pointers to the heap, start-up table and I/O result members above, so the manager works
  // on the fixture's own variables.
  ProgramInfo info;
  std::unique_ptr<Manager> manager;
  int bios16_calls = 0;

  ManagerTest() {
    // The program: PSP 1000h, block up to 2800h.
    m.mem().Write16(FarPtr{0x1000, 2}, 0x2800);
    // These stand in for the BIOS and DOS services and must be on their vectors before Start,
    // which saves what it finds as the handlers to call. This one reports a waiting key with ZF
    // clear.
    m.SetVector(0x16, dos.rom.Add("bios keyboard", [this](Regs& q) {
      ++bios16_calls;
      q.ax = 0x1E61;
      q.set_zf(false);
      return pc::Exit::Retf2();
    }));
    // Returns by RETF, so the flags word pushed by the INT stays on the stack, as with the real
    // absolute read.
    m.SetVector(0x25, dos.rom.Add("absolute read", [](Regs& q) {
      q.set_cf(true);
      return pc::Exit::Retf();
    }));
    info = ProgramInfo{0x1000, &program, FarPtr{0x2000, 0x0800}, &heap_top, &heap_end, &startup, &io_result};
    manager = std::make_unique<Manager>(m, info, registry);
  }
};

TEST_F(ManagerTest, StartHooksTheElevenVectorsOnlyFromDosTen) {
  dos.major = 5;
  ASSERT_TRUE(manager->Start());
  EXPECT_TRUE(registry.Entry(2).InUse);
  EXPECT_FALSE(registry.Entry(4).InUse);  // 10h only under DOS 10 and later
  dos.major = 10;
  // A second manager needs a registry of its own, since the first one's entries are already in
  // use.
  HookRegistry other(m);
  Manager ten(m, info, other);
  ASSERT_TRUE(ten.Start());
  EXPECT_TRUE(other.Entry(4).InUse);
  EXPECT_TRUE(other.Entry(6).InUse);
  EXPECT_TRUE(other.Entry(8).InUse);
}

TEST_F(ManagerTest, AbsoluteReadThroughTheHookLeavesTheFlagsWordAndPassesCarry) {
  ASSERT_TRUE(manager->Start());
  const uint16_t flags_before = r.flags;
  m.Int(0x25, r);
  EXPECT_TRUE(r.cf());
  // The INT pushes six bytes and the far return takes four, so SP ends at 0FFEh with the caller's
  // flags word on top.
  EXPECT_EQ(r.sp, 0x1000 - 2);
  EXPECT_EQ(m.mem().Read16(FarPtr{r.ss, r.sp}), flags_before);
  EXPECT_EQ(manager->popups.BusyFlags, 0);
}

TEST_F(ManagerTest, ModuleQueryFindsRegisteredModulesByExactName) {
  ASSERT_TRUE(manager->Start());
  // A marker in the data area's user field; it must survive both failed and successful queries.
  m.mem().Write32(pc::bda::At(pc::bda::kUserArea), 0xCAFEF00D);
  EXPECT_TRUE(manager->modules.FindModule("KEYLO").IsNull());
  EXPECT_EQ(m.mem().Read32(pc::bda::At(pc::bda::kUserArea)), 0xCAFEF00Du);

  const FarPtr name{0x2000, 0x0900};
  m.mem().WritePString(name, "KEYLO");
  // The null service entry still leaves a callable address in the record, which the service call
  // below uses.
  manager->modules.RegisterModule(name, FarPtr{});
  EXPECT_EQ(manager->modules.FindModule("KEYLO"), info.module_record);
  EXPECT_TRUE(manager->modules.FindModule("keylo").IsNull());
  EXPECT_EQ(m.mem().Read32(pc::bda::At(pc::bda::kUserArea)), 0xCAFEF00Du);
  EXPECT_EQ(m.mem().Read16(info.module_record.Plus(module_record::Version)), 0x0400);

  // The do-nothing entry: a service call changes nothing.
  RegisterPack pack{};
  pack.AX = 0x0700;
  CallService(m, pack, m.mem().ReadFar(info.module_record.Plus(module_record::ServiceEntry)));
  EXPECT_EQ(pack.AX, 0x0700);
}

TEST_F(ManagerTest, KeyServiceCallsPassThroughAndKeepTheBiosFlags) {
  ASSERT_TRUE(manager->Start());
  r.ax = 0x0100;
  // Set beforehand so that the clear ZF afterwards can only have come from the BIOS stub.
  r.set_zf(true);
  m.Int(0x16, r);
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_FALSE(r.zf());
  EXPECT_EQ(r.sp, 0x1000);
}

TEST_F(ManagerTest, RequestLapsesAfter36TicksWhileTheDiskStaysBusy) {
  ASSERT_TRUE(manager->Start());
  int runs = 0;
  const FarPtr proc = program.Add("pop-up", [&](Regs&) {
    ++runs;
    return pc::Exit::Retf();
  });
  ASSERT_TRUE(manager->popups.DefinePopup(MakeHotKey(0x2D, 0x08), proc, FarPtr{0x3000, 0x1000}, false));
  manager->popups.EnablePopups();
  manager->popups.AcceptHotKey(0x2D);
  manager->popups.BusyFlags |= busy::Disk;  // a disk call in progress
  // After 35 ticks the request is still open; the 36th, matching RequestTimeout, drops it.
  for (int tick = 0; tick < 35; ++tick) m.Int(0x08, r);
  EXPECT_EQ(manager->popups.Slots[0].Pending, 1);
  m.Int(0x08, r);
  EXPECT_EQ(manager->popups.Slots[0].Pending, 0);
  EXPECT_EQ(manager->popups.RequestCountdown, 0);
  // With the disk free again, one more tick shows that a lapsed request does not start late.
  manager->popups.BusyFlags &= uint16_t(~busy::Disk);
  m.Int(0x08, r);
  EXPECT_EQ(runs, 0);
}

TEST_F(ManagerTest, GoResidentChecksTheSizeAndReportsADosRefusal) {
  ASSERT_TRUE(manager->Start());
  // The heap top at segment 1800h lies 0800h paragraphs above the PSP at 1000h, and one more is
  // kept. The block ends at 2800h, so 1800h is the largest size accepted.
  EXPECT_EQ(manager->ParagraphsToKeep(), 0x0801);
  EXPECT_FALSE(manager->GoResident(0x0800, 0));  // one below what must stay
  EXPECT_FALSE(manager->GoResident(0x1801, 0));  // beyond the block
  // The size checks pass at both ends; this DOS ignores the keep request.
  EXPECT_FALSE(manager->GoResident(0x0801, 0));
  EXPECT_FALSE(manager->GoResident(0x1800, 0));
  EXPECT_FALSE(manager->IsResident);
  EXPECT_EQ(heap_end, (FarPtr{0x2800, 0}));
}

TEST_F(ManagerTest, GoResidentKernelKeepsTheKernelWithTheHeapReachingTheImage) {
  ASSERT_TRUE(manager->Start());
  std::vector<std::pair<uint16_t, FarPtr>> keeps;  // DX of each keep request, HeapEnd then
  // Captures HeapEnd at the moment of the request, because a refusal puts it back before the call
  // returns.
  dos.on_keep = [&](const pc::Regs& q) { keeps.emplace_back(q.dx, heap_end); };
  EXPECT_FALSE(manager->GoResidentKernel(0x0100, 0x0800, 0));   // image below what must stay
  EXPECT_FALSE(manager->GoResidentKernel(0x0100, 0x1801, 0));   // image beyond the block
  EXPECT_FALSE(manager->GoResidentKernel(0x0802, 0x0801, 0));   // kernel beyond the image
  // The PSP takes 256 bytes, or 10h paragraphs, so 0Fh is one too few.
  EXPECT_FALSE(manager->GoResidentKernel(0x000F, 0x0801, 0));   // no room for the PSP
  EXPECT_TRUE(keeps.empty());
  // This DOS ignores the keep request: refused, everything as before.
  EXPECT_FALSE(manager->GoResidentKernel(0x0120, 0x0900, 0));
  EXPECT_FALSE(manager->GoResidentKernel(0x0010, 0x0801, 0));
  ASSERT_EQ(keeps.size(), 2u);
  // HeapEnd is the PSP segment plus the image size, 1000h + 0900h = 1900h, while DOS is asked to
  // keep only the kernel's 0120h paragraphs.
  EXPECT_EQ(keeps[0], (std::pair<uint16_t, FarPtr>{0x0120, FarPtr{0x1900, 0}}));
  EXPECT_EQ(keeps[1], (std::pair<uint16_t, FarPtr>{0x0010, FarPtr{0x1801, 0}}));
  EXPECT_FALSE(manager->IsResident);
  EXPECT_EQ(heap_end, (FarPtr{0x2800, 0}));
}

TEST_F(ManagerTest, UnloadRefusesWhenAnotherProgramTookOverAVectorExceptPrintScreen) {
  ASSERT_TRUE(manager->Start());
  // Set by hand, because this DOS model ignores keep requests and Unload refuses a copy that is
  // not resident.
  manager->IsResident = true;
  const FarPtr before05 = manager->dos.Previous[0x05];
  m.SetVector(0x05, FarPtr{0x4000, 0});  // a later program on print screen only
  m.SetVector(0x08, FarPtr{0x4000, 4});
  EXPECT_FALSE(manager->Unload());
  EXPECT_TRUE(registry.Entry(2).InUse);
  // Only the timer vector is given back; print screen still belongs to the other program, yet
  // Unload now succeeds and restores 05h as well.
  m.SetVector(0x08, registry.Entry(2).OwnHandler);
  EXPECT_TRUE(manager->Unload());
  EXPECT_EQ(m.Vector(0x05), before05);
  EXPECT_FALSE(manager->ManagerReady);
}

TEST_F(ManagerTest, DosIdleStartsADosPopupOnlyWhenDosWaitsAndNoCriticalErrorIsOpen) {
  ASSERT_TRUE(manager->Start());
  int runs = 0;
  const FarPtr proc = program.Add("pop-up", [&](Regs&) {
    ++runs;
    return pc::Exit::Retf();
  });
  ASSERT_TRUE(manager->popups.DefinePopup(MakeHotKey(0x2D, 0x08), proc, FarPtr{0x3000, 0x1000}, true));
  manager->popups.EnablePopups();
  DosState& st = manager->dos;
  struct Case {
    const char* name;
    uint8_t in_dos, crit;
    bool crit_known;
    bool runs;
  } cases[] = {
      {"DOS waiting for input", 1, 0, true, true},
      {"DOS called from inside DOS", 2, 0, true, false},
      {"critical error open", 1, 1, true, false},
      {"critical-error byte not known", 1, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runs = 0;
    // A case that does not run leaves its request open, so the countdown and the slot are cleared
    // before the key is accepted again.
    manager->popups.RequestCountdown = 0;
    manager->popups.Slots[0].Pending = 0;
    manager->popups.AcceptHotKey(0x2D);
    st.CritFlagKnown = c.crit_known;
    // With the byte unknown, its address is InDOS itself, so the write of the critical-error value
    // below is skipped to keep it from overwriting the InDOS count.
    st.CritErrAddress = c.crit_known ? st.InDosAddress.Plus(-1) : st.InDosAddress;
    m.mem().Write8(st.InDosAddress, c.in_dos);
    if (c.crit_known) m.mem().Write8(st.CritErrAddress, c.crit);
    m.Int(0x28, r);
    EXPECT_EQ(runs, c.runs ? 1 : 0);
    m.mem().Write8(st.InDosAddress, 0);
    m.mem().Write8(st.InDosAddress.Plus(-1), 0);
  }
}

TEST_F(ManagerTest, UnloadOfACopyThatIsNotResidentChangesNothing) {
  ASSERT_TRUE(manager->Start());
  const FarPtr on08 = m.Vector(0x08);
  EXPECT_FALSE(manager->Unload());  // every vector still the manager's own
  EXPECT_TRUE(manager->ManagerReady);
  EXPECT_TRUE(registry.Entry(2).InUse);
  EXPECT_EQ(m.Vector(0x08), on08);
}

// An old desktop program's timer handler: its signature just before the
// handler, and the compare-and-jump that keeps others from popping up.
struct SideKickCase {
  uint8_t before_signature;  // CBh means the letters are only data of a RETF
  uint8_t jump;              // the byte after the compare
  bool present_after_start;
  uint8_t jump_after_start;
};

TEST_F(ManagerTest, OldDesktopProgramIsDetectedAndPatched) {
  const SideKickCase cases[] = {
      {0x90, 0x74, false, 0xEB},  // JE patched to JMP: tolerated
      {0x90, 0xEB, false, 0xEB},
      {0x90, 0x75, true, 0x75},   // anything else: present, and going resident fails
      {0xCB, 0x74, false, 0x74},  // no signature: left alone
  };
  // The offset leaves room for the five bytes below the handler: the leading byte at 000Bh and the
  // letters at 000Ch to 000Fh.
  const FarPtr handler{0x5000, 0x0010};
  for (const SideKickCase& c : cases) {
    HookRegistry reg(m);
    pc::Memory& mem = m.mem();
    mem.Write8(handler.Plus(-5), c.before_signature);
    mem.WriteBytes(handler.Plus(-4), std::vector<uint8_t>{'S', 'K', 'B', 'I'});
    // The jump is the fifth byte of this sequence, at handler + 44, which is where the patch is
    // checked after Start.
    mem.WriteBytes(handler.Plus(40), std::vector<uint8_t>{0x8C, 0xCB, 0x3B, 0xC3, c.jump, 0x05});
    m.SetVector(0x08, handler);
    Manager mgr(m, info, reg);
    ASSERT_TRUE(mgr.Start());
    EXPECT_EQ(mgr.SideKickPresent, c.present_after_start) << int(c.jump);
    EXPECT_EQ(mem.Read8(handler.Plus(44)), c.jump_after_start);
    if (c.present_after_start) {
      EXPECT_FALSE(mgr.GoResident(mgr.ParagraphsToKeep(), 0));
    }
    // The manager ends with this pass, so its hooks must come off first or vectors would still
    // lead to its handlers.
    reg.UnhookAll();
  }
}

TEST_F(ManagerTest, NewestModuleAsksAgainThroughTheDataAreaWhenTheFirstAnswerHasNoAddress) {
  ASSERT_TRUE(manager->Start());
  int queries = 0;
  uint16_t second_answer = 0x1F1F;
  const FarPtr record{0x6000, 0x0100};
  const FarPtr prev = m.Vector(0x16);
  m.SetVector(0x16, dos.rom.Add("other module", [&](Regs& q) {
    ++queries;
    if (q.ax == kQueryNewest) {
      q.ax = kAnswerNewest;  // yes, but ES:DI left zero
      return pc::Exit::Iret();
    }
    if (q.ax == kQueryViaBda) {
      q.ax = second_answer;
      m.mem().WriteFar(pc::bda::At(pc::bda::kUserArea), record);
      return pc::Exit::Iret();
    }
    // Other calls, including the older modules' queries, go on to the manager's handler.
    return pc::Exit::JumpTo(prev);
  }));
  EXPECT_EQ(manager->modules.NewestModule(), record);
  // One query for the newest module and one through the data area, with no further retries.
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(m.mem().Read32(pc::bda::At(pc::bda::kUserArea)), 0u);  // put back
  // With a wrong answer word, the address left in the data area is ignored and the result is null.
  second_answer = 0x1234;
  EXPECT_TRUE(manager->modules.NewestModule().IsNull());
}

}  // namespace
}  // namespace resident
