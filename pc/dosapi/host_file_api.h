// FileApi on the host's own files, for the host command-line tools. The
// user's paths are trusted as with any compiler: relative or absolute, with
// "..", and "\" read as "/" so that DOS-style names in a help source work.
// A name that does not exist as written is looked up folder by folder
// without regard to case, so HELPDEMO.HLP is found as helpdemo.hlp.
//
// A created file is a new temporary file beside its final name, made with
// O_CREAT | O_EXCL | O_NOFOLLOW, so no link is ever followed on create. It
// takes its final name when it is closed, by rename, or over an existing
// file by exchanging the two names and removing the old one (a link of that
// name is replaced, never written through); discarded or never closed, it
// is removed and an earlier file of that name stays as it was. Every write and
// close error reaches the program as a DOS error.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pc/dosapi/file_api.h"

namespace pc::dosapi {

class HostFileApi : public FileApi {
 public:
  HostFileApi(std::FILE* in = stdin, std::FILE* out = stdout, std::FILE* err = stderr)
      : in_(in), out_(out), err_(err) {}
  ~HostFileApi() override;
  HostFileApi(const HostFileApi&) = delete;
  HostFileApi& operator=(const HostFileApi&) = delete;

  // The host path a name stands for: as written when that exists, else with
  // each folder and the file matched without regard to case where one
  // matches.
  static std::string FindPath(std::string_view name);

  DosError Create(std::string_view name, Handle& h) override;
  DosError Open(std::string_view name, OpenMode mode, Handle& h) override;
  DosError Close(Handle h) override;
  DosError Read(Handle h, std::span<uint8_t> buf, uint16_t& got) override;
  DosError Write(Handle h, std::span<const uint8_t> buf, uint16_t& put) override;
  DosError Delete(std::string_view name) override;
  DosError Seek(Handle h, int32_t offset, SeekFrom from, uint32_t& pos) override;
  DosError GetAttributes(std::string_view name, uint16_t& attr) override;
  DosError Rename(std::string_view from, std::string_view to) override;
  DosError CurrentDirectory(uint8_t drive, std::string& dir) override;
  uint8_t CurrentDrive() override { return 2; }  // C:, for programs that ask
  DosError Discard(Handle h, std::string_view name) override;
  bool SameFile(std::string_view a, std::string_view b) override;
  // Console text with LF line ends (carriage returns before a line end go).
  void WriteStdout(std::string_view text) override;
  void WriteReport(std::string_view text) override;
  std::optional<uint8_t> ReadKey() override;
  // On a terminal: one key, read without echo and without Enter; a function
  // key's sequence gives 00h, Ctrl+C counts as Esc. Otherwise nullopt.
  std::optional<uint8_t> ReadConsoleKey() override;
  bool RedrawsInPlace() override { return Interactive(out_); }
  bool ClaimMemory(uint32_t) override { return true; }
  bool HostConventions() const override { return true; }
  // Writes to files created from now on gather into blocks that end at
  // whole megabytes of the file before they reach it: a few large writes
  // instead of many small ones, which the file system takes in large pages.
  // A write error then reaches the program at a later write, or at the seek,
  // read or close of that file, with nothing of the gathered bytes counted
  // as written; for a program that gives up its output on any write error.
  void GatherWrites() { gather_ = true; }

 private:
  struct File {
    int fd = -1;
    std::string final_path;  // created files: the name they take on close
    std::string temp_path;   // created files: where they are written
    // Files opened for reading are read ahead in large pieces; `ahead`
    // holds bytes read from fd but not yet given out, from `ahead_pos`.
    bool read_only = false;
    std::vector<uint8_t> ahead;
    size_t ahead_pos = 0;
    // Created files under GatherWrites: bytes written but not yet passed
    // on, to go at file offset `gathered_at` (where fd stands).
    bool gather = false;
    std::vector<uint8_t> gathered;
    uint64_t gathered_at = 0;
  };
  // Passes on the gathered bytes up to file offset `upto` (all of them for
  // the largest offset); false with errno set when a write fails.
  static bool PassOn(File& f, uint64_t upto = ~uint64_t{0});
  // Console text goes out through stdio's buffer, flushed at once only on a
  // terminal; the other stream is flushed before it, so text written to both
  // keeps its order.
  void WriteText(std::FILE* f, std::string_view text);
  bool Interactive(std::FILE* f);
  // FindPath, remembering what each name was found as: a file renamed away
  // and back (the relocation tool's input) gets its own name again.
  std::string Resolve(std::string_view name);

  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
  std::map<Handle, File> files_;
  Handle next_ = 5;  // 0-4 are the standard handles
  unsigned next_temp_ = 0;  // numbers temporary file names
  bool gather_ = false;     // see GatherWrites
  std::map<std::string, std::string> found_;  // upper-cased name -> host path found for it
  int out_tty_ = -1, err_tty_ = -1;           // whether out_ and err_ are terminals; -1: not asked yet
  bool out_unflushed_ = false, err_unflushed_ = false;  // text WriteText left in their buffers
};

}  // namespace pc::dosapi
