// Help files that are cut short, mis-marked or whose tables point beyond
// the file (its topic texts included): refused at open with the result
// codes, with nothing left allocated or open; topics that cannot be read
// make ShowTopic return false with nothing shown.
#include <gtest/gtest.h>

#include "viewer/tests/file_pc.h"
#include "viewer/tests/sample.h"

namespace viewer::testing {
namespace {

// Stores the low byte first, the order of the help file's words: 0x7FFF becomes FF 7F.
void Put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = uint8_t(v);
  f[at + 1] = uint8_t(v >> 8);
}

struct BadInput : ::testing::Test {
  FilePc m;
  std::vector<uint8_t> sample = CompileHelp(SampleSource());
  helpc::HelpHeader header;
  void SetUp() override { ASSERT_TRUE(helpc::ParseHeader(sample, header)); }
  // Entries are six bytes and topics count from 1, so topic 6 starts 30 bytes into the index. The
  // cases below patch the text offset at +2 and the text length at +4.
  size_t EntryAt(uint16_t topic) const { return header.TopicIndexOffset() + (topic - 1u) * 6; }
  uint8_t Open(HelpWindow*& hw, bool prepare = false) {
    return m.unit.OpenHelp("HELP.HLP", 5, 3, 12, 3, kTestColors, prepare, hw);
  }
};

// Each case damages a fresh copy of the sample or makes one read or allocation fail, then expects
// the exact result code. The good file runs through the same checks, which shows that the refusals
// come from the damage. A read fault is expected to come back as DOS error 0x1E itself.
TEST_F(BadInput, RefusedAtOpenWithNothingLeft) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&, FilePc&)> spoil;
    bool prepare;
    uint8_t result;
  } cases[] = {
      {"a good file", [](auto&, auto&) {}, true, OpenOk},
      {"shorter than a header", [](auto& f, auto&) { f.resize(27); }, false, OpenShortFile},
      {"an empty file", [](auto& f, auto&) { f.clear(); }, false, OpenShortFile},
      {"a wrong Id", [](auto& f, auto&) { f[3] = '1'; }, false, OpenBadId},
      {"tables beyond the file", [](auto& f, auto&) { Put16(f, 4, 0xFFFF); }, false, OpenShortFile},
      {"cut inside the topic map", [&](auto& f, auto&) { f.resize(header.TextsOffset() - 1); }, false,
       OpenShortFile},
      {"a text offset beyond the file", [&](auto& f, auto&) { Put16(f, EntryAt(2) + 2, 0x7FFF); }, false,
       OpenShortFile},
      {"a text length beyond the file", [&](auto& f, auto&) { Put16(f, EntryAt(6) + 4, 0x7FFF); }, false,
       OpenShortFile},
      {"cut inside the last topic's text", [](auto& f, auto&) { f.pop_back(); }, false, OpenShortFile},
      {"a read fault", [](auto&, auto& pc) { pc.FailReadAfter(0); }, false, 0x1E},
      {"a read fault in the topic index", [](auto&, auto& pc) { pc.FailReadAfter(1); }, false, 0x1E},
      {"no memory for the record", [](auto&, auto& pc) { pc.pc.heap.fail_after = 0; }, false, OpenNoMemory},
      {"no memory for the topic text", [](auto&, auto& pc) { pc.pc.heap.fail_after = 2; }, false,
       OpenNoMemory},
      {"no memory for the window", [](auto&, auto& pc) { pc.pc.heap.fail_after = 3; }, true, OpenNoMemory},
      {"no memory for the names", [](auto&, auto& pc) { pc.pc.heap.fail_after = 5; }, true, OpenNoMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // File, read fault and heap limit are put back before spoil runs, since spoil may set any of
    // them; resetting afterwards would cancel the failure under test.
    m.file = sample;
    m.failing_read = -1;
    m.pc.heap.fail_after = -1;
    m.pc.heap.allocations = 0;
    c.spoil(m.file, m);
    // A non-null starting value that is not a real window: the null check after a refusal passes
    // only if OpenHelp clears the pointer itself.
    HelpWindow* hw = reinterpret_cast<HelpWindow*>(1);
    EXPECT_EQ(Open(hw, c.prepare), c.result);
    if (c.result == OpenOk) {
      ASSERT_NE(hw, nullptr);
      EXPECT_FALSE(hw->NameTable.IsNull());
      EXPECT_FALSE(hw->IndexMap.IsNull());
      m.unit.CloseHelp(hw);
      EXPECT_EQ(hw, nullptr);
    } else {
      EXPECT_EQ(hw, nullptr);
    }
    // The counters run on through all cases, so an unclosed file would also fail the cases after
    // it.
    EXPECT_EQ(m.opens, m.closes) << "the file is closed";
    EXPECT_EQ(m.pc.heap.outstanding(), 0u) << "nothing left allocated";
    EXPECT_EQ(m.pc.heap.bad_frees, 0);
  }
  // The last case leaves its allocation limit in force. It is lifted so that the missing file, not
  // a lack of memory, decides this result.
  m.pc.heap.fail_after = -1;
  HelpWindow* hw = nullptr;
  EXPECT_EQ(m.unit.OpenHelp("OTHER.HLP", 5, 3, 12, 3, kTestColors, false, hw), OpenNotFound);
}

