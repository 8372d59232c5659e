/*
 * Converts between a header's bytes and a MemberHeader, in both directions. Parsing checks the
 * size first, then the checksum, the level, the name length and the method, and the first check
 * that fails ends it with its own result. In that order each field is read only from bytes already
 * known to be there.
 */
#include "helpkit/member_header.h"

#include <cstring>

#include "pc/abi/little_endian.h"

namespace helpkit {
namespace {

using pc::abi::Get16;
using pc::abi::Get32;
void Put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, uint16_t(v));
  Put16(o, uint16_t(v >> 16));
}

constexpr size_t kFixedPart = 22;  // through the name length byte
// The size byte holds at most 255 and counts 20 fixed bytes, the name and the 2-byte CRC: 255 - 20
// - 2 = 233.
constexpr size_t kMaxName = 255 - (kFixedPart - 2) - 2;

}  // namespace

const char* MethodText(Method m) { return m == Method::Lh1 ? "-lh1-" : "-lh0-"; }

ParsedHeader ParseMemberHeader(std::span<const uint8_t> bytes) {
  ParsedHeader p;
  if (bytes.empty() || bytes[0] == 0) return p;  // End
  const size_t size = bytes[0];
  // The size byte counts neither itself nor the checksum: with a five-letter name it is 20 + 5 + 2
  // = 27, and the header takes 29 bytes.
  p.length = size + 2;
  if (bytes.size() < p.length || p.length < kFixedPart + 2) {
    p.result = HeaderResult::Truncated;
    return p;
  }
  uint8_t sum = 0;
  for (size_t i = 2; i < p.length; ++i) sum = uint8_t(sum + bytes[i]);
  if (sum != bytes[1]) {
    p.result = HeaderResult::BadChecksum;
    return p;
  }
  // Taken before the level and method checks, so a caller can still show the text of a method that
  // is refused.
  p.method_text.assign(reinterpret_cast<const char*>(bytes.data() + 2), 5);
  if (bytes[20] != 0) {
    p.result = HeaderResult::UnsupportedLevel;
    return p;
  }
  MemberHeader& h = p.header;
  h.packed_size = Get32(bytes, 7);
  h.original_size = Get32(bytes, 11);
  h.dos_time = Get16(bytes, 15);
  h.dos_date = Get16(bytes, 17);
  h.attribute = bytes[19];
  const size_t name_len = bytes[21];
  // The name and the CRC must lie inside the header.
  if (kFixedPart + name_len + 2 > p.length) {
    p.result = HeaderResult::Truncated;
    return p;
  }
  h.name.assign(reinterpret_cast<const char*>(bytes.data() + kFixedPart), name_len);
  h.crc = Get16(bytes, kFixedPart + name_len);
  if (p.method_text == "-lh0-") {
    h.method = Method::Stored;
  } else if (p.method_text == "-lh1-") {
    h.method = Method::Lh1;
  } else {
    p.result = HeaderResult::UnknownMethod;
    return p;
  }
  p.result = HeaderResult::Ok;
  return p;
}

bool WriteMemberHeader(const MemberHeader& h, std::vector<uint8_t>& out) {
  if (h.name.size() > kMaxName) return false;
  // The archive may already hold earlier members, so the checksum is summed and patched relative
  // to this start.
  const size_t start = out.size();
  out.push_back(uint8_t(kFixedPart - 2 + h.name.size() + 2));
  out.push_back(0);  // checksum, filled in below
  const char* m = MethodText(h.method);
  out.insert(out.end(), m, m + 5);
  Put32(out, h.packed_size);
  Put32(out, h.original_size);
  Put16(out, h.dos_time);
  Put16(out, h.dos_date);
  out.push_back(h.attribute);
  out.push_back(0);  // level
  out.push_back(uint8_t(h.name.size()));
  out.insert(out.end(), h.name.begin(), h.name.end());
  Put16(out, h.crc);
  uint8_t sum = 0;
  for (size_t i = start + 2; i < out.size(); ++i) sum = uint8_t(sum + out[i]);
  out[start + 1] = sum;
  return true;
}

}  // namespace helpkit
