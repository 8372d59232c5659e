// FileApi over files held in memory, for tests of the tools that use it: one
// drive C: with a current directory, names matched without regard to case,
// standard output (and, under host conventions, the reports) collected,
// standard input from a string, console keys from a queue (nullopt when it
// runs dry), a memory budget for the tables, every seek from the current
// position and every write recorded, and one chosen kind of call made to
// fail or to come up short.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dosapi/file_api.h"

namespace pc::dosapi::testing {

class MemFileApi : public FileApi {
 public:
  using Bytes = std::vector<uint8_t>;
  enum class Op { None, Create, Open, Close, Read, Write, Delete, Seek, Rename };

  // Makes the `skip`+1-th call of `op` on file `name` (the source name for
  // Rename; empty: on any file) fail with `error`, and with `every` each
  // such call after it too. When `error` is None, a read or write moves
  // `short_by` fewer bytes than asked instead; any other call, which moves
  // no bytes, fails with AccessDenied (never "succeeds" undone).
  struct Fault {
    Op op = Op::None;
    std::string name;
    int skip = 0;
    DosError error = DosError::AccessDenied;
    uint16_t short_by = 0;
    bool every = false;
    // Every call of `op`, on any file, fails with `error`.
    static Fault Every(Op op, DosError error) { return Fault{op, "", 0, error, 0, true}; }
  };

  std::map<std::string, Bytes> files;  // keys: full upper-case names (C:\DIR\NAME)
  std::string current_dir;             // of C:, without drive and leading backslash
  std::string stdout_text;
  std::string stderr_text;     // reports, when `host`
  std::string stdin_text;      // standard input as a stream
  std::deque<uint8_t> keys;    // console keys
  int key_reads = 0;           // console key reads (pauses)
  int64_t memory_left = -1;    // bytes ClaimMemory grants; -1: no limit
  std::vector<int32_t> seeks;  // offsets of every seek from the current position
  std::vector<size_t> write_sizes;
  bool host = false;  // follows the host tools' conventions
  Fault fault;

  void Put(const std::string& name, Bytes bytes) { files[Key(name)] = std::move(bytes); }
  void Put(const std::string& name, std::string_view text) { files[Key(name)] = Bytes(text.begin(), text.end()); }
  bool Has(const std::string& name) const { return files.count(Key(name)) != 0; }
  // The file's bytes; none when it does not exist.
  Bytes Get(const std::string& name) const;
  int open_handles() const { return int(handles_.size()); }

  // A name completed to C:\<dir>\NAME and upper-cased, as DOS would see it.
  std::string Key(std::string_view name) const;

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
  uint8_t CurrentDrive() override { return 2; }
  DosError Discard(Handle h, std::string_view name) override;
  bool SameFile(std::string_view a, std::string_view b) override { return Has(std::string(a)) && Key(a) == Key(b); }
  void WriteStdout(std::string_view text) override { stdout_text += text; }
  std::optional<uint8_t> ReadKey() override;
  void WriteReport(std::string_view text) override { (host ? stderr_text : stdout_text) += text; }
  std::optional<uint8_t> ReadConsoleKey() override;
  bool ClaimMemory(uint32_t bytes) override;
  bool HostConventions() const override { return host; }

 private:
  struct OpenFile {
    std::string key;
    uint32_t pos = 0;
    bool writable = false;
  };
  // True when this call is one the fault names; counts matching calls.
  bool Hit(Op op, const std::string& key);
  // The error of a hit on a call that moves no bytes.
  DosError Failure() const;

  std::map<Handle, OpenFile> handles_;
  Handle next_ = 5;
  int matched_ = 0;
  size_t stdin_pos_ = 0;
};

}  // namespace pc::dosapi::testing