// Here the damage is of a kind that OpenHelp accepts, so the error has to surface in ShowTopic. A
// text length of 3, for example, still lies inside the file but ends before the topic does, and a
// LargestTopic of 20 contradicts only the size of topic 3.
TEST_F(BadInput, TopicsThatCannotBeReadShowNothing) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    uint16_t topic;
  } cases[] = {
      {"topic 0", [](auto&) {}, 0},
      {"beyond the slots", [](auto&) {}, 7},
      {"an empty slot", [](auto&) {}, 5},
      {"text cut off before its end", [&](auto& f) { Put16(f, EntryAt(2) + 4, 3); }, 2},
      {"a topic longer than LargestTopic", [](auto& f) { Put16(f, 6, 20); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.file = sample;
    c.spoil(m.file);
    // The screen is filled before the snapshot so that even blanks written by a failed ShowTopic
    // would show up as a difference.
    m.pc.Pattern();
    const std::vector<uint16_t> before = m.pc.Cells();
    HelpWindow* hw = nullptr;
    ASSERT_EQ(Open(hw), OpenOk);
    EXPECT_FALSE(m.unit.ShowTopic(*hw, c.topic));
    EXPECT_EQ(m.pc.Cells(), before) << "nothing shown";
    m.unit.CloseHelp(hw);
    EXPECT_EQ(m.pc.heap.outstanding(), 0u);
  }
}

TEST_F(BadInput, ATopicTooTightForDecodingInPlaceStillShows) {
  // Characters outside the code table at the end of a topic take three
  // nibbles each: with no spare room, decoding in place would overrun the
  // coded bytes not yet read.
  const std::string text = std::string(30, 'e') + " 0123ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  m.file = CompileHelp("!TOPIC 1 Tight\n" + text + "\n");
  // The file is first read through HelpFile, separately from the unit under test, to learn the
  // decoded size that the tight limit is built from.
  helpc::HelpFile f;
  ASSERT_EQ(f.Load(m.file), helpc::LoadResult::Ok);
  std::string decoded;
  ASSERT_TRUE(f.ReadTopic(1, decoded));
  Put16(m.file, 6, uint16_t(decoded.size() + 1));  // LargestTopic without the spare bytes
  std::vector<uint8_t> tight(decoded.size() + 1);
  const helpc::TopicEntry e = f.Entry(1);
  // The coded bytes sit at the end of the buffer while the decoded text grows from its start, so
  // the output can catch up with input not yet read.
  std::copy(m.file.begin() + e.TextOffset, m.file.begin() + e.TextOffset + e.TextLength,
            tight.end() - e.TextLength);
  size_t n = 0;
  // Proves that the input really forces the overrun. If the coding changed and the text fitted,
  // the checks below would pass without exercising the second buffer.
  ASSERT_EQ(helpc::DecodeTopicInPlace(tight, e.TextLength, f.Header().Table, n), helpc::DecodeResult::TooLong)
      << "the case this test is about";

  HelpWindow* hw = nullptr;
  ASSERT_EQ(Open(hw), OpenOk);
  EXPECT_TRUE(m.unit.ShowTopic(*hw, 1));
  // Wrapped into two lines; the second is the part decoded last.
  const auto row = [&](int r) {
    std::string s;
    // Columns 7 to 42 are the 36 text cells of a row; the low byte of a cell is its character. The
    // 61 characters do not fit, so the text breaks at the space into 30 and 30, each padded with 6
    // blanks.
    for (int c = 7; c <= 42; ++c) s.push_back(char(m.pc.Cell(c, r) & 0xFF));
    return s;
  };
  EXPECT_EQ(row(4), std::string(30, 'e') + std::string(6, ' '));
  EXPECT_EQ(row(5), "0123ABCDEFGHIJKLMNOPQRSTUVWXYZ" + std::string(6, ' '));
  // The topic was shown this time, so the window is hidden before it is closed; the heap check
  // then covers everything the showing allocated.
  m.unit.HideHelp(*hw);
  m.unit.CloseHelp(hw);
  EXPECT_EQ(m.pc.heap.outstanding(), 0u) << "the second buffer is given back";
}

}  // namespace
}  // namespace viewer::testing
