// Long random sequences of show, hide, move, resize, raise and writes into
// the top window, checked after every step against a reference model: the
// screen is the bottom picture with every shown window's picture and shadow
// laid over it in stack order, and each window's saved buffers hold exactly
// what the model says lies under it and under its shadow. At the end, hiding
// every window gives back the first screen and freeing them all memory.
#include <gtest/gtest.h>

#include <random>

#include "windows/library.h"
#include "windows/tests/test_pc.h"

namespace windows {
namespace {

using testing::TestPc;
using Grid = std::vector<uint16_t>;

// What the model knows of one shown window. The picture is a copy of its cells, frame included,
// and is ignored while transparent is set.
struct Layer {
  TextWindow* w;
  Grid picture;  // the outer rectangle, row after row
  bool transparent = false;  // lifted without kept contents: shows what lies beneath
};

// Keeps its own account of the stack and composes the expected screen from it. Rectangles, shadow
// kinds and attributes are read from the window records, so the model follows a move or a resize
// without being told.
class Model {
 public:
  // The base picture is read from the screen here, so the model must be made after the pattern is
  // drawn and before a window is shown.
  Model(TestPc& pc, WindowLibrary& lib) : pc_(pc), lib_(lib), columns_(pc.scr.state.Columns),
                                          rows_(pc.scr.state.Rows), base_(pc.Cells()) {}

  std::vector<Layer> layers;  // bottom first
  const Grid& base() const { return base_; }

  // Lays the first upto layers over the base picture. Compose(i) is therefore what lies beneath
  // layer i, and Compose(layers.size()) is the whole screen.
  Grid Compose(size_t upto) const {
    Grid g = base_;
    for (size_t i = 0; i < upto; ++i) {
      const Layer& l = layers[i];
      const TextWindow& w = *l.w;
      // A transparent layer paints no picture, but its shadow is still laid below.
      if (!l.transparent)
        for (int y = w.Top; y <= w.Bottom; ++y)
          for (int x = w.Left; x <= w.Right; ++x)
            at(g, x, y) = l.picture[size_t((y - w.Top) * w.Width() + x - w.Left)];
      if (!w.HasShadow) continue;
      for (auto [x, y] : ShadowCells(w)) {
        uint16_t& c = at(g, x, y);
        const bool bottom_strip = y == w.Bottom + 1;
        // Kind 0 replaces the cell with a block character, the upper half block in the bottom
        // strip and the full block at the side. Kind 1 keeps the character already composed there
        // and changes only its attribute, so the shadow falls on lower windows and their shadows
        // too.
        if (w.ShadowKind == 0)
          c = uint16_t((bottom_strip ? 0xDF : 0xDB) | w.ShadeAttr << 8);
        else if (w.ShadowKind == 1)
          c = uint16_t((c & 0xFF) | w.ShadeAttr << 8);
      }
    }
    return g;
  }

  // The shadow area in the buffer's order: bottom strip, then the side strip.
  std::vector<std::pair<int, int>> ShadowCells(const TextWindow& w) const {
    std::vector<std::pair<int, int>> cells;
    // With depth 2, a window at columns 10 to 20 and rows 5 to 9 has a bottom strip at columns 12
    // to 22 of row 10 and a side strip at columns 21 and 22 of rows 6 to 9: 11 + 8 = 19 cells.
    const int d = lib_.ShadowDepthOf(w);
    for (int x = w.Left + d; x <= w.Right + d; ++x) cells.emplace_back(x, w.Bottom + 1);
    for (int y = w.Top + 1; y <= w.Bottom; ++y)
      for (int x = w.Right + 1; x <= w.Right + d; ++x) cells.emplace_back(x, y);
    return cells;
  }

