/*
 * Keeps a whole DOS file system in a map from full upper-case names to bytes, so tools can be
 * tested without a disk. Names go through Key before they reach the map, which makes relative,
 * drive-only and full spellings meet at one entry. Open handles hold that key and their own
 * position, not the bytes, so two handles on a file see each other's writes. Calls that can be
 * made to fail ask Hit, which compares them with the single configured fault and counts the
 * matches.
 */
#include "pc/tests/mem_file_api.h"

#include <algorithm>

namespace pc::dosapi::testing {

namespace {

// Changes ASCII letters only; other bytes pass through unchanged, whatever the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

// With current_dir "WORK", "a.txt" and "c:a.txt" both become C:\WORK\A.TXT, while "\a.txt" becomes
// C:\A.TXT. A full key comes back unchanged, so it may be passed in again.
std::string MemFileApi::Key(std::string_view name) const {
  std::string n(name);
  const std::string dir = current_dir.empty() ? "" : current_dir + "\\";
  if (n.size() < 2 || n[1] != ':') {
    n = !n.empty() && n[0] == '\\' ? "C:" + n : "C:\\" + dir + n;
  } else if (n.size() == 2 || n[2] != '\\') {
    n = n.substr(0, 2) + "\\" + dir + n.substr(2);
  }
  return Upper(std::move(n));
}

MemFileApi::Bytes MemFileApi::Get(const std::string& name) const {
  auto it = files.find(Key(name));
  return it == files.end() ? Bytes{} : it->second;
}

// Only calls that match in kind and name advance the count. With skip 2, n is 0 and 1 for the
// calls let through and 2 for the one that fails.
bool MemFileApi::Hit(Op op, const std::string& key) {
  if (fault.op != op || (!fault.name.empty() && Key(fault.name) != key)) return false;
  const int n = matched_++;
  return fault.every ? n >= fault.skip : n == fault.skip;
}

DosError MemFileApi::Failure() const {
  return fault.error == DosError::None ? DosError::AccessDenied : fault.error;
}

DosError MemFileApi::Create(std::string_view name, Handle& h) {
  const std::string key = Key(name);
  // The fault is tested before the map is touched, so a failed create leaves an existing file's
  // contents in place.
  if (Hit(Op::Create, key)) return Failure();
  files[key].clear();
  h = next_++;
  handles_[h] = OpenFile{key, 0, true};
  return DosError::None;
}

DosError MemFileApi::Open(std::string_view name, OpenMode mode, Handle& h) {
  const std::string key = Key(name);
  if (Hit(Op::Open, key)) return Failure();
  if (!files.count(key)) return DosError::FileNotFound;
  h = next_++;
  handles_[h] = OpenFile{key, 0, mode != OpenMode::Read};
  return DosError::None;
}

DosError MemFileApi::Close(Handle h) {
  auto it = handles_.find(h);
  if (it == handles_.end()) return DosError::InvalidHandle;
  // The key is copied because erasing the entry destroys it. The handle goes before the fault is
  // tested, so a failed close still lowers open_handles().
  const std::string key = it->second.key;
  handles_.erase(it);
  return Hit(Op::Close, key) ? Failure() : DosError::None;
}

DosError MemFileApi::Read(Handle h, std::span<uint8_t> buf, uint16_t& got) {
  got = 0;
  auto it = handles_.find(h);
  if (it == handles_.end()) return DosError::InvalidHandle;
  OpenFile& f = it->second;
  const Bytes& data = files[f.key];
  size_t n = f.pos >= data.size() ? 0 : std::min(buf.size(), data.size() - f.pos);
  if (Hit(Op::Read, f.key)) {
    if (fault.error != DosError::None) return fault.error;
    // The inner minimum stops the unsigned count from wrapping below zero: 6 bytes available with
    // short_by 2 gives 4, with short_by 9 gives 0.
    n -= std::min<size_t>(n, fault.short_by);
  }
  std::copy_n(data.begin() + std::ptrdiff_t(f.pos), n, buf.begin());
  f.pos += uint32_t(n);
  got = uint16_t(n);
  return DosError::None;
}

DosError MemFileApi::Write(Handle h, std::span<const uint8_t> buf, uint16_t& put) {
  put = 0;
  auto it = handles_.find(h);
  if (it == handles_.end()) return DosError::InvalidHandle;
  OpenFile& f = it->second;
  if (!f.writable) return DosError::AccessDenied;
  size_t n = buf.size();
  if (Hit(Op::Write, f.key)) {
    if (fault.error != DosError::None) return fault.error;
    n -= std::min<size_t>(n, fault.short_by);
  }
  // Records the size asked for, not the shortened one; calls that returned an error above are not
  // recorded.
  write_sizes.push_back(buf.size());
  Bytes& data = files[f.key];
  // A position beyond the end leaves a gap of zero bytes: size 3, position 5 and 2 bytes to write
  // grow the file to 7.
  if (data.size() < f.pos + n) data.resize(f.pos + n);
  std::copy_n(buf.begin(), n, data.begin() + std::ptrdiff_t(f.pos));
  f.pos += uint32_t(n);
  put = uint16_t(n);
  return DosError::None;
}

DosError MemFileApi::Discard(Handle h, std::string_view name) {
  // The file is erased even when the close fails, and the close's error is what the caller gets.
  const DosError closed = Close(h);
  files.erase(Key(name));
  return closed;
}

DosError MemFileApi::Delete(std::string_view name) {
  const std::string key = Key(name);
  if (Hit(Op::Delete, key)) return Failure();
  return files.erase(key) ? DosError::None : DosError::FileNotFound;
}

DosError MemFileApi::Seek(Handle h, int32_t offset, SeekFrom from, uint32_t& pos) {
  auto it = handles_.find(h);
  if (it == handles_.end()) return DosError::InvalidHandle;
  OpenFile& f = it->second;
  if (Hit(Op::Seek, f.key)) return Failure();
  int64_t base = 0;
  if (from == SeekFrom::Current) {
    base = int64_t(f.pos);
    seeks.push_back(offset);
  } else if (from == SeekFrom::End) {
    base = int64_t(files[f.key].size());
  }
  // The 64-bit sum lets a negative target be seen: position 10 with offset -11 gives -1 and leaves
  // the position alone. Targets past the end are accepted.
  if (base + offset < 0) return DosError::InvalidData;
  f.pos = uint32_t(base + offset);
  pos = f.pos;
  return DosError::None;
}

DosError MemFileApi::GetAttributes(std::string_view name, uint16_t& attr) {
  if (!files.count(Key(name))) return DosError::FileNotFound;
  attr = 0x20;
  return DosError::None;
}

DosError MemFileApi::Rename(std::string_view from, std::string_view to) {
  const std::string src = Key(from), dst = Key(to);
  if (Hit(Op::Rename, src)) return Failure();
  if (!files.count(src)) return DosError::FileNotFound;
  // A taken target is refused, which includes renaming a file to its own name.
  if (files.count(dst)) return DosError::AccessDenied;
  files[dst] = std::move(files[src]);
  files.erase(src);
  return DosError::None;
}

DosError MemFileApi::CurrentDirectory(uint8_t, std::string& dir) {
  dir = current_dir;
  return DosError::None;
}

std::optional<uint8_t> MemFileApi::ReadKey() {
  if (stdin_pos_ >= stdin_text.size()) return std::nullopt;
  return uint8_t(stdin_text[stdin_pos_++]);
}

std::optional<uint8_t> MemFileApi::ReadConsoleKey() {
  ++key_reads;
  if (keys.empty()) return std::nullopt;
  const uint8_t k = keys.front();
  keys.pop_front();
  return k;
}

bool MemFileApi::ClaimMemory(uint32_t bytes) {
  if (memory_left < 0) return true;
  // A refused claim costs nothing, and the budget can reach 0 but not go below it, where it would
  // mean no limit.
  if (bytes > uint64_t(memory_left)) return false;
  memory_left -= int64_t(bytes);
  return true;
}

}  // namespace pc::dosapi::testing
