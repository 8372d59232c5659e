// The resident manager as programs use it: a resident test program started
// from the DOS prompt of the PC model, driven by keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "pc/abi/bda.h"
#include "pc/dos/dos.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"
#include "resident/tests/test_tsr.h"
#include "shell/program.h"

namespace resident::testing {
namespace {

namespace fs = std::filesystem;

// Drives C: and A: in one temporary folder.
struct TempDir {
  // Declared before path, whose initializer reads it. The order of these two members must stay.
  pc::TempDir dir{"tsr_test"};
  const fs::path path = dir.path();
  TempDir() {
    fs::create_directories(path / "c");
    fs::create_directories(path / "a");
  }
};

// A booted PC with the test programs on C:. Member order matters: on destruction h goes first,
// while the shared pointers whose addresses the catalog was given still exist, and dir with the
// drive folders goes last.
struct TsrPc {
  TempDir dir;
  std::shared_ptr<TestTsr> tsr;
  std::shared_ptr<TestTsr> tsr2;
  std::shared_ptr<DosBusy> busy;
  std::unique_ptr<pc::Harness> h;

  explicit TsrPc(pc::DosVersion version = {}, double disk_ms = 0) {
    pc::PcConfig cfg;
    cfg.dos = version;
    cfg.disk_call_ms = disk_ms;
    cfg.drives['C'] = pc::DriveConfig{dir.path / "c"};
    // A: reports not ready, so a DOS open on it ends in a critical error, which the DOS pop-up
    // test counts on.
    cfg.drives['A'] = pc::DriveConfig{dir.path / "a", /*not_ready=*/true};
    shell::AddToCatalog(cfg.programs);
    AddTestPrograms(cfg.programs, &tsr, &busy, &tsr2);
    for (const char* name : {"COMMAND.COM", "TESTTSR.EXE", "TESTTSR2.EXE", "HOOKER.EXE", "DISKBUSY.EXE",
                             "DOSBUSY.EXE", "KEYWAIT.EXE", "KEYPOLL.EXE"}) {
      std::string program(name);
      // The executable names its program without the extension: TESTTSR.EXE is cut at the dot and
      // refers to TESTTSR.
      program.resize(program.find('.'));
      pc::dos::ExeSpec exe;
      exe.program = program;
      EXPECT_TRUE(pc::dos::WriteExecutable(dir.path / "c" / name, exe));
    }
    h = std::make_unique<pc::Harness>(cfg);
    h->Boot();
  }
  // Besides returning the harness's own result, this records a failure with the fault text when
  // the PC is not idle afterwards, so a crashed or still running program shows up at the keys that
  // led to it.
  bool Type(std::string_view keys) {
    const bool ok = h->Type(keys);
    EXPECT_EQ(h->state(), pc::GuestState::Idle) << h->fault();
    return ok;
  }
  // A file that cannot be opened reads as an empty string, so a missing file fails the comparison
  // with the expected text.
  std::string File(const char* name) {
    std::ifstream f(dir.path / "c" / name);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
};

TEST(TsrHarnessTest, UnitsChainInTheMacroProcessorsOrder) {
  TsrPc run;
  pc::Machine& m = run.h->machine();
  // Read before TESTTSR starts, so these are the bottom ends of the two chains checked below.
  const FarPtr bios09 = m.Vector(0x09), bios16 = m.Vector(0x16);
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  EXPECT_NE(run.h->Text().find("TESTTSR installed"), std::string::npos) << run.h->Text();
  ASSERT_TRUE(run.tsr);
  HookRegistry& reg = *run.tsr->registry();
  Manager& mgr = *run.tsr->manager();
  Remapper& remap = *run.tsr->remap();
  // INT 16h: engine-slot hook, manager, remapping, BIOS.
  EXPECT_EQ(m.Vector(0x16), reg.Entry(12).OwnHandler);
  EXPECT_EQ(reg.Entry(12).PreviousHandler, reg.Entry(7).OwnHandler);
  EXPECT_EQ(mgr.dos.Previous[0x16], reg.Entry(7).PreviousHandler);
  EXPECT_EQ(remap.PreviousKeyServiceHandler, bios16);
  // Entry 7 must not lead straight to the BIOS, as that would leave the remapper out of the chain.
  EXPECT_NE(reg.Entry(7).PreviousHandler, bios16);
  // INT 09h: manager, remapping, BIOS.
  EXPECT_EQ(m.Vector(0x09), reg.Entry(3).OwnHandler);
  EXPECT_EQ(remap.PreviousKeyboardHandler, bios09);
  EXPECT_NE(reg.Entry(3).PreviousHandler, bios09);
}

TEST(TsrHarnessTest, HotKeyAtThePromptRunsTheDosPopupThroughTheIdleHook) {
  TsrPc run;
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  // The foreground's own critical-error handler must never see the pop-up's error.
  int foreground_crit = 0;
  pc::Machine& m = run.h->machine();
  // AL = 3 tells DOS to fail the call. If the pop-up's error did reach this handler, the open
  // would still end and the count would give it away.
  pc::RoutineHandle counter = m.Register(FarPtr{0x9F00, 0}, "test", "foreground INT 24h", [&](Regs& r) {
    ++foreground_crit;
    r.set_al(3);
    return pc::Exit::Iret();
  });
  m.SetVector(0x24, FarPtr{0x9F00, 0});
  ASSERT_TRUE(run.Type("<Alt+T>"));
  EXPECT_EQ(run.tsr->dos_popups, 1);
  EXPECT_EQ(run.h->Row(0).substr(0, 11), "DOS POPUP 1");
  // Not ready (02h) fails the open with 83 under DOS 6.22.
  EXPECT_EQ(run.tsr->last_io_result, 0x0253);
  // The text repeats the count and the result of the failed open (53h is 83), so the file was
  // written after the critical error, with DOS still usable inside the pop-up.
  EXPECT_EQ(run.File("POPUP.TXT"), "1 0253");
  EXPECT_EQ(foreground_crit, 0);
  // The handler writes to a local that is gone before run is torn down, so the vector stops
  // pointing at it first.
  m.SetVector(0x24, FarPtr{});
}

TEST(TsrHarnessTest, RequestLapsesWhileTheDiskStaysBusy) {
  TsrPc run({}, /*disk_ms=*/2200);  // 40 ticks
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  // The hot key comes about 100 ms into a 2200 ms disk call, and the 3000 ms wait runs well past
  // its end. A request that merely stayed pending would therefore pop up here; a count of 0 means
  // it expired.
  ASSERT_TRUE(run.Type("DISKBUSY<Enter><wait 100><Alt+Y><wait 3000>"));
  EXPECT_EQ(run.tsr->plain_popups, 0);
  ASSERT_TRUE(run.Type("<Alt+Y><wait 200>"));  // no disk call: it runs
  EXPECT_EQ(run.tsr->plain_popups, 1);
}

TEST(TsrHarnessTest, DosPopupWaitsUntilATickFindsDosFree) {
  TsrPc run;
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  // Both hot keys fall inside the 600 ms in which DOS is held busy, and the wait outlasts the
  // program's whole 1200 ms.
  ASSERT_TRUE(run.Type("DOSBUSY<Enter><wait 100><Alt+T><Alt+Y><wait 1500>"));
  ASSERT_TRUE(run.busy);
  EXPECT_EQ(run.tsr->dos_popups, 1);
  EXPECT_EQ(run.tsr->plain_popups, 0);  // a second hot key while one is pending has no effect
  EXPECT_GE(run.tsr->last_popup_tick, run.busy->released_at_tick);
  // The release can fall just after a tick has looked at DOS, so the pop-up may come on the next
  // one.
  EXPECT_LE(run.tsr->last_popup_tick, run.busy->released_at_tick + 1);
}

TEST(TsrHarnessTest, SecondStartCallsTheResidentCopy) {
  TsrPc run;
  ASSERT_TRUE(run.Type("TESTTSR<Enter><Alt+Y><wait 200>"));
  // The -Q start is a fresh instance that has popped up zero times, so a count of 1 must have come
  // from the resident copy.
  ASSERT_TRUE(run.Type("TESTTSR -Q<Enter>"));
  EXPECT_NE(run.h->Text().find("count 1"), std::string::npos) << run.h->Text();
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  EXPECT_NE(run.h->Text().find("TESTTSR is already resident"), std::string::npos);
  ASSERT_TRUE(run.Type("TESTTSR -X<Enter>"));
  EXPECT_NE(run.h->Text().find("registers unchanged"), std::string::npos) << run.h->Text();
}

// An INT instruction clears the interrupt flag on entry, so a wrapper that returned its own flags
// would leave the caller with interrupts off. The caller must get back the state it had before the
// call.
TEST(TsrHarnessTest, AProgramCallingAServiceTheManagerWrapsGetsItsOwnInterruptFlagBack) {
  TsrPc run;
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  const pc::dos::Dos* dos = run.h->pc().Find<pc::dos::Dos>();
  struct Case {
    uint8_t vector;
    uint8_t if_instruction;  // STI or CLI before the call
    // The interrupt flag is bit 9 of FLAGS, which is bit 1 of the high byte. With FLAGS at 0202h,
    // AH is 02h after the pop, and masking with 2 gives exit code 2; with the flag clear it gives
    // 0.
    uint8_t exit_code;       // the interrupt flag after it (bit 1)
  } cases[] = {{0x13, 0xFB, 2}, {0x05, 0xFB, 2}, {0x13, 0xFA, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "INT " << std::hex << int(c.vector) << (c.if_instruction == 0xFB ? " after STI" : " after CLI"));
    // sti/cli; mov ah,0; mov dl,80h; int nn; pushf; pop ax; mov al,ah; and al,2; mov ah,4Ch; int 21h
    const uint8_t code[] = {c.if_instruction, 0xB4, 0x00, 0xB2, 0x80, 0xCD, c.vector, 0x9C, 0x58,
                            0x88, 0xE0, 0x24, 0x02, 0xB4, 0x4C, 0xCD, 0x21};
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // prompt starts it, and each case overwrites the one before.
    std::ofstream(run.dir.path / "c" / "IFTEST.COM", std::ios::binary)
        .write(reinterpret_cast<const char*>(code), sizeof code);
    ASSERT_TRUE(run.Type("IFTEST<Enter>"));
    EXPECT_EQ(dos->last_exit_code, c.exit_code);
  }
}

TEST(TsrHarnessTest, AResidentProgramLivesWhileResidentAndUntilTheServiceThatUnloadsItReturns) {
  TsrPc run;
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  // A weak pointer watches the first instance without keeping it alive; run.tsr moves on to the
  // new instances that -Q and -U start.
  std::weak_ptr<TestTsr> resident = run.tsr;
  // Empty means the destructor has not run, which keeps that case apart from a destructor that ran
  // outside the service entry (false). Destroying the object while its own service is still
  // executing would pull it out from under the running code.
  std::optional<bool> destroyed_in_service;
  run.tsr->on_destroyed = [&](bool in_service) { destroyed_in_service = in_service; };
  run.tsr.reset();  // nobody but the PC holds the resident copy
  ASSERT_TRUE(run.Type("TESTTSR -Q<Enter>"));
  EXPECT_FALSE(resident.expired());
  ASSERT_TRUE(run.Type("TESTTSR -U<Enter>"));  // its own service entry releases its memory
  EXPECT_NE(run.h->Text().find("TESTTSR unloaded"), std::string::npos) << run.h->Text();
  EXPECT_TRUE(resident.expired());
  EXPECT_EQ(destroyed_in_service, std::optional<bool>(false));
}

TEST(TsrHarnessTest, UnloadRefusesWhenATimerHookSitsOnTop) {
  TsrPc run;
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  std::shared_ptr<TestTsr> resident = run.tsr;
  // HOOKER now owns vector 08h and passes on to the handler it found, which belongs to TESTTSR.
  // Unloading would leave it calling into released memory, so the manager has to refuse.
  ASSERT_TRUE(run.Type("HOOKER 08<Enter>"));
  ASSERT_TRUE(run.Type("TESTTSR -U<Enter>"));
  EXPECT_NE(run.h->Text().find("Unable to unload TESTTSR"), std::string::npos) << run.h->Text();
  // Still resident and working.
  ASSERT_TRUE(run.Type("<Alt+Y><wait 200>"));
  EXPECT_EQ(resident->plain_popups, 1);
}

TEST(TsrHarnessTest, UnloadGivesEverythingBack) {
  TsrPc run;
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  std::shared_ptr<TestTsr> resident = run.tsr;
  pc::dos::Dos* dos = run.h->pc().Find<pc::dos::Dos>();
  ASSERT_NE(dos, nullptr);
  uint16_t tsr_psp = 0;
  // A program's own block is owned by itself, so owner equals segment there; other blocks it
  // holds, such as an environment, carry the same owner but a different segment.
  for (const auto& b : dos->MemReport().blocks)
    if (b.name == "TESTTSR" && b.owner == b.segment) tsr_psp = b.segment;
  ASSERT_NE(tsr_psp, 0);

  // Unlike the hook on 08h in the test above, one on top of vector 05h does not stop the unload.
  ASSERT_TRUE(run.Type("HOOKER 05<Enter>"));
  ASSERT_TRUE(run.Type("TESTTSR -U<Enter>"));
  EXPECT_NE(run.h->Text().find("TESTTSR unloaded"), std::string::npos) << run.h->Text();
  for (const auto& b : dos->MemReport().blocks) EXPECT_NE(b.owner, tsr_psp) << b.name;
  const uint32_t first = uint32_t(tsr_psp) << 4;
  // The range covers 1000h paragraphs, or 64 KB, from the PSP: for a PSP at 1000h it runs from
  // 10000h up to but not including 20000h. No vector may still point there.
  const uint32_t last = first + (uint32_t(0x1000) << 4);
  pc::Machine& m = run.h->machine();
  for (int v = 0; v < 256; ++v) {
    if (v == 0x05) continue;  // HOOKER's, which passes on to what was there before
    const uint32_t at = m.Vector(uint8_t(v)).Linear();
    EXPECT_FALSE(at >= first && at < last) << "vector " << v;
  }
  // With the vectors given back, the hot keys are ordinary keys, and the kept old instance must
  // not count a pop-up.
  ASSERT_TRUE(run.Type("<Alt+T><Alt+Y><wait 300>"));
  EXPECT_EQ(resident->dos_popups + resident->plain_popups, 0);
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));  // a new copy installs
  EXPECT_NE(run.h->Text().find("TESTTSR installed"), std::string::npos);
}

TEST(TsrHarnessTest, DosVersionsGiveTheirAnswers) {
  struct Case {
    pc::DosVersion version;
    bool late_hooks;  // 10h, 14h, 17h hooked
  };
  // Version 3.0 appears twice because the flag selects a different place for the InDOS byte, and
  // the manager has to cope with both layouts.
  const Case cases[] = {
      {{2, 11, true}, false}, {{3, 0, true}, false}, {{3, 0, false}, false}, {{3, 30, true}, false},
      {{5, 0, true}, false},  {{6, 22, true}, false}, {{10, 0, true}, true}, {{20, 0, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version.major) + "." + std::to_string(c.version.minor) +
                 (c.version.indos_at_019c ? "" : " (other layout)"));
    TsrPc run(c.version);
    ASSERT_TRUE(run.Type("TESTTSR<Enter><Alt+T>"));
    EXPECT_EQ(run.tsr->dos_popups, 1);
    EXPECT_EQ(run.tsr->registry()->Entry(4).InUse != 0, c.late_hooks);
    EXPECT_EQ(run.tsr->registry()->Entry(8).InUse != 0, c.late_hooks);
    // The expected address is worked out from the InDOS address the manager itself found, so this
    // checks that the two addresses belong together, not that either has a fixed value.
    const CritErrLocation loc = LocateCritErr({c.version.major, c.version.minor},
                                              run.tsr->manager()->dos.InDosAddress);
    EXPECT_EQ(run.tsr->manager()->dos.CritErrAddress, loc.address);
  }
}

// The row below the one that starts with `line` (the output of a command).
std::string RowAfter(pc::Harness& h, const std::string& line) {
  // Searching from the bottom finds the latest of several equal commands. The start at Rows() - 2
  // keeps row + 1 on the screen: with 25 rows, row 23 is the first tried and row 24 the last read.
  // Results are cut to 20 characters, hence the padded or clipped texts the tests expect.
  for (int row = h.Rows() - 2; row >= 0; --row)
    if (h.Row(row).rfind(line, 0) == 0) return h.Row(row + 1).substr(0, 20);
  return "(no row " + line + ")";
}

TEST(TsrHarnessTest, HotKeyPopsUpOverAProgramWaitingInTheKeyboardService) {
  // The commonest case: the foreground program waits for a key in INT 16h
  // 00h, or polls 01h. Every tick then finds the key service busy, so only
  // the dispatch inside the wait loop and after each call can start it.
  for (const char* program : {"KEYWAIT", "KEYPOLL"}) {
    SCOPED_TRACE(program);
    TsrPc run;
    ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
    ASSERT_TRUE(run.Type(std::string(program) + "<Enter><wait 100><Alt+Y><wait 200>"));
    EXPECT_EQ(run.tsr->plain_popups, 1);
    EXPECT_EQ(run.h->Row(1).substr(0, 13), "PLAIN POPUP 1");
    ASSERT_TRUE(run.Type("x"));  // the program reads its key and ends
    // The request was used up by the pop-up that ran; a countdown still going could start a second
    // one.
    EXPECT_EQ(run.tsr->manager()->popups.RequestCountdown, 0);
  }
}

TEST(TsrHarnessTest, HotKeyWhilePopupsAreDisabledIsSwallowed) {
  TsrPc run;
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  run.tsr->manager()->popups.DisablePopups();
  // The "a" typed after the hot key is the first key KEYWAIT may see. It reads as 1E61h, scan code
  // 1Eh with character 61h, which proves that Alt+Y did not get through.
  ASSERT_TRUE(run.Type("KEYWAIT<Enter><wait 100><Alt+Y>a"));
  EXPECT_EQ(RowAfter(*run.h, "C:\\>KEYWAIT"), "key 1E61            ");  // not Alt+Y's 1500h
  EXPECT_EQ(run.tsr->plain_popups, 0);
  // Enabling again must not bring up a hot key pressed while pop-ups were off.
  run.tsr->manager()->popups.EnablePopups();
  ASSERT_TRUE(run.Type("<wait 200>"));
  EXPECT_EQ(run.tsr->plain_popups, 0);  // nothing was requested
}

TEST(TsrHarnessTest, GoResidentKeepsAtMostTheWholeBlockAndAtLeastWhatMustStay) {
  struct Case {
    const char* option;
    bool resident;
  } cases[] = {{"-S", true}, {"-B", false}, {"-L", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TsrPc run;
    ASSERT_TRUE(run.Type(std::string("TESTTSR ") + c.option + "<Enter>"));
    EXPECT_EQ(run.tsr->manager()->IsResident, c.resident);
    if (c.resident) {  // it kept all the memory there was
      EXPECT_EQ(run.h->Text().find("Unable"), std::string::npos) << run.h->Text();
      continue;
    }
    // The refusal comes after the install message, so it is looked for on the row below that
    // message.
    EXPECT_EQ(RowAfter(*run.h, "TESTTSR installed"), "Unable to go residen");
    // The refused copy ended through its exit path: a new one installs.
    ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
    EXPECT_TRUE(run.tsr->manager()->IsResident);
  }
}

TEST(TsrHarnessTest, TwoModulesChainAndTheNewerUnlinksItself) {
  TsrPc run;
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  ASSERT_TRUE(run.Type("TESTTSR2<Enter>"));
  ASSERT_TRUE(run.tsr && run.tsr2);
  std::shared_ptr<TestTsr> older = run.tsr, newer = run.tsr2;  // later starts replace run.tsr*
  const pc::Memory& mem = run.h->mem();
  const FarPtr first = run.tsr->manager()->modules.record();
  const FarPtr second = run.tsr2->manager()->modules.record();
  // Reads a far pointer straight from a module record in PC memory, so the links are checked as
  // other programs would find them, not through the manager's own state.
  auto field = [&](FarPtr record, uint16_t offset) { return mem.ReadFar(record.Plus(offset)); };
  EXPECT_EQ(field(first, module_record::Newer), second);
  EXPECT_EQ(field(second, module_record::Older), first);
  EXPECT_EQ(field(first, module_record::Older), FarPtr{});
  EXPECT_EQ(field(second, module_record::Newer), FarPtr{});
  EXPECT_EQ(mem.Read16(first.Plus(module_record::Version)), module_record::kVersion);

  ASSERT_TRUE(run.Type("TESTTSR2 -U<Enter>"));
  EXPECT_EQ(RowAfter(*run.h, "C:\\>TESTTSR2 -U"), "TESTTSR2 unloaded   ");
  // The newer module's memory is released, so the older record must not keep pointing to it.
  EXPECT_EQ(field(first, module_record::Newer), FarPtr{});
  ASSERT_TRUE(run.Type("TESTTSR -Q<Enter>"));  // found through the older one's hook again
  EXPECT_EQ(RowAfter(*run.h, "C:\\>TESTTSR -Q"), "count 0             ");
  ASSERT_TRUE(run.Type("TESTTSR -U<Enter>"));
  EXPECT_EQ(RowAfter(*run.h, "C:\\>TESTTSR -U"), "TESTTSR unloaded    ");
}

TEST(TsrHarnessTest, AnEndInsideAPopupUnloadsAndTheInterruptedProgramGoesOn) {
  TsrPc run;
  pc::Machine& m = run.h->machine();
  // Taken before the install, to show that ending inside a pop-up puts back the very same
  // handlers.
  const FarPtr bios09 = m.Vector(0x09), bios16 = m.Vector(0x16), dta_vector21 = m.Vector(0x21);
  ASSERT_TRUE(run.Type("TESTTSR<Enter>"));
  std::shared_ptr<TestTsr> resident = run.tsr;
  ASSERT_TRUE(run.Type("<Alt+E><wait 200>"));
  // The shared pointer above keeps the instance alive after its program has ended, so its manager
  // can still be asked.
  EXPECT_FALSE(resident->manager()->ManagerReady);
  EXPECT_EQ(m.Vector(0x09), bios09);
  EXPECT_EQ(m.Vector(0x16), bios16);
  EXPECT_EQ(m.Vector(0x21), dta_vector21);
  ASSERT_TRUE(run.Type("VER<Enter>"));  // the prompt it popped up over still works
  // VER prints an empty line first, so the row below the command is blank and the version text is
  // looked for on the whole screen.
  EXPECT_EQ(RowAfter(*run.h, "C:\\>VER").substr(0, 4), "    ");
  EXPECT_NE(run.h->Text().find("DOS Version"), std::string::npos) << run.h->Text();
  ASSERT_TRUE(run.Type("TESTTSR -Q<Enter>"));
  EXPECT_EQ(RowAfter(*run.h, "C:\\>TESTTSR -Q"), "TESTTSR is not resid");
}

}  // namespace
}  // namespace resident::testing
