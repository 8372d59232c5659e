// Processes: the root process DOS starts with, PSPs and environments, EXEC,
// terminate (00h, 4Ch, INT 20h), terminate and stay resident (31h), exit
// codes (4Dh), and the PSPs programs make themselves (26h, 55h).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "pc/dos/beneath.h"
#include "pc/dos/dos.h"
#include "pc/program/exe_image.h"

namespace pc::dos {

namespace {

constexpr uint32_t kMaxImageBytes = 0xA0000;
constexpr size_t kMaxEnvironment = 0x8000;

std::string BaseName(const ResolvedPath& p) {
  const std::string& last = p.parts.back();
  return last.substr(0, last.find('.'));
}

// Whether this PC can run an image: one bound to a native program its
// catalog has, or x86 code when the machine has a CPU. Anything else is
// refused as a bad format (the caller says so) instead of being entered,
// which would end the session with a machine fault.
bool Runnable(const LoadImage& img, const Machine& m, const ProgramCatalog& programs) {
  return img.binding ? programs.Find(*img.binding) != nullptr : m.has_cpu();
}

void BlankFcb(uint8_t* fcb) {
  std::memset(fcb, 0, 16);
  std::memset(fcb + 1, ' ', 11);
}

}  // namespace

void Dos::BuildPsp(uint16_t psp, uint16_t top, uint16_t parent, uint16_t env, std::string_view tail) {
  Psp p{};
  p.int20[0] = 0xCD;
  p.int20[1] = 0x20;
  p.top = top;
  const uint8_t call[5] = {0x9A, 0xF0, 0xFE, 0x1D, 0xF0};
  std::memcpy(p.call_dos, call, sizeof call);
  p.terminate = machine().Vector(0x22).Packed();
  p.ctrl_break = machine().Vector(0x23).Packed();
  p.crit_error = machine().Vector(0x24).Packed();
  p.parent = parent;
  std::memset(p.jft, kJftFree, sizeof p.jft);
  p.env = env;
  p.handle_count = sizeof p.jft;
  p.jft_ptr = FarPtr{psp, 0x18}.Packed();
  p.prev_psp = 0xFFFFFFFF;
  p.int21_retf[0] = 0xCD;
  p.int21_retf[1] = 0x21;
  p.int21_retf[2] = 0xCB;
  // The first two arguments as FCB names (AL and AH of the new program say
  // whether their drives exist).
  BlankFcb(p.fcb1);
  BlankFcb(p.fcb2);
  size_t pos = 0;
  const auto exists = [this](uint8_t drive) { return drives_.Exists(drive); };
  fcb_drives_ = uint16_t(ParseFcbName(tail, pos, 0x01, p.fcb1, exists) == 0xFF ? 0x00FF : 0);
  if (ParseFcbName(tail, pos, 0x01, p.fcb2, exists) == 0xFF) fcb_drives_ |= 0xFF00;
  const size_t n = std::min<size_t>(tail.size(), 126);
  p.tail_length = uint8_t(n);
  std::memcpy(p.tail, tail.data(), n);
  p.tail[n] = '\r';
  mem().WriteRecord(FarPtr{psp, 0}, p);
}

void Dos::BuildRootProcess() {
  const std::string shell = ShellPath();
  std::string env = "COMSPEC=" + shell + '\0' + "PATH=" + shell.substr(0, 3) + '\0' + '\0';
  uint16_t env_seg = 0, psp = 0, largest = 0;
  arena_.Allocate(uint16_t((env.size() + 15) / 16), kOwnerDos, env_seg, largest);
  arena_.Allocate(0x10, kOwnerDos, psp, largest);
  mem().WriteBytes(FarPtr{env_seg, 0}, std::span<const uint8_t>(
                                           reinterpret_cast<const uint8_t*>(env.data()), env.size()));
  BuildPsp(psp, uint16_t(psp + 0x10), psp, env_seg, "");
  arena_.SetOwner(env_seg, psp);
  arena_.SetOwner(psp, psp);
  arena_.SetName(psp, "DOS");
  current_psp_ = root_psp_ = psp;
  dta = FarPtr{psp, 0x80};
  // Standard handles: CON three times, AUX, PRN.
  OpenFile con;
  con.device = Device::Con;
  con.mode = 2;
  con.name = "CON";
  con.info = 0x80D3;
  con.refs = 3;
  const int con_sft = AddFile(con);
  OpenFile aux = con;
  aux.device = Device::Aux;
  aux.name = "AUX";
  aux.info = 0x80C0;
  aux.refs = 1;
  const int aux_sft = AddFile(aux);
  OpenFile prn = aux;
  prn.device = Device::Prn;
  prn.name = "PRN";
  prn.info = 0xA8C0;
  const int prn_sft = AddFile(prn);
  for (uint16_t h = 0; h < 3; ++h) SetHandle(psp, h, uint8_t(con_sft));
  SetHandle(psp, 3, uint8_t(aux_sft));
  SetHandle(psp, 4, uint8_t(prn_sft));
}

bool Dos::HoldsProgramCode(FarPtr at) const {
  const uint16_t owner = arena_.OwnerAt(at.Linear());
  if (owner == kOwnerFree || owner == kOwnerDos) return false;
  const auto it = processes_.find(owner);
  return it != processes_.end() && it->second.x86;
}

void Dos::EndProgramAtBadCode(FarPtr at) {
  if (current_psp_ == root_psp_ || arena_.OwnerAt(at.Linear()) != current_psp_) return;
  const auto it = processes_.find(current_psp_);
  if (it == processes_.end() || !it->second.x86) return;
  Regs r = machine().CallerRegs();
  for (char c : "Invalid instruction at " + at.ToString() + ": program ended\r\n") ConOut(r, uint8_t(c));
  Terminate(0xFF, ExitType::Normal);
}

void Dos::FreeBlock(uint16_t segment) {
  uint16_t paragraphs = 0;
  if (arena_.Free(segment, paragraphs) != DosError::None) return;
  machine().ReleaseRoutines(uint32_t(segment) << 4, ((uint32_t(segment) + paragraphs) << 4) - 1);
  processes_.erase(segment);
}

bool Dos::ReadProgram(Regs& r, ResolvedPath& p, std::vector<uint8_t>& file, LoadImage& img) {
  const std::string path = mem().ReadAsciiz(FarPtr{r.ds, r.dx}, kMaxPathLength + 1);
  DosError e = drives_.Resolve(path, default_drive, false, p);
  if (e == DosError::InvalidDrive) e = DosError::PathNotFound;
  if (e == DosError::None) {
    switch (CheckDrive(r, p.drive, false)) {
      case CritOutcome::Proceed: break;
      case CritOutcome::Ignored: e = DosError::FileNotFound; break;
      case CritOutcome::Failed: e = DosError::FailOnInt24; break;
    }
  }
  if (e == DosError::None && (p.device != Device::None || !p.exists)) e = DosError::FileNotFound;
  if (e == DosError::None && (p.is_dir || p.parts.empty())) e = DosError::AccessDenied;
  if (e == DosError::None && !ReadFileBeneath(drives_.Root(p.drive), p.host, kMaxImageBytes, file))
    e = DosError::AccessDenied;
  if (e == DosError::None && file.size() > kMaxImageBytes) e = DosError::NotEnoughMemory;
  if (e == DosError::None) {
    const std::string& last = p.parts.back();
    const bool exe_name = last.size() > 4 && last.substr(last.size() - 4) == ".EXE";
    e = ParseImage(file, exe_name, img);
  }
  if (e == DosError::None) return true;
  Fail(r, e);
  return false;
}

// 4B03h: the image goes to the segment the block at ES:BX names, with the
// block's relocation factor added to an .EXE image's segment fixups; no
// PSP, no memory of its own (the caller owns where it lands).
void Dos::LoadOverlay(Regs& r, const std::vector<uint8_t>& file, const LoadImage& img) {
  const FarPtr block{r.es, r.bx};
  const uint16_t segment = mem().Read16(block.Plus(offsetof(abi::OverlayBlock, segment)));
  const uint16_t relocation = mem().Read16(block.Plus(offsetof(abi::OverlayBlock, relocation)));
  const uint32_t base = FarPtr{segment, 0}.Linear();
  if (img.exe) {
    for (uint32_t i = 0; i < img.module_bytes; ++i) mem().Write8(base + i, file[img.module_offset + i]);
    for (const auto& e : img.relocs) {
      const FarPtr at{uint16_t(segment + e.segment), e.offset};
      mem().Write16(at, uint16_t(mem().Read16(at) + relocation));
    }
  } else {
    for (uint32_t i = 0; i < file.size(); ++i) mem().Write8(base + i, file[i]);
  }
  Succeed(r);
}

void Dos::Exec(Regs& r) {
  const uint8_t mode = r.al();
  if (mode != 0x00 && mode != 0x01 && mode != 0x03) return Unimplemented(r);
  ResolvedPath p;
  std::vector<uint8_t> file;
  LoadImage img;
  if (!ReadProgram(r, p, file, img)) return;
  if (mode == 0x03) return LoadOverlay(r, file, img);
  // A program loaded without being run is run by its parent, on the CPU.
  if (mode == 0x00 && !Runnable(img, machine(), config().programs)) return Fail(r, DosError::BadFormat);
  const FarPtr block{r.es, r.bx};
  const uint16_t env_arg = mem().Read16(block.Plus(offsetof(abi::ExecBlock, env)));
  const FarPtr tail_at = mem().ReadFar(block.Plus(offsetof(abi::ExecBlock, tail)));
  const uint8_t tail_len = std::min<uint8_t>(mem().Read8(tail_at), 126);
  std::string tail;
  for (uint8_t i = 0; i < tail_len; ++i) tail += char(mem().Read8(tail_at.Plus(1 + i)));

  // The environment: the given one or the parent's, then (DOS 3+) the program's path.
  const uint16_t source = env_arg ? env_arg : mem().Read16(FarPtr{current_psp_, 0x2C});
  std::vector<uint8_t> env;
  for (size_t i = 0;; ++i) {
    if (i >= kMaxEnvironment) return Fail(r, DosError::BadEnvironment);
    env.push_back(mem().Read8(FarPtr{source, 0}.Linear() + uint32_t(i)));
    if (env.size() == 1 && env[0] == 0) {
      env.push_back(0);  // an empty environment is one double zero
      break;
    }
    if (env.size() >= 2 && env[env.size() - 1] == 0 && env[env.size() - 2] == 0) break;
  }
  const std::string full = p.DosPath();
  if (config().dos.major >= 3) {
    env.push_back(1);
    env.push_back(0);
    env.insert(env.end(), full.begin(), full.end());
    env.push_back(0);
  }

  // Memory: the environment block, then the program's block.
  const uint32_t module_paras = (img.module_bytes + 15) / 16;
  const uint32_t load_paras = img.exe ? module_paras : (img.module_bytes + 0x100 + 15) / 16;
  const uint32_t need = 0x10 + load_paras + (img.exe ? img.min_extra : 0x10);
  const uint32_t want = img.exe ? std::max(need, 0x10 + module_paras + img.max_extra) : 0xFFFF;
  uint16_t env_seg = 0, largest = 0;
  if (arena_.Allocate(uint16_t((env.size() + 15) / 16), current_psp_, env_seg, largest) != DosError::None)
    return Fail(r, DosError::NotEnoughMemory);
  largest = arena_.LargestFree();
  if (largest < need) {
    uint16_t ignored;
    arena_.Free(env_seg, ignored);
    return Fail(r, DosError::NotEnoughMemory);
  }
  const uint16_t size = uint16_t(std::min<uint32_t>(largest, std::min<uint32_t>(want, 0xFFFF)));
  uint16_t psp = 0;
  arena_.Allocate(size, current_psp_, psp, largest);
  mem().WriteBytes(FarPtr{env_seg, 0}, env);
  const uint16_t top = uint16_t(psp + size);
  BuildPsp(psp, top, current_psp_, env_seg, tail);
  // FCBs the caller filled in are copied; blank ones (and none, a null
  // pointer) keep the names parsed from the tail.
  for (const auto& [field, at] : {std::pair{offsetof(abi::ExecBlock, fcb1), offsetof(abi::Psp, fcb1)},
                                  std::pair{offsetof(abi::ExecBlock, fcb2), offsetof(abi::Psp, fcb2)}}) {
    const FarPtr given = mem().ReadFar(block.Plus(int32_t(field)));
    if (given == FarPtr{}) continue;
    uint8_t fcb[12];
    mem().ReadBytes(given, std::span<uint8_t>(fcb, sizeof fcb));
    const bool blank = fcb[0] == 0 && std::all_of(fcb + 1, fcb + 12, [](uint8_t c) { return c == ' '; });
    if (!blank) mem().WriteBytes(FarPtr{psp, uint16_t(at)}, std::span<const uint8_t>(fcb, sizeof fcb));
  }
  // The child inherits the parent's handles, except those opened as private.
  for (uint16_t h = 0; h < 20; ++h) {
    const std::optional<int> sft = SftOf(h);
    if (!sft || (File(*sft)->mode & 0x80)) continue;
    RetainFile(*sft);
    SetHandle(psp, h, uint8_t(*sft));
  }
  // The terminate address is where the parent continues.
  mem().Write32(FarPtr{psp, 0x0A}, mem().Read32(FarPtr{r.ss, r.sp}));
  arena_.SetOwner(env_seg, psp);
  arena_.SetOwner(psp, psp);
  arena_.SetName(psp, BaseName(p));

  // Load the module and apply the relocations.
  auto ctx = std::make_shared<ProgramContext>(machine(), psp);
  Regs& cr = ctx->regs;
  cr = Regs{};
  cr.ds = cr.es = psp;
  if (img.exe) {
    const uint16_t load = uint16_t(psp + 0x10);
    // By linear address: a module may be longer than one segment.
    const uint32_t base = FarPtr{load, 0}.Linear();
    for (uint32_t i = 0; i < img.module_bytes; ++i) mem().Write8(base + i, file[img.module_offset + i]);
    for (const auto& e : img.relocs) {
      const FarPtr at{uint16_t(load + e.segment), e.offset};
      mem().Write16(at, uint16_t(mem().Read16(at) + load));
    }
    cr.cs = uint16_t(load + img.cs);
    cr.ip = img.ip;
    cr.ss = uint16_t(load + img.ss);
    cr.sp = img.sp;
    ctx->image = FarPtr{load, 0};
    const uint32_t end = std::max(FarPtr{load, 0}.Linear() + img.module_bytes, FarPtr{cr.ss, cr.sp}.Linear());
    ctx->heap_org = FarPtr{uint16_t((end + 15) >> 4), 0};
  } else {
    mem().WriteBytes(FarPtr{psp, 0x100}, file);
    cr.cs = cr.ss = psp;
    cr.ip = 0x100;
    cr.sp = size >= 0x1000 ? 0xFFFE : uint16_t(size * 16 - 2);
    mem().Write16(FarPtr{cr.ss, cr.sp}, 0);  // RET goes to INT 20h at PSP:0
    ctx->image = FarPtr{psp, 0x100};
    ctx->heap_org = FarPtr{uint16_t(std::min<uint32_t>(top, uint32_t(psp) + 0x1000)), 0};
  }
  cr.flags = flag::Reserved | flag::Interrupt;
  cr.ax = fcb_drives_;
  ctx->image_bytes = img.module_bytes;
  ctx->command_tail = tail;
  ctx->program_path = full;
  ctx->heap_ptr = ctx->heap_org;
  ctx->heap_end = FarPtr{top, 0};
  if (img.binding) {
    if (const ProgramFactory* f = config().programs.Find(*img.binding)) ctx->program = (*f)();
  }
  const bool x86 = !img.binding || mode == 0x01;
  Process& proc = processes_[psp];
  proc = Process{};
  proc.psp = psp;
  proc.x86 = x86;
  proc.ctx = ctx;
  if (mode == 0x01) {
    // Loaded, not run: the block gets the entry point and the stack, with
    // the program's AX on it; the new PSP (and its DTA) are current.
    proc.loaded_only = true;
    cr.sp = uint16_t(cr.sp - 2);
    mem().Write16(FarPtr{cr.ss, cr.sp}, cr.ax);
    mem().WriteFar(block.Plus(offsetof(abi::LoadBlock, stack)), FarPtr{cr.ss, cr.sp});
    mem().WriteFar(block.Plus(offsetof(abi::LoadBlock, entry)), FarPtr{cr.cs, cr.ip});
    current_psp_ = psp;
    dta = FarPtr{psp, 0x80};
    return Succeed(r);
  }

  const FarPtr saved_dta = dta;
  current_psp_ = psp;
  dta = FarPtr{psp, 0x80};
  exit_fresh = false;
  // The parent's INT 21h call is over while the child runs: InDOS drops.
  AdjustInDos(-1);
  struct Back {
    Dos& d;
    ~Back() { d.AdjustInDos(+1); }
  } back{*this};
  Machine& m = machine();
  m.RunResumable([&](uint64_t token) {
    processes_[psp].resume_token = token;
    int code = 0;
    if (x86) {
      // Ends only through the program's exit (INT 20h, 21h/00h, 4Ch, 31h);
      // a child it loaded without running that ends brings the run back
      // here, to go on where that child's PSP says.
      while (m.RunResumable([&](uint64_t run) {
        processes_[psp].code_token = run;
        m.RunCode(ctx->regs);
      }))
        ctx->regs = processes_[psp].restart;
    } else if (ctx->program) {
      Machine::Context scope(m, ctx->regs);
      code = ctx->program->Main(*ctx);
    } else {
      // Bound to a program this PC's catalog does not have.
      m.Fault("machine fault: " + full + " is bound to program " + *img.binding +
              ", which this PC's catalog does not have");
    }
    Terminate(uint8_t(code), ExitType::Normal);
  });
  dta = saved_dta;
  Succeed(r);
}

void Dos::Terminate(uint8_t code, ExitType type, uint16_t keep_paragraphs) {
  const uint16_t psp = current_psp_;
  auto it = processes_.find(psp);
  if (psp == root_psp_ || it == processes_.end())
    machine().Fault("machine fault: a program ended that DOS did not start (PSP " +
                    FarPtr{psp, 0}.ToString() + ")");
  const uint64_t token = it->second.resume_token;
  const bool loaded_only = it->second.loaded_only;
  const Psp p = mem().ReadRecord<Psp>(FarPtr{psp, 0});
  machine().SetVector(0x22, FarPtr::FromPacked(p.terminate));
  machine().SetVector(0x23, FarPtr::FromPacked(p.ctrl_break));
  machine().SetVector(0x24, FarPtr::FromPacked(p.crit_error));
  if (type == ExitType::Resident) {
    const uint16_t keep = std::max<uint16_t>(keep_paragraphs, 6);
    const uint16_t old = arena_.SizeOf(psp);
    uint16_t largest = 0;
    if (arena_.Resize(psp, keep, largest) == DosError::None && keep < old)
      machine().ReleaseRoutines((uint32_t(psp) + keep) << 4, ((uint32_t(psp) + old) << 4) - 1);
    it->second.resident = true;
  } else {
    for (uint16_t h = 0; h < p.handle_count; ++h) {  // a table moved by 67h may hold more
      const std::optional<int> sft = SftOf(h);
      if (!sft) continue;
      SetHandle(psp, h, kJftFree);
      ReleaseFile(*sft);
    }
    // Its blocks (its PSP's own among them, unless a program made the PSP
    // in memory of its own: 26h, 55h).
    std::vector<ArenaBlock> blocks;
    arena_.Blocks(blocks);
    for (const auto& b : blocks)
      if (b.owner == psp) FreeBlock(b.segment);
    processes_.erase(psp);
  }
  current_psp_ = p.parent;
  last_exit_code = code;
  last_exit_type = type;
  exit_fresh = true;
  con_pending_.clear();
  if (loaded_only) ReturnToLoader(p.parent, FarPtr::FromPacked(p.terminate));
  machine().ResumeTo(token);
}

void Dos::ReturnToLoader(uint16_t parent, FarPtr resume) {
  const auto it = processes_.find(parent);
  if (it == processes_.end() || !it->second.x86 || it->second.code_token == 0)
    machine().Fault("machine fault: a program loaded without being run ended, and the program that loaded it "
                    "runs no x86 code to go on with");
  // As DOS does: the parent's stack as it was before its last DOS call
  // (its PSP keeps it), with CS:IP at `resume`.
  Regs next = machine().CallerRegs();
  const FarPtr stack = mem().ReadFar(FarPtr{parent, offsetof(abi::Psp, stack)});
  next.ss = stack.segment;
  next.sp = uint16_t(stack.offset + 6);
  next.cs = resume.segment;
  next.ip = resume.offset;
  next.flags = flag::Reserved | flag::Interrupt;
  next.ax = 0;
  next.ds = next.es = parent;
  it->second.restart = next;
  machine().ResumeTo(it->second.code_token);
}

bool Dos::MakePsp(uint16_t psp, std::optional<uint16_t> top) {
  // Only inside memory a program was given: the PSP's 256 bytes in one
  // allocated block that is not DOS's own, and not over a live process.
  std::vector<ArenaBlock> blocks;
  arena_.Blocks(blocks);
  const auto in = std::find_if(blocks.begin(), blocks.end(), [psp](const ArenaBlock& b) {
    return psp >= b.segment && uint32_t(psp) + 0x10 <= uint32_t(b.segment) + b.paragraphs;
  });
  if (in == blocks.end() || in->owner == kOwnerFree || in->owner == kOwnerDos || processes_.count(psp)) return false;
  const uint16_t parent = current_psp_;
  Psp p = mem().ReadRecord<Psp>(FarPtr{parent, 0});
  if (top) {
    // 55h: a child of the current process with an empty tail and blank FCBs.
    BuildPsp(psp, *top, parent, p.env, "");
    p = mem().ReadRecord<Psp>(FarPtr{psp, 0});
  } else {
    // 26h: a copy of the current PSP, its memory ending where the block does.
    p.top = uint16_t(in->segment + in->paragraphs);
    p.terminate = machine().Vector(0x22).Packed();
    p.ctrl_break = machine().Vector(0x23).Packed();
    p.crit_error = machine().Vector(0x24).Packed();
    p.parent = parent;
    p.handle_count = sizeof p.jft;
    p.jft_ptr = FarPtr{psp, 0x18}.Packed();
    p.prev_psp = 0xFFFFFFFF;
  }
  std::memset(p.jft, kJftFree, sizeof p.jft);
  mem().WriteRecord(FarPtr{psp, 0}, p);
  // Its handles: each a reference of its own (a copy closed by the new
  // process leaves the parent's open); 55h leaves out those opened as private.
  for (uint16_t h = 0; h < 20; ++h) {
    const std::optional<int> sft = SftOf(h);
    if (!sft || (top && (File(*sft)->mode & 0x80))) continue;
    RetainFile(*sft);
    SetHandle(psp, h, uint8_t(*sft));
  }
  // Its parent runs it: when it ends, the parent goes on at its terminate address.
  Process made;
  made.psp = psp;
  made.loaded_only = true;
  const auto owner = processes_.find(parent);
  made.x86 = owner != processes_.end() && owner->second.x86;
  processes_[psp] = made;
  return true;
}

namespace {

// 00h: terminate the program (exit code 0).
void TerminateZero(Dos& d, Regs&) { d.Terminate(0, ExitType::Normal); }

// 31h: terminate and stay resident with exit code AL, keeping DX paragraphs.
void KeepProcess(Dos& d, Regs& r) { d.Terminate(r.al(), ExitType::Resident, r.dx); }

// 4Bh: EXEC (AL = 00h load and run, 01h load only, 03h load an overlay).
void ExecService(Dos& d, Regs& r) { d.Exec(r); }

// 4Ch: terminate with exit code AL.
void EndProgram(Dos& d, Regs& r) { d.Terminate(r.al(), ExitType::Normal); }

// 4Dh: exit code of the last child: AL code, AH how it ended; read once.
void ExitCode(Dos& d, Regs& r) {
  if (d.exit_fresh) {
    r.set_al(d.last_exit_code);
    r.set_ah(uint8_t(d.last_exit_type));
    d.exit_fresh = false;
  } else {
    r.ax = 0;
  }
  d.Succeed(r);
}

// 26h: a new PSP at DX, a copy of the current one (which stays current).
void NewPsp(Dos& d, Regs& r) { d.MakePsp(r.dx, std::nullopt); }

// 55h: a child PSP at DX with SI as its memory top; it becomes current.
void ChildPsp(Dos& d, Regs& r) {
  if (d.MakePsp(r.dx, r.si)) d.SetCurrentPsp(r.dx);
}

}  // namespace

void AddProcessServices(ServiceTable& t) {
  t[0x00] = TerminateZero;
  t[0x26] = NewPsp;
  t[0x55] = ChildPsp;
  t[0x31] = KeepProcess;
  t[0x4B] = ExecService;
  t[0x4C] = EndProgram;
  t[0x4D] = ExitCode;
}

}  // namespace pc::dos
