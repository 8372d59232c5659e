// Both passes in pieces, for a host tool with threads. The sources are read
// whole into memory and cut into pieces of whole lines. Pass 1 scans the
// pieces at the same time: character counts add up, topic numbers and name
// lengths take their highest, and the directives that pass 2 depends on are
// noted. Pass 2 codes runs of whole topics at the same time, each in a
// worker Compiler that starts in the state the run is in at the piece's
// first line (wrapping on or off, inside a cross-reference's text or not,
// the width), and the pieces' bytes and table entries are put together in
// order. Anything a piece cannot settle alone (an error, a warning to show,
// a topic number used twice, a file that cannot be read) makes the pass run
// line by line instead, from its start, so files and messages stay those of
// that run; the progress lines, all that a pass in pieces shows, are written
// afterwards as the line-by-line run writes them.
#include <algorithm>
#include <bitset>
#include <memory>
#include <cstring>
#include <mutex>
#include <new>

#include "helpc/compiler.h"

namespace helpc {

namespace {
constexpr size_t kReadPiece = 0xFFFF;       // what ReadWhole asks for at a time
constexpr size_t kPiecesPerThread = 4;      // pieces per thread of the runner, for balance
constexpr size_t kProgressBatch = 1 << 16;  // progress text written at a time
}  // namespace

struct Compiler::HeldSources {
  std::vector<SourceFile> files;  // the main file, then one per INCLUDE line, in order
  std::vector<SourceSpan> order;  // pass 2's order of lines
};

struct Compiler::ScanTotals {
  std::array<uint64_t, 256> counts{};
  uint16_t topic_slots = 0;
  uint8_t name_size = 0;
};

// Pass 2's lines from order[span] at byte `from` (line `line` of its file)
// up to the first line of the next piece (order[end_span] at byte `to`,
// end_span = order.size() for the last), and the state the run is in at
// its first line.
struct Compiler::PieceRange {
  size_t span = 0, end_span = 0;
  uint32_t from = 0, to = 0, line = 0;
  bool wrapping = true, in_cross_ref = false;
  size_t first_topic = 0, end_topic = 0;  // its topics, as indices of Pass2InPieces' list
  uint64_t bytes = 0;                     // source bytes
};

bool Compiler::ReadWhole(const std::string& name, SourceFile& file) {
  using pc::dosapi::DosError;
  file.name = name;
  pc::dosapi::Handle h;
  if (io_.Open(name, pc::dosapi::OpenMode::Read, h) != DosError::None) return false;
  uint32_t size = 0, start = 0;
  if (io_.Seek(h, 0, pc::dosapi::SeekFrom::End, size) != DosError::None || size > kMaxHeldSource ||
      io_.Seek(h, 0, pc::dosapi::SeekFrom::Start, start) != DosError::None) {
    io_.Close(h);
    return false;
  }
  try {
    return ReadOpened(h, size, file);
  } catch (const std::bad_alloc&) {
    io_.Close(h);
    return false;
  }
}

bool Compiler::ReadOpened(pc::dosapi::Handle h, uint32_t size, SourceFile& file) {
  using pc::dosapi::DosError;
  // The size seen now is read in place; a file that grows meanwhile is read
  // to its end. The buffer's pages are first touched on the runner's
  // threads: taking fresh pages costs more than copying the file into them.
  file.bytes.resize(size_t(size) + kReadPiece);
  constexpr size_t kTouchPiece = size_t(1) << 20;
  runner_->Run((file.bytes.size() + kTouchPiece - 1) / kTouchPiece, [&](size_t i) {
    const size_t from = i * kTouchPiece;
    std::memset(file.bytes.data() + from, 0, std::min(kTouchPiece, file.bytes.size() - from));
  });
  size_t at = 0;
  bool ok = true;
  for (;;) {
    if (file.bytes.size() - at < kReadPiece) file.bytes.resize(at + kReadPiece);
    uint16_t got = 0;
    ok = io_.Read(h, std::span<uint8_t>(file.bytes.data() + at, kReadPiece), got) == DosError::None;
    at += got;
    if (!ok || got == 0 || at > kMaxHeldSource) break;
  }
  ok = ok && at <= kMaxHeldSource;
  file.bytes.resize(at);
  io_.Close(h);
  CutAtEndMark(file.bytes);
  return ok;
}

// Pass 1 over the lines that start in file.bytes[from, to), as a worker:
// how many, the marks (line indices from the piece's first line, odd
// counted from it) and whether its text lines hold an odd number of 05h.
bool Compiler::ScanLines(const SourceFile& file, size_t from, size_t to, uint32_t& lines,
                         std::vector<SourceMark>& marks, bool& odd) {
  size_t pos = from, start = 0, length = 0;
  for (; NextLine(file.bytes, pos, to, start, length); ++lines) {
    const uint8_t* const text = file.bytes.data() + start;
    if (length == 0 || (text[0] != '!' && text[0] != ';')) {
      // A text line (as Parse sees it), counted where it stands; its 05h
      // are all counted (a topic number, skipped, holds none).
      const uint64_t toggles = Count(kCrossRefText);
      CountText(text, text + length);
      if ((Count(kCrossRefText) - toggles) % 2 != 0) odd = !odd;
      continue;
    }
    line_.assign(reinterpret_cast<const char*>(text), length);
    const ParsedLine p = Parse(line_);
    if (p.comment) continue;
    SourceMark m;
    m.line = lines;
    m.offset = uint32_t(start);
    m.odd = odd;
    switch (p.directive) {
      case Directive::None:
        if (!Pass1Line(p)) return false;
        if (std::count(line_.begin(), line_.end(), char(kCrossRefText)) % 2 != 0) odd = !odd;
        continue;
      case Directive::Topic: {
        if (!Pass1Line(p)) return false;
        size_t args = p.args;
        ReadNumber(line_, args, "Topic number", m.topic);
        m.kind = SourceMark::Kind::Topic;
        break;
      }
      case Directive::Include:
        m.kind = SourceMark::Kind::Include;
        m.include = ReadIncludeName(line_, p.args);
        break;
      case Directive::Wrap: m.kind = SourceMark::Kind::Wrap; break;
      case Directive::NoWrap: m.kind = SourceMark::Kind::NoWrap; break;
      case Directive::Width: m.kind = SourceMark::Kind::Width; break;
      default:
        if (!Pass1Line(p)) return false;
        continue;
    }
    marks.push_back(std::move(m));
  }
  return true;
}

// Pass 1 over files[first_file..] in pieces; their lines and marks are put
// together in order.
bool Compiler::ScanFiles(std::vector<SourceFile>& files, size_t first_file, ScanTotals& totals) {
  struct Task {
    size_t file = 0, from = 0, to = 0;
    uint32_t lines = 0;
    std::vector<SourceMark> marks;
    bool odd = false, ok = false;
    std::unique_ptr<Compiler> scan;
  };
  size_t bytes = 0;
  for (size_t f = first_file; f < files.size(); ++f) bytes += files[f].bytes.size();
  const size_t piece = std::max(min_piece_, bytes / (kPiecesPerThread * runner_->Width()));
  std::vector<Task> tasks;
  for (size_t f = first_file; f < files.size(); ++f) {
    const std::vector<size_t> starts = PieceStarts(files[f].bytes, piece);
    for (size_t i = 0; i < starts.size(); ++i) {
      tasks.emplace_back();
      tasks.back().file = f;
      tasks.back().from = starts[i];
      tasks.back().to = i + 1 < starts.size() ? starts[i + 1] : files[f].bytes.size();
    }
  }
  runner_->Run(tasks.size(), [&](size_t i) {
    Task& t = tasks[i];
    t.scan = std::make_unique<Compiler>(io_);
    t.scan->worker_ = true;
    t.ok = t.scan->ScanLines(files[t.file], t.from, t.to, t.lines, t.marks, t.odd);
  });
  std::vector<size_t> marks(files.size(), 0);
  for (const Task& t : tasks) marks[t.file] += t.marks.size();
  for (size_t f = first_file; f < files.size(); ++f) files[f].marks.reserve(files[f].marks.size() + marks[f]);
  for (Task& t : tasks) {
    if (!t.ok) return false;
    SourceFile& f = files[t.file];
    for (SourceMark& m : t.marks) {
      m.line += f.lines;
      m.odd = m.odd != f.odd;
      f.marks.push_back(std::move(m));
    }
    f.lines += t.lines;
    f.odd = f.odd != t.odd;
    for (size_t c = 0; c < 256; ++c) totals.counts[c] += t.scan->Count(c);
    totals.topic_slots = std::max(totals.topic_slots, t.scan->Header.TopicSlots);
    totals.name_size = std::max(totals.name_size, t.scan->Header.NameSize);
  }
  return true;
}

bool Compiler::Pass1InPieces() {
  held_.reset();
  if (runner_ == nullptr) return false;
  std::shared_ptr<HeldSources> held;
  ScanTotals totals;
  try {
    held = std::make_shared<HeldSources>();
    if (!HoldAndScan(*held, totals)) return false;
  } catch (const std::bad_alloc&) {
    return false;  // line by line needs little memory
  }
  for (size_t c = 0; c < 256; ++c) counts_[0][c] += totals.counts[c];
  Header.TopicSlots = std::max(Header.TopicSlots, totals.topic_slots);
  Header.NameSize = std::max(Header.NameSize, totals.name_size);
  ReplayProgress(*held);
  held_ = std::move(held);
  return true;
}

// Pass 1 in pieces up to where it changes the run: the files read and
// scanned, pass 2's order of lines, the counts in `totals`.
bool Compiler::HoldAndScan(HeldSources& held, ScanTotals& totals) {
  held.files.emplace_back();
  if (!ReadWhole(SourceName(InName), held.files[0]) || !ScanFiles(held.files, 0, totals)) return false;
  // The files INCLUDE lines name, each as often as it is named; one that
  // names another is an error.
  const std::vector<SourceMark> main_marks = held.files[0].marks;
  size_t bytes = held.files[0].bytes.size();
  for (const SourceMark& m : main_marks) {
    if (m.kind != SourceMark::Kind::Include) continue;
    held.files.emplace_back();
    if (!ReadWhole(SourceName(IncludePath(held.files[0].name, m.include)), held.files.back())) return false;
    bytes += held.files.back().bytes.size();
    if (bytes > kMaxHeldSource) return false;
  }
  if (!ScanFiles(held.files, 1, totals)) return false;
  for (size_t f = 1; f < held.files.size(); ++f)
    for (const SourceMark& m : held.files[f].marks)
      if (m.kind == SourceMark::Kind::Include) return false;
  // Pass 2 reads an included file after its INCLUDE line.
  const SourceFile& main = held.files[0];
  uint32_t line = 0, from = 0, file = 1;
  bool odd = false;
  for (const SourceMark& m : main.marks) {
    if (m.kind != SourceMark::Kind::Include) continue;
    // The INCLUDE line (which holds no text) ends with the span before the file.
    size_t next = m.offset, start = 0, length = 0;
    NextLine(main.bytes, next, main.bytes.size(), start, length);
    held.order.push_back({0, line, from, uint32_t(next), odd, m.odd});
    const SourceFile& included = held.files[file];
    held.order.push_back({file, 0, 0, uint32_t(included.bytes.size()), false, included.odd});
    ++file;
    line = m.line + 1;
    from = uint32_t(next);
    odd = m.odd;
  }
  held.order.push_back({0, line, from, uint32_t(main.bytes.size()), odd, main.odd});
  return true;
}

// What OpenSource and RunPass write for a pass over the held sources.
void Compiler::ReplayProgress(const HeldSources& held) {
  std::string text;
  // The updates after lines from + 1 .. to.
  auto lines = [&](uint32_t from, uint32_t to) {
    if (!io_.RedrawsInPlace()) return;
    for (uint32_t n = (from / 16 + 1) * 16; n <= to; n += 16) {
      text += UpdateText(n);
      if (text.size() >= kProgressBatch) {
        Out(text);
        text.clear();
      }
    }
  };
  const SourceFile& main = held.files[0];
  text += ShowText(main.name, 0);
  uint32_t at = 0;
  size_t file = 1;
  for (const SourceMark& m : main.marks) {
    if (m.kind != SourceMark::Kind::Include) continue;
    lines(at, m.line + 1);
    at = m.line + 1;
    const SourceFile& included = held.files[file++];
    text += ShowText(included.name, 0);
    lines(0, included.lines);
    text += EndText(included.name, included.lines) + ShowText(main.name, at);
  }
  lines(at, main.lines);
  text += EndText(main.name, main.lines);
  Out(text);
  progress_open_ = false;
}

// A worker for one piece of pass 2, in the state the run is in at the
// start of pass 2 (its tables its own and empty); the caller sets what
// differs at a later piece's first line.
void Compiler::BecomeWorker(const Compiler& owner, bool first_piece) {
  worker_ = true;
  QuietWrap = owner.QuietWrap;
  InName = owner.InName;
  OutName = owner.OutName;
  Header = owner.Header;
  encoder_ = owner.encoder_;
  ClearTables();
  WrapWidth = owner.WrapWidth;
  Wrapping = owner.Wrapping;
  InCrossRef = owner.InCrossRef;
  topic_seen_ = owner.topic_seen_ || !first_piece;
  out_block_ = kHostOutBufferSize;
  next_offset_ = 0;  // the offsets are the piece's own until it is put in place
}

bool Compiler::CodePiece(const HeldSources& held, const PieceRange& piece) {
  for (size_t s = piece.span; s <= piece.end_span && s < held.order.size(); ++s) {
    const SourceSpan& span = held.order[s];
    const SourceFile& f = held.files[span.file];
    size_t pos = s == piece.span ? piece.from : span.from, start = 0, length = 0;
    const size_t to = s == piece.end_span ? piece.to : span.to;
    line_file_ = f.name;
    line_number_ = s == piece.span ? piece.line : span.line;
    while (NextLine(f.bytes, pos, to, start, length)) {
      line_.assign(reinterpret_cast<const char*>(f.bytes.data() + start), length);
      ++line_number_;
      ++lines_read_;
      const ParsedLine p = Parse(line_);
      if (p.comment || p.directive == Directive::Include) continue;  // the included lines are in the order
      if (!Pass2Line(p)) return false;
    }
  }
  return (open_topic_ == 0 || EndTopic()) && FlushOut(true);
}

bool Compiler::Pass2InPieces() {
  if (!held_) return false;
  const std::shared_ptr<HeldSources> held = std::move(held_);
  try {
    if (!CodeInPieces(*held)) return false;
  } catch (const std::bad_alloc&) {
    // Line by line needs little memory; it writes from where the texts start.
    uint32_t pos = 0;
    io_.Seek(out_, int32_t(Header.TextsOffset()), pc::dosapi::SeekFrom::Start, pos);
    return false;
  }
  ReplayProgress(*held);
  return true;
}

// Pass 2 in pieces but for its progress lines; false, having changed
// nothing, when the pass is to run line by line.
bool Compiler::CodeInPieces(const HeldSources& held) {
  struct TopicStart {
    size_t span;
    uint32_t line, offset;
    bool wrapping, in_cross_ref;
    uint16_t topic;
    uint64_t at;  // source bytes before it in pass 2's order
  };
  std::vector<TopicStart> topics;
  std::vector<std::pair<uint32_t, uint32_t>> widths;  // file and byte of each WIDTH before the first topic
  std::vector<size_t> next_mark(held.files.size(), 0);
  auto seen = std::make_unique<std::bitset<65536>>();
  bool wrapping = Wrapping, odd = InCrossRef;
  uint64_t at = 0;
  for (size_t s = 0; s < held.order.size(); ++s) {
    const SourceSpan& span = held.order[s];
    const SourceFile& f = held.files[span.file];
    const bool base = odd != span.odd_first;  // a mark's state is base != its odd
    for (size_t& k = next_mark[span.file]; k < f.marks.size() && f.marks[k].offset < span.to; ++k) {
      const SourceMark& m = f.marks[k];
      switch (m.kind) {
        case SourceMark::Kind::Wrap: wrapping = true; break;
        case SourceMark::Kind::NoWrap: wrapping = false; break;
        case SourceMark::Kind::Width:
          if (!topics.empty() || topic_seen_) return false;  // an error the line-by-line run reports
          widths.emplace_back(span.file, m.offset);
          break;
        case SourceMark::Kind::Topic:
          if (seen->test(m.topic)) return false;  // a duplicate, reported there
          seen->set(m.topic);
          topics.push_back({s, m.line, m.offset, wrapping, base != m.odd, m.topic, at + m.offset - span.from});
          break;
        case SourceMark::Kind::Include: break;  // the included file is the next span
      }
    }
    odd = base != span.odd_last;
    at += span.to - span.from;
  }
  if (topics.empty()) return false;

  // The width every piece but the first starts with.
  uint8_t width = Header.Width;
  if (!widths.empty()) {
    Compiler w(io_);
    w.BecomeWorker(*this, true);
    for (const auto& [file, offset] : widths) {
      const SourceFile& f = held.files[file];
      size_t pos = offset, start = 0, length = 0;
      NextLine(f.bytes, pos, f.bytes.size(), start, length);
      w.line_.assign(reinterpret_cast<const char*>(f.bytes.data() + start), length);
      if (!w.Pass2Line(Parse(w.line_))) return false;
    }
    width = w.Header.Width;
  }

  // Pieces of about `target` source bytes, each but the first from a TOPIC line.
  const uint64_t target = std::max<uint64_t>(min_piece_, at / (kPiecesPerThread * runner_->Width()));
  std::vector<PieceRange> pieces(1);
  pieces[0].wrapping = Wrapping;
  pieces[0].in_cross_ref = InCrossRef;
  for (size_t j = 1; j < topics.size(); ++j) {
    if (topics[j].at - topics[pieces.back().first_topic].at < target) continue;
    PieceRange& last = pieces.back();
    last.bytes = topics[j].at - (pieces.size() == 1 ? 0 : topics[last.first_topic].at);
    last.end_span = topics[j].span;
    last.to = topics[j].offset;
    last.end_topic = j;
    PieceRange next;
    next.span = topics[j].span;
    next.from = topics[j].offset;
    next.line = topics[j].line;
    next.wrapping = topics[j].wrapping;
    next.in_cross_ref = topics[j].in_cross_ref;
    next.first_topic = j;
    pieces.push_back(next);
  }
  pieces.back().bytes = at - (pieces.size() == 1 ? 0 : topics[pieces.back().first_topic].at);
  pieces.back().end_span = held.order.size();
  pieces.back().end_topic = topics.size();

  // Each piece's text is written as soon as it and those before it are
  // coded, by one task at a time (the writer, the only one using io_ then)
  // while the others code on.
  std::vector<std::unique_ptr<Compiler>> workers(pieces.size());
  std::vector<char> ok(pieces.size(), 0), coded(pieces.size(), 0);
  std::mutex writing;
  size_t next_to_write = 0;
  bool writer = false;  // a task is writing
  bool written = true;  // the writer's, read after the run
  // The buffers of pieces written, for pieces coded later: their pages are
  // taken already.
  std::vector<std::vector<uint8_t>> spare;
  auto write = [&](std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const size_t n = std::min(kHostOutBufferSize, bytes.size() - done);
      uint16_t put = 0;
      const auto e = io_.Write(out_, std::span<const uint8_t>(bytes.data() + done, n), put);
      if (e != pc::dosapi::DosError::None || put != n) return false;
      done += n;
    }
    bytes.clear();
    const std::lock_guard<std::mutex> lock(writing);
    spare.push_back(std::move(bytes));
    return true;
  };
  spare.reserve(pieces.size());
  runner_->Run(pieces.size(), [&](size_t k) {
    auto w = std::make_unique<Compiler>(io_);
    {
      const std::lock_guard<std::mutex> lock(writing);
      if (!spare.empty()) {
        w->worker_out_ = std::move(spare.back());
        spare.pop_back();
      }
    }
    w->BecomeWorker(*this, k == 0);
    if (k > 0) {
      w->Header.Width = width;
      w->WrapWidth = width - 4;
    }
    w->Wrapping = pieces[k].wrapping;
    w->InCrossRef = pieces[k].in_cross_ref;
    // Room for a text longer than its source, as texts rich in characters
    // outside the table are; rounded up, so that a spare buffer fits pieces
    // of about the same size.
    constexpr size_t kRoomStep = size_t(1) << 18;
    const size_t room = size_t(pieces[k].bytes + pieces[k].bytes / 4) + kHostOutBufferSize;
    w->worker_out_.reserve((room + kRoomStep - 1) / kRoomStep * kRoomStep);
    const bool piece_ok = w->CodePiece(held, pieces[k]) && !w->worker_warned_;
    {
      const std::lock_guard<std::mutex> lock(writing);
      ok[k] = piece_ok;
      coded[k] = 1;
      workers[k] = std::move(w);
      if (writer) return;  // it takes this piece when its turn comes
      writer = true;
    }
    for (;;) {
      std::vector<uint8_t>* bytes = nullptr;
      bool bytes_ok = false;
      {
        const std::lock_guard<std::mutex> lock(writing);
        if (next_to_write == pieces.size() || !coded[next_to_write]) {
          writer = false;
          return;
        }
        bytes = &workers[next_to_write]->worker_out_;
        bytes_ok = ok[next_to_write] != 0;
        ++next_to_write;
      }
      written = written && bytes_ok && write(*bytes);
    }
  });
  if (!written) {
    // Back to where the texts start, for the line-by-line run.
    uint32_t pos = 0;
    io_.Seek(out_, int32_t(Header.TextsOffset()), pc::dosapi::SeekFrom::Start, pos);
    return false;
  }
  if (workers[0]->Header.Width != width) return false;

