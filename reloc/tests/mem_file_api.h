// FileApi over files held in memory, for tests of the tool's logic: names
// are matched without regard to case, standard output is collected, and
// one chosen call can be made to fail or to come up short.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/dosapi/file_api.h"

namespace reloc::testing {

using Bytes = std::vector<uint8_t>;

class MemFileApi : public pc::dosapi::FileApi {
 public:
  enum class Op { None, Create, Open, Close, Read, Write, Delete, Seek, Rename };

  // Makes the `skip`+1-th call of `op` on file `name` (the source name for
  // Rename) fail with `error`, or, when `error` is None, move `short_by`
  // fewer bytes than asked. A call that moves no bytes cannot come up short:
  // with no error it fails with AccessDenied (never "succeeds" undone).
  struct Fault {
    Op op = Op::None;
    std::string name;
    int skip = 0;
    pc::dosapi::DosError error = pc::dosapi::DosError::AccessDenied;
    uint16_t short_by = 0;
  };

  std::map<std::string, Bytes> files;  // by upper-case name
  std::string stdout_text;
  std::string stdin_text;
  std::string stderr_text;  // reports, when `host`
  bool host = false;        // follows the host tools' conventions
  Fault fault;

  void Put(const std::string& name, Bytes bytes) { files[Key(name)] = std::move(bytes); }
  bool Has(const std::string& name) const { return files.count(Key(name)) != 0; }
  const Bytes& Get(const std::string& name) const { return files.at(Key(name)); }
  int open_handles() const { return int(handles_.size()); }

  pc::dosapi::DosError Create(std::string_view name, pc::dosapi::Handle& h) override;
  pc::dosapi::DosError Open(std::string_view name, pc::dosapi::OpenMode mode, pc::dosapi::Handle& h) override;
  pc::dosapi::DosError Close(pc::dosapi::Handle h) override;
  pc::dosapi::DosError Read(pc::dosapi::Handle h, std::span<uint8_t> buf, uint16_t& got) override;
  pc::dosapi::DosError Write(pc::dosapi::Handle h, std::span<const uint8_t> buf, uint16_t& put) override;
  pc::dosapi::DosError Delete(std::string_view name) override;
  pc::dosapi::DosError Seek(pc::dosapi::Handle h, int32_t offset, pc::dosapi::SeekFrom from,
                            uint32_t& pos) override;
  pc::dosapi::DosError GetAttributes(std::string_view name, uint16_t& attr) override;
  pc::dosapi::DosError Rename(std::string_view from, std::string_view to) override;
  pc::dosapi::DosError CurrentDirectory(uint8_t drive, std::string& dir) override;
  uint8_t CurrentDrive() override { return 2; }
  pc::dosapi::DosError Discard(pc::dosapi::Handle h, std::string_view name) override;
  bool SameFile(std::string_view a, std::string_view b) override { return Has(std::string(a)) && Key(a) == Key(b); }
  void WriteStdout(std::string_view text) override { stdout_text += text; }
  std::optional<uint8_t> ReadKey() override;
  void WriteReport(std::string_view text) override { (host ? stderr_text : stdout_text) += text; }
  std::optional<uint8_t> ReadConsoleKey() override { return ReadKey(); }
  bool ClaimMemory(uint32_t) override { return true; }
  bool HostConventions() const override { return host; }

 private:
  struct OpenFile {
    std::string key;
    uint32_t pos = 0;
    bool writable = false;
  };
  static std::string Key(std::string_view name);
  // True when this call is the one the fault names; counts matching calls.
  bool Hit(Op op, const std::string& key);
  // The error of a hit on a call that moves no bytes.
  pc::dosapi::DosError Failure() const;

  std::map<pc::dosapi::Handle, OpenFile> handles_;
  pc::dosapi::Handle next_ = 5;
  int matched_ = 0;
  size_t stdin_pos_ = 0;
};

}  // namespace reloc::testing
