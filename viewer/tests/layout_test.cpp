// Cutting a decoded topic into pages: rows per page, page breaks, the
// highlight stack each page starts with, cross-references and the limits of
// 20 pages, 150 cross-references and a stack of 6.
#include <gtest/gtest.h>

#include <string>

#include "viewer/help_window.h"
#include "viewer/page_layout.h"

namespace viewer {
namespace {

// 01h, 02h and 03h in a topic switch the three highlights 1Ch, 1Dh and 1Ah; 1Bh colours
// cross-references.
const LayoutColors kColors{0x1B, {0x1C, 0x1D, 0x1A}};

// Borrows the string's bytes, so the string must outlive the span; size() counts the 00h end too.
std::span<const uint8_t> Bytes(const std::string& s) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

std::string Lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r";
  // Appended as a char, since "\0" as a C string would add nothing.
  return s + '\0';
}

// A cross-reference to `topic` showing `text`.
std::string Ref(uint16_t topic, const std::string& text) {
  // The number goes low byte first: 0x0100 becomes 00h 01h. Building from single chars keeps such
  // a 00h from ending the string.
  return std::string{'\x04', char(topic & 0xFF), char(topic >> 8), '\x05'} + text + '\x05';
}

TEST(Layout, PagesOfTheWindowsHeight) {
  struct Case {
    const char* name;
    std::string text;
    uint8_t height;
    uint8_t pages;
    std::vector<uint16_t> starts;
  } cases[] = {
      {"25 lines in 12 rows: three pages of 10", Lines(25), 12, 3, {0, 71, 151}},
      {"20 lines fill two pages exactly, no empty third", Lines(20), 12, 2, {0, 71}},
      {"a break at the top of a page is skipped", "a\rb\r\x0C" "c\r" + std::string(1, '\0'), 4, 2,
       {0, 5}},
      {"a break at the very start is skipped", "\x0C" "a\x0C" "b" + std::string(1, '\0'), 5, 2, {1, 3}},
      {"more than 20 pages are not recorded", Lines(300), 12, 20, {}},
      {"a text without its end", "abc", 12, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageLayout l = LayOutTopic(Bytes(c.text), 40, c.height, kColors);
    EXPECT_EQ(l.page_count, c.pages);
    EXPECT_EQ(l.rows_per_page, c.height - 2);
    EXPECT_EQ(l.last_column, 37);
    // An empty `starts` checks the page count alone.
    for (size_t p = 0; p < c.starts.size(); ++p) EXPECT_EQ(l.pages[p].offset, c.starts[p]) << "page " << p;
  }
}

TEST(Layout, CrossReferencesWithTheirPlaceAndVisibleLength) {
  const std::string text = "See " + Ref(2, "Alpha") + " and " + Ref(0x0100, "Beta") + ".\r\x0C" +
                           "\x01" + Ref(3, "x") + "\x01" + std::string(1, '\0');
  const PageLayout l = LayOutTopic(Bytes(text), 40, 12, kColors);
  // Stops here on a wrong count, before entries that were not filled are read.
  ASSERT_EQ(l.ref_count, 3);
  EXPECT_EQ(l.page_count, 2);
  const CrossRef& a = l.refs[0];
  EXPECT_EQ(a.page, 0);
  EXPECT_EQ(a.row, 1);
  EXPECT_EQ(a.column, kFirstTextColumn + 4);
  EXPECT_EQ(a.offset, 4);
  EXPECT_EQ(a.topic, 2);
  EXPECT_EQ(a.length, 5);
  EXPECT_EQ(l.refs[1].topic, 0x0100) << "a topic number with a 00h byte";
  // 4 for "See ", 5 for "Alpha", 5 for " and "; the control bytes take no column.
  EXPECT_EQ(l.refs[1].column, kFirstTextColumn + 14);
  EXPECT_EQ(l.refs[2].page, 1);
  EXPECT_EQ(l.FirstRef(1), 2);
  EXPECT_EQ(l.EndRef(0), 2);
  EXPECT_EQ(l.EndRef(1), 3);
  // The stack is the one at the page's start, before its own 01h opens a highlight.
  EXPECT_EQ(l.pages[1].stack.depth, 0);
}

TEST(Layout, HighlightStackCarriesOverPagesAndStopsAtSix) {
  // Two highlights open across the break; then seven pushes of alternating
  // switches keep only six.
  const std::string text = std::string("\x01" "a\x02" "b\r") + "c\r" +
                           "\x03" "\x01" "\x02" "\x03" "\x01" "\x02" "\x03" "\r" + std::string(1, '\0');
  // Height 3 leaves one row a page, so each line is a page.
  const PageLayout l = LayOutTopic(Bytes(text), 40, 3, kColors);
  ASSERT_EQ(l.page_count, 3);
  EXPECT_EQ(l.pages[1].stack.depth, 2);
  EXPECT_EQ(l.pages[1].stack.attrs[0], 0x1C);
  EXPECT_EQ(l.pages[1].stack.attrs[1], 0x1D);
  EXPECT_EQ(l.pages[2].stack.depth, 2);
  HighlightStack s;
  // 0 to 5 fill the stack; 6 and 7 are dropped, leaving 5 on top.
  for (int i = 0; i < 8; ++i) s.Toggle(VideoAttr(i));
  EXPECT_EQ(s.depth, 6);
  s.Toggle(5);
  EXPECT_EQ(s.depth, 5) << "the colour on top pops";
  EXPECT_EQ(s.Top(0x17), 4);
}

TEST(Layout, AtMost150CrossReferences) {
  std::string text;
  for (int i = 0; i < 160; ++i) text += Ref(uint16_t(i + 1), "r") + "\r";
  text += '\0';
  const PageLayout l = LayOutTopic(Bytes(text), 40, 12, kColors);
  EXPECT_EQ(l.ref_count, 150);
  // 160 rows at ten a page; the 150 recorded references end with page index 14.
  EXPECT_EQ(l.page_count, 16);
  EXPECT_EQ(l.refs[149].topic, 150);
  EXPECT_EQ(l.EndRef(15), 150);
  EXPECT_EQ(l.FirstRef(15), 150) << "the last page's references are not recorded";
}

TEST(History, TwentyEntriesHoldNineteen) {
  HistoryRing h;
  HistoryEntry e;
  EXPECT_FALSE(h.Pop(e));
  // 21 pushes overwrite topics 1 and 2, so pops run from 21 down to 3.
  for (uint16_t t = 1; t <= 21; ++t) h.Push({t, uint8_t(t % 3), uint8_t(t % 5)});
  for (uint16_t t = 21; t >= 3; --t) {
    ASSERT_TRUE(h.Pop(e)) << t;
    EXPECT_EQ(e.topic, t);
    EXPECT_EQ(e.page, t % 3);
    EXPECT_EQ(e.ref, t % 5);
  }
  EXPECT_FALSE(h.Pop(e)) << "after 19 pops the ring is empty";
  EXPECT_TRUE(h.Empty());
}

}  // namespace
}  // namespace viewer
