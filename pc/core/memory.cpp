/*
 * Moves blocks, strings and key lists between host containers and PC memory. Block calls try
 * Contiguous first and copy in one go; where it gives null they go byte by byte through
 * FarPtr::Plus, so the offset wraps inside the segment. Strings and key lists go element by
 * element throughout.
 */
#include "pc/core/memory.h"

#include <cstdio>
#include <cstring>

namespace pc {

std::string FarPtr::ToString() const {
  char buf[10];
  std::snprintf(buf, sizeof buf, "%04X:%04X", segment, offset);
  return buf;
}

void Memory::ReadBytes(FarPtr p, std::span<uint8_t> out) const {
  if (out.empty()) return;
  if (const uint8_t* at = Contiguous(p, out.size())) {
    std::memcpy(out.data(), at, out.size());
    return;
  }
  // Two bytes at offset FFFFh do not lie in a row (FFFFh > 10000h - 2), so the second comes from
  // offset 0 of the same segment.
  for (size_t i = 0; i < out.size(); ++i) out[i] = Read8(p.Plus(int32_t(i)));
}

void Memory::WriteBytes(FarPtr p, std::span<const uint8_t> in) {
  if (in.empty()) return;
  if (uint8_t* at = Contiguous(p, in.size())) {
    std::memcpy(at, in.data(), in.size());
    return;
  }
  for (size_t i = 0; i < in.size(); ++i) Write8(p.Plus(int32_t(i)), in[i]);
}

std::vector<uint8_t> Memory::ReadBytes(FarPtr p, size_t n) const {
  std::vector<uint8_t> out(n);
  ReadBytes(p, out);
  return out;
}

void Memory::Fill(FarPtr p, size_t n, uint8_t v) {
  if (uint8_t* at = n > 0 ? Contiguous(p, n) : nullptr) {
    std::memset(at, v, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) Write8(p.Plus(int32_t(i)), v);
}

std::string Memory::ReadPString(FarPtr p) const {
  const uint8_t len = Read8(p);
  std::string s(len, '\0');
  for (size_t i = 0; i < len; ++i) s[i] = char(Read8(p.Plus(int32_t(i + 1))));
  return s;
}

void Memory::WritePString(FarPtr p, std::string_view s) {
  // The length byte can hold no more than 255: of 300 characters the first 255 are stored.
  const size_t len = s.size() > 255 ? 255 : s.size();
  Write8(p, uint8_t(len));
  for (size_t i = 0; i < len; ++i) Write8(p.Plus(int32_t(i + 1)), uint8_t(s[i]));
}

std::string Memory::ReadAsciiz(FarPtr p, size_t max_len) const {
  std::string s;
  for (size_t i = 0; i < max_len; ++i) {
    const uint8_t c = Read8(p.Plus(int32_t(i)));
    if (c == 0) break;
    s.push_back(char(c));
  }
  return s;
}

void Memory::WriteAsciiz(FarPtr p, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) Write8(p.Plus(int32_t(i)), uint8_t(s[i]));
  Write8(p.Plus(int32_t(s.size())), 0);
}

// The count word alone sets the length; the closing FFFFh is not checked.
std::vector<KeyCode> Memory::ReadKeyList(FarPtr p) const {
  const uint16_t count = Read16(p);
  std::vector<KeyCode> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = Read16(p.Plus(int32_t(2 + 2 * i)));
  return keys;
}

// Three keys take 10 bytes: the count at +0, keys at +2, +4 and +6, kNoKey at +8.
void Memory::WriteKeyList(FarPtr p, std::span<const KeyCode> keys) {
  Write16(p, uint16_t(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) Write16(p.Plus(int32_t(2 + 2 * i)), keys[i]);
  Write16(p.Plus(int32_t(2 + 2 * keys.size())), kNoKey);
}

}  // namespace pc
