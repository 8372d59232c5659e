// DOS for the PC model: the kernel component with its INT 21h service table,
// memory arena, drives, open files, console and processes. Service handlers
// live in the services_*.cpp files, one group per file; each adds itself to
// the table through an Add*Services function.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/board/board.h"
#include "pc/core/routine_arena.h"
#include "pc/dos/arena.h"
#include "pc/dos/beneath.h"
#include "pc/dos/drives.h"
#include "pc/dos/layout.h"
#include "pc/program/program.h"

namespace pc::dos {

class Dos;
struct LoadImage;
bool IsBreak(uint16_t key);  // Ctrl-C or Ctrl-Break as a BIOS key word
using Service = void (*)(Dos&, Regs&);
using ServiceTable = std::array<Service, 256>;

// An entry of the system file table: an open file or device. Handles in a
// PSP's job file table are indexes into this table.
struct OpenFile {
  Device device = Device::None;
  int fd = -1;
  uint8_t drive = 0;
  uint8_t mode = 0;     // the open mode byte (access in bits 0-2)
  uint16_t refs = 0;
  std::string name;     // full DOS path
  uint16_t info = 0;    // device information word of function 4400h
  // The size its directory entry shows while it is open: DOS writes the
  // entry when the file is closed, so a listing made meanwhile (DIR > FILE)
  // shows the size the file had when it was opened or created.
  uint32_t entry_size = 0;
};

// How a process ended, as function 4Dh reports it.
enum class ExitType : uint8_t { Normal = 0, CtrlC = 1, CriticalError = 2, Resident = 3 };

// Bookkeeping of a process the loader started (its memory is the truth).
struct Process {
  uint16_t psp = 0;
  uint64_t resume_token = 0;
  bool resident = false;
  bool x86 = false;  // real x86 code, run by the CPU (no native program bound)
  // Loaded without being run (4B01h): its parent runs it, and when it ends
  // the parent goes on at the terminate address of its PSP.
  bool loaded_only = false;
  // For a process running x86 code: the resume point of its current run,
  // and where the run goes on when a child it loaded without running ends.
  uint64_t code_token = 0;
  Regs restart{};
  std::shared_ptr<ProgramContext> ctx;
};

// The outcome of StartProgram.
struct RunResult {
  DosError error = DosError::None;  // EXEC's error; None when the program ran
  uint8_t exit_code = 0;
  ExitType exit_type = ExitType::Normal;
};

// Answer of a critical-error handler, as the call that raised it sees it.
enum class CritOutcome { Proceed, Ignored, Failed };

class Dos : public Component {
 public:
  explicit Dos(Pc& pc);
  ~Dos() override;
  void Boot(Pc& pc) override;

  Pc& pc() { return pc_; }
  Machine& machine() { return pc_.machine(); }
  Memory& mem() { return pc_.mem(); }
  const PcConfig& config() const { return pc_.config(); }
  Arena& arena() { return arena_; }
  Drives& drives() { return drives_; }

  // ---- For the command interpreter, tests and the front end ---------------
  // Runs a program through EXEC (function 4B00h) on the guest thread and
  // waits for it to end. `tail` is the command tail without the leading blank.
  RunResult StartProgram(std::string_view path, std::string_view tail);
  MemoryReport MemReport() const;
  FarPtr InDosAddress() const { return FarPtr{kKernelSegment, flags_layout_.indos}; }
  FarPtr CritErrAddress() const { return FarPtr{kKernelSegment, flags_layout_.crit_error}; }
  uint16_t current_psp() const { return current_psp_; }
  const std::map<uint16_t, Process>& processes() const { return processes_; }

  // ---- Kernel internals used by the service files --------------------------
  void Fail(Regs& r, DosError e);
  // A function (or subfunction) DOS does not have: AX = 0001h, carry set,
  // and PcConfig::on_unimplemented hears of it.
  void Unimplemented(Regs& r);
  void Succeed(Regs& r) { r.set_cf(false); }
  void SetLastError(DosError e) { last_error_ = e; }
  DosError last_error() const { return last_error_; }
  uint8_t indos() const { return mem_const().Read8(InDosAddress()); }
  void AdjustInDos(int delta);
  void SetCritByte(uint8_t v) { mem().Write8(CritErrAddress(), v); }
  FarPtr AddKernelRoutine(std::string description, Routine r) {
    return routines_.Add(std::move(description), std::move(r));
  }

