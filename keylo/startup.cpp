// The start-up sequence: the units in their order, the banner, the program
// state, the command line and the hand-over to a resident copy, and going
// resident with the four pop-ups.
#include <algorithm>

#include "keylo/commands.h"
#include "keylo/hot_key_name.h"
#include "keylo/keylo.h"
#include "screen/edit_keys.h"
#include "screen/strings.h"

namespace keylo {

namespace {
constexpr uint16_t kArenaBytes = 0x400;
constexpr uint16_t kNameBufferBytes = 256;
constexpr size_t kFatalLimit = 80;
constexpr size_t kBannerTitleLimit = 34;
constexpr uint16_t kMessageRowOffset = 5 * kScreenSaveRowBytes;  // row 6
constexpr uint16_t kBoxRowOffset = 3 * kScreenSaveRowBytes;      // row 4
// How far below the main routine's stack position the main menu's stack starts.
constexpr uint16_t kMainMenuStackGap = 64;
}  // namespace

Keylo::Keylo(pc::dos::ProgramContext& context) : ctx(context), m(context.machine) {}
Keylo::~Keylo() = default;

ConfigBlock Keylo::Config() const { return m.mem().ReadRecord<ConfigBlock>(config_at); }
void Keylo::SetConfig(const ConfigBlock& b) { m.mem().WriteRecord(config_at, b); }

void Keylo::WriteLine(std::string_view text) {
  scr->ConsoleWrite(std::string(text) + "\r\n");
}

void Keylo::FatalExit(std::string_view message) {
  WriteLine(message.substr(0, kFatalLimit));
  runtime->Exit(1);
}

// Each unit registers the exit procedure that gives back what it took.
void Keylo::StartUnits() {
  // Unloading releases the program's memory from inside its own service
  // entry or pop-up; every routine on the way there keeps this instance.
  arena = ctx.NewRoutineArena(kArenaBytes, "KEYLO");
  runtime = std::make_unique<resident::Runtime>(ctx, *arena);
  // The configuration is the image's own bytes; a missing block (a damaged
  // executable) leaves a default copy in the program's memory.
  if (const std::optional<FarPtr> at = FindConfigBlock(m.mem(), ctx.image, ctx.image_bytes)) {
    config_at = *at;
  } else {
    config_at = *ctx.HeapAlloc(sizeof(ConfigBlock));
    SetConfig(DefaultConfigBlock());
  }
  const ConfigBlock cfg = Config();

  remap = std::make_unique<resident::Remapper>(m, *arena, cfg.RemapKeyboard != 0);
  runtime->AddExitProcedure([this] { remap->RestoreRemapHooks(); });
  crit = std::make_unique<resident::CriticalErrorUnit>(m, *arena, runtime->StartupVectors[0x24],
                                                       runtime->IoResult);
  runtime->AddExitProcedure([this] { crit->RestoreCriticalErrorHandler(false); });
  dos = std::make_unique<DosUtil>(ctx, runtime->IoResult);

  far_heap = std::make_unique<screen::ProgramFarHeap>(ctx.heap);
  scr = std::make_unique<screen::Screen>(m, *arena, runtime->exit_path);
  scr->heap = far_heap.get();
  scr->StartScreen();
  mouse = std::make_unique<screen::Mouse>(*scr, *arena);
  mouse->StartMouse();
  std::optional<FarPtr> keys = screen::FindEditKeyTable(m.mem(), ctx.image, ctx.image_bytes);
  if (!keys) {
    const screen::EditKeyArrayImage& image = screen::DefaultEditKeyArray();
    keys = *ctx.HeapAlloc(uint32_t(image.size()));
    m.mem().WriteBytes(*keys, std::span<const uint8_t>(image.data() + screen::kEditKeyTableOffset,
                                                       image.size() - screen::kEditKeyTableOffset));
  }
  editor = std::make_unique<screen::LineEditor>(*scr, *mouse, *keys);

  const FarPtr record = *ctx.HeapAlloc(resident::module_record::Size);
  if (!resident::StartManager(*runtime, *arena, record, registry, manager, [this] { remap->RestoreRemapHooks(); }))
    FatalExit("Unable to install TSR manager");

  engine = std::make_unique<macro::MacroEngine>(*runtime, *arena, *registry);
  engine->InitMacros();
  macro_editor = std::make_unique<macro::MacroEditor>(*scr, ctx.heap, engine->widths);
  if (!macro_editor->Start()) FatalExit("Error in InitMacros");
}

void Keylo::PrintBanner() {
  scr->BrightText();
  scr->ConsoleWrite(BannerTitle + "\r\n" + kNotice + "\r\n\r\n");
  scr->DimText();
  BannerTitle = (" " + BannerTitle + " ").substr(0, kBannerTitleLimit);
}

void Keylo::PrepareState() {
  const ConfigBlock cfg = Config();
  engine->PlaybackDelay = cfg.DelayFactor;
  editor->HideCursorOnAsk = true;
  LastFileName.clear();
  ChooseColours();
  MainKeyName = HotKeyName(cfg.MainMenuKey);
  remap->RemapOn = cfg.RemapKeyboard != 0 ? 1 : 0;
  dos->IOResultHook = [this] { return manager->popups.PopupIOResult(); };

  switch (scr->state.BestAdapter) {
    case screen::AdapterType::Vga: MaxRows = 50; break;
    case screen::AdapterType::Ega: MaxRows = 43; break;
    default: MaxRows = 25; break;
  }
  PopupScreenSave = *ctx.HeapAlloc(uint32_t(kScreenSaveRowBytes) * MaxRows);
  MessageRestore = PopupScreenSave.Plus(kMessageRowOffset);
  BoxRestore.fill(PopupScreenSave.Plus(kBoxRowOffset));
  for (FarPtr& top : PopupStacks) top = ctx.HeapAlloc(kPopupStackBytes)->Plus(kPopupStackBytes - 2);
  service_name_ = *ctx.HeapAlloc(kNameBufferBytes);
}

// Returns only when this copy is to install itself.
void Keylo::ExamineCommandLine() {
  const std::string& tail = ctx.command_tail;
  size_t from = tail.find_first_not_of(" \t");
  std::string first;
  if (from != std::string::npos) first = tail.substr(from, tail.find_first_of(" \t", from) - from);
  CommandArgument = first.substr(0, kMaxArgument);
  if (screen::UpperString(CommandArgument) == "-U") {
    UnloadRequested = true;
    CommandArgument.clear();
  }

  const std::string title = Title();
  const FarPtr found = manager->modules.FindModule(title);
  if (!found.IsNull()) {
    const FarPtr entry = m.mem().ReadFar(found.Plus(resident::module_record::ServiceEntry));
    if (!CommandArgument.empty() && !entry.IsNull()) {
      m.mem().WritePString(service_name_, CommandArgument);
      resident::RegisterPack pack{};
      pack.AX = 0x0000;
      pack.DS = service_name_.segment;
      pack.DX = service_name_.offset;
      resident::CallService(m, pack, entry);
      runtime->Exit(0);
    }
    if (UnloadRequested && !entry.IsNull()) {
      // The resident copy unloads only while its handlers head every chain
      // again, and this copy's start-up put its own in front of them.
      registry->UnhookAll();
      remap->RestoreRemapHooks();
      resident::RegisterPack pack{};
      pack.AX = 0x0700;
      resident::CallService(m, pack, entry);
      WriteLine(uint8_t(pack.AX) != 0 ? title + " unloaded" : "Unable to unload " + title);
      runtime->Exit(0);
    }
    FatalExit(title + " already installed, press " + MainKeyName + " to see the menu.");
  }
  if (manager->SideKickPresent) FatalExit("Can't be loaded after SideKick!");
  manager->modules.RegisterModule(config_at, arena->Add("KEYLO service entry", [this](Regs& r) {
    return ServiceEntry(r);
  }));
  if (!CommandArgument.empty()) {
    ReadMacroFile(*this, false, CommandArgument);
    engine->EnableMacros();
  }
}

FarPtr Keylo::AddPopup(const char* description, void (*body)(Keylo&)) {
  return arena->Add(description, [this, body](Regs&) {
    // A pop-up runs with interrupts enabled, so the clock keeps its ticks
    // while it waits.
    m.Sti();
    body(*this);
    return pc::Exit::Retf();
  });
}

void Keylo::Install() {
  const ConfigBlock cfg = Config();
  const Regs now = m.CallerRegs();
  const FarPtr main_stack{now.ss, uint16_t(now.sp - kMainMenuStackGap)};
  resident::PopupScheduler& popups = manager->popups;
  const bool defined =
      popups.DefinePopup(cfg.BeginMacroKey, AddPopup("Begin macro pop-up", BeginMacroPopup), PopupStacks[0], true) &&
      popups.DefinePopup(cfg.EndMacroKey, AddPopup("End macro pop-up", EndMacroPopup), PopupStacks[1], true) &&
      popups.DefinePopup(cfg.ScreenReaderKey, AddPopup("Screen reader pop-up", ScreenReaderPopup),
                         PopupStacks[2], true) &&
      popups.DefinePopup(cfg.MainMenuKey, AddPopup("main menu pop-up", [](Keylo& k) { k.MainMenu(); }),
                         main_stack, true);
  if (!defined) FatalExit(kInstallFailed);
  WriteLine(Title() + " loaded, press " + MainKeyName + " to activate main menu.");
  popups.EnablePopups();
  engine->EnableMacros();
  const uint32_t paragraphs = uint32_t(manager->ParagraphsToKeep()) + cfg.MacroMemory / 16;
  if (paragraphs <= 0xFFFF) manager->GoResident(uint16_t(paragraphs), 0);
  FatalExit(kInstallFailed);
}

void Keylo::Run() {
  StartUnits();
  scr->settings.ScrollViaBios = false;
  PrintBanner();
  PrepareState();
  ExamineCommandLine();
  Install();
}

}  // namespace keylo
