/*
 * Reads and builds archives of packed members, each a header followed directly by its data.
 * ArchiveStart finds where the archive begins behind a program image, ArchiveReader::Next steps
 * from header to header, and Unpack takes a member's bytes from the same span and checks them
 * against the header's CRC. For writing, AddMember appends one member per call and FinishArchive
 * closes the archive, so it comes after the last member.
 */
#include "helpkit/archive.h"

#include "helpkit/crc16.h"
#include "helpkit/lh1_codec.h"
#include "pc/abi/exe_header.h"

namespace helpkit {

const char* StatusText(ArchiveStatus s) {
  switch (s) {
    case ArchiveStatus::Ok: return "ok";
    case ArchiveStatus::HeaderTruncated: return "member header runs past the end of the archive";
    case ArchiveStatus::DataPastEnd: return "member data runs past the end of the archive";
    case ArchiveStatus::BadHeaderChecksum: return "member header checksum is wrong";
    case ArchiveStatus::UnknownMethod: return "unknown packing method";
    case ArchiveStatus::UnsupportedLevel: return "header level other than 0";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new status lacks a text.
  return "?";
}

// False means either the end or a failure, and status_ tells which. A failure is final: later
// calls return false at once. The member is filled in only on success.
bool ArchiveReader::Next(Member& m) {
  if (status_ != ArchiveStatus::Ok || at_ >= bytes_.size()) return false;
  const ParsedHeader p = ParseMemberHeader(bytes_.subspan(at_));
  switch (p.result) {
    case HeaderResult::End: return false;
    case HeaderResult::Truncated: status_ = ArchiveStatus::HeaderTruncated; return false;
    case HeaderResult::BadChecksum: status_ = ArchiveStatus::BadHeaderChecksum; return false;
    case HeaderResult::UnknownMethod:
      status_ = ArchiveStatus::UnknownMethod;
      method_text_ = p.method_text;
      return false;
    case HeaderResult::UnsupportedLevel: status_ = ArchiveStatus::UnsupportedLevel; return false;
    case HeaderResult::Ok: break;
  }
  const size_t data = at_ + p.length;
  // Compared by subtraction because adding a large packed size to the offset could overflow. This
  // relies on the parsed header length staying within the span.
  if (p.header.packed_size > bytes_.size() - data) {
    status_ = ArchiveStatus::DataPastEnd;
    return false;
  }
  m.header = p.header;
  m.data_offset = data;
  at_ = data + p.header.packed_size;
  return true;
}

UnpackResult Unpack(std::span<const uint8_t> archive, const Member& m, std::vector<uint8_t>& out) {
  // The offset is tested first so that the subtraction cannot wrap. With 100 bytes, offset 90 and
  // packed size 20, only 10 remain and the member is corrupt.
  if (m.data_offset > archive.size() || m.header.packed_size > archive.size() - m.data_offset)
    return UnpackResult::Corrupt;
  const auto packed = archive.subspan(m.data_offset, m.header.packed_size);
  if (m.header.method == Method::Stored) {
    if (m.header.packed_size != m.header.original_size) return UnpackResult::Corrupt;
    out.assign(packed.begin(), packed.end());
  } else if (!DecompressLh1(packed, m.header.original_size, out)) {
    return UnpackResult::Corrupt;
  }
  // The CRC covers the unpacked bytes, as in AddMember. On a mismatch the output still holds them.
  return ComputeCrc16(out) == m.header.crc ? UnpackResult::Ok : UnpackResult::CrcMismatch;
}

size_t ArchiveStart(std::span<const uint8_t> file) {
  if (file.size() < pc::abi::kExeHeaderSize) return 0;
  const pc::abi::ExeHeader h = pc::abi::DecodeExeHeader(file.first<pc::abi::kExeHeaderSize>());
  // The last page is a part of a 512-byte page, so a count of 512 or more is no valid header, and
  // the file is read from offset 0.
  if (h.signature != pc::abi::kExeSignature || h.pages == 0 || h.last_page_bytes >= 512) return 0;
  const size_t end = size_t(pc::abi::ExeImageBytes(h));
  return end <= file.size() ? end : 0;
}

bool AddMember(std::vector<uint8_t>& archive, const MemberInput& in) {
  MemberHeader h;
  h.name = in.name;
  h.original_size = uint32_t(in.data.size());
  h.dos_time = in.dos_time;
  h.dos_date = in.dos_date;
  h.attribute = in.attribute;
  h.crc = ComputeCrc16(in.data);
  std::vector<uint8_t> packed = CompressLh1(in.data);
  // Equal size counts as no gain, so empty input is stored too.
  const bool shrinks = packed.size() < in.data.size();
  h.method = shrinks ? Method::Lh1 : Method::Stored;
  h.packed_size = uint32_t(shrinks ? packed.size() : in.data.size());
  if (!WriteMemberHeader(h, archive)) return false;
  if (shrinks) {
    archive.insert(archive.end(), packed.begin(), packed.end());
  } else {
    archive.insert(archive.end(), in.data.begin(), in.data.end());
  }
  return true;
}

// The zero stands where the next header would begin and marks the end; members added after it
// would not be reached.
void FinishArchive(std::vector<uint8_t>& archive) { archive.push_back(0); }

}  // namespace helpkit
