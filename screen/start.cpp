// Unit start-up and exit, console ownership, and the small helpers every
// part of the unit uses to reach the BIOS data area and the interrupts.
#include "pc/abi/bda.h"
#include "screen/screen.h"

namespace screen {

namespace {
constexpr pc::FarPtr kCompaqSignature{0xF000, 0xFFEA};
constexpr pc::FarPtr kZenithSignature{0xF000, 0xB000};
constexpr std::string_view kConflictMessage = "CRT/BWCRT conflict\r\n";

bool RomSays(const pc::Memory& mem, pc::FarPtr at, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (mem.Read8(at.Plus(int32_t(i))) != uint8_t(text[i])) return false;
  return true;
}
}  // namespace

Screen::Screen(pc::Machine& m, pc::RoutineArena& arena)
    : m_(m), arena_(arena), dos_heap_(m), own_exit_(m), exit_(&own_exit_),
      self_(std::make_shared<Screen*>(this)) {}

Screen::Screen(pc::Machine& m, pc::RoutineArena& arena, ExitPath& exit) : Screen(m, arena) {
  exit_ = &exit;
}

Screen::~Screen() { *self_ = nullptr; }

pc::Regs Screen::CallRegs() const { return m_.CallerRegs(); }

uint8_t Screen::Bda8(uint16_t offset) const { return m_.mem().Read8(pc::bda::At(offset)); }
uint16_t Screen::Bda16(uint16_t offset) const { return m_.mem().Read16(pc::bda::At(offset)); }
void Screen::SetBda16(uint16_t offset, uint16_t v) { m_.mem().Write16(pc::bda::At(offset), v); }

void Screen::StartScreen() {
  // The ROM signatures are read once; a machine does not change its ROM.
  const bool compaq = RomSays(m_.mem(), kCompaqSignature, "COMPAQ");
  const bool zenith = RomSays(m_.mem(), kZenithSignature, "Zenith");

  if (stdin_binding != ConsoleBinding::RuntimeDefault) ConsoleOwnerCheck();

  state.BreakEnabled = true;
  state.EofKeyEnabled = false;
  state.CompaqOrZenithRom = compaq || zenith;

  state.PendingScan = 0;
  state.BreakSeen = false;
  state.Columns = 80;
  state.TargetColumns = 80;
  RefreshScreenState();

  // Direct cursor work is trusted only when the BIOS and its data area agree.
  {
    pc::Regs q = CallRegs();
    q.ax = 0x0300;  // read cursor position and shape
    q.set_bh(state.Page);
    Int(0x10, q);
    state.WriteDirect = q.dx == Bda16(uint16_t(pc::bda::kCursorPos + 2 * state.Page));
  }
  state.CurrentAttr = state.StartupAttr = VideoAttr(AttrAtCursor() & 0x7F);

  // Ctrl-Break: the handler only notes the key; BreakCheck acts on it later.
  {
    pc::Regs q = CallRegs();
    q.ax = 0x351B;  // get interrupt vector
    Int(0x21, q);
    state.SavedBreakVector = pc::FarPtr{q.es, q.bx};
    if (break_handler_.IsNull()) {
      // The routine may outlive this object in the program's memory: it
      // reaches the unit through a pointer that the destructor clears.
      break_handler_ = arena_.Add("Ctrl-Break handler of BWCRT",
                                  [unit = std::weak_ptr<Screen*>(self_)](pc::Regs&) {
                                    if (auto p = unit.lock(); p && *p)
                                      (*p)->state.BreakSeen = (*p)->state.BreakEnabled;
                                    return pc::Exit::Iret();
                                  });
    }
    q = CallRegs();
    q.ax = 0x251B;  // set interrupt vector
    q.ds = break_handler_.segment;
    q.dx = break_handler_.offset;
    Int(0x21, q);
    break_hooked_ = true;
    exit_->AddExitProcedure([unit = std::weak_ptr<Screen*>(self_)] {
      if (auto p = unit.lock(); p && *p) (*p)->ExitScreen();
    });
  }
  CalibrateDelay();

  m_.Out(0x61, uint8_t(m_.In(0x61) & 0xFC));  // speaker off
  if (state.HerculesCard == HerculesKind::InColorCard) SetInColorMode(true);
  BindConsole();

  const uint16_t shape = Bda16(pc::bda::kCursorShape);
  if (shape == 0x0607 && uint8_t(state.ModeWord) == 7) {
    SetBda16(pc::bda::kCursorShape, 0x0B0C);
  } else if (shape == 0x0067) {
    SetBda16(pc::bda::kCursorShape, 0x0607);
  }
}

void Screen::ExitScreen() {
  if (!break_hooked_) return;
  pc::Regs q = CallRegs();
  q.ax = 0x251B;
  q.ds = state.SavedBreakVector.segment;
  q.dx = state.SavedBreakVector.offset;
  Int(0x21, q);
  break_hooked_ = false;
}

void Screen::ConsoleOwnerCheck() {
  if (!settings.CheckConsoleOwner || stdin_binding != ConsoleBinding::Foreign) return;
  // The standard output stream goes through DOS here: it is not ours.
  for (char c : kConflictMessage) {
    pc::Regs q = CallRegs();
    q.ax = 0x0200;  // display character
    q.set_dl(uint8_t(c));
    Int(0x21, q);
  }
  exit_->Exit(1);
}

}  // namespace screen
