#include "reloc/quibex.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <memory>

#include "reloc/command_line.h"
#include "reloc/exe_header.h"
#include "reloc/file_io.h"
#include "reloc/messages.h"
#include "reloc/reloc_block.h"
#include "reloc/reloc_tables.h"

namespace reloc {

using pc::dosapi::DosError;
using pc::dosapi::FileApi;
using pc::dosapi::Handle;
using pc::dosapi::SeekFrom;

std::string_view Banner(Build build) {
  return build == Build::Keep ? "QUIBEX 1.11  Relocation table extraction, keep-list build"
                              : "QUIBEX 1.11  Relocation table extraction, ignore-list build";
}

namespace {

// A file the run has open; closed when the run ends without closing it
// itself, as the program's exit would.
class OpenFile {
 public:
  explicit OpenFile(FileApi& io) : io_(io) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (open_) io_.Close(handle_);
  }
  void Opened(Handle h) {
    handle_ = h;
    open_ = true;
  }
  DosError Close() {
    open_ = false;
    return io_.Close(handle_);
  }
  DosError Discard(std::string_view name) {
    open_ = false;
    return io_.Discard(handle_, name);
  }
  bool open() const { return open_; }
  Handle handle() const { return handle_; }

 private:
  FileApi& io_;
  Handle handle_ = 0;
  bool open_ = false;
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

bool CountsAsNotFound(DosError e) {
  return e == DosError::FileNotFound || e == DosError::PathNotFound || e == DosError::InvalidDrive;
}

// The tables and the buffer, allocated once for the run.
struct Work {
  RelocTables tables;
  std::array<uint8_t, kBufferSize> buffer{};
};

class Run {
 public:
  Run(Build build, FileApi& io) : build_(build), io_(io), in_(io), out_(io) {}

  int Main(const std::vector<std::string>& args) {
    Print({"\n", Banner(build_), "\n"});
    if (const Msg m = Prepare(args); m != Msg::None) return Fail(m);
    if (const Msg m = ReadInput(); m != Msg::None) return Fail(m);
    if (header_.reloc_count == 0) {
      io_.WriteReport("\nNo relocation table entries present, QUIBEX aborted\n");
      return 1;
    }
    Print({"\n", std::to_string(header_.reloc_count), " relocation entries found\n"});
    if (const Msg m = ReadTable(); m != Msg::None) return Fail(m);
    if (const Msg m = Rewrite(); m != Msg::None) return Fail(m);
    if (const Msg m = Replace(); m != Msg::None) return Fail(m);
    return 0;
  }

 private:
  // Writes the pieces as one text.
  void Print(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view p : pieces) text.append(p);
    io_.WriteStdout(text);
  }

  int Fail(Msg m) {
    PrintFailure(io_, build_, int(m));
    if (io_.HostConventions()) Undo();
    return 1;
  }

  // A host tool's failed run leaves the files as they were: the temporary
  // file goes, and an input already renamed to the backup name comes back.
  void Undo() {
    if (out_.open()) {
      out_.Discard(names_.temp);
    } else if (temp_done_) {
      io_.Delete(names_.temp);
    }
    if (input_moved_ && io_.Rename(names_.backup, names_.input) == DosError::None) input_moved_ = false;
  }

  // The name, the segment list and the three names.
  Msg Prepare(const std::vector<std::string>& args) {
    const std::string name = args.empty() ? PromptForName(io_) : args[0];
    if (const Msg m = ParseSegmentList(args, list_); m != Msg::None) return m;
    auto names = FormNames(name, io_.HostConventions());
    if (!names) return Msg::InputOpen;
    names_ = *names;
    // A temporary or backup name equal to the input's would truncate or
    // delete the input before it is safe under another name.
    if (SameName(names_.temp, names_.input)) return Msg::OutputOpen;
    if (SameName(names_.backup, names_.input)) return Msg::BackupDelete;
    return Msg::None;
  }

  // Opens the input, reads and tests its header.
  Msg ReadInput() {
    Handle h = 0;
    if (io_.Open(names_.input, pc::dosapi::OpenMode::Read, h) != DosError::None) return Msg::InputOpen;
    in_.Opened(h);
    std::array<uint8_t, kExeHeaderSize> bytes{};
    uint16_t got = 0;
    if (io_.Read(h, bytes, got) != DosError::None || got != kExeHeaderSize) return Msg::HeaderRead;
    header_ = DecodeHeader(bytes);
    return header_.signature == kExeSignature ? Msg::None : Msg::NotExe;
  }

  // Reads the relocation table and distributes its entries.
  Msg ReadTable() {
    if (header_.reloc_count > kMaxEntries) return Msg::TableTooLarge;
    // A table inside the fixed header is no relocation table; the keep
    // build would write its base table over the header's own words.
    if (header_.reloc_offset < kExeHeaderSize) return Msg::NotExe;
    uint32_t pos = 0;
    if (io_.Seek(in_.handle(), header_.reloc_offset, SeekFrom::Start, pos) != DosError::None) return Msg::Seek;
    const auto table = std::span(work_->buffer).first(size_t(header_.reloc_count) * 4);
    uint16_t got = 0;
    if (io_.Read(in_.handle(), table, got) != DosError::None || got != table.size()) return Msg::InputRead;
    uint16_t full_segment = 0;
    const Msg m = Distribute(build_, list_, table, work_->tables, full_segment);
    if (m == Msg::TooManyInSegment) {
      std::array<char, 32> line{};
      std::snprintf(line.data(), line.size(), "\nError on segment %.04X", unsigned(full_segment));
      io_.WriteReport(line.data());
    }
    if (m != Msg::None) return m;
    Print({std::to_string(work_->tables.copied), " relocation entries copied\n"});
    if (build_ == Build::Keep)
      Print({std::to_string(work_->tables.base_count), " relocation entries in base table\n"});
    return Msg::None;
  }

