// The 1 MiB real-mode address space.
//
// Every access goes through FarPtr or a linear address masked to 20 bits, so
// no guest address can reach host memory outside the array: offsets wrap at
// 64 KiB inside their segment and linear addresses wrap at 1 MiB, as on a PC.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "pc/core/far_ptr.h"

namespace pc {

using KeyCode = uint16_t;
inline constexpr KeyCode kNoKey = 0xFFFF;  // ends key lists, marks free slots

class Memory {
 public:
  Memory() { bytes_.fill(0); }

  uint8_t Read8(uint32_t linear) const { return bytes_[linear & kAddressMask]; }
  void Write8(uint32_t linear, uint8_t v) { bytes_[linear & kAddressMask] = v; }

  uint8_t Read8(FarPtr p) const { return Read8(p.Linear()); }
  void Write8(FarPtr p, uint8_t v) { Write8(p.Linear(), v); }
  // Words and doublewords: one host access when the bytes lie in a row,
  // byte by byte where they wrap.
  uint16_t Read16(FarPtr p) const {
    uint16_t v;
    if (const uint8_t* at = Contiguous(p, sizeof v)) {
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    return uint16_t(Read8(p) | (Read8(p.Plus(1)) << 8));
  }
  void Write16(FarPtr p, uint16_t v) {
    if (uint8_t* at = Contiguous(p, sizeof v)) {
      std::memcpy(at, &v, sizeof v);
      return;
    }
    Write8(p, uint8_t(v));
    Write8(p.Plus(1), uint8_t(v >> 8));
  }
  uint32_t Read32(FarPtr p) const {
    uint32_t v;
    if (const uint8_t* at = Contiguous(p, sizeof v)) {
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    return Read16(p) | (uint32_t(Read16(p.Plus(2))) << 16);
  }
  void Write32(FarPtr p, uint32_t v) {
    if (uint8_t* at = Contiguous(p, sizeof v)) {
      std::memcpy(at, &v, sizeof v);
      return;
    }
    Write16(p, uint16_t(v));
    Write16(p.Plus(2), uint16_t(v >> 16));
  }
  // A far pointer stored as offset word then segment word.
  FarPtr ReadFar(FarPtr p) const { return FarPtr::FromPacked(Read32(p)); }
  void WriteFar(FarPtr p, FarPtr v) { Write32(p, v.Packed()); }

  void ReadBytes(FarPtr p, std::span<uint8_t> out) const;
  void WriteBytes(FarPtr p, std::span<const uint8_t> in);
  std::vector<uint8_t> ReadBytes(FarPtr p, size_t n) const;
  void Fill(FarPtr p, size_t n, uint8_t v);

  // Length-prefixed string: a length byte, then that many characters.
  std::string ReadPString(FarPtr p) const;
  void WritePString(FarPtr p, std::string_view s);  // truncated to 255 characters
  // Zero-terminated string, at most max_len characters read.
  std::string ReadAsciiz(FarPtr p, size_t max_len = 0xFFFF) const;
  void WriteAsciiz(FarPtr p, std::string_view s);

  // KeyList: a 16-bit count, that many key codes, then FFFFh.
  std::vector<KeyCode> ReadKeyList(FarPtr p) const;
  void WriteKeyList(FarPtr p, std::span<const KeyCode> keys);
  static constexpr size_t KeyListBytes(size_t count) { return 2 + 2 * count + 2; }

  // Layout records (structs that mirror PC memory byte for byte).
  template <class T>
  T ReadRecord(FarPtr p) const {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    ReadBytes(p, std::span<uint8_t>(reinterpret_cast<uint8_t*>(&value), sizeof(T)));
    return value;
  }
  template <class T>
  void WriteRecord(FarPtr p, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    WriteBytes(p, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&value), sizeof(T)));
  }

  // The host bytes of [p, p + n) when they lie in a row (the offset does not
  // wrap inside the segment, nor the linear address at 1 MiB), else null:
  // the fast path of multi-byte accesses (words, the stack's frames, records).
  const uint8_t* Contiguous(FarPtr p, size_t n) const {
    const uint32_t linear = p.Linear();
    if (n > 0x10000u || p.offset > 0x10000u - n || linear > kAddressSpace - n) return nullptr;
    return &bytes_[linear];
  }
  uint8_t* Contiguous(FarPtr p, size_t n) {
    return const_cast<uint8_t*>(std::as_const(*this).Contiguous(p, n));
  }

  // Direct view for devices that scan large areas (video memory); the
  // caller keeps linear + size within the address space.
  const uint8_t* Linear(uint32_t linear) const { return &bytes_[linear & kAddressMask]; }
  uint8_t* Linear(uint32_t linear) { return &bytes_[linear & kAddressMask]; }

 private:
  std::array<uint8_t, kAddressSpace> bytes_;
};

static_assert(std::endian::native == std::endian::little,
              "layout records are read by copying bytes; the host must be little-endian");

}  // namespace pc
