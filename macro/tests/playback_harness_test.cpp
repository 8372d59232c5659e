// Recording and playback as programs meet them: MACROTSR resident at the
// DOS prompt of the PC model, KEYREAD reading keys through INT 16h while a
// person types.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "macro/tests/test_programs.h"
#include "pc/dos/dos.h"
#include "pc/program/exe_image.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "shell/program.h"

namespace macro::testing {
namespace {

namespace fs = std::filesystem;

constexpr KeyCode kF1 = 0x3B00;
// The letters a, b and c, each with its scan code in the high byte.
const std::vector<KeyCode> kAbc = {0x1E61, 0x3062, 0x2E63};

// Member order matters: drive is initialised from temp, and members are destroyed in reverse, so
// the PC in h goes before the shared state its programs refer to and before the directory behind
// drive C.
struct MacroPc {
  const pc::TempDir temp{"macro_test"};
  const fs::path drive = temp.path();
  MacroPrograms shared;
  std::unique_ptr<pc::Harness> h;

  // Boots the PC and installs MACROTSR with `setup` run inside it.
  void Install(std::function<void(MacroEngine&)> setup, std::string_view command = "MACROTSR") {
    // The set-up has to be in place before the command is typed, because MacroTsr::Main calls it
    // while it starts.
    shared.setup = std::move(setup);
    pc::PcConfig cfg;
    cfg.drives['C'] = pc::DriveConfig{drive};
    shell::AddToCatalog(cfg.programs);
    AddMacroTestPrograms(cfg.programs, shared);
    for (const char* name : {"COMMAND.COM", "MACROTSR.EXE", "KEYREAD.EXE"}) {
      std::string program(name);
      // Cuts the extension off, so KEYREAD.EXE names the program KEYREAD, the key under which
      // AddMacroTestPrograms registers it.
      program.resize(program.find('.'));
      pc::dos::ExeSpec exe;
      exe.program = program;
      ASSERT_TRUE(pc::dos::WriteExecutable(drive / name, exe));
    }
    h = std::make_unique<pc::Harness>(cfg);
    h->Boot();
    Type(std::string(command) + "<Enter>");
    // This also holds for the -T run: Main creates the engine before InitMacros, so an engine that
    // failed to initialise is still there to be asked.
    ASSERT_TRUE(shared.tsr && shared.tsr->engine());
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The Idle check catches a
  // guest that faulted or is still busy, before a test looks at its results.
  void Type(std::string_view keys) {
    ASSERT_TRUE(h->Type(keys)) << h->error();
    ASSERT_EQ(h->state(), pc::GuestState::Idle) << h->fault();
  }
  MacroEngine& engine() { return *shared.tsr->engine(); }
  std::vector<KeyCode> Words() const {
    std::vector<KeyCode> w;
    // A wait makes no INT 16h call, so its entry holds only the registers the program started with
    // and is dropped. Results of polls, status calls and the other functions stay in.
    for (const KeyRead& r : shared.reads)
      if (r.op != 'w') w.push_back(r.ax);
    return w;
  }
  std::vector<KeyCode> Recorded() { return h->mem().ReadKeyList(engine().RecordBuffer); }
};

// Stores `keys` under `trigger` through a KeyList in the program's heap.
void StoreKeys(MacroEngine& e, pc::dos::ProgramContext& ctx, KeyCode trigger, const std::vector<KeyCode>& keys) {
  const uint32_t bytes = uint32_t(pc::Memory::KeyListBytes(keys.size()));
  const FarPtr list = *ctx.heap.Allocate(bytes);
  ctx.machine.mem().WriteKeyList(list, keys);
  ASSERT_EQ(e.StoreMacro(trigger, list, ""), StoreOk);
  // The list is only a carrier: it is freed as soon as StoreMacro returns, and the tests expect
  // the macro to play afterwards. Free takes the same size that was allocated.
  ctx.heap.Free(list, bytes);
}

std::string Hex(const std::vector<KeyCode>& words) {
  std::string s;
  for (KeyCode k : words) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X ", k);
    s += b;
  }
  return s;
}

TEST(PlaybackHarnessTest, InitMacrosFailsWhenItsRegistryEntryIsTaken) {
  MacroPc run;
  run.Install({}, "MACROTSR -T");
  EXPECT_EQ(run.h->pc().Find<pc::dos::Dos>()->last_exit_code, 1);
  // The message has 19 characters; padding it to the 80 columns checks that nothing else stands on
  // the row.
  EXPECT_EQ(run.h->Row(2), "Error in InitMacros" + std::string(80 - 19, ' '));
  EXPECT_EQ(run.h->Row(4).substr(0, 4), "C:\\>") << run.h->Text();
  EXPECT_FALSE(run.engine().initialised());
}

TEST(PlaybackHarnessTest, AMacroThenATypedKeyGiveTheProgramFourKeysInOrder) {
  MacroPc run;
  run.Install([&](MacroEngine& e) {
    StoreKeys(e, *run.shared.tsr->ctx(), kF1, kAbc);
    // Main has already called InitMacros before the set-up runs. Hooking again would replace the
    // saved previous handler, which this comparison would show.
    const FarPtr previous = e.PreviousHandler;
    e.InitMacros();  // a second call changes nothing
    EXPECT_EQ(e.PreviousHandler, previous);
    EXPECT_EQ(e.CountMacros(), 1);
  });
  run.Type("KEYREAD rrrr<Enter><F1>x");
  EXPECT_EQ(Hex(run.Words()), Hex({0x1E61, 0x3062, 0x2E63, 0x2D78}));
}

TEST(PlaybackHarnessTest, APollStartsTheMacroAndTheNextReadGetsTheSameKey) {
  MacroPc run;
  run.Install([&](MacroEngine& e) { StoreKeys(e, *run.shared.tsr->ctx(), kF1, kAbc); });
  // The poll sees the first macro key without taking it, so 1E61h appears twice in the results,
  // and the three reads then use up the macro before the status call.
  run.Type("KEYREAD prrrs<Enter><F1>");
  ASSERT_EQ(run.shared.reads.size(), 5u);
  EXPECT_EQ(Hex(run.Words()), Hex({0x1E61, 0x1E61, 0x3062, 0x2E63, 0x0100}));
  EXPECT_FALSE(run.shared.reads[0].zf);
  // Nothing waiting and nothing playing: ZF set and the caller's AX.
  EXPECT_TRUE(run.shared.reads[4].zf);
}

TEST(PlaybackHarnessTest, WithPlaybackOffTheTriggerItselfArrives) {
  MacroPc run;
  run.Install([&](MacroEngine& e) { StoreKeys(e, *run.shared.tsr->ctx(), kF1, kAbc); });
  // This has to follow Install: Main calls EnableMacros after the set-up, so turning playback off
  // in the set-up would be undone.
  run.engine().DisableMacros();
  run.Type("KEYREAD rr<Enter><F1>x");
  EXPECT_EQ(Hex(run.Words()), Hex({kF1, 0x2D78}));
}

TEST(PlaybackHarnessTest, TurningPlaybackOffDoesNotStopAPlayingMacro) {
  MacroPc run;
  run.Install([&](MacroEngine& e) { StoreKeys(e, *run.shared.tsr->ctx(), kF1, kAbc); });
  run.shared.popup = [](MacroEngine& e) { e.DisableMacros(); };
  // The first read starts the macro, then the two waits last 400 ms together. Alt+D, pressed after
  // 100 ms, therefore brings the pop-up up with b and c still to play.
  run.Type("KEYREAD rwwrrrrr<Enter><F1><wait 100><Alt+D>x<F1>");
  ASSERT_EQ(run.shared.tsr->popups, 1);
  EXPECT_FALSE(run.engine().MacrosEnabled());
  // The rest of the macro plays; the next trigger arrives as itself.
  EXPECT_EQ(Hex(run.Words()), Hex({0x1E61, 0x3062, 0x2E63, 0x2D78, kF1}));
}

TEST(PlaybackHarnessTest, APlaybackStartedByAPopupWhileAReadWaitsIsWhatTheReadGets) {
  MacroPc run;
  FarPtr list{};
  run.Install([&](MacroEngine&) {
    pc::dos::ProgramContext& ctx = *run.shared.tsr->ctx();
    // The list is not freed here, because PlayKeyList is given it only later, when the pop-up
    // runs.
    list = *ctx.heap.Allocate(uint32_t(pc::Memory::KeyListBytes(2)));
    ctx.machine.mem().WriteKeyList(list, std::vector<KeyCode>{0x1071, 0x1177});
  });
  run.shared.popup = [&](MacroEngine& e) { e.PlayKeyList(list); };
  // Typed apart from the hot key, so that the first read is already waiting with no key when the
  // pop-up starts playback.
  run.Type("KEYREAD rrr<Enter>");
  run.Type("<Alt+D>");  // the pop-up runs inside the look of the waiting read
  ASSERT_EQ(run.shared.tsr->popups, 1);
  run.Type("x");
  EXPECT_EQ(Hex(run.Words()), Hex({0x1071, 0x1177, 0x2D78}));
}

TEST(PlaybackHarnessTest, OtherFunctionsPassUntouchedAndTypedKeysWaitForTheMacrosEnd) {
  MacroPc run;
  run.Install([&](MacroEngine& e) { StoreKeys(e, *run.shared.tsr->ctx(), kF1, kAbc); });
  // The poll comes first because it starts the macro; only then do the shift flag call and the
  // store run during playback.
  run.Type("KEYREAD pfkrrrrr<Enter><F1>x");
  ASSERT_EQ(run.shared.reads.size(), 8u);
  // While the macro plays, 02h gives the shift flags (none down) and 05h
  // stores its key (AL 0); that key and the typed x wait for the macro's end.
  EXPECT_EQ(run.shared.reads[1].ax & 0xFF, 0);
  EXPECT_EQ(run.shared.reads[2].ax & 0xFF, 0);
  const std::vector<KeyCode> words = run.Words();
  // Skips the results of p, f and k. The stored 2C7Ah comes before x, and both come after the
  // macro's three keys.
  EXPECT_EQ(Hex({words.begin() + 3, words.end()}), Hex({0x1E61, 0x3062, 0x2E63, 0x2C7A, 0x2D78}));
}

TEST(PlaybackHarnessTest, RecordingKeepsWhatProgramsReadIncludingAMacrosKeysButNotItsTrigger) {
  MacroPc run;
  run.Install([&](MacroEngine& e) { StoreKeys(e, *run.shared.tsr->ctx(), kF1, kAbc); });
  run.shared.popup = [](MacroEngine& e) { e.StartRecording(); };
  // Recording starts while the poll is still looping, so the command line is not recorded, but
  // every key KEYREAD reads afterwards is.
  run.Type("KEYREAD prrrr<Enter>");
  run.Type("<Alt+D>");
  ASSERT_EQ(run.shared.tsr->popups, 1);
  run.Type("<F1>x");
  EXPECT_EQ(Hex(run.Words()), Hex({0x1E61, 0x1E61, 0x3062, 0x2E63, 0x2D78}));
  EXPECT_EQ(Hex(run.Recorded()), Hex({0x1E61, 0x3062, 0x2E63, 0x2D78}));  // the peek recorded nothing
  run.engine().StopRecording();
  run.Type("KEYREAD r<Enter>y");
  // The y was read after StopRecording, so the four recorded keys are unchanged.
  EXPECT_EQ(run.Recorded().size(), 4u);
  run.engine().DeleteAllMacros();
  EXPECT_EQ(run.engine().CountMacros(), 0);
  // DeleteAllMacros empties the recording as well as the table.
  EXPECT_TRUE(run.Recorded().empty());
}

TEST(PlaybackHarnessTest, RecordingKeepsTheFirstThousandKeys) {
  MacroPc run;
  run.Install({});
  run.shared.popup = [](MacroEngine& e) { e.StartRecording(); };
  run.Type("KEYREAD R<Enter><Alt+D>");
  ASSERT_EQ(run.shared.tsr->popups, 1);
  std::string typed;
  std::vector<KeyCode> expected;
  // One key more than the recording holds, so the last one, an m (1000 mod 26 is 12), must be
  // dropped from the recording only.
  for (int i = 0; i < 1001; ++i) {
    typed += char('a' + i % 26);
    expected.push_back(CharToKey(uint8_t(typed.back())));
  }
  run.Type(typed + "<Esc>");
  ASSERT_EQ(run.Words(), expected);  // the program read every key
  expected.pop_back();
  EXPECT_EQ(run.Recorded(), expected);
  // The keys start 2 bytes into the buffer, so the word after the thousandth is at 2 + 2000 = 2002
  // and must hold the end mark.
  EXPECT_EQ(run.h->mem().Read16(run.engine().RecordBuffer.Plus(2 + 2 * 1000)), pc::kNoKey);
}

TEST(PlaybackHarnessTest, EachReadOfAPlayedKeyWaitsThePlaybackDelay) {
  MacroPc run;
  run.Install([&](MacroEngine& e) {
    StoreKeys(e, *run.shared.tsr->ctx(), kF1, kAbc);
    e.PlaybackDelay = 100;
  });
  run.Type("KEYREAD prrrr<Enter><F1>x");
  ASSERT_EQ(run.shared.reads.size(), 5u);
  EXPECT_EQ(Hex(run.Words()), Hex({0x1E61, 0x1E61, 0x3062, 0x2E63, 0x2D78}));
  // Entry 0 is the poll and is not timed; entries 1 to 3 are the reads that take the macro's keys.
  for (size_t i = 1; i <= 3; ++i) {
    const double took = run.shared.reads[i].ended_ms - run.shared.reads[i].started_ms;
    EXPECT_NEAR(took, 100.0, 1.0) << "read " << i;
  }
  EXPECT_LT(run.shared.reads[4].ended_ms - run.shared.reads[4].started_ms, 1.0) << "a typed key";
}

TEST(PlaybackHarnessTest, DeletingThePlayingMacroFromAPopupLetsTheRestPlay) {
  MacroPc run;
  run.Install([&](MacroEngine& e) {
    StoreKeys(e, *run.shared.tsr->ctx(), kF1, {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265});
  });
  pc::dos::ProgramHeap& heap = run.shared.tsr->ctx()->heap;
  // Taken with the F1 macro already stored, so the later figures show only what the pop-up
  // changed.
  const uint32_t free_with_macro = heap.TotalFree();
  uint32_t free_after_delete = 0;
  run.shared.popup = [&](MacroEngine& e) {
    EXPECT_TRUE(e.DeleteMacro(kF1));
    // Must be measured before the next store, which takes the same amount of memory again.
    free_after_delete = heap.TotalFree();
    // A new macro of the same size takes the memory the deleted one held.
    StoreKeys(e, *run.shared.tsr->ctx(), 0x3C00, {0x2D78, 0x2D78, 0x2D78, 0x2D78, 0x2D78});
  };
  run.Type("KEYREAD rwwrrrr<Enter><F1><wait 100><Alt+D>");
  ASSERT_EQ(run.shared.tsr->popups, 1);
  EXPECT_EQ(Hex(run.Words()), Hex({0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265}));
  EXPECT_EQ(run.engine().FindMacro(kF1), 0);
  // The list's block (14 bytes, two units) was free at once; the rest played from the engine's buffer.
  EXPECT_EQ(free_after_delete, free_with_macro + 16);
  EXPECT_EQ(heap.TotalFree(), free_with_macro);
  // Drops the earlier results so that Words returns only the final read, where F1 no longer has a
  // macro.
  run.shared.reads.clear();
  run.Type("KEYREAD r<Enter><F1>");
  EXPECT_EQ(Hex(run.Words()), Hex({kF1}));
}

}  // namespace
}  // namespace macro::testing
