// The DOS kernel: boot, the INT 21h dispatcher and the other DOS vectors.
#include <unistd.h>

#include <algorithm>

#include <cstdio>

#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

// Functions DOS serves without entering its critical section (InDOS stays).
bool CountsForInDos(uint8_t ah) {
  switch (ah) {
    case 0x33: case 0x50: case 0x51: case 0x59: case 0x62: case 0x64: return false;
    default: return true;
  }
}

// The calls a loop waiting for a key or for the time makes: the input
// status checks and the clock. Every other call does something for its
// caller: it is work for the machine when it starts and when it ends, so the
// keyboard BIOS takes neither DOS's own Ctrl-C check inside it nor the
// caller's next check for an idle poll.
bool WaitLoopCall(const Regs& r) {
  switch (r.ah()) {
    case 0x06: return r.dl() == 0xFF;                   // direct console input
    case 0x0B: case 0x2A: case 0x2C: return true;       // input status, date, time
    case 0x44: return r.al() == 0x06 || r.al() == 0x07;  // device input/output status
    default: return false;
  }
}

uint8_t DriveIndex(char letter) {
  const char u = (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
  return uint8_t(u - 'A');
}

}  // namespace

Dos::Dos(Pc& pc)
    : pc_(pc),
      flags_layout_(FlagsLayoutFor(pc.config().dos)),
      arena_(pc.mem(), kFirstMcb, kMemoryTop),
      drives_(pc.config().drives, pc.config().ems),
      routines_(pc.machine(), FarPtr{kKernelSegment, kRoutineArea}, kRoutineAreaBytes, "DOS"),
      sft_(40) {
  AddSystemServices(services_);
  AddMemoryServices(services_);
  AddFileServices(services_);
  AddDirServices(services_);
  AddDiskServices(services_);
  AddConsoleServices(services_);
  AddProcessServices(services_);
  AddFcbServices(services_);
  AddFcbFileServices(services_);
  AddFcbSearchServices(services_);
  AddOpenServices(services_);
  AddCountryServices(services_);
  AddHandleServices(services_);
}

Dos::~Dos() {
  for (auto& f : sft_)
    if (f && f->fd >= 0) ::close(f->fd);
}

void Dos::Fail(Regs& r, DosError e) {
  r.ax = uint16_t(e);
  r.set_cf(true);
  last_error_ = e;
}

void Dos::Unimplemented(Regs& r) {
  if (config().on_unimplemented) {
    char text[32];
    std::snprintf(text, sizeof text, "INT 21h AX=%04Xh", r.ax);
    config().on_unimplemented(text);
  }
  Fail(r, DosError::InvalidFunction);
}

void Dos::AdjustInDos(int delta) {
  const FarPtr at = InDosAddress();
  mem().Write8(at, uint8_t(mem().Read8(at) + delta));
}

void Dos::Boot(Pc&) {
  mem().Fill(FarPtr{kKernelSegment, 0}, size_t(kKernelParagraphs) * 16, 0);
  mem().Write8(FarPtr{kKernelSegment, kIretOffset}, kIretOpcode);
  // A block device header for INT 24h's BP:SI: next = FFFF:FFFF, attribute 0.
  mem().WriteFar(FarPtr{kKernelSegment, kBlockDeviceHeader}, FarPtr{0xFFFF, 0xFFFF});
  mem().Write8(FarPtr{kKernelSegment, kMediaByte}, 0xF8);
  WriteCountryTables(mem());
  arena_.Init();
  const FarPtr lol{kKernelSegment, kListOfLists};
  mem().Write16(lol.Plus(abi::lol::kFirstMcb), kFirstMcb);
  mem().Write16(lol.Plus(abi::lol::kMaxSectorBytes), 512);
  mem().Write8(lol.Plus(abi::lol::kBlockDevices), uint8_t(config().drives.size()));
  mem().Write8(lol.Plus(abi::lol::kLastDrive), 5);  // LASTDRIVE=E
  mem().WriteFar(lol.Plus(abi::lol::kNulNext), FarPtr{0xFFFF, 0xFFFF});
  mem().Write16(lol.Plus(abi::lol::kNulAttribute), 0x8004);  // character device, NUL
  for (int i = 0; i < 8; ++i) mem().Write8(lol.Plus(abi::lol::kNulName + i), uint8_t("NUL     "[i]));
  WriteDriveParameterBlocks(*this);
  const uint8_t want = DriveIndex(config().default_drive);
  default_drive = drives_.Exists(want) ? want : 2;
  const uint8_t system = config().system_drive ? DriveIndex(config().system_drive) : default_drive;
  system_drive_ = drives_.Exists(system) ? system : default_drive;
  InstallVectors();
  BuildRootProcess();
  machine().SetCodeMemory([this](FarPtr at) { return HoldsProgramCode(at); });
  machine().SetBadCodeHandler([this](FarPtr at) { EndProgramAtBadCode(at); });
}

