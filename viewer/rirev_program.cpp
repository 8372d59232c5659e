#include "viewer/rirev_program.h"

#include <algorithm>
#include <span>

#include "resident/dos_calls.h"
#include "resident/modules.h"
#include "screen/far_heap.h"

namespace viewer {

namespace {

constexpr uint16_t kArenaBytes = 0x100;
// The pop-ups' stack and the program's own: native code puts only interrupt
// frames on them (well under a hundred bytes were seen), and both stay
// resident with the kernel.
constexpr uint16_t kStackBytes = 0x400;
constexpr uint16_t kTextBytes = 0x200;
constexpr uint8_t kServiceUnload = 1;
constexpr pc::KeyCode kLoadFileKey = 0x3D00;  // F3
constexpr pc::KeyCode kMoveKey = 0x3F00;      // F5
constexpr uint8_t kHelpLoadFile = 15, kHelpMove = 16;
constexpr uint8_t kPickLoadFile = 14, kPickMove = 15;

}  // namespace

void RirevProgram::Print(const std::string& text) {
  pc::Machine& m = ctx_->machine;
  for (size_t done = 0; done < text.size(); done += kTextBytes) {
    const size_t n = std::min<size_t>(kTextBytes, text.size() - done);
    m.mem().WriteBytes(text_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data() + done), n));
    pc::Regs q = resident::Scratch(m);
    q.ax = 0x4000;
    q.bx = 1;
    q.cx = uint16_t(n);
    q.ds = text_.segment;
    q.dx = text_.offset;
    m.Int(0x21, q);
  }
}

void RirevProgram::Fatal(const std::string& message, uint8_t code) {
  Print(message + "\r\n\r\n" + kRirevName + " /? for help\r\n");
  runtime_->Exit(code);
}

// A key read through DOS, so that Ctrl-Break and Ctrl-C end the program
// through the run-time's handler (exit code 0, every exit procedure run).
bool RirevProgram::WaitForKey() {
  pc::Regs q = resident::Scratch(ctx_->machine);
  q.ax = 0x0800;
  ctx_->machine.Int(0x21, q);
  if (q.al() == 0) {
    q = resident::Scratch(ctx_->machine);
    q.ax = 0x0800;
    ctx_->machine.Int(0x21, q);
  }
  return true;
}

void RirevProgram::Usage() {
  const std::string n = kRirevName;
  const RirevSettings defaults;
  Print(n + " is a pop-up online reference engine which can be installed with the\r\n"
        "following command line syntax:\r\n"
        "\r\n"
        "    " + n + " [HelpFile] [Options]\r\n"
        "\r\n"
        "HelpFile is an optional pathname to a help file. This version of " + n + " will\r\n"
        "automatically load the " + defaults.help_file + " file by searching in the current directory\r\n"
        "and on the DOS path. Specify a different directory or a different help file\r\n"
        "by putting it on the " + n + " command line.\r\n"
        "    /B         Force use of black and white video attributes.\r\n"
        "    /D         Force swapping to disk even if EMS is available.\r\n"
        "    /E ProgToExec CommandLine\r\n"
        "               Execute the specified program with " + n + " active, then\r\n"
        "               remove " + n + " from memory when the program ends.\r\n"
        "    /H Height  Specify help window height other than " + std::to_string(defaults.help_height) + ".\r\n"
        "    /I HotKey  Specify alternate hot key for help index.\r\n"
        "    /L HotKey  Specify alternate hot key for screen lookup.\r\n"
        "    /M         Disable message appearing while TSR swaps to or from disk.\r\n"
        "    /N         Force entire TSR to remain in memory (no swapping).\r\n"
        "    /P HotKey  Specify alternate hot key for previous topic.\r\n"
        "    /S Path    Specify drive and directory for disk swapping.\r\n"
        "    /U         Unload TSR from memory.\r\n"
        "A HotKey is specified as a hexadecimal word. The top byte specifies\r\n"
        "the shift key(s) to be pressed and may be zero. The bottom byte\r\n"
        "specifies the scan code for the hot key. Two hot keys may not have\r\n"
        "the same scan code, even if the shift code differs.\r\n"
        "Shift key codes: Alt:08, Ctrl:04, Left Shift:02, Right Shift:01\r\n"
        "For example: /L 0844 performs lookup when <Alt><F10> is pressed.\r\n"
        "Press a key to continue...");
  WaitForKey();
  Print("\r\nUnless modified, " + n + " responds to the following hot keys:\r\n" +
        HotKeyName(defaults.lookup_key) + "   Look up help topic based on word at cursor.\r\n" +
        HotKeyName(defaults.previous_key) + "   Redisplay previous help topic.\r\n" +
        HotKeyName(defaults.index_key) + "   Display help index.\r\n"
        "Once popped up, " + n + " responds to the following command keys:\r\n"
        "<F3>   Load new help file.\r\n"
        "<F5>   Move help window.\r\n"
        "See the Help on Help topic for additional information.\r\n");
  runtime_->Exit(0);
}

