/*
 * Programs for the full PC model's DOS: a resident program with pop-ups and a service entry, and
 * small foreground programs that give it something to interrupt or to chain with. Each start of
 * the resident program sets up its units first. Depending on the command tail it then calls the
 * service entry of a copy already in memory, or installs itself and stays resident. The pop-ups
 * leave their traces on the screen, in a file and in counters that the tests can read.
 */
#include "resident/tests/test_tsr.h"

#include <cstdio>
#include <cstring>

#include "pc/abi/bda.h"

namespace resident::testing {

namespace {
constexpr uint16_t kArenaBytes = 0x400;
constexpr uint16_t kStackBytes = 0x800;
}  // namespace

// Writes to standard output through function 40h. The text passes through the 200h-byte block at
// data_, so it must fit there, StartUnits must have run, and whatever data_ held is lost.
void TestTsr::Print(const std::string& text) {
  pc::Memory& mem = ctx_->machine.mem();
  mem.WriteBytes(data_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  Regs q = Scratch(ctx_->machine);
  q.ax = 0x4000;
  q.bx = 1;
  q.cx = uint16_t(text.size());
  q.ds = data_.segment;
  q.dx = data_.offset;
  ctx_->machine.Int(0x21, q);
}

// The units in the macro processor's order: remapping, critical-error
// handler, hook registry, resident manager, then the engine's own INT 16h
// hook on registry entry 12.
void TestTsr::StartUnits() {
  Machine& m = ctx_->machine;
  arena_ = ctx_->NewRoutineArena(kArenaBytes, "TESTTSR");
  data_ = *ctx_->HeapAlloc(0x200);
  // Room for a length byte and 15 characters; TESTTSR2 takes 9 bytes.
  name_ = *ctx_->HeapAlloc(16);
  m.mem().WritePString(name_, module_name_);
  runtime_ = std::make_unique<Runtime>(*ctx_, *arena_);

  remap_ = std::make_unique<Remapper>(m, *arena_, true);
  runtime_->AddExitProcedure([this] { remap_->RestoreRemapHooks(); });
  crit_ = std::make_unique<CriticalErrorUnit>(m, *arena_, runtime_->StartupVectors[0x24],
                                              runtime_->IoResult);
  runtime_->AddExitProcedure([this] { crit_->RestoreCriticalErrorHandler(false); });
  const FarPtr record = *ctx_->HeapAlloc(module_record::Size);
  if (!StartManager(*runtime_, *arena_, record, registry_, manager_, [this] { remap_->RestoreRemapHooks(); })) {
    Print("Unable to install TSR manager\r\n");
    runtime_->Exit(1);
  }

  // The previous handler is looked up when the interrupt comes, since HookVector fills in entry 12
  // only after this routine has been made.
  registry_->HookVector(0x16, 12, arena_->Add("engine-slot hook", [this](Regs&) {
    return pc::Exit::JumpTo(registry_->Entry(12).PreviousHandler);
  }));
}

// Runs with DOS available, as it is defined with the DOS flag set. Each call takes fresh registers
// from Scratch, so nothing left by one DOS call leaks into the next.
void TestTsr::DosPopup(Regs&) {
  ++dos_popups;
  Machine& m = ctx_->machine;
  last_popup_tick = m.mem().Read32(pc::bda::At(pc::bda::kTickCount));
  const std::string line = "DOS POPUP " + std::to_string(dos_popups);
  for (size_t i = 0; i < line.size(); ++i) {
    // Characters go to even offsets of the top text row and attribute 70h, inverse video, to the
    // odd ones.
    m.mem().Write8(FarPtr{0xB800, uint16_t(2 * i)}, uint8_t(line[i]));
    m.mem().Write8(FarPtr{0xB800, uint16_t(2 * i + 1)}, 0x70);
  }
  // A file operation on a drive that is not ready: the pop-up learns of it
  // through its own critical-error result.
  m.mem().WriteAsciiz(data_, "A:\\X.TXT");
  Regs q = Scratch(m);
  q.ax = 0x3D00;
  q.ds = data_.segment;
  q.dx = data_.offset;
  m.Int(0x21, q);
  // On failure AL holds the DOS error code. Reading PopupIOResult clears the recorded critical
  // error, so it is read once and kept for the file written below.
  runtime_->IoResult = q.cf() ? q.al() : 0;
  last_io_result = manager_->popups.PopupIOResult();
  // A file on the program's own drive records that the pop-up used DOS.
  m.mem().WriteAsciiz(data_, "C:\\POPUP.TXT");
  Regs c = Scratch(m);
  c.ax = 0x3C00;
  c.cx = 0;
  c.ds = data_.segment;
  c.dx = data_.offset;
  m.Int(0x21, c);
  if (!c.cf()) {
    const uint16_t handle = c.ax;
    char text[32];
    // For a count of 1 and a result of 0D02h the file holds "1 0D02". The write below sends these
    // six characters without the closing zero.
    std::snprintf(text, sizeof text, "%d %04X", dos_popups, last_io_result);
    m.mem().WriteAsciiz(data_.Plus(0x40), text);
    Regs w = Scratch(m);
    w.ax = 0x4000;
    w.bx = handle;
    w.cx = uint16_t(std::string(text).size());
    w.ds = data_.segment;
    w.dx = uint16_t(data_.offset + 0x40);
    m.Int(0x21, w);
    Regs cl = Scratch(m);
    cl.ax = 0x3E00;
    cl.bx = handle;
    m.Int(0x21, cl);
  }
}

// Makes no DOS call, so it can be defined to run while DOS is busy. Offset 160 is the second row,
// 80 cells of 2 bytes further on; the attributes there stay as they were.
void TestTsr::PlainPopup(Regs&) {
  ++plain_popups;
  const std::string line = "PLAIN POPUP " + std::to_string(plain_popups);
  for (size_t i = 0; i < line.size(); ++i)
    ctx_->machine.mem().Write8(FarPtr{0xB800, uint16_t(160 + 2 * i)}, uint8_t(line[i]));
}

// Service entry: 1 = AL pop-up count; 7 = unload; anything else: nothing.
pc::Exit TestTsr::Service(Regs& r) {
  // Clears the flag on every way out of the service, an exception included.
  struct InService {
    bool& flag;
    explicit InService(bool& f) : flag(f) { flag = true; }
    ~InService() { flag = false; }
  } in_service{in_service_};
  Machine& m = ctx_->machine;
  m.Sti();
  // No pop-up may start while the service is at work, least of all during an unload.
  manager_->popups.DisablePopups();
  if (r.ah() == 1) {
    // AL holds the total modulo 256.
    r.set_al(uint8_t(dos_popups + plain_popups));
  } else if (r.ah() == 7) {
    // The caller's PSP is current on entry. Unload has to act for the resident copy that owns the
    // memory, so its PSP is set for the duration and the caller's put back afterwards.
    const uint16_t caller_psp = GetPsp(m);
    SetPsp(m, ctx_->psp);
    const bool unloaded = manager_->Unload();
    // After a refused unload the copy stays in use, so its remapping hooks must stay too.
    if (unloaded) remap_->RestoreRemapHooks();
    r.set_al(unloaded ? 1 : 0);
    SetPsp(m, caller_psp);
  }
  manager_->popups.EnablePopups();
  return pc::Exit::Iret();
}

// Runs in a newly started copy and talks to the resident one. The result is the exit code: 1 when
// no resident copy is found, otherwise 0, even if the unload was refused.
int TestTsr::CallResident(uint8_t request) {
  const FarPtr record = manager_->modules.FindModule(module_name_);
  if (record.IsNull()) {
    Print(module_name_ + " is not resident\r\n");
    return 1;
  }
  if (request == 7) {
    // This copy's own units have hooked vectors on top of the resident copy's hooks. They must
    // come off first, or the resident copy would not find its hooks outermost.
    registry_->UnhookAll();
    remap_->RestoreRemapHooks();
  }
  // The distinct values make a changed or exchanged register visible. Request 42h, for example,
  // goes out with AX = 4299h and must come back the same.
  RegisterPack pack{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888,
                    uint16_t((request << 8) | 0x99), 0, 0, 0x0001};
  const RegisterPack sent = pack;
  CallService(ctx_->machine, pack, ctx_->machine.mem().ReadFar(record.Plus(module_record::ServiceEntry)));
  if (request != 1 && request != 7) {
    const bool same = std::memcmp(&pack, &sent, sizeof pack) == 0;
    Print(same ? "registers unchanged\r\n" : "registers changed\r\n");
  } else if (request == 7) {
    Print(uint8_t(pack.AX) == 1 ? module_name_ + " unloaded\r\n" : "Unable to unload " + module_name_ + "\r\n");
  } else {
    Print("count " + std::to_string(uint8_t(pack.AX)) + "\r\n");
  }
  return 0;
}

void TestTsr::Install(char size_option) {
  // Each call allocates a new 2 KB block and returns the address of its last word, offset 7FEh
  // into the block, since the stack grows downwards.
  auto stack = [this] { return ctx_->HeapAlloc(kStackBytes)->Plus(kStackBytes - 2); };
  const FarPtr dos_popup = arena_->Add("DOS pop-up", [this](Regs& p) {
    DosPopup(p);
    return pc::Exit::Retf();
  });
  const FarPtr plain_popup = arena_->Add("plain pop-up", [this](Regs& p) {
    PlainPopup(p);
    return pc::Exit::Retf();
  });
  manager_->popups.DefinePopup(MakeHotKey(kScanT, kAltBit), dos_popup, stack(), true);
  manager_->popups.DefinePopup(MakeHotKey(kScanY, kAltBit), plain_popup, stack(), false);
  // A pop-up that ends the program (a run-time error would): the exit path
  // runs inside the pop-up.
  const FarPtr exit_popup = arena_->Add("exit pop-up", [this](Regs&) -> pc::Exit { runtime_->Exit(2); });
  manager_->popups.DefinePopup(MakeHotKey(kScanE, kAltBit), exit_popup, stack(), true);
  manager_->modules.RegisterModule(name_, arena_->Add("service entry", [this](Regs& r) { return Service(r); }));
  manager_->popups.EnablePopups();
  Print(module_name_ + " installed\r\n");
  // Both values are segments, so the difference is in paragraphs: a PSP at 1000h and an end at
  // 1800h give 800h.
  const uint16_t block = uint16_t(ctx_->BlockEnd() - ctx_->psp);
  uint16_t size = manager_->ParagraphsToKeep();
  // S keeps the whole block, B asks for one paragraph more than the block has, and L for one less
  // than the manager says it needs.
  if (size_option == 'S') size = block;
  if (size_option == 'B') size = uint16_t(block + 1);
  if (size_option == 'L') size = uint16_t(size - 1);
  manager_->GoResident(size, 0);
  // Reached only when GoResident refuses the size; on success it does not return.
  Print("Unable to go resident\r\n");
  runtime_->Exit(1);
}

int TestTsr::Main(pc::dos::ProgramContext& ctx) {
  ctx_ = &ctx;
  // Comes before the tail is looked at, because printing and finding a resident copy both need the
  // units.
  StartUnits();
  const std::string tail = ctx.command_tail;
  if (tail.find("-Q") != std::string::npos || tail.find("-q") != std::string::npos) {
    const int code = CallResident(1);
    runtime_->Exit(uint8_t(code));
  }
  if (tail.find("-X") != std::string::npos) {  // a request the service does not know
    const int code = CallResident(0x42);
    runtime_->Exit(uint8_t(code));
  }
  if (tail.find("-U") != std::string::npos || tail.find("-u") != std::string::npos) {
    const int code = CallResident(7);
    runtime_->Exit(uint8_t(code));
  }
  if (!manager_->modules.FindModule(module_name_).IsNull()) {
    Print(module_name_ + " is already resident\r\n");
    runtime_->Exit(1);
  }
  char size_option = 0;
  // The last option found in this order wins, so a tail with both -S and -L gives L.
  for (char option : {'S', 'B', 'L'})
    if (tail.find(std::string("-") + option) != std::string::npos) size_option = option;
  Install(size_option);
}

// Hooks the vector named in hexadecimal in the command tail, "1C" for example, with a routine that
// only passes control on, and stays resident.
int Hooker::Main(pc::dos::ProgramContext& ctx) {
  Machine& m = ctx.machine;
  const uint8_t vector = uint8_t(std::stoi(ctx.command_tail, nullptr, 16));
  const FarPtr prev = GetVector(m, vector);
  const FarPtr hook = ctx.AddRoutine("hooker", [prev](Regs&) { return pc::Exit::JumpTo(prev); });
  SetVector(m, vector, hook);
  Regs q = ctx.regs;
  q.ax = 0x3100;
  // Keeps everything from the PSP through the paragraph at the heap pointer's segment: 1234h + 1 -
  // 1200h = 35h paragraphs.
  q.dx = uint16_t(ctx.heap_ptr.segment + 1 - ctx.psp);
  m.Int(0x21, q);
  // Reached only if the keep request comes back.
  return 1;
}

// Resets the first hard disk, DL = 80h, through INT 13h; the result is not looked at.
int DiskBusy::Main(pc::dos::ProgramContext& ctx) {
  Regs q = ctx.regs;
  q.ax = 0x0000;
  q.dx = 0x0080;
  ctx.machine.Int(0x13, q);
  return 0;
}

int KeyWait::Main(pc::dos::ProgramContext& ctx) {
  Regs q = ctx.regs;
  // Function 00h waits in the BIOS until a key arrives and takes it out of the buffer.
  q.ax = 0x0000;
  ctx.machine.Int(0x16, q);
  // The key word, as the program got it, on the row below the command.
  char text[16];
  // The line is 10 characters, such as "key 2D00" with its line end, so it fits the buffer with
  // its closing zero.
  const int length = std::snprintf(text, sizeof text, "key %04X\r\n", q.ax);
  const FarPtr buffer = *ctx.HeapAlloc(sizeof text);
  ctx.machine.mem().WriteBytes(buffer, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text), size_t(length)));
  Regs w = ctx.regs;
  w.ax = 0x4000;  // write to standard output
  w.bx = 1;
  w.cx = uint16_t(length);
  w.ds = buffer.segment;
  w.dx = buffer.offset;
  ctx.machine.Int(0x21, w);
  return 0;
}