void Dos::InstallVectors() {
  Machine& m = machine();
  const FarPtr iret{kKernelSegment, kIretOffset};
  m.SetVector(0x20, AddKernelRoutine("INT 20h terminate", [this](Regs&) -> Exit {
    Terminate(0, ExitType::Normal);
  }));
  m.SetVector(0x21, AddKernelRoutine("INT 21h DOS services", [this](Regs& r) {
    Dispatch21(r);
    return Exit::Iret();
  }));
  m.SetVector(0x22, iret);
  // Default Ctrl-C handler: carry set asks DOS to end the program.
  m.SetVector(0x23, AddKernelRoutine("INT 23h default Ctrl-C", [](Regs& r) {
    r.set_cf(true);
    return Exit::Retf2();
  }));
  // Default critical-error handler: Fail where DOS knows it, else Ignore.
  m.SetVector(0x24, AddKernelRoutine("INT 24h default critical error", [this](Regs& r) {
    r.set_al(config().dos.major >= 3 ? 3 : 0);
    return Exit::Iret();
  }));
  // Absolute disk read/write: no sector access on host drives; they leave
  // the flags word on the stack as DOS defines.
  for (uint8_t n : {uint8_t(0x25), uint8_t(0x26)}) {
    m.SetVector(n, AddKernelRoutine(n == 0x25 ? "INT 25h absolute read" : "INT 26h absolute write",
                                    [](Regs& r) {
                                      r.ax = 0x0208;  // sector not found
                                      r.set_cf(true);
                                      return Exit::Retf();
                                    }));
  }
  m.SetVector(0x27, AddKernelRoutine("INT 27h terminate and stay resident", [this](Regs& r) -> Exit {
    Terminate(0, ExitType::Resident, uint16_t((uint32_t(r.dx) + 15) / 16));
  }));
  for (uint8_t n = 0x28; n <= 0x2F; ++n) m.SetVector(n, iret);  // idle, multiplex...
}

void Dos::Dispatch21(Regs& r) {
  const uint8_t ah = r.ah();
  const FarPtr frame_flags{r.ss, uint16_t(r.sp + 4)};
  const uint16_t caller_flags = mem().Read16(frame_flags);
  r.SetFlag(flag::Interrupt, true);  // DOS runs with interrupts enabled
  struct InDosScope {
    Dos& d;
    bool on;
    ~InDosScope() {
      if (on) d.AdjustInDos(-1);
    }
  } scope{*this, CountsForInDos(ah)};
  if (scope.on) AdjustInDos(+1);
  // The caller's stack at its call (its interrupt frame), as DOS keeps it
  // in the PSP: a child loaded without being run returns there when it ends.
  if (ah != 0x50 && ah != 0x51 && ah != 0x62)
    mem().Write32(FarPtr{current_psp_, offsetof(abi::Psp, stack)}, FarPtr{r.ss, r.sp}.Packed());
  const bool work = !WaitLoopCall(r);
  if (work) machine().NoteWork();
  // With BREAK ON every call looks for Ctrl-C (the console calls always do).
  if (break_check && ah > 0x0C && scope.on) PollBreak(r);
  if (Service s = services_[ah]) {
    s(*this, r);
  } else {
    Unimplemented(r);
  }
  if (work) machine().NoteWork();
  const uint16_t mask = flag::Carry | flag::Zero;
  mem().Write16(frame_flags, uint16_t((caller_flags & ~mask) | (r.flags & mask)));
}