// The units in the resident manager's order: critical-error handler, hook
// registry, manager; the screen unit and the window library before them.
void RirevProgram::StartUnits() {
  pc::dos::ProgramContext& ctx = *ctx_;
  pc::Machine& m = ctx.machine;
  // The kernel first: what must stay in memory while the rest is swapped out.
  // A routine still running when RIREV removes itself (from its service
  // entry or a pop-up) keeps the program alive until it returns.
  arena_ = ctx.NewRoutineArena(kArenaBytes, kRirevName);
  name_ = *ctx.HeapAlloc(16);
  m.mem().WritePString(name_, kRirevName);
  const pc::FarPtr record = *ctx.HeapAlloc(resident::module_record::Size);
  popup_stack_ = ctx.HeapAlloc(kStackBytes)->Plus(kStackBytes - 2);
  swap_names_ = *ctx.HeapAlloc(2 * SwapSpace::kNameBytes);
  kernel_end_ = uint16_t(ctx.heap_ptr.segment + (ctx.heap_ptr.offset + 15) / 16);
  text_ = *ctx.HeapAlloc(kTextBytes);
  runtime_ = std::make_unique<resident::Runtime>(ctx, *arena_);
  heap_ = std::make_unique<screen::ProgramFarHeap>(ctx.heap);
  screen_ = std::make_unique<screen::Screen>(m, *arena_, runtime_->exit_path);
  screen_->heap = heap_.get();
  screen_->StartScreen();
  lib_ = std::make_unique<windows::WindowLibrary>(*screen_);
  crit_ = std::make_unique<resident::CriticalErrorUnit>(m, *arena_, runtime_->StartupVectors[0x24],
                                                        runtime_->IoResult);
  runtime_->AddExitProcedure([this] { crit_->RestoreCriticalErrorHandler(false); });
  if (!resident::StartManager(*runtime_, *arena_, record, registry_, manager_))
    Fatal(std::string("Unable to initialize ") + kRirevName, 2);
}

void RirevProgram::RemoveResidentCopy() {
  const std::string n = kRirevName;
  const pc::FarPtr record = manager_->modules.FindModule(n);
  if (!settings_.unload) Fatal(n + " already installed", 1);
  // This copy's own hooks go first, so that the resident copy finds its
  // handlers first in every chain it takes part in.
  registry_->UnhookAll();
  pc::Machine& m = ctx_->machine;
  resident::RegisterPack pack{};
  pack.AX = uint16_t(kServiceUnload << 8);
  resident::CallService(m, pack, m.mem().ReadFar(record.Plus(resident::module_record::ServiceEntry)));
  if (uint8_t(pack.AX) != 1) Fatal("Unable to remove " + n + " from memory", 1);
  Print(n + " removed from memory\r\n");
  runtime_->Exit(0);
}

void RirevProgram::OpenHelpFile() {
  pc::Memory& mem = ctx_->machine.mem();
  // The key command tables, with the load-file and move keys added.
  const pc::FarPtr help_keys = *ctx_->HeapAlloc(kKeyTableBytes);
  const pc::FarPtr pick_keys = *ctx_->HeapAlloc(kKeyTableBytes);
  mem.WriteBytes(help_keys, std::span<const uint8_t>(DefaultHelpKeyArray()).subspan(kKeyTableOffset));
  mem.WriteBytes(pick_keys, std::span<const uint8_t>(DefaultPickKeyArray()).subspan(kKeyTableOffset));
  if (!AddKeyCommand(mem, help_keys, kLoadFileKey, kHelpLoadFile) ||
      !AddKeyCommand(mem, help_keys, kMoveKey, kHelpMove) ||
      !AddKeyCommand(mem, pick_keys, kLoadFileKey, kPickLoadFile) ||
      !AddKeyCommand(mem, pick_keys, kMoveKey, kPickMove))
    Fatal("Internal error: adding command keys", 1);
  help_ = std::make_unique<HelpUnit>(*screen_, *lib_, *heap_, help_keys, pick_keys);

  const std::string& name = settings_.help_file;
  const uint8_t result =
      help_->OpenHelp(name, 1, 1, settings_.help_height, 1, ChooseColors(), true, hw_);
  switch (result) {
    case OpenOk: break;
    case OpenNotFound: Fatal("Unable to open " + name, 3);
    case OpenShortFile:
    case OpenBadId: Fatal(name + " is not a valid help file", 2);
    case OpenNoMemory: Fatal("Insufficient memory", 1);
    default: Fatal("Error " + std::to_string(result) + " opening help file", 4);
  }
  ChooseIndexColumns();
  if (!screen_->SaveRect(1, 12, 80, 14, true, dialog_)) runtime_->Exit(1);
  // The line editor of the load-file dialog and its key table.
  const pc::FarPtr edit_keys = *ctx_->HeapAlloc(screen::kEditKeyTableBytes);
  mem.WriteBytes(edit_keys,
                 std::span<const uint8_t>(screen::DefaultEditKeyArray()).subspan(screen::kEditKeyTableOffset));
  mouse_ = std::make_unique<screen::Mouse>(*screen_, *arena_);
  editor_ = std::make_unique<screen::LineEditor>(*screen_, *mouse_, edit_keys);
  editor_->UpperCaseInput = true;
}

