// A level-0 member header of an LZH archive, laid out as
//   0  header size (bytes from offset 2 to the end of the header)
//   1  checksum (sum of those bytes, modulo 256)
//   2  method, five characters ("-lh0-" stored, "-lh1-" packed)
//   7  packed size, 11 original size (32 bits each)
//   15 DOS time, 17 DOS date, 19 attribute, 20 level (0)
//   21 name length, 22 name, then the CRC-16 of the original bytes
// and possibly extension bytes up to the header size, which a reader skips.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace helpkit {

enum class Method { Stored, Lh1 };

struct MemberHeader {
  Method method = Method::Stored;
  uint32_t packed_size = 0;
  uint32_t original_size = 0;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint8_t attribute = 0x20;
  std::string name;  // as stored: DOS separators are backslashes
  uint16_t crc = 0;
};

enum class HeaderResult {
  Ok,
  End,              // the archive's closing zero byte (or no bytes at all)
  Truncated,        // the header runs past the end of the data
  BadChecksum,
  UnknownMethod,
  UnsupportedLevel,
};

struct ParsedHeader {
  HeaderResult result = HeaderResult::End;
  MemberHeader header;
  size_t length = 0;  // header bytes, including the two size/checksum bytes
  std::string method_text;
};

// Reads the header at the start of `bytes`.
ParsedHeader ParseMemberHeader(std::span<const uint8_t> bytes);

// Appends the header bytes; names longer than 233 characters do not fit a
// level-0 header and are refused (false).
bool WriteMemberHeader(const MemberHeader& h, std::vector<uint8_t>& out);

const char* MethodText(Method m);

}  // namespace helpkit