  // Files (services_file.cpp).
  std::optional<int> SftOf(uint16_t handle) const;
  OpenFile* File(int sft) { return sft >= 0 && size_t(sft) < sft_.size() && sft_[size_t(sft)] ? &*sft_[size_t(sft)] : nullptr; }
  int AddFile(OpenFile f);                    // -1 when the table is full
  DosError ReleaseFile(int sft);              // one reference less; closes at zero
  void RetainFile(int sft) { if (File(sft)) ++File(sft)->refs; }
  // A free job-file-table slot of the current PSP, or nothing.
  std::optional<uint16_t> FreeHandle() const;
  void SetHandle(uint16_t psp, uint16_t handle, uint8_t sft);
  DosError CloseHandle(uint16_t handle);
  DosError ReadHandle(Regs& r, uint16_t handle, FarPtr buf, uint16_t count, uint16_t& got);
  DosError WriteHandle(Regs& r, uint16_t handle, FarPtr buf, uint16_t count, uint16_t& put);
  DosError WriteHandleBytes(Regs& r, uint16_t handle, std::string_view bytes);
  // Character devices, for handles and FCBs alike: up to `count` bytes read
  // (from the console the rest of the line typed, a new line when none is
  // left; nothing from the others), and bytes written (the console looks
  // for Ctrl-C after them; the printer's go to the spool folder).
  std::vector<uint8_t> ReadDevice(Regs& r, Device device, uint16_t count);
  DosError WriteDevice(Regs& r, Device device, std::span<const uint8_t> bytes);
  DosError WriteFile(OpenFile& f, std::string_view bytes);  // a host file at its position
  // The size the directory entry of a host file (device, inode and size as
  // the host reports them) shows: the entry's size while a handle that wrote
  // to the file is open, else the file's own.
  uint32_t EntrySize(uint64_t dev, uint64_t ino, uint64_t size) const;
  // Whether a drive takes no writes at all ("access denied", no critical error).
  bool ReadOnlyDrive(uint8_t drive) const;
  // Whether a resolved file has the read-only attribute.
  bool ReadOnlyFile(const ResolvedPath& p);
  // The command interpreter as COMSPEC names it ("Z:\COMMAND.COM").
  std::string ShellPath() const;

  // Critical errors (critical_error.cpp): checks that `drive` can be read
  // (or written), raising INT 24h when it cannot. Abort ends the program.
  CritOutcome CheckDrive(Regs& r, uint8_t drive, bool writing);

  // Console (console.cpp).
  uint16_t ReadKeyWord(Regs& r, bool idle_calls);  // waits through INT 16h, INT 28h while waiting
  std::optional<uint16_t> PeekKey(Regs& r);
  void ConOut(Regs& r, uint8_t ch);                // teletype through INT 10h
  // One byte of standard input (handle 0); Ctrl-C handling when `check_break`.
  uint8_t StdinChar(Regs& r, bool echo, bool check_break);
  void StdoutChar(Regs& r, uint8_t ch);
  // Line input with DOS editing into `line` (no CR), at most max_chars;
  // F1/Right and F3 copy from `templ` (the previous line).
  void ReadLine(Regs& r, size_t max_chars, std::string& line, std::string_view templ = {});
  // Ctrl-C seen: echo ^C, call INT 23h; returns when the program goes on.
  void CtrlC(Regs& r);
  // Ctrl-C waiting in the keyboard buffer: consume it and act (output functions).
  void PollBreak(Regs& r);
  std::string& con_pending() { return con_pending_; }

  // Processes (process.cpp).
  void Exec(Regs& r);                         // 4B00h, 4B01h, 4B03h
  [[noreturn]] void Terminate(uint8_t code, ExitType type, uint16_t keep_paragraphs = 0);
  void SetCurrentPsp(uint16_t psp) { current_psp_ = psp; }
  uint16_t root_psp() const { return root_psp_; }
  void FreeBlock(uint16_t segment);           // 49h with routines released
  void BuildPsp(uint16_t psp, uint16_t top, uint16_t parent, uint16_t env, std::string_view tail);
  // A PSP a program makes at `psp` for a program it loads itself: a child
  // of the current process with memory up to `top` (55h), or without one a
  // copy of the current PSP (26h). It is a process its parent runs; false
  // (nothing made) outside memory given to a program.
  bool MakePsp(uint16_t psp, std::optional<uint16_t> top);
  // Whether `at` lies in memory of a real program (x86 code may run there).
  bool HoldsProgramCode(FarPtr at) const;
  // The running x86 program's own code stopped on an instruction the CPU
  // cannot run: says so on the console and ends the program (error level
  // 255), so the shell goes on. Code of any other owner is left to fault.
  void EndProgramAtBadCode(FarPtr at);

  // State (plain members: the services read and write them).
  FarPtr dta;
  FarPtr case_map;  // the country information's case map routine, made when first asked for
  uint8_t default_drive = 2;
  bool break_check = false;
  bool verify = false;
  uint32_t days_since_1980 = 5479;  // the date starts at 1 January 1995
  std::optional<uint8_t> pending_scan;  // second byte of an extended key (01h/07h/08h)
  uint16_t con_column = 0;
  ExitType last_exit_type = ExitType::Normal;
  uint8_t last_exit_code = 0;
  bool exit_fresh = false;
  // Find-first directories (by host path; the DTA keeps the index), and
  // what each one listed at its last find-first: find-next walks that
  // listing instead of reading the directory again for every name.
  struct SearchEntry {
    std::string name;
    std::filesystem::path host;
    bool is_dir = false;
  };
  std::map<std::string, uint16_t> search_ids;
  std::vector<std::vector<SearchEntry>> search_lists;
  // Files opened through FCBs. DOS keeps a few: a new one closes the least
  // recently used, and an FCB whose file went that way opens it again by
  // its name. The FCB's reserved bytes say which slot and tag it holds.
  struct FcbFile {
    Fd fd;
    uint8_t drive = 0;     // 0 = A:
    std::string name;      // the 11 blank-padded characters it was opened by
    Device device = Device::None;  // a character device (no file)
    bool writable = false;
    uint16_t tag = 0;
    uint64_t used = 0;
  };
  std::array<std::optional<FcbFile>, 8> fcb_files;
  uint16_t fcb_tag = 0;
  uint64_t fcb_clock = 0;

