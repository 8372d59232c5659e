// Raising a covered window: every window from the top down to it is lifted
// off in a whole-screen compose buffer, the others are laid back in their
// order, and the raised one is laid on top.
#include "windows/compose.h"

namespace windows {

bool WindowLibrary::RaiseWindow(TextWindow* w) {
  if (!w || !w->Shown) return false;
  if (!stack_.empty() && stack_.back() == w) return true;
  Composer c(*this);
  if (!c.Open(1, 1, s_.state.Columns, s_.state.Rows)) return false;

  const FrameChars aside = s_.settings.FrameChars;
  TextWindow* top = stack_.back();
  if (top->DimDiffers) {
    s_.settings.FrameChars = top->DimFrameSet;
    c.Frame(top->Left, top->Top, top->Right, top->Bottom, top->DimFrameAttr, top->DimTitleAttr,
            TitleOf(*top));
  }

  // Lift from the top down to and including w. `lifted` is the temporary
  // stack: its last entry is the window that lay directly on w.
  std::vector<TextWindow*> lifted;
  WindowContext carried, aside_prior;
  while (!stack_.empty()) {
    TextWindow* t = stack_.back();
    if (t->KeepContents) c.Swap(t->Left, t->Top, t->Right, t->Bottom, t->Contents, Exchange::Out);
    c.Swap(t->Left, t->Top, t->Right, t->Bottom, t->Beneath, Exchange::In);
    if (t->HasShadow)
      c.SwapShadow(t->Left, t->Top, t->Right, t->Bottom, ShadowDepthOf(*t), t->ShadeBuffer,
                   Exchange::In);
    if (t == w) {
      aside_prior = w->PriorContext;
      w->OwnContext = carried;
    } else {
      lifted.push_back(t);
    }
    carried = t->PriorContext;
    stack_.pop_back();
    if (t == w) break;
  }
  // The window that lay on w now lies on what w lay on.
  if (!lifted.empty()) lifted.back()->PriorContext = aside_prior;
  for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) {
    stack_.push_back(*it);
    c.Lay(**it);
  }

  CapturePriorContext(*w);
  stack_.push_back(w);
  c.Lay(*w);
  if (w->DimDiffers) {
    s_.settings.FrameChars = w->FrameSet;
    c.Frame(w->Left, w->Top, w->Right, w->Bottom, w->BorderAttr, w->TitleAttr, TitleOf(*w));
  }
  c.Flush();
  LinkNodes();  // the nodes are reused: only their links change
  s_.state.CurrentAttr = w->BodyAttr;
  Activate(*w);
  s_.settings.FrameChars = aside;
  return true;
}

}  // namespace windows
