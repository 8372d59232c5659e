// The dump of a help file decoded in groups of topics at once against the
// dump made one topic after another: the same text, result and stopping
// point, for sound files, topics that do not decode and failing reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "helpc/dump.h"
#include "helpc/tests/compile_util.h"
#include "helpc/tests/test_runners.h"

namespace helpc::testing {
namespace {

// A help file in memory whose reads fail from `fail_from` on.
class FailingBytes : public HelpBytes {
 public:
  FailingBytes(std::vector<uint8_t> bytes, uint64_t fail_from) : bytes_(std::move(bytes)), fail_from_(fail_from) {}
  uint64_t Size() override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (offset + out.size() > fail_from_ || offset + out.size() > bytes_.size()) return false;
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t fail_from_;
};

struct Dumped {
  DumpResult result;
  std::string text;
};

Dumped Dump(const std::vector<uint8_t>& file, uint64_t fail_from, TaskRunner* runner) {
  FailingBytes in(file, fail_from);
  Dumped d;
  d.result = DumpHelpFile(in, [&d](std::string_view piece) { d.text += piece; }, nullptr, runner);
  return d;
}

// Topics 1..n with texts of varied length (some long, a few slots empty),
// about 2.5 MB of source: several rounds of groups.
std::vector<uint8_t> BigHelpFile() {
  std::string src;
  for (int t = 1; t <= 700; ++t) {
    if (t % 97 == 0) continue;
    src += "!TOPIC " + std::to_string(t) + " Topic" + std::to_string(t) + "\n";
    const int lines = t % 50 == 0 ? 700 : t % 9 * 20 + 1;
    for (int k = 0; k < lines; ++k)
      src += "line " + std::to_string(k) + " of \x01topic\x01 " + std::to_string(t) + " see \x04" +
             std::to_string(t % 300 + 1) + "\x05" "that\x05 {[x]} \xB0\xB1\n";
  }
  MemFileApi io;
  Compiled c = Compile(io, src, {"/Q", "HELP"});
  EXPECT_EQ(c.exit_code, 0) << io.stdout_text;
  return io.Get("HELP.HLP");
}

TEST(DumpTest, GroupsAtOnceGiveTheTextOfOneAfterAnother) {
  std::vector<uint8_t> sound = BigHelpFile();
  ASSERT_GT(sound.size(), 2u << 20);
  // A topic whose text ends early (its length cut to 3 bytes) in the middle.
  HelpFile f;
  ASSERT_EQ(f.Load(sound), LoadResult::Ok);
  std::vector<uint8_t> cut = sound;
  const size_t entry = f.Header().TopicIndexOffset() + size_t(350 - 1) * kIndexEntrySize;
  cut[entry + 4] = 3;
  cut[entry + 5] = 0;
  const uint64_t never = ~uint64_t{0};
  const uint64_t middle = f.Entry(400).TextOffset + 2;
  struct Case {
    const char* what;
    const std::vector<uint8_t>& file;
    uint64_t fail_from;
    DumpResult expected;
  } cases[] = {
      {"sound", sound, never, DumpResult::Ok},
      {"a topic that does not decode", cut, never, DumpResult::BadTopics},
      {"reads fail from topic 400 on", sound, middle, DumpResult::ReadFailed},
      {"reads fail in the tables", sound, 40, DumpResult::ReadFailed},
  };
  for (const Case& c : cases) {
    const Dumped one = Dump(c.file, c.fail_from, nullptr);
    EXPECT_EQ(one.result, c.expected) << c.what;
    BackwardsRunner backwards(3);
    ThreadPerTaskRunner threads;
    for (TaskRunner* runner : std::initializer_list<TaskRunner*>{&backwards, &threads}) {
      const Dumped many = Dump(c.file, c.fail_from, runner);
      EXPECT_EQ(many.result, one.result) << c.what;
      EXPECT_TRUE(many.text == one.text) << c.what << ": the texts differ from byte "
                                         << std::mismatch(many.text.begin(), many.text.end(), one.text.begin(),
                                                          one.text.end()).first - many.text.begin();
    }
    if (c.fail_from == never) {
      EXPECT_GT(backwards.runs, 1) << c.what << ": one round only";
    }
  }
}

// A topic's text as the dump shows it: plain runs longer than the sixteen
// bytes looked at together, broken by each byte the dump writes otherwise
// at any place in them.
TEST(DumpTest, PlainRunsEndAtEveryByteShownOtherwise) {
  const std::string run = "The quick brown fox jumps over 13 lazy dogs ~!";  // 46 plain bytes
  struct Case {
    char c;
    std::string shown;
  } cases[] = {{'{', "{7B}"},   {'[', "{5B}"},   {']', "{5D}"},   {'\x7F', "{7F}"}, {'\x1F', "{1F}"},
               {'\x80', "{80}"}, {'\xFF', "{FF}"}, {'\x01', "{1}"},  {'\x0C', "{page}"}, {'\x0D', "|\n|"}};
  EXPECT_EQ(ShowTopicText(run), "|" + run + "|");
  for (const Case& c : cases) {
    for (size_t at : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{45}}) {
      std::string text = run;
      text[at] = c.c;
      EXPECT_EQ(ShowTopicText(text), "|" + run.substr(0, at) + c.shown + run.substr(at + 1) + "|")
          << int(uint8_t(c.c)) << " at " << at;
    }
  }
}

// Memory that runs out in a round: that round and the rest go one topic
// after another, and the text is the same.
TEST(DumpTest, RunningOutOfMemoryInARoundGoesOnTopicByTopic) {
  const std::vector<uint8_t> file = BigHelpFile();
  const Dumped one = Dump(file, ~uint64_t{0}, nullptr);
  ASSERT_EQ(one.result, DumpResult::Ok);
  OutOfMemoryRunner count(3, ~size_t{0});
  Dump(file, ~uint64_t{0}, &count);
  ASSERT_GT(count.tasks, 6u);
  for (size_t fail_at : {size_t{0}, size_t{4}, size_t{6}, count.tasks - 1}) {
    OutOfMemoryRunner runner(3, fail_at);
    const Dumped many = Dump(file, ~uint64_t{0}, &runner);
    EXPECT_EQ(many.result, DumpResult::Ok) << fail_at;
    EXPECT_TRUE(many.text == one.text) << "task " << fail_at << ": the texts differ from byte "
                                       << std::mismatch(many.text.begin(), many.text.end(), one.text.begin(),
                                                        one.text.end()).first - many.text.begin();
  }
}

}  // namespace
}  // namespace helpc::testing