 private:
  const pc::Memory& mem_const() const { return pc_.machine().mem(); }
  void InstallVectors();
  void Dispatch21(Regs& r);
  void BuildRootProcess();
  // EXEC's image: the file DS:DX names, read and parsed (false: failed in r).
  bool ReadProgram(Regs& r, ResolvedPath& p, std::vector<uint8_t>& file, LoadImage& img);
  void LoadOverlay(Regs& r, const std::vector<uint8_t>& file, const LoadImage& img);  // 4B03h
  // A process loaded by 4B01h ended: its parent goes on at `resume`.
  [[noreturn]] void ReturnToLoader(uint16_t parent, FarPtr resume);

  Pc& pc_;
  DosFlagsLayout flags_layout_;
  Arena arena_;
  Drives drives_;
  RoutineArena routines_;
  ServiceTable services_{};
  std::vector<std::optional<OpenFile>> sft_;
  std::map<uint16_t, Process> processes_;
  uint16_t current_psp_ = 0;
  uint8_t system_drive_ = 2;  // where COMSPEC and PATH point
  uint16_t root_psp_ = 0;
  DosError last_error_ = DosError::None;
  std::string con_pending_;
  std::string con_template_;  // the last line read from CON
  uint16_t fcb_drives_ = 0;   // AX for a new program: FFh where an FCB's drive does not exist
};

void AddSystemServices(ServiceTable& t);   // services_system.cpp
void AddMemoryServices(ServiceTable& t);   // services_memory.cpp
void AddFileServices(ServiceTable& t);     // services_file.cpp
void AddDirServices(ServiceTable& t);      // services_dir.cpp
void AddDiskServices(ServiceTable& t);     // services_disk.cpp
void AddConsoleServices(ServiceTable& t);  // console.cpp
void AddProcessServices(ServiceTable& t);  // process.cpp
void AddFcbServices(ServiceTable& t);      // fcb_names.cpp
void AddFcbFileServices(ServiceTable& t);  // fcb_files.cpp
void AddFcbSearchServices(ServiceTable& t);  // fcb_search.cpp
void AddOpenServices(ServiceTable& t);     // services_open.cpp
void AddCountryServices(ServiceTable& t);  // services_country.cpp
// The national tables in the kernel segment (services_country.cpp).
void WriteCountryTables(Memory& m);
// The chain of drive parameter blocks the list of lists starts
// (services_disk.cpp).
void WriteDriveParameterBlocks(Dos& d);
void AddHandleServices(ServiceTable& t);   // services_handles.cpp

// Parses a file name at text[pos] into an FCB's drive byte and 8.3 name
// (function 29h; `control` is its AL) and moves pos past it. Returns 00h,
// 01h when the name holds wildcards, FFh when the drive does not exist.
uint8_t ParseFcbName(std::string_view text, size_t& pos, uint8_t control, uint8_t* fcb,
                     const std::function<bool(uint8_t)>& drive_exists);

// The FCB a call passes in DS:DX: the FCB proper and, for an extended FCB,
// the attribute its header carries (0 for a normal one).
struct FcbRef {
  FarPtr start;   // DS:DX
  FarPtr at;      // the FCB proper, behind an extended header
  bool extended = false;
  uint8_t attribute = 0;
};
FcbRef FcbAt(const Memory& mem, FarPtr start);
// The drive (0 = A:) the FCB at `fcb` names, when that drive exists.
std::optional<uint8_t> FcbDrive(Dos& d, FarPtr fcb);
// The 11 name characters at `at` in upper case. False for a name that could
// be more than a name in the current directory (a dot, a separator, a
// control character, an inner blank), an empty one, and one with '?' when
// `wildcards` is not set.
bool FcbName(const Memory& mem, FarPtr at, bool wildcards, std::string& padded);
// "NAME.EXT" of 11 blank-padded characters.
std::string FcbFileName(std::string_view padded);

}  // namespace pc::dos

namespace pc {

// Adds DOS to a PC (the stand-ins are added by the assembly, after it).
void AddDos(Pc& pc);
// The guest's main routine when Boot is given none: DOS starts COMMAND.COM.
std::function<void(Machine&)> DefaultGuestMain(Pc& pc);

}  // namespace pc