  // A picture with the frame DrawFrame would put on it.
  Grid WithFrame(Grid g, const TextWindow& w, const FrameChars& set, uint8_t frame_attr,
                 uint8_t title_attr) const {
    const int width = w.Width(), height = w.Height();
    auto put = [&](int x, int y, uint8_t c, uint8_t a) { g[size_t(y * width + x)] = uint16_t(c | a << 8); };
    // The frame set is ordered upper left, lower left, upper right, lower right, horizontal,
    // vertical.
    for (int x = 0; x < width; ++x) put(x, 0, x == 0 ? set[0] : x == width - 1 ? set[2] : set[4], frame_attr);
    for (int y = 1; y < height - 1; ++y) {
      put(0, y, set[5], frame_attr);
      put(width - 1, y, set[5], frame_attr);
    }
    for (int x = 0; x < width; ++x)
      put(x, height - 1, x == 0 ? set[1] : x == width - 1 ? set[3] : set[4], frame_attr);
    // The cut to width - 2 spares the corners. In a window 3 columns wide " title " shrinks to one
    // blank at offset 1; in one of 20 columns its 7 characters start at offset 6.
    std::string title = lib_.TitleOf(w).substr(0, size_t(width - 2));
    for (size_t i = 0; i < title.size(); ++i)
      put((width - int(title.size())) / 2 + int(i), 0, uint8_t(title[i]), title_attr);
    return g;
  }
  // Called for the window that is about to lose the top place. A transparent layer has no picture
  // to redraw.
  void Dim(Layer& l) const {
    if (l.w->DimDiffers && !l.transparent)
      l.picture = WithFrame(l.picture, *l.w, l.w->DimFrameSet, l.w->DimFrameAttr, l.w->DimTitleAttr);
  }
  // The picture as it looks on top again. WithFrame writes only the edge cells, so the text inside
  // comes through unchanged.
  Grid Undimmed(const Layer& l) const {
    return l.w->DimDiffers ? WithFrame(l.picture, *l.w, l.w->FrameSet, l.w->BorderAttr, l.w->TitleAttr)
                           : l.picture;
  }

  Grid ScreenRect(const TextWindow& w) const {
    Grid g;
    for (int y = w.Top; y <= w.Bottom; ++y)
      for (int x = w.Left; x <= w.Right; ++x) g.push_back(pc_.Cell(x, y));
    return g;
  }

  // Compares the library with the model: stack order, nodes in PC memory, screen, context, then
  // the saved buffers. A failed ASSERT leaves only this function, so the caller has to stop the
  // run itself.
  void Check(const std::string& step) {
    SCOPED_TRACE(step);
    const auto& list = lib_.WindowList();
    ASSERT_EQ(list.size(), layers.size());
    for (size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i], layers[i].w) << i;
    ASSERT_EQ(lib_.TopWindow, layers.empty() ? nullptr : layers.back().w);
    // The stack's nodes in PC memory, from the top down.
    pc::FarPtr node = layers.empty() ? pc::FarPtr{} : layers.back().w->Node;
    // Each node holds a far pointer to the window's record and, 4 bytes on, one to the node below.
    // The lowest node's link is null.
    for (size_t i = layers.size(); i-- > 0;) {
      ASSERT_EQ(node, layers[i].w->Node) << "node of layer " << i;
      ASSERT_EQ(pc_.m.mem().ReadFar(node), layers[i].w->Record);
      node = pc_.m.mem().ReadFar(node.Plus(4));
    }
    ASSERT_TRUE(node.IsNull());
    ASSERT_EQ(pc_.Cells(), Compose(layers.size()));
    // The context is the top window's: its attribute, its text area as the
    // window, the cursor inside it; with no window, the first context.
    const auto& st = pc_.scr.state;
    const int column = pc_.scr.CursorColumnAbs(), row = pc_.scr.CursorRowAbs();
    if (layers.empty()) {
      ASSERT_EQ(st.CurrentAttr, 0x07);
      ASSERT_EQ(st.WinLeft, 0);
      ASSERT_EQ(st.WinTop, 0);
      ASSERT_EQ(st.WinRight, columns_ - 1);
      ASSERT_EQ(st.WinBottom, rows_ - 1);
    } else {
      const TextWindow& t = *layers.back().w;
      ASSERT_EQ(st.CurrentAttr, t.BodyAttr);
      // The screen state counts its window edges from 0, the window record from 1.
      ASSERT_EQ(st.WinLeft, t.InLeft - 1);
      ASSERT_EQ(st.WinTop, t.InTop - 1);
      ASSERT_EQ(st.WinRight, t.InRight - 1);
      ASSERT_EQ(st.WinBottom, t.InBottom - 1);
      ASSERT_TRUE(column >= t.InLeft && column <= t.InRight && row >= t.InTop && row <= t.InBottom)
          << column << "," << row;
    }
    pc::Memory& mem = pc_.m.mem();
    for (size_t i = 0; i < layers.size(); ++i) {
      const TextWindow& w = *layers[i].w;
      ASSERT_TRUE(w.Shown);
      // The buffer must hold the lower layers as they are now, not as they were when this window
      // was shown; a redrawn frame further down has to reach it as well.
      const Grid under = Compose(i);
      size_t k = 0;
      for (int y = w.Top; y <= w.Bottom; ++y)
        for (int x = w.Left; x <= w.Right; ++x, ++k)
          ASSERT_EQ(mem.Read16(w.Beneath.Plus(int32_t(k * 2))), at(under, x, y))
              << "beneath of layer " << i << " at " << x << "," << y;
      if (!w.HasShadow) continue;
      k = 0;
      // The buffer has no coordinates, so k matches it only while ShadowCells lists the cells in
      // the order in which they are stored.
      for (auto [x, y] : ShadowCells(w)) {
        ASSERT_EQ(mem.Read16(w.ShadeBuffer.Plus(int32_t(k * 2))), at(under, x, y))
            << "shadow of layer " << i << " at " << x << "," << y;
        ++k;
      }
    }
  }

