// One run of the help compiler. Pass 1 finds the highest topic number, the
// longest name and the character counts; pass 2 lays out and codes every
// topic; the finish sorts the topic map and rewrites the tables at the start
// of the file. Every step returns false once the run has ended (a fatal
// message, an error or Esc at a warning pause); `exit_code_` then says how.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "helpc/help_file.h"
#include "helpc/source_pieces.h"
#include "helpc/source_reader.h"
#include "helpc/task_runner.h"
#include "pc/dosapi/file_api.h"

namespace helpc {

inline constexpr size_t kOutBufferSize = 4096;
// A host tool writes the coded texts in larger blocks (the bytes are the
// same; a failed run leaves no output on the host whatever was written).
inline constexpr size_t kHostOutBufferSize = 32768;
inline constexpr size_t kMaxTableBytes = 65520;
inline constexpr size_t kMaxFileName = 80;
// The most source bytes the passes in pieces hold in memory; a larger
// source is compiled line by line.
inline constexpr size_t kMaxHeldSource = size_t(1) << 30;

class Compiler {
 public:
  explicit Compiler(pc::dosapi::FileApi& io) : io_(io), source_(io), encoder_(CharTable{}, false) {}
  // Both passes in pieces of at least `min_piece_bytes` of source, run by
  // `runner` (see pieces.cpp); the files and messages are the same.
  void UsePieces(TaskRunner* runner, size_t min_piece_bytes) {
    runner_ = runner;
    min_piece_ = min_piece_bytes;
  }
  int Run(std::vector<std::string> args);

 private:
  enum class Directive : uint8_t { None, Topic, Line, Page, Width, Index, NoIndex, Include, Wrap, NoWrap, Unknown };
  struct ParsedLine {
    Directive directive = Directive::None;  // None: a text line
    bool comment = false;
    size_t args = 0;  // where the directive's arguments start
  };

  // command_line.cpp
  bool ReadCommandLine(const std::vector<std::string>& args);
  std::string CompleteName(const std::string& name) const;
  // The file part of a name: what follows its last "\\", "/" or ":".
  static std::string_view FilePart(std::string_view name);
  bool Host() const { return io_.HostConventions(); }

  // reports.cpp
  void Out(const std::string& text) {
    if (!worker_) io_.WriteStdout(text);
  }
  void Report(const std::string& text) {
    if (!worker_) io_.WriteReport(text);
  }
  bool Fatal(const std::string& message);
  bool Error(const std::string& message);
  bool Warning(const std::string& message);
  void DropOutput();
  void InPlace(const std::string& text);  // output drawn over later
  std::string LineStart();
  static std::string ProgressLine(const std::string& name, uint32_t line);
  // What ShowProgress, UpdateProgress and EndProgress write for file `name`
  // at line `line`.
  std::string ShowText(const std::string& name, uint32_t line) const;
  std::string UpdateText(uint32_t line) const;
  std::string EndText(const std::string& name, uint32_t line) const;
  void ShowProgress();
  void UpdateProgress();
  void EndProgress();

  // directives.cpp
  static ParsedLine Parse(const std::string& line);
  bool ReadNumber(const std::string& line, size_t& pos, const char* what, uint16_t& value);
  static std::string ReadTopicName(const std::string& line, size_t pos);
  static std::string ReadIncludeName(const std::string& line, size_t pos);

  // passes.cpp
  bool OpenSource(const std::string& name);
  std::string SourceName(const std::string& name) const { return Host() ? name : name.substr(0, kMaxFileName); }
  // What INCLUDE `name` in file `from` opens.
  std::string IncludePath(const std::string& from, const std::string& name) const;
  bool RunPass(int pass);
  bool Pass1Line(const ParsedLine& p);
  void CountText(const uint8_t* c, const uint8_t* end);
  bool Pass2Line(const ParsedLine& p);
  bool Include(int pass, const std::string& name);

  // layout.cpp: text lines, emitting and coding characters
  bool TextLine();
  bool EmitSpan(size_t from, size_t to);
  bool CodeChar(uint8_t c);
  bool CodeRun(const uint8_t* text, size_t n);
  bool EmitVisible(uint8_t c);
  bool EmitVisibleRun(const uint8_t* text, size_t n);
  bool EndOutputLine();
  bool EndTopic();
  bool FlushOut(bool all);