  // Writes the rewritten executable into the temporary file.
  Msg Rewrite() {
    // Size and header come first, so that a header promising more bytes
    // than the file holds, or a size the page count cannot hold, is refused
    // before the temporary file exists.
    uint32_t file_size = 0;
    if (io_.Seek(in_.handle(), 0, SeekFrom::End, file_size) != DosError::None) return Msg::Seek;
    const int32_t image = ImageSize(header_);
    if (image > int64_t(file_size)) return Msg::InputReadCount;
    // The keep build rewrites the header area: a header longer than the
    // image it belongs to leaves no load module to carry over.
    if (build_ == Build::Keep && image < OldHeaderSize()) return Msg::InputReadCount;
    ExeHeader h = header_;
    if (!NewHeader(image, h)) return Msg::OutputWrite;
    Handle out = 0;
    if (io_.Create(names_.temp, out) != DosError::None) return Msg::OutputOpen;
    out_.Opened(out);
    Msg m = WriteHeader(h);
    if (build_ == Build::Keep) {
      if (m == Msg::None) m = Copy(kExeHeaderSize, int32_t(header_.reloc_offset) - int32_t(kExeHeaderSize));
      if (m == Msg::None) m = WriteBase(h);
      if (m == Msg::None) m = Copy(OldHeaderSize(), image - OldHeaderSize());
    } else {
      if (m == Msg::None) m = Copy(kExeHeaderSize, image - int32_t(kExeHeaderSize));
    }
    if (m == Msg::None) m = WriteBlock(io_, out_.handle(), work_->tables);
    if (m == Msg::None) m = Copy(image, int32_t(file_size) - image);
    return m;
  }

  int32_t OldHeaderSize() const { return int32_t(header_.header_paragraphs) * 16; }

  // The output's header: the size fields for the new size and, in the keep
  // build, the base table's count and the header paragraphs that hold it.
  bool NewHeader(int32_t image, ExeHeader& h) const {
    const RelocTables& t = work_->tables;
    const int32_t appended = AppendedLength(t);
    if (build_ == Build::Ignore) return SetImageSize(h, image + appended);
    const int32_t paragraphs = (int32_t(header_.reloc_offset) + 4 * int32_t(t.base_count) + 15) / 16;
    h.reloc_count = t.base_count;
    h.header_paragraphs = uint16_t(paragraphs);
    return SetImageSize(h, (image - OldHeaderSize()) + 16 * paragraphs + appended);
  }

  Msg WriteHeader(const ExeHeader& h) {
    const auto bytes = EncodeHeader(h);
    uint16_t put = 0;
    if (io_.Write(out_.handle(), bytes, put) != DosError::None || put != bytes.size()) return Msg::OutputWrite;
    return Msg::None;
  }

  // The base table, offset word then segment word per entry, and the zero
  // fill up to the end of the new header `h`.
  Msg WriteBase(const ExeHeader& h) {
    const RelocTables& t = work_->tables;
    auto& b = work_->buffer;
    const size_t table_bytes = 4 * size_t(t.base_count);
    const size_t zero_fill = 16 * size_t(h.header_paragraphs) - header_.reloc_offset - table_bytes;
    for (size_t i = 0; i < t.base_count; ++i) {
      b[4 * i] = uint8_t(t.base[i].offset);
      b[4 * i + 1] = uint8_t(t.base[i].offset >> 8);
      b[4 * i + 2] = uint8_t(t.base[i].segment);
      b[4 * i + 3] = uint8_t(t.base[i].segment >> 8);
    }
    const std::array<uint8_t, 16> zeros{};
    Msg m = WriteCounted(io_, out_.handle(), std::span(b).first(table_bytes));
    if (m == Msg::None) m = WriteCounted(io_, out_.handle(), std::span(zeros).first(zero_fill));
    return m;
  }

  Msg Copy(int32_t start, int32_t length) {
    return CopyRange(io_, in_.handle(), out_.handle(), start, length, work_->buffer);
  }

  // Closes both files, replaces the backup and swaps the names.
  Msg Replace() {
    if (in_.Close() != DosError::None) return Msg::InputClose;
    temp_done_ = true;
    if (out_.Close() != DosError::None) return Msg::OutputClose;
    if (const DosError e = io_.Delete(names_.backup); e != DosError::None && !CountsAsNotFound(e))
      return Msg::BackupDelete;
    if (io_.Rename(names_.input, names_.backup) != DosError::None) return Msg::OldRename;
    input_moved_ = true;
    if (io_.Rename(names_.temp, names_.input) != DosError::None) return Msg::NewRename;
    input_moved_ = false;
    return Msg::None;
  }

  Build build_;
  FileApi& io_;
  SegmentList list_;
  FileNames names_;
  ExeHeader header_{};
  std::unique_ptr<Work> work_ = std::make_unique<Work>();
  OpenFile in_;
  OpenFile out_;
  bool temp_done_ = false;    // the temporary file is written (and being closed)
  bool input_moved_ = false;  // the input has the backup name
};

}  // namespace

int RunQuibex(Build build, FileApi& io, const std::vector<std::string>& args) {
  return Run(build, io).Main(args);
}

}  // namespace reloc