// As many index columns as names with a blank behind each (NameSize cells)
// fit inside the frame; none when no topic has a name.
void RirevProgram::ChooseIndexColumns() {
  const int inner = std::max(1, int(hw_->Width) - 4);
  const int name_size = hw_->Header.NameSize;
  hw_->IndexColumns = name_size <= 1 ? 0 : uint8_t(std::clamp(inner / name_size, 1, 255));
}

void RirevProgram::DefinePopups() {
  const pc::FarPtr stack = popup_stack_;
  struct Entry {
    uint16_t key;
    PopupKind kind;
    const char* what;
  };
  const Entry entries[] = {{settings_.index_key, PopupKind::Index, "index pop-up"},
                           {settings_.lookup_key, PopupKind::Lookup, "lookup pop-up"},
                           {settings_.previous_key, PopupKind::Previous, "previous pop-up"}};
  if (manager_->SideKickPresent) Fatal("Cannot load after SideKick", 1);
  for (const Entry& e : entries) {
    const PopupKind kind = e.kind;
    const pc::FarPtr procedure = arena_->Add(e.what, [this, kind](pc::Regs&) {
      SwappedPopup(kind);
      return pc::Exit::Retf();
    });
    if (!manager_->popups.DefinePopup(resident::HotKey(e.key), procedure, stack, true))
      Fatal(std::string("Unable to initialize ") + kRirevName, 2);
  }
  manager_->modules.RegisterModule(
      name_, arena_->Add("service entry", [this](pc::Regs& r) { return Service(r); }));
}

// The service entry a second start calls: AH 1 removes this copy when that
// is safe (AL 1), else leaves it (AL 0).
pc::Exit RirevProgram::Service(pc::Regs& r) {
  // Unloading frees this program's memory block and with it the process
  // that owns this object; it stays alive until the call is over.
  const std::shared_ptr<pc::dos::ProgramContext> keep = ctx_->shared_from_this();
  pc::Machine& m = ctx_->machine;
  m.Sti();
  manager_->popups.DisablePopups();
  if (r.ah() == kServiceUnload) {
    const uint16_t caller_psp = resident::GetPsp(m);
    resident::SetPsp(m, ctx_->psp);
    const bool unloaded = manager_->Unload();
    if (unloaded) {
      crit_->RestoreCriticalErrorHandler(false);
      if (swap_) swap_->Release();
      r.set_al(1);
    } else {
      r.set_al(0);
      if (!swap_broken_) manager_->popups.EnablePopups();
    }
    resident::SetPsp(m, caller_psp);
    return pc::Exit::Iret();
  }
  if (!swap_broken_) manager_->popups.EnablePopups();
  return pc::Exit::Iret();
}

// The heap kept with the program: 32 paragraphs and the room for the help
// window's buffers.
uint16_t RirevProgram::ExtraParagraphs() const {
  return uint16_t(32 + ((settings_.help_height + 1) * 2 * screen_->state.Columns) / 16);
}

void RirevProgram::Install() {
  const uint16_t image = uint16_t(manager_->ParagraphsToKeep() + ExtraParagraphs());
  std::string where;
  if (settings_.swapping) where = PrepareSwapping(image);
  Print("Default hot keys:\r\n"
        "  " + HotKeyName(RirevSettings{}.lookup_key) + " displays help for word at cursor position\r\n"
        "  " + HotKeyName(RirevSettings{}.previous_key) + " displays last help topic\r\n"
        "  " + HotKeyName(RirevSettings{}.index_key) + " displays help index\r\n"
        "\r\n");
  Print(std::string("Installing ") + kRirevName + where + "\r\n");
  if (swap_) KeepKernel(image);
  manager_->popups.EnablePopups();
  manager_->GoResident(image, 0);
  Fatal("Error going resident", 1);
}

int RirevProgram::Main(pc::dos::ProgramContext& ctx) {
  ctx_ = &ctx;
  StartUnits();
  Print(std::string(kRirevName) + " Version " + kRirevVersion + "\r\n");
  const ParseResult parsed = ParseCommandLine(ctx.command_tail, screen_->state.Rows, settings_);
  if (!parsed.ok) Fatal(parsed.message, 1);
  if (settings_.usage) Usage();
  const bool resident_copy = !manager_->modules.FindModule(kRirevName).IsNull();
  if (resident_copy) RemoveResidentCopy();
  if (settings_.unload) Fatal(std::string(kRirevName) + " not currently installed", 1);
  OpenHelpFile();
  DefinePopups();
  if (settings_.exec_mode) RunChild();
  Install();
}

void AddToCatalog(pc::dos::ProgramCatalog& catalog) {
  catalog.Add(kRirevName, [] { return std::make_shared<RirevProgram>(); },
              pc::dos::ImageNeeds{.stack_bytes = kStackBytes, .extra_paragraphs = 0x1000});
}

}  // namespace viewer
