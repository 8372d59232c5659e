// Putting the help window on the screen and drawing a page: the text with
// its highlights and cross-references, and the PgUp/PgDn field in the bottom
// border.
#include <string>

#include "viewer/help_window.h"

namespace viewer {

namespace {
constexpr uint8_t kFieldWidth = 11;
constexpr uint8_t kFieldMinWidth = 17;  // narrower windows show no field
constexpr uint8_t kFieldGap = 3;        // columns between the field and the right corner
}  // namespace

// Returns true once the window is on the screen and on top with the given title. A window under 5
// columns by 3 rows, one that leaves the screen (positions count from 1) or a failing library step
// gives false, with WindowShown left as it was.
bool HelpUnit::EnsureShown(HelpWindow& hw, std::string_view title) {
  if (hw.Width < 5 || hw.Height < 3) return false;
  const int right = hw.Left + hw.Width - 1, bottom = hw.Top + hw.Height - 1;
  if (hw.Left < 1 || hw.Top < 1 || right > s_.state.Columns || bottom > s_.state.Rows) return false;
  if (!CreateWindow(hw)) return false;
  windows::TextWindow* w = hw.Window;
  if (!w->Shown) {
    if ((w->Left != hw.Left || w->Top != hw.Top || w->Bottom != bottom) &&
        !lib_.PlaceWindow(w, hw.Left, hw.Top, uint8_t(right), uint8_t(bottom)))
      return false;
    lib_.SetWindowTitle(w, title);
    if (!lib_.ShowOnTop(w)) return false;
  } else {
    // A window that is already up keeps its place; it is raised if another window is on top.
    if (lib_.TopWindow != w && !lib_.RaiseWindow(w)) return false;
    lib_.SetWindowTitle(w, title);
  }
  hw.WindowShown = true;
  hw.ShowPageMarks = hw.Height > 1;
  return true;
}

void HelpUnit::ShowTitle(HelpWindow& hw) {
  const std::string name = TopicName(hw, hw.Topic);
  // A topic without a name clears the title, so no pair of lone blanks lands in the border.
  lib_.SetWindowTitle(hw.Window, name.empty() ? std::string() : " " + name + " ");
}

void HelpUnit::DrawPage(HelpWindow& hw) {
  const PageLayout& l = hw.Layout;
  const PageStart& start = l.pages[l.current_page];
  const pc::Memory& mem = s_.machine().mem();
  const VideoAttr text_attr = hw.Colors[ColorText];
  const uint8_t inner = uint8_t(hw.Width - 2);
  // This copy of the saved stack brings back the highlights that were open where the page starts,
  // so a highlight can run over a page break. Toggling it leaves the layout untouched.
  HighlightStack stack = start.stack;
  size_t at = start.offset;
  uint8_t next_ref = start.first_ref;  // index of the next 04h's cross-reference
  int open_ref = -1;                   // the cross-reference whose text is being drawn
  bool in_ref = false, ended = false;

  for (uint8_t row = 1; row <= l.rows_per_page; ++row) {
    std::string chars(inner, ' ');
    std::string attrs(inner, char(text_attr));
    uint8_t column = kFirstTextColumn;
    while (!ended && at < hw.TextLength) {
      const uint8_t c = mem.Read8(hw.TopicText.Plus(int32_t(at++)));
      if (c == helpc::kEndOfTopic || c == helpc::kPageBreak) {
        // The remaining rows still go through the loop and are written as blanks, which wipes what
        // an earlier page left there.
        ended = true;
      } else if (c == helpc::kLineEnd) {
        break;
      } else if (c >= helpc::kHighlight1 && c <= helpc::kHighlight3) {
        stack.Toggle(hw.Colors[ColorHigh1 + c - 1]);
      } else if (c == helpc::kCrossRef) {
        at += 2;  // the topic number
        // A reference past the stored ones gets -1, so its text can't be drawn as selected.
        open_ref = next_ref < l.ref_count ? next_ref : -1;
        ++next_ref;
      } else if (c == helpc::kCrossRefText) {
        stack.Toggle(hw.Colors[ColorCrossRef]);
        in_ref = !in_ref;
      } else {
        if (column <= l.last_column && column <= inner) {
          // open_ref counts from 0 and current_ref from 1, so open_ref 2 is the selected one when
          // current_ref is 3.
          const bool selected = in_ref && open_ref >= 0 && open_ref + 1 == l.current_ref;
          chars[column - 1] = char(c);
          attrs[column - 1] = char(selected ? hw.Colors[ColorSelected] : stack.Top(text_attr));
        }
        // Text beyond the right edge is dropped but still counted. Stopping at 255 keeps the
        // column from wrapping to 0, where column - 1 would index before the string.
        if (column < 0xFF) ++column;
      }
    }
    // Runs of one attribute, written straight into video memory.
    const uint8_t screen_row = uint8_t(hw.Top + row);
    for (size_t from = 0; from < inner;) {
      size_t to = from + 1;
      while (to < inner && attrs[to] == attrs[from]) ++to;
      // Index 0 is the column right of the left border: with Left 10 it lands on screen column 11.
      s_.WriteAt(std::string_view(chars).substr(from, to - from), screen_row, uint8_t(hw.Left + 1 + from),
                 VideoAttr(attrs[from]));
      from = to;
    }
  }
}

// Recolours one cross-reference without redrawing its text. ref counts from 1, and 0 or a
// reference on another page does nothing. The colour follows current_ref, so that must be set
// before the old and the new selection are repainted.
void HelpUnit::PaintRef(HelpWindow& hw, uint8_t ref) {
  const PageLayout& l = hw.Layout;
  if (ref == 0 || ref > l.ref_count) return;
  const CrossRef& r = l.refs[ref - 1];
  if (r.page != l.current_page || r.column > l.last_column) return;
  // Cuts the length at the last text column: column 30, length 15 and last_column 38 leave 9
  // cells, 30 to 38.
  const uint8_t length = uint8_t(std::min<int>(r.length, l.last_column + 1 - r.column));
  if (length == 0) return;
  s_.PaintAttrAt(length, uint8_t(hw.Top + r.row), uint8_t(hw.Left + r.column),
                 ref == l.current_ref ? hw.Colors[ColorSelected] : hw.Colors[ColorCrossRef]);
}

void HelpUnit::DrawPageField(HelpWindow& hw) {
  const PageLayout& l = hw.Layout;
  if (!hw.ShowPageMarks || l.page_count <= 1 || hw.Header.Width < kFieldMinWidth) return;
  const windows::TextWindow& w = *hw.Window;
  std::string field(kFieldWidth, char(w.FrameSet[4]));
  // Five cells for each half and one between them. A half with no page to go to keeps the frame
  // character, so the border seems to run on.
  field[5] = ' ';
  const bool before = l.current_page > 0, after = l.current_page + 1 < l.page_count;
  if (before) field.replace(0, 5, " PgUp");
  if (after) field.replace(6, 5, "PgDn ");
  if (before && after) field[5] = '/';
  // With Right at 60 the field starts at column 47 and ends at 57.
  s_.WriteAt(field, w.Bottom, uint8_t(w.Right - kFieldGap - kFieldWidth + 1), w.BorderAttr);
}

}  // namespace viewer