  // The tables and the counts, piece by piece.
  uint32_t base = next_offset_;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Compiler& w = *workers[k];
    for (size_t j = pieces[k].first_topic; j < pieces[k].end_topic; ++j) {
      const size_t t = size_t(topics[j].topic) - 1;
      Index[t] = w.Index[t];
      Index[t].TextOffset += base;
      IndexKeys[t] = w.IndexKeys[t];
      std::copy_n(w.Names.begin() + std::ptrdiff_t(t * Header.NameSize), Header.NameSize,
                  Names.begin() + std::ptrdiff_t(t * Header.NameSize));
    }
    if (w.largest_chars_ > largest_chars_) {
      largest_chars_ = w.largest_chars_;
      largest_topic_ = w.largest_topic_;
    }
    if (w.most_refs_ > most_refs_) {
      most_refs_ = w.most_refs_;
      most_refs_topic_ = w.most_refs_topic_;
    }
    largest_in_place_ = std::max(largest_in_place_, w.largest_in_place_);
    lines_read_ += w.lines_read_;
    total_chars_ += w.total_chars_;
    total_bytes_ += w.total_bytes_;
    base += w.next_offset_;
  }
  next_offset_ = base;
  Header.Width = width;
  WrapWidth = width - 4;
  Wrapping = workers.back()->Wrapping;
  InCrossRef = workers.back()->InCrossRef;
  topic_seen_ = true;
  open_topic_ = 0;
  return true;
}

}  // namespace helpc
