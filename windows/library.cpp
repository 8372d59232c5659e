// Start-up, the allocation routines, creating and freeing windows, the dim
// frame, and the context captures every operation shares.
#include "windows/library.h"

#include <algorithm>

namespace windows {

namespace {
// Window records live in records_, which owns them, while their buffers are blocks in PC memory
// taken through Allocate and returned through Release. NewWindow reserves all that a window will
// need, so one that cannot be completed is never handed out. The capture methods store cursor and
// window bounds in a window's contexts, and Activate puts a window's own context back on the
// screen unit. TopWindow and stack_ are shared state that StartWindows resets.
constexpr std::string_view kConflictMessage = "BWWINDOW/BWSCREEN conflict\r\n";
constexpr uint32_t kMaxBufferBytes = 0xFFFF;  // buffer sizes are 16-bit
}  // namespace

WindowLibrary::WindowLibrary(screen::Screen& s) : s_(s), dos_heap_(s.machine()) {}

bool WindowLibrary::StartWindows() {
  if (s_.settings.ScreenUnitFlags & kScreenUnitFlag) {
    s_.ConsoleWrite(kConflictMessage);
    return false;
  }
  s_.settings.ScreenUnitFlags |= kWindowUnitFlag;
  TopWindow = nullptr;
  stack_.clear();
  return true;
}

// On failure p becomes null, which Release skips. An old block in p is not freed here, so release
// it first.
bool WindowLibrary::Allocate(pc::FarPtr& p, uint32_t bytes) {
  screen::FarHeap& heap = s_.heap ? *s_.heap : dos_heap_;
  pc::FarPtr block{};
  if (bytes == 0 || bytes > kMaxBufferBytes || !heap.Allocate(bytes, block)) {
    p = pc::FarPtr{};
    return false;
  }
  p = block;
  return true;
}

void WindowLibrary::Release(pc::FarPtr& p, uint32_t bytes) {
  if (p.IsNull()) return;
  // The heap is chosen anew on each call, so s_.heap must not change while blocks are outstanding;
  // bytes must be the size allocated.
  screen::FarHeap& heap = s_.heap ? *s_.heap : dos_heap_;
  heap.Free(p, bytes);
  p = pc::FarPtr{};
}

uint8_t WindowLibrary::ShadowDepthOf(const TextWindow& w) const {
  return w.ShadowKind < settings.ShadowDepth.size() ? settings.ShadowDepth[w.ShadowKind] : 0;
}

std::string WindowLibrary::TitleOf(const TextWindow& w) const {
  if (w.Caption.IsNull()) return {};
  return s_.machine().mem().ReadPString(w.Caption);
}

bool WindowLibrary::NewWindow(TextWindow*& out, uint8_t left, uint8_t top, uint8_t right,
                              uint8_t bottom, bool framed, bool clear_on_show, bool keep_contents,
                              VideoAttr body_attr, VideoAttr frame_attr, VideoAttr title_attr,
                              std::string_view title) {
  out = nullptr;
  // An empty rectangle would give negative buffer sizes: refuse it before
  // anything is allocated.
  if (right < left || bottom < top) return false;
  const int width = right - left + 1, height = bottom - top + 1;
  if (uint32_t(width) * 2 * uint32_t(height) > kMaxBufferBytes) return false;

  auto record = std::make_unique<TextWindow>();
  TextWindow& w = *record;
  if (!Allocate(w.Record, kTextWindowBytes)) return false;
  // Set before the first buffer is taken, because FreeBuffers passes this size on when a later
  // step fails.
  w.BeneathSize = uint16_t(width * 2 * height);
  const auto fail = [&] {
    FreeBuffers(w);
    return false;
  };
  if (!Allocate(w.Beneath, w.BeneathSize)) return fail();
  if (keep_contents && !Allocate(w.Contents, w.BeneathSize)) return fail();
  // The caption is a Pascal string, whose length byte can count no further than 255.
  title = title.substr(0, 255);
  if (!title.empty()) {
    if (!Allocate(w.Caption, uint32_t(title.size()) + 1)) return fail();
    s_.machine().mem().WritePString(w.Caption, title);
  }

  const auto& st = s_.state;
  const uint8_t style_depth =
      settings.ShadowStyle < settings.ShadowDepth.size() ? settings.ShadowDepth[settings.ShadowStyle] : 0;
  // The shadow needs style_depth columns to the right and one row below: with 80 columns and depth
  // 2, right may be at most 78.
  if (right + style_depth > st.Columns || bottom >= st.Rows) {
    w.HasShadow = false;
  } else {
    if (settings.CastShadows) {
      // Room for two cells beside each row plus the bottom strip: a 10 x 4 window gets (8 + 10) *
      // 2 = 36 bytes, which covers depths up to 2.
      w.ShadeSize = uint16_t((height * 2 + width) * 2);
      if (!Allocate(w.ShadeBuffer, w.ShadeSize)) return fail();
      w.ShadeAttr = s_.ToMonoAttr(settings.ShadowColor);
      w.ShadowKind = settings.ShadowStyle;
    }
    w.HasShadow = settings.CastShadows;
  }

  w.BodyAttr = s_.ToMonoAttr(body_attr);
  w.TitleAttr = s_.ToMonoAttr(title_attr);
  // A frame must leave at least one cell inside; smaller windows use their whole rectangle as the
  // interior.
  if (width <= 2 || height <= 2) framed = false;
  if (framed) {
    w.InLeft = uint8_t(left + 1);
    w.InTop = uint8_t(top + 1);
    w.InRight = uint8_t(right - 1);
    w.InBottom = uint8_t(bottom - 1);
    w.FrameSet = s_.settings.FrameChars;
    w.BorderAttr = s_.ToMonoAttr(frame_attr);
  } else {
    w.InLeft = left;
    w.InTop = top;
    w.InRight = right;
    w.InBottom = bottom;
    w.FrameSet = settings.BlankFrame;
    w.BorderAttr = w.BodyAttr;
  }
  w.DimFrameSet = w.FrameSet;
  w.DimFrameAttr = w.BorderAttr;
  w.DimTitleAttr = w.TitleAttr;
  w.DimDiffers = false;
  w.Left = left;
  w.Top = top;
  w.Right = right;
  w.Bottom = bottom;
  w.Framed = framed;
  w.ClearOnShow = clear_on_show;
  w.KeepContents = keep_contents;
  w.Shown = w.ContentsValid = false;
  // Row in the high byte, column in the low one: an interior starting at column 2, row 3 gives 3 *
  // 256 + 2 = 770.
  w.OwnContext.WindowMin = uint16_t(w.InTop * 256 + w.InLeft);
  w.OwnContext.WindowMax = uint16_t(w.InBottom * 256 + w.InRight);
  w.Zoom = settings.ZoomOpen && (right - left >= 2 || bottom - top >= 2);
  w.StepDelay = settings.ZoomStepDelay;
  w.ZoomTone = settings.ZoomBeep;
  // Must follow the interior fields, since it homes the cursor to InLeft and InTop.
  CaptureOwnContext(w, true);

  // Taken before the move; the record itself stays where it is, so the pointer remains valid until
  // FreeWindow.
  out = record.get();
  records_.push_back(std::move(record));
  return true;
}

void WindowLibrary::FreeBuffers(TextWindow& w) {
  // The caption's size is not stored: it is its length byte plus one, read before the block is
  // released.
  if (!w.Caption.IsNull()) Release(w.Caption, uint32_t(s_.machine().mem().Read8(w.Caption)) + 1);
  Release(w.Contents, w.BeneathSize);
  Release(w.Beneath, w.BeneathSize);
  Release(w.ShadeBuffer, w.ShadeSize);
  Release(w.Record, kTextWindowBytes);
}

void WindowLibrary::FreeWindow(TextWindow* w) {
  // A shown window still needs its buffers, so it is refused until hidden.
  if (!w || w->Shown) return;
  auto it = std::find_if(records_.begin(), records_.end(),
                         [w](const std::unique_ptr<TextWindow>& r) { return r.get() == w; });
  if (it == records_.end()) return;  // not one of ours, or freed already
  FreeBuffers(*w);
  // Destroys the record; the caller's own pointer is not cleared and must not be used again.
  records_.erase(it);
}

void WindowLibrary::SetDimFrame(TextWindow* w, const FrameChars& set, VideoAttr frame_attr,
                                VideoAttr title_attr) {
  if (!w) return;
  w->DimFrameSet = set;
  w->DimFrameAttr = frame_attr;
  w->DimTitleAttr = title_attr;
  // An unframed window never differs, whatever values are stored.
  w->DimDiffers = w->Framed && (w->BorderAttr != frame_attr || w->TitleAttr != title_attr ||
                                w->FrameSet != set);
}

// Rewrites the whole chain in PC memory from stack_, bottom to top, so it has to run again when
// the order changes. Each node holds a far pointer to its record and, at offset 4, one to the node
// below; the lowest gets null.
void WindowLibrary::LinkNodes() {
  pc::Memory& mem = s_.machine().mem();
  pc::FarPtr below{};
  for (TextWindow* w : stack_) {
    mem.WriteFar(w->Node, w->Record);
    mem.WriteFar(w->Node.Plus(4), below);
    below = w->Node;
  }
}

// The cursor shape comes from the screen in both cases; home only decides whether the position
// does too.
void WindowLibrary::CaptureOwnContext(TextWindow& w, bool home) {
  w.OwnContext.CursorTopLine = s_.CursorTopLine();
  w.OwnContext.CursorBottomLine = s_.CursorBottomLine();
  if (home) {
    w.OwnContext.CursorColumn = w.InLeft;
    w.OwnContext.CursorRow = w.InTop;
  } else {
    w.OwnContext.CursorColumn = s_.CursorColumnAbs();
    w.OwnContext.CursorRow = s_.CursorRowAbs();
  }
}

void WindowLibrary::CapturePriorContext(TextWindow& w) {
  const auto& st = s_.state;
  WindowContext& c = w.PriorContext;
  c.WindowMin = uint16_t(st.WinTop * 256 + st.WinLeft);
  c.WindowMax = uint16_t(st.WinBottom * 256 + st.WinRight);
  c.CursorTopLine = s_.CursorTopLine();
  c.CursorBottomLine = s_.CursorBottomLine();
  c.CursorColumn = s_.CursorColumnAbs();
  c.CursorRow = s_.CursorRowAbs();
  c.Attribute = st.CurrentAttr;
}

// The cursor is placed after the window is set, so the saved absolute position is the last one
// applied. stack_ is not touched here; callers must keep it in step with TopWindow.
void WindowLibrary::Activate(TextWindow& w) {
  s_.SetWindow(w.InLeft, w.InTop, w.InRight, w.InBottom);
  s_.SetCursorShape(w.OwnContext.CursorTopLine, w.OwnContext.CursorBottomLine);
  s_.CursorToAbs(w.OwnContext.CursorColumn, w.OwnContext.CursorRow);
  TopWindow = &w;
}

}  // namespace windows
