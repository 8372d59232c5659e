// A decoded topic cut into pages of the help window's height: where each
// page starts with the highlight stack it starts with, and every
// cross-reference with its place on the screen. Built from the text alone,
// so the same walk serves the window, its tests and the fuzz target.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "screen/video_types.h"

namespace viewer {

using screen::VideoAttr;

inline constexpr size_t kMaxPages = 20;
inline constexpr size_t kMaxCrossRefs = 150;
inline constexpr size_t kHighlightDepth = 6;
// The first text column of a row (window-relative, 1-based): one blank
// column stands between the frame and the text on either side.
inline constexpr uint8_t kFirstTextColumn = 2;

// The attributes a topic's switches stand for.
struct LayoutColors {
  VideoAttr cross_ref = 0;
  std::array<VideoAttr, 3> highlight{};  // switches 01h, 02h, 03h
};

// At most kHighlightDepth attributes; the top is the last one.
struct HighlightStack {
  std::array<VideoAttr, kHighlightDepth> attrs{};
  uint8_t depth = 0;
  // Pops `attr` when it is on top, else pushes it (never beyond the depth).
  void Toggle(VideoAttr attr);
  VideoAttr Top(VideoAttr empty) const { return depth ? attrs[depth - 1] : empty; }
};

struct PageStart {
  uint16_t offset = 0;     // text offset of the page's first character
  HighlightStack stack;    // as it stands there
  uint8_t first_ref = 0;   // index of the page's first cross-reference (0-based)
};

struct CrossRef {
  uint8_t page = 0;     // 0-based
  uint8_t row = 0;      // window-relative, 1-based
  uint8_t column = 0;   // window-relative, 1-based
  uint16_t offset = 0;  // text offset of its 04h
  uint16_t topic = 0;
  uint8_t length = 0;   // visible columns
};

struct PageLayout {
  std::array<PageStart, kMaxPages> pages{};
  uint8_t page_count = 0;
  uint8_t current_page = 0;  // 0-based
  uint8_t rows_per_page = 0;
  uint8_t last_column = 0;
  std::array<CrossRef, kMaxCrossRefs> refs{};
  uint8_t ref_count = 0;
  uint8_t current_ref = 0;  // 1-based; 0 = none

  // The cross-references of page p: [first, end).
  uint8_t FirstRef(uint8_t p) const { return pages[p].first_ref; }
  uint8_t EndRef(uint8_t p) const { return p + 1 < page_count ? pages[p + 1].first_ref : ref_count; }
};

// Lays out the decoded `text` (its 00h included, or cut short) for a window
// `width` columns wide and `height` rows high, frame included.
PageLayout LayOutTopic(std::span<const uint8_t> text, uint8_t width, uint8_t height,
                       const LayoutColors& colors);

}  // namespace viewer
