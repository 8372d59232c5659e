// FileApi over files held in memory, for tests: one drive C: with a current
// directory, names matched without regard to case, standard output
// collected, console keys taken from a queue (nullopt when it runs dry), a
// memory budget for the tables, and every seek and write recorded so tests
// can check how the compiler reads and writes.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "pc/dosapi/file_api.h"
#include "screen/strings.h"

namespace helpc::testing {

using pc::dosapi::DosError;
using pc::dosapi::Handle;

class MemFileApi : public pc::dosapi::FileApi {
 public:
  std::map<std::string, std::vector<uint8_t>> files;  // keys: full upper-case names
  std::string stdout_text;
  std::deque<uint8_t> keys;
  std::string current_dir;  // of C:, without drive and leading backslash
  std::vector<int32_t> seeks;  // offsets of every seek from the current position
  std::vector<size_t> write_sizes;
  bool fail_writes = false;
  bool fail_reads = false;
  bool fail_closes = false;  // every close reports a full disk (the data it held back is lost)
  int64_t memory_left = -1;  // bytes ClaimMemory grants; -1: no limit
  int key_reads = 0;         // console key reads (pauses)
  bool host = false;         // follows the host tools' conventions
  std::string stderr_text;   // reports, when `host`

  void Put(const std::string& name, const std::string& text) { files[Key(name)] = {text.begin(), text.end()}; }
  bool Has(const std::string& name) const { return files.count(Key(name)) != 0; }
  std::vector<uint8_t> Get(const std::string& name) const {
    auto it = files.find(Key(name));
    return it == files.end() ? std::vector<uint8_t>{} : it->second;
  }

  DosError Create(std::string_view name, Handle& h) override {
    files[Key(name)].clear();
    return OpenKey(Key(name), h);
  }
  DosError Open(std::string_view name, pc::dosapi::OpenMode, Handle& h) override {
    if (!files.count(Key(name))) return DosError::FileNotFound;
    return OpenKey(Key(name), h);
  }
  DosError Close(Handle h) override {
    if (!open_.erase(h)) return DosError::InvalidHandle;
    return fail_closes ? DosError::DiskFull : DosError::None;
  }
  DosError Read(Handle h, std::span<uint8_t> buf, uint16_t& got) override {
    got = 0;
    auto it = open_.find(h);
    if (it == open_.end()) return DosError::InvalidHandle;
    if (fail_reads) return DosError::GeneralFailure;
    const std::vector<uint8_t>& f = files[it->second.name];
    const size_t n = std::min<size_t>(buf.size(), f.size() > it->second.pos ? f.size() - it->second.pos : 0);
    std::copy_n(f.begin() + std::ptrdiff_t(it->second.pos), n, buf.begin());
    it->second.pos += n;
    got = uint16_t(n);
    return DosError::None;
  }
  DosError Write(Handle h, std::span<const uint8_t> buf, uint16_t& put) override {
    put = 0;
    auto it = open_.find(h);
    if (it == open_.end()) return DosError::InvalidHandle;
    if (fail_writes) return DosError::WriteProtected;
    write_sizes.push_back(buf.size());
    std::vector<uint8_t>& f = files[it->second.name];
    if (f.size() < it->second.pos + buf.size()) f.resize(it->second.pos + buf.size());
    std::copy(buf.begin(), buf.end(), f.begin() + std::ptrdiff_t(it->second.pos));
    it->second.pos += buf.size();
    put = uint16_t(buf.size());
    return DosError::None;
  }
  DosError Delete(std::string_view name) override { return files.erase(Key(name)) ? DosError::None : DosError::FileNotFound; }
  DosError Seek(Handle h, int32_t offset, pc::dosapi::SeekFrom from, uint32_t& pos) override {
    auto it = open_.find(h);
    if (it == open_.end()) return DosError::InvalidHandle;
    int64_t base = 0;
    if (from == pc::dosapi::SeekFrom::Current) {
      base = int64_t(it->second.pos);
      seeks.push_back(offset);
    } else if (from == pc::dosapi::SeekFrom::End) {
      base = int64_t(files[it->second.name].size());
    }
    if (base + offset < 0) return DosError::InvalidData;
    it->second.pos = size_t(base + offset);
    pos = uint32_t(it->second.pos);
    return DosError::None;
  }
  DosError GetAttributes(std::string_view name, uint16_t& attr) override {
    attr = 0x20;
    return files.count(Key(name)) ? DosError::None : DosError::FileNotFound;
  }
  DosError Rename(std::string_view, std::string_view) override { return DosError::AccessDenied; }
  DosError CurrentDirectory(uint8_t, std::string& dir) override {
    dir = current_dir;
    return DosError::None;
  }
  uint8_t CurrentDrive() override { return 2; }
  DosError Discard(Handle h, std::string_view name) override {
    const DosError closed = Close(h);
    files.erase(Key(name));
    return closed;
  }
  bool SameFile(std::string_view a, std::string_view b) override { return Has(std::string(a)) && Key(a) == Key(b); }
  void WriteStdout(std::string_view text) override { stdout_text += text; }
  void WriteReport(std::string_view text) override { (host ? stderr_text : stdout_text) += text; }
  // Standard input as a stream is not used by the compiler.
  std::optional<uint8_t> ReadKey() override { return std::nullopt; }
  std::optional<uint8_t> ReadConsoleKey() override {
    ++key_reads;
    if (keys.empty()) return std::nullopt;
    const uint8_t k = keys.front();
    keys.pop_front();
    return k;
  }
  bool ClaimMemory(uint32_t bytes) override {
    if (memory_left < 0) return true;
    if (bytes > uint64_t(memory_left)) return false;
    memory_left -= int64_t(bytes);
    return true;
  }
  bool HostConventions() const override { return host; }

  // A name completed to C:\<dir>\NAME and upper-cased, as DOS would see it.
  std::string Key(std::string_view name) const {
    std::string n(name);
    if (n.size() < 2 || n[1] != ':') {
      if (!n.empty() && n[0] == '\\') n = "C:" + n;
      else n = "C:\\" + (current_dir.empty() ? "" : current_dir + "\\") + n;
    } else if (n.size() == 2 || n[2] != '\\') {
      n = n.substr(0, 2) + "\\" + (current_dir.empty() ? "" : current_dir + "\\") + n.substr(2);
    }
    return screen::UpperString(n);
  }

 private:
  struct OpenFile {
    std::string name;
    size_t pos = 0;
  };
  DosError OpenKey(const std::string& key, Handle& h) {
    h = next_++;
    open_[h] = OpenFile{key, 0};
    return DosError::None;
  }
  std::map<Handle, OpenFile> open_;
  Handle next_ = 5;
};

}  // namespace helpc::testing
