/*
 * Keeps files as byte vectors under upper-cased names and serves the DOS file calls from them.
 * Create and Open put a name and a position into the handle table; calls that take a handle look
 * it up there and reach the bytes through that name. Calls that a fault can strike ask Hit once
 * they have the key, and its count of matches runs on for the life of the object.
 */
#include "reloc/tests/mem_file_api.h"

#include <algorithm>

namespace reloc::testing {

using pc::dosapi::DosError;
using pc::dosapi::Handle;

// Only a to z change; dots and path parts stay, so A.EXE and .\A.EXE are different files.
std::string MemFileApi::Key(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return k;
}

bool MemFileApi::Hit(Op op, const std::string& key) {
  if (fault.op != op || Key(fault.name) != key) return false;
  // The counter moves on after the comparison, so the fault strikes once: with skip 2 the matching
  // calls see 0, 1 and 2, and just the third is hit.
  return matched_++ == fault.skip;
}

DosError MemFileApi::Failure() const {
  return fault.error == DosError::None ? DosError::AccessDenied : fault.error;
}

DosError MemFileApi::Create(std::string_view name, Handle& h) {
  const std::string key = Key(name);
  // Asked before clear(), so a Create made to fail leaves an existing file's bytes alone.
  if (Hit(Op::Create, key)) return Failure();
  files[key].clear();
  h = next_++;
  handles_[h] = OpenFile{key, 0, true};
  return DosError::None;
}

DosError MemFileApi::Open(std::string_view name, pc::dosapi::OpenMode mode, Handle& h) {
  const std::string key = Key(name);
  if (Hit(Op::Open, key)) return Failure();
  if (!files.count(key)) return DosError::FileNotFound;
  h = next_++;
  handles_[h] = OpenFile{key, 0, mode != pc::dosapi::OpenMode::Read};
  return DosError::None;
}

DosError MemFileApi::Close(Handle h) {
  auto it = handles_.find(h);
  if (it == handles_.end()) return DosError::InvalidHandle;
  const std::string key = it->second.key;
  // The handle is given up before the fault is asked, so a Close that reports an error still
  // lowers open_handles().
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
    // Clamped so that n cannot wrap: with short_by 3, 10 bytes become 7 and 2 become 0.
    n -= std::min<size_t>(n, fault.short_by);
  }
  std::copy_n(data.begin() + f.pos, n, buf.begin());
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
  Bytes& data = files[f.key];
  // After a Seek past the end the gap fills with zeros: size 4, position 10 and 3 bytes give size
  // 13.
  if (data.size() < f.pos + n) data.resize(f.pos + n);
  std::copy_n(buf.begin(), n, data.begin() + f.pos);
  f.pos += uint32_t(n);
  put = uint16_t(n);
  return DosError::None;
}

DosError MemFileApi::Discard(Handle h, std::string_view name) {
  const DosError closed = Close(h);
  // Erased whatever Close returned, and not through Delete, so a Delete fault does not strike
  // here.
  files.erase(Key(name));
  return closed;
}

DosError MemFileApi::Delete(std::string_view name) {
  const std::string key = Key(name);
  if (Hit(Op::Delete, key)) return Failure();
  return files.erase(key) ? DosError::None : DosError::FileNotFound;
}

DosError MemFileApi::Seek(Handle h, int32_t offset, pc::dosapi::SeekFrom from, uint32_t& pos) {
  auto it = handles_.find(h);
  if (it == handles_.end()) return DosError::InvalidHandle;
  OpenFile& f = it->second;
  if (Hit(Op::Seek, f.key)) return Failure();
  // Signed 64-bit, so a negative offset counts back: -10 from the end of 100 bytes gives 90.
  const int64_t base = from == pc::dosapi::SeekFrom::Start ? 0
                       : from == pc::dosapi::SeekFrom::Current ? int64_t(f.pos)
                                                               : int64_t(files[f.key].size());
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
  // An existing target is refused, so a caller must delete an old backup first.
  if (files.count(dst)) return DosError::AccessDenied;
  files[dst] = std::move(files[src]);
  files.erase(src);
  return DosError::None;
}

DosError MemFileApi::CurrentDirectory(uint8_t, std::string& dir) {
  dir.clear();
  return DosError::None;
}

std::optional<uint8_t> MemFileApi::ReadKey() {
  if (stdin_pos_ >= stdin_text.size()) return std::nullopt;
  return uint8_t(stdin_text[stdin_pos_++]);
}

}  // namespace reloc::testing
