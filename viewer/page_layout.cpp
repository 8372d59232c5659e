/*
 * Walks a decoded topic once, byte by byte, and records where pages begin and where
 * cross-references stand. A running row, column and highlight stack follow the text; each new page
 * saves a copy of the stack, so it can be drawn without replaying earlier pages. References are
 * stored in text order, so a page's share is a range of indexes.
 */
#include "viewer/page_layout.h"

#include "helpc/help_file.h"

namespace viewer {

void HighlightStack::Toggle(VideoAttr attr) {
  // Only the top entry can be closed: switching A, B, A leaves three entries.
  if (depth > 0 && attrs[depth - 1] == attr) {
    --depth;
  } else if (depth < kHighlightDepth) {
    attrs[depth++] = attr;
  }
}

PageLayout LayOutTopic(std::span<const uint8_t> text, uint8_t width, uint8_t height,
                       const LayoutColors& colors) {
  PageLayout l;
  l.rows_per_page = height > 2 ? uint8_t(height - 2) : 1;
  // For width 80 this is 77, leaving column 78 blank before the frame.
  l.last_column = width > 3 ? uint8_t(width - 3) : 0;
  HighlightStack stack;
  uint8_t row = 1, column = kFirstTextColumn;
  bool page_used = false;  // the open page holds something
  bool in_ref = false;
  CrossRef* open_ref = nullptr;
  l.pages[0].offset = 0;
  l.page_count = 1;

  // Starts a page at `offset`; false when no more pages are recorded.
  const auto new_page = [&](size_t offset) {
    if (l.page_count == kMaxPages) return false;
    PageStart& p = l.pages[l.page_count++];
    p.offset = uint16_t(offset);
    p.stack = stack;
    p.first_ref = l.ref_count;
    row = 1;
    column = kFirstTextColumn;
    page_used = false;
    return true;
  };
  const auto close_ref = [&] {
    if (!open_ref) return;
    if (open_ref->row == row && column > open_ref->column)
      open_ref->length = uint8_t(column - open_ref->column);
    else if (open_ref->row != row && l.last_column >= open_ref->column)
      open_ref->length = uint8_t(l.last_column + 1 - open_ref->column);  // rest of its row
    open_ref = nullptr;
  };

  for (size_t i = 0; i < text.size() && i <= 0xFFFF; ++i) {
    const uint8_t c = text[i];
    // Tested before the switch, where a break would not leave the loop.
    if (c == helpc::kEndOfTopic) break;
    switch (c) {
      case helpc::kHighlight1:
      case helpc::kHighlight2:
      case helpc::kHighlight3:
        stack.Toggle(colors.highlight[c - 1]);
        page_used = true;
        break;
      case helpc::kCrossRef:
        if (i + 2 >= text.size()) return l;  // the topic number is cut off
        if (l.ref_count < kMaxCrossRefs) {
          CrossRef& r = l.refs[l.ref_count++];
          // The number is stored low byte first: 2Ch 01h is topic 300. The length stays 0 until
          // the closing text switch.
          r = CrossRef{uint8_t(l.page_count - 1), row, column, uint16_t(i),
                       uint16_t(text[i + 1] | (text[i + 2] << 8)), 0};
          open_ref = &r;
        }
        i += 2;
        page_used = true;
        break;
      case helpc::kCrossRefText:
        stack.Toggle(colors.cross_ref);
        if (in_ref) close_ref();
        in_ref = !in_ref;
        page_used = true;
        break;
      case helpc::kLineEnd:
        page_used = true;
        if (++row > l.rows_per_page && !new_page(i + 1)) return l;
        column = kFirstTextColumn;
        break;
      case helpc::kPageBreak:
        if (!page_used) {
          // The saved stack and first reference still hold, as any switch or reference would have
          // set page_used.
          l.pages[l.page_count - 1].offset = uint16_t(i + 1);  // skipped at the top of a page
        } else if (!new_page(i + 1)) {
          return l;
        }
        break;
      default:
        if (column < 0xFF) ++column;
        page_used = true;
        break;
    }
  }
  if (!page_used && l.page_count > 1) --l.page_count;  // the last page holds nothing
  return l;
}

}  // namespace viewer