RunResult Dos::StartProgram(std::string_view path, std::string_view tail) {
  Machine& m = machine();
  Regs r;
  if (Regs* cur = m.current_regs(); cur && current_psp_ != root_psp_) {
    r = *cur;  // inside a running program: its stack, below what it uses
    r.sp = uint16_t(cur->sp - 64);
  } else {
    r.ss = kKernelSegment;
    r.sp = kStackTop;
  }
  r.cs = kKernelSegment;
  r.ip = kIretOffset;
  r.flags = flag::Reserved | flag::Interrupt;
  const uint16_t seg = kKernelSegment;
  const uint16_t path_at = kScratch, tail_at = kScratch + 0x80, block_at = kScratch + 0x100,
                 fcb_at = kScratch + 0x110;
  mem().WriteAsciiz(FarPtr{seg, path_at}, path.substr(0, 0x7F));
  const std::string_view t = tail.substr(0, 126);
  mem().Write8(FarPtr{seg, tail_at}, uint8_t(t.size() + (t.empty() ? 0 : 1)));
  std::string text = t.empty() ? std::string() : " " + std::string(t);
  text += '\r';
  mem().WriteBytes(FarPtr{seg, uint16_t(tail_at + 1)},
                   std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  mem().Fill(FarPtr{seg, fcb_at}, 16, 0);
  mem().Fill(FarPtr{seg, uint16_t(fcb_at + 1)}, 11, ' ');
  abi::WriteExecBlock(mem(), FarPtr{seg, block_at}, 0, FarPtr{seg, tail_at}, FarPtr{seg, fcb_at},
                      FarPtr{seg, fcb_at});
  r.ax = 0x4B00;
  r.ds = seg;
  r.dx = path_at;
  r.es = seg;
  r.bx = block_at;
  Machine::Context scope(m, r);
  m.Int(0x21, r);
  RunResult out;
  if (r.cf()) {
    out.error = DosError(r.al());
    return out;
  }
  r.ax = 0x4D00;
  m.Int(0x21, r);
  out.exit_code = r.al();
  out.exit_type = ExitType(r.ah());
  return out;
}

std::string Dos::ShellPath() const { return std::string(1, char('A' + system_drive_)) + ":\\COMMAND.COM"; }

MemoryReport Dos::MemReport() const {
  MemoryReport rep;
  arena_.Blocks(rep.blocks);
  bool after_free = false;
  for (auto& b : rep.blocks) {
    // Adjacent free blocks are one (allocation merges them, MCBs included).
    if (b.owner == kOwnerFree) rep.free_bytes += (uint32_t(b.paragraphs) + (after_free ? 1 : 0)) * 16;
    after_free = b.owner == kOwnerFree;
    // A block shows its owner's program name (the owner's own MCB).
    if (b.owner != kOwnerFree && b.owner != kOwnerDos && b.name.empty()) {
      for (const auto& o : rep.blocks)
        if (o.segment == b.owner) b.name = o.name;
    }
  }
  rep.largest_free_bytes = uint32_t(arena_.LargestFree()) * 16;
  return rep;
}

}  // namespace pc::dos

namespace pc {

void AddDos(Pc& pc) {
  pc.Add(std::make_unique<dos::Dos>(pc));
}

std::function<void(Machine&)> DefaultGuestMain(Pc& pc) {
  return [&pc](Machine& m) {
    dos::Dos* d = pc.Find<dos::Dos>();
    if (d && pc.config().programs.Has("COMMAND")) {
      const std::string shell = d->ShellPath();
      const dos::RunResult run = d->StartProgram(shell, "");
      // The interpreter ended (EXIT at the top level): the PC powers off.
      if (run.error == dos::DosError::None) return;
      // No session without it: say so on the screen, then stop the PC with a
      // report the front end passes on.
      const std::string why =
          "Cannot start the command interpreter " + shell + " (DOS error " + std::to_string(int(run.error)) + ")";
      for (char c : why + "\r\n") {
        Regs q;
        q.ax = uint16_t(0x0E00 | uint8_t(c));
        m.Int(0x10, q);
      }
      m.Fault(why);
    }
    for (;;) m.WaitForEvent();
  };
}

}  // namespace pc