 private:
  // Coordinates count from 1, so column 10 of row 5 on an 80-column screen is index 4 * 80 + 9 =
  // 329. The range is not checked.
  uint16_t& at(Grid& g, int x, int y) const { return g[size_t((y - 1) * columns_ + x - 1)]; }
  uint16_t at(const Grid& g, int x, int y) const { return g[size_t((y - 1) * columns_ + x - 1)]; }

  TestPc& pc_;
  WindowLibrary& lib_;
  int columns_, rows_;
  Grid base_;
};

// Plays one random sequence on a fresh PC. The fixed seed lets a failing run be repeated, and the
// step text names the step and operation that broke.
void RunSequence(uint8_t columns, uint8_t rows, uint32_t seed, int steps) {
  TestPc pc(columns, rows);
  pc.Pattern();
  WindowLibrary lib(pc.scr);
  ASSERT_TRUE(lib.StartWindows());
  lib.settings.ZoomStepDelay = 0;
  Model model(pc, lib);
  std::mt19937 rng(seed);
  // Gives 0 to n - 1; n must be above zero, which is why the callers test for an empty list first.
  auto rnd = [&](int n) { return int(rng() % uint32_t(n)); };

  std::vector<TextWindow*> hidden;
  std::map<TextWindow*, Grid> kept;  // pictures of hidden windows with kept contents
  int created = 0, raises = 0, shifts = 0, stretches = 0;

  for (int step = 0; step < steps; ++step) {
    // Moving, resizing, raising and writing get two numbers each. An operation whose condition
    // fails, such as creating after 24 windows, falls through to the last branch and writes into
    // the top window if there is one.
    const int op = rnd(11);
    std::string what = "step " + std::to_string(step) + " op " + std::to_string(op);
    TextWindow* top = lib.TopWindow;
    if (op == 0 && created < 24) {  // create and show
      // On 80 columns the width is 3 to 42 and the right edge at most 79, so a new window always
      // fits. Three is the least size that leaves a text cell inside a frame.
      const int w = 3 + rnd(columns / 2), h = 3 + rnd(rows / 2);
      const int l = 1 + rnd(columns - w), t = 1 + rnd(rows - h);
      lib.settings.CastShadows = rnd(2);
      lib.settings.ShadowStyle = uint8_t(rnd(2));
      lib.settings.ShadowColor = uint8_t(rnd(256));
      lib.settings.ZoomOpen = rnd(3) == 0;
      TextWindow* win = nullptr;
      ASSERT_TRUE(lib.NewWindow(win, uint8_t(l), uint8_t(t), uint8_t(l + w - 1), uint8_t(t + h - 1),
                                rnd(4) != 0, rnd(2), rnd(4) != 0, uint8_t(1 + rnd(255)),
                                uint8_t(rnd(256)), uint8_t(rnd(256)), rnd(2) ? " title " : ""));
      if (rnd(2)) lib.SetDimFrame(win, screen::kSingleLineFrame, uint8_t(rnd(256)), uint8_t(rnd(256)));
      ++created;
      // The new window only joins the hidden ones here; a later operation 1 shows it.
      hidden.push_back(win);
    } else if (op == 1 && !hidden.empty()) {  // show a hidden window
      const size_t i = size_t(rnd(int(hidden.size())));
      TextWindow* win = hidden[i];
      // Read before the call, so that it tells the state the window had while hidden.
      const bool restores = win->KeepContents && win->ContentsValid;
      ASSERT_TRUE(lib.ShowOnTop(win));
      hidden.erase(hidden.begin() + long(i));
      if (!model.layers.empty()) model.Dim(model.layers.back());
      model.layers.push_back({win, model.ScreenRect(*win)});
      if (restores) {
        ASSERT_EQ(model.layers.back().picture, kept[win]) << what << " kept contents";
      }
    } else if (op == 2 && top) {  // hide the top window
      ASSERT_EQ(lib.HideTop(), top);
      // The picture was taken at the end of the last step and nothing has written since, so it is
      // what the library should have kept.
      if (top->KeepContents) kept[top] = model.layers.back().picture;
      model.layers.pop_back();
      if (!model.layers.empty()) {
        Layer& below = model.layers.back();
        // A transparent layer has no picture to compare with; the end of this step reads its cells
        // from the screen.
        if (!below.transparent) {
          below.picture = model.Undimmed(below);
          ASSERT_EQ(model.ScreenRect(*below.w), below.picture) << what << " uncovered picture";
        }
      }
      if (rnd(4) == 0) {
        lib.FreeWindow(top);
        // A later window may be given the same address, and must not find this one's picture.
        kept.erase(top);
      } else {
        hidden.push_back(top);
      }
    } else if ((op == 3 || op == 4) && top) {  // move
      const Grid picture = model.layers.back().picture;
      // The shift is -3 to 3 columns and -2 to 2 rows. It may be refused, and then Check still
      // holds the library to the unmoved screen.
      if (lib.ShiftTop(int16_t(rnd(7) - 3), int16_t(rnd(5) - 2))) {
        ++shifts;
        ASSERT_EQ(model.ScreenRect(*top), picture) << what << " picture moved";
      }
    } else if ((op == 5 || op == 6) && top) {  // resize
      // The new picture is not predicted but read from the screen below; Check then tests the
      // surroundings and the saved buffers.
      stretches += lib.StretchTop(int16_t(rnd(7) - 3), int16_t(rnd(5) - 2), uint8_t('a' + rnd(26)));
    } else if ((op == 7 || op == 8) && model.layers.size() > 1) {  // raise
      const size_t pos = size_t(rnd(int(model.layers.size())));
      // The old top window gets its dim frame before the copy is made. If the window to raise is
      // already on top, nothing is dimmed.
      if (pos + 1 < model.layers.size()) model.Dim(model.layers.back());
      Layer raised = model.layers[pos];
      // Only a window with kept contents and a known picture can be predicted; otherwise the
      // screen decides what it shows.
      const bool had_picture = !raised.transparent && raised.w->KeepContents;
      raised.picture = model.Undimmed(raised);
      ASSERT_TRUE(lib.RaiseWindow(raised.w));
      ++raises;
      // Raising lifts off the windows from pos up. Those without kept contents come back showing
      // what lies beneath them, so their old pictures no longer count.
      for (size_t i = pos; i < model.layers.size(); ++i)
        if (!model.layers[i].w->KeepContents) model.layers[i].transparent = true;
      model.layers.erase(model.layers.begin() + long(pos));
      model.layers.push_back(raised);
      if (had_picture) {
        ASSERT_EQ(model.ScreenRect(*raised.w), raised.picture) << what << " raised picture";
      }
    } else if (top) {  // write into the top window
      std::string text;
      // Codes 32 to 127 leave out control characters such as carriage return, line feed and bell.
      for (int n = rnd(40); n > 0; --n) text += char(32 + rnd(96));
      pc.scr.ConsoleWrite(text);
    }
    if (!model.layers.empty()) {
      // The top window's cells are taken as they are, so Check proves everything around and under
      // it. This has to come before Check, which composes the screen from this picture.
      model.layers.back().picture = model.ScreenRect(*model.layers.back().w);
      model.layers.back().transparent = false;
    }
    ASSERT_NO_FATAL_FAILURE(model.Check(what));
  }
  // Moves and resizes may be refused, so a run of 3000 steps must have more than 30 of each that
  // succeeded, or it would prove little.
  EXPECT_GT(raises, steps / 100);
  EXPECT_GT(shifts, steps / 100);
  EXPECT_GT(stretches, steps / 100);

  while (TextWindow* w = lib.HideTop()) lib.FreeWindow(w);
  EXPECT_EQ(pc.Cells(), model.base());
  for (TextWindow* w : hidden) lib.FreeWindow(w);
  EXPECT_EQ(pc.heap.outstanding(), 0u);
  EXPECT_EQ(pc.heap.bad_frees, 0);
}

// The three sizes vary the row stride and the room for windows; at 40 columns a new window is at
// most 22 wide.
TEST(RandomSequence, Screen80x25) { RunSequence(80, 25, 1, 3000); }
TEST(RandomSequence, Screen80x50) { RunSequence(80, 50, 2, 2000); }
TEST(RandomSequence, Screen40x25) { RunSequence(40, 25, 3, 2000); }

}  // namespace
}  // namespace windows