  // pieces.cpp: the passes in pieces. Each returns false, having changed
  // nothing and written nothing, when the pass is to run line by line.
  struct HeldSources;
  struct ScanTotals;
  struct PieceRange;
  bool Pass1InPieces();
  bool Pass2InPieces();
  bool CodeInPieces(const HeldSources& held);
  bool HoldAndScan(HeldSources& held, ScanTotals& totals);
  bool ReadWhole(const std::string& name, SourceFile& file);
  bool ReadOpened(pc::dosapi::Handle h, uint32_t size, SourceFile& file);
  bool ScanFiles(std::vector<SourceFile>& files, size_t first_file, ScanTotals& totals);
  bool ScanLines(const SourceFile& file, size_t from, size_t to, uint32_t& lines, std::vector<SourceMark>& marks,
                 bool& odd);
  void BecomeWorker(const Compiler& owner, bool first_piece);
  bool CodePiece(const HeldSources& held, const PieceRange& piece);
  void ReplayProgress(const HeldSources& held);

  // tables.cpp
  bool AllocateTables();
  void ClearTables();
  bool WriteTables();
  bool WriteBytes(pc::dosapi::Handle h, const std::vector<uint8_t>& bytes);
  void SortTopicMap();
  bool NameBelow(const std::vector<uint8_t>& upper, uint16_t a, uint16_t b) const;
  bool Finish();
  void Summary();

  pc::dosapi::FileApi& io_;
  SourceReader source_;
  int exit_code_ = 0;

  TaskRunner* runner_ = nullptr;
  size_t min_piece_ = 0;
  std::shared_ptr<HeldSources> held_;  // the sources, from pass 1 in pieces to pass 2
  // A worker codes one piece: it reports nothing and writes into worker_out_.
  bool worker_ = false;
  bool worker_warned_ = false;  // a warning would have been shown
  std::vector<uint8_t> worker_out_;

  std::string InName, OutName;
  bool QuietWrap = false;
  HelpHeader Header;
  std::vector<uint8_t> Names;
  std::vector<TopicEntry> Index;
  std::vector<uint16_t> TopicMap;  // 1-based topic numbers, index order after sorting
  std::vector<uint16_t> IndexKeys;
  std::array<uint16_t, 256> Frequencies{};
  // Pass 1's counts, saturated into Frequencies after it: four tables, so
  // that a character repeated close together does not wait on its count.
  std::array<std::array<uint64_t, 256>, 4> counts_{};
  uint64_t Count(size_t c) const { return counts_[0][c] + counts_[1][c] + counts_[2][c] + counts_[3][c]; }

  pc::dosapi::Handle out_ = 0;
  bool out_open_ = false;
  // The output buffer: OutSize bytes begun (the last one half filled while
  // the encoder has a half pending), room for a coded run past a full buffer.
  std::array<uint8_t, kHostOutBufferSize + 2 * kMaxLine + 64> OutBuffer{};
  size_t OutSize = 0;
  size_t out_block_ = kOutBufferSize;  // what is written at a time
  NibbleEncoder encoder_;

  // The line being worked on, for error reports.
  std::string line_;
  std::string line_file_;
  uint32_t line_file_changes_ = ~0u;  // source_.Changes() when line_file_ was set
  uint32_t line_number_ = 0;
  bool progress_open_ = false;  // the cursor stands behind a progress line

  // Pass 2 state.
  uint16_t open_topic_ = 0;  // 0: no topic open
  bool topic_seen_ = false;
  uint32_t topic_chars_ = 0, topic_bytes_ = 0, topic_refs_ = 0;
  // How far the decoded text runs ahead of the coded bytes read (see CodeChar).
  uint32_t topic_lead_ = 0;
  uint32_t largest_chars_ = 0, most_refs_ = 0;
  uint32_t largest_in_place_ = 0;  // the buffer decoding in place needs, over all topics
  uint16_t largest_topic_ = 0, most_refs_topic_ = 0;
  uint32_t lines_read_ = 0, total_chars_ = 0, total_bytes_ = 0, next_offset_ = 0;
  uint32_t warnings_ = 0;
  int Column = 0;
  int WrapWidth = 0;
  bool Wrapping = true, InCrossRef = false;
};

}  // namespace helpc