int KeyPoll::Main(pc::dos::ProgramContext& ctx) {
  for (;;) {
    Regs q = ctx.regs;
    q.ax = 0x0100;
    ctx.machine.Int(0x16, q);
    // Function 01h clears the zero flag when a key is waiting but leaves the key in the buffer, so
    // function 00h below takes it out.
    if (!q.zf()) break;
  }
  Regs q = ctx.regs;
  q.ax = 0x0000;
  ctx.machine.Int(0x16, q);
  return 0;
}

// Holds InDOS at 1 for 600 ms, about 11 timer ticks, then runs on for as long with it clear, which
// gives a pop-up held back by the flag time to start. The release is noted from the same tick
// count that DosPopup records, so the two can be compared.
int DosBusy::Main(pc::dos::ProgramContext& ctx) {
  Machine& m = ctx.machine;
  const FarPtr in_dos = GetInDosAddress(m);
  m.mem().Write8(in_dos, 1);
  m.SleepMs(600);
  m.mem().Write8(in_dos, 0);
  released_at_tick = m.mem().Read32(pc::bda::At(pc::bda::kTickCount));
  m.SleepMs(600);
  return 0;
}

// Each factory call makes a new program object and, where a pointer was given, stores the newest
// there. A later TESTTSR -Q therefore replaces the pointer to the resident copy, so a test that
// needs that copy must save it first. The pointers themselves must outlive the catalog's use of
// the factories.
void AddTestPrograms(pc::dos::ProgramCatalog& catalog, std::shared_ptr<TestTsr>* last_tsr,
                     std::shared_ptr<DosBusy>* last_busy, std::shared_ptr<TestTsr>* last_tsr2) {
  catalog.Add("TESTTSR", [last_tsr] {
    auto p = std::make_shared<TestTsr>();
    if (last_tsr) *last_tsr = p;
    return p;
  });
  catalog.Add("TESTTSR2", [last_tsr2] {
    auto p = std::make_shared<TestTsr>("TESTTSR2");
    if (last_tsr2) *last_tsr2 = p;
    return p;
  });
  catalog.Add("KEYWAIT", [] { return std::make_shared<KeyWait>(); });
  catalog.Add("KEYPOLL", [] { return std::make_shared<KeyPoll>(); });
  catalog.Add("HOOKER", [] { return std::make_shared<Hooker>(); });
  catalog.Add("DISKBUSY", [] { return std::make_shared<DiskBusy>(); });
  catalog.Add("DOSBUSY", [last_busy] {
    auto p = std::make_shared<DosBusy>();
    if (last_busy) *last_busy = p;
    return p;
  });
}

}  // namespace resident::testing
