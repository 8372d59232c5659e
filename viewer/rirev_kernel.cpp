// RIREV's swapping kernel. Only the kernel stays in memory when RIREV goes
// resident: the PSP, the load module and its stack, the routines (hooks, hot
// keys, pop-up entries, service entry), the module record and name, the
// pop-ups' stack and the swap file names. Everything above it (the heap with
// the help window, its file's tables and buffers) is the image, written to
// expanded memory or to the first swap file once at installation; DOS gives
// its memory to the programs that come later.
//
// Around each pop-up, in this order: the memory under the image is saved
// (EMS or the second swap file) — on failure a tone and nothing changed;
// the image is read in — on failure that memory is put back; the pop-up
// runs; the image is written back — on failure RIREV gives up after the
// next step; the memory under it is read back — on failure the PC cannot go
// on. While the image is in, RIREV makes no DOS memory calls (the memory
// control block above the kernel is part of what it covers), and it does
// not pop up at all while an interrupt vector points into the region: a
// program loaded after RIREV has a handler there, which would be gone.
#include <algorithm>
#include <cctype>

#include "resident/dos_calls.h"
#include "screen/paths.h"
#include "viewer/rirev_program.h"

namespace viewer {

namespace {

constexpr char kImageFile[] = "RIREV.SW1";
constexpr char kForegroundFile[] = "RIREV.SW2";
constexpr uint8_t kNoteAttr = 0x70;
constexpr uint8_t kTerminateVector = 0x22;  // an address DOS returns to, never called by a pop-up

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

}  // namespace

// The name with drive and current directory filled in, upper-cased.
std::string RirevProgram::FullPath(const std::string& name) {
  pc::Machine& m = ctx_->machine;
  return Upper(screen::AbsolutePath(name, [&](uint8_t drive) {
    pc::Regs q = resident::Scratch(m);
    q.ax = 0x1900;
    m.Int(0x21, q);
    const char letter = char('A' + (drive == 0 ? q.al() : drive - 1));
    q = resident::Scratch(m);
    q.ax = 0x4700;
    q.set_dl(drive);
    q.ds = text_.segment;
    q.si = text_.offset;
    m.Int(0x21, q);
    const std::string dir = q.cf() ? std::string() : m.mem().ReadAsciiz(text_, 64);
    return std::string{letter, ':', '\\'} + dir;
  }));
}

// Where the image goes: EMS when allowed and the driver has room for the
// image and the memory under it, else the two swap files. Returns what the
// installation line says about it.
std::string RirevProgram::PrepareSwapping(uint16_t image_paragraphs) {
  pc::Machine& m = ctx_->machine;
  const SwapRegion region{kernel_end_, uint16_t(ctx_->psp + image_paragraphs - kernel_end_)};
  swap_ = std::make_unique<SwapSpace>(m, region);
  if (settings_.ems_allowed && EmsCanTake(m, text_, uint16_t(2 * EmsPagesFor(region.Bytes()))) &&
      swap_->UseEms()) {
    settings_.swap_message = false;
    return " in EMS";
  }
  const std::string image = FullPath(settings_.swap_path + kImageFile);
  const std::string foreground = FullPath(settings_.swap_path + kForegroundFile);
  if (image.size() > kMaxSwapName || foreground.size() > kMaxSwapName) {
    swap_.reset();
    Fatal("Complete path to swap files must not exceed 64 characters\r\n" + image + "\r\n" + foreground, 1);
  }
  swap_->UseFiles(swap_names_, image, foreground);
  return " with swap files in " + image.substr(0, image.size() - (sizeof kImageFile - 1));
}

// The image written out, then the keep request for the kernel alone.
void RirevProgram::KeepKernel(uint16_t image_paragraphs) {
  const bool map_saved = swap_->SaveMap();
  const bool written = map_saved && swap_->Save(SwapSpace::Part::Image);
  if (map_saved) swap_->RestoreMap();
  if (!written) {
    swap_->Release();
    swap_.reset();
    Fatal("Error attempting to swap memory - program aborting", 1);
  }
  // From here on the image in its store is RIREV's memory above the kernel.
  swapped_out_ = true;
  manager_->popups.EnablePopups();
  manager_->GoResidentKernel(uint16_t(kernel_end_ - ctx_->psp), image_paragraphs, 0);
  manager_->popups.DisablePopups();
  swapped_out_ = false;
  swap_->Release();
  swap_.reset();
  Fatal("Error going resident", 1);
}

bool RirevProgram::VectorPointsIntoRegion() const {
  const SwapRegion region = swap_->region();
  const uint32_t first = uint32_t(region.segment) * 16, end = first + region.Bytes();
  for (int v = 0; v < 256; ++v) {
    if (v == kTerminateVector) continue;
    const uint32_t at = ctx_->machine.Vector(uint8_t(v)).Linear();
    if (at >= first && at < end) return true;
  }
  return false;
}

void RirevProgram::SwappedPopup(PopupKind kind) {
  if (!swap_ || !swapped_out_) {
    Popup(kind);
    return;
  }
  if (swap_broken_ || VectorPointsIntoRegion() || !swap_->SaveMap()) {
    Tone(400, 200);
    return;
  }
  using Part = SwapSpace::Part;
  const bool note = settings_.swap_message && !swap_->ems();
  if (note) ShowNote("Swapping in...");
  if (!swap_->Save(Part::Foreground)) {
    HideNote();
    swap_->RestoreMap();
    Tone(400, 200);
    return;
  }
  if (!swap_->Load(Part::Image)) {
    if (!swap_->Load(Part::Foreground)) SwapRestart();
    HideNote();
    swap_->RestoreMap();
    Tone(400, 200);
    return;
  }
  HideNote();
  Popup(kind);
  if (note) ShowNote("Swapping out...");
  const bool image_kept = swap_->Save(Part::Image);
  if (!swap_->Load(Part::Foreground)) SwapRestart();
  HideNote();
  swap_->RestoreMap();
  if (!image_kept) AbandonSwapping();
}

// A note on the screen's top row, over cells kept to put back.
void RirevProgram::ShowNote(const std::string& text) {
  screen::Screen& s = *screen_;
  s.RefreshScreenState();
  note_chars_.clear();
  note_attrs_.clear();
  if (!s.state.IsTextMode) return;
  const uint8_t n = uint8_t(std::min<size_t>(text.size(), s.state.Columns));
  note_chars_ = s.ReadCharsAt(n, 1, 1);
  note_attrs_ = s.ReadAttrsAt(n, 1, 1);
  s.WriteAt(text.substr(0, n), 1, 1, kNoteAttr);
}

void RirevProgram::HideNote() {
  for (size_t i = 0; i < note_chars_.size() && i < note_attrs_.size(); ++i)
    screen_->WriteAt(note_chars_.substr(i, 1), 1, uint8_t(i + 1), uint8_t(note_attrs_[i]));
  note_chars_.clear();
  note_attrs_.clear();
}

void RirevProgram::WaitOnMessage(const std::string& text) {
  ShowNote(text);
  Tone(400, 200);
  screen_->ReadKeyCode();
  HideNote();
}

// The memory of the programs under RIREV is lost: nothing can run on.
void RirevProgram::SwapRestart() {
  ShowNote("Fatal error swapping between file and memory. Restart with <Ctrl>,<Alt><Del>.");
  for (;;) ctx_->machine.WaitForEvent();
}

// The image could not be written back, so RIREV cannot pop up again: it
// says so and removes itself when that is safe; otherwise it stays without
// pop-ups until a second start removes it.
void RirevProgram::AbandonSwapping() {
  swap_broken_ = true;
  manager_->popups.DisablePopups();
  WaitOnMessage("Error attempting to swap memory - program aborting");
  if (manager_->Unload()) {
    crit_->RestoreCriticalErrorHandler(false);
    swap_->Release();
  }
}

}  // namespace viewer
