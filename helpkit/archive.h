// An LZH archive in memory: reading its members one after another, unpacking
// one with its CRC checked, and writing an archive member by member. Every
// length is checked against the bytes at hand before it is used.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "helpkit/member_header.h"

namespace helpkit {

struct Member {
  MemberHeader header;
  size_t data_offset = 0;  // of the packed bytes, within the archive bytes
};

enum class ArchiveStatus {
  Ok,
  HeaderTruncated,   // a header runs past the end of the archive
  DataPastEnd,       // a member's packed bytes run past the end
  BadHeaderChecksum,
  UnknownMethod,
  UnsupportedLevel,
};

const char* StatusText(ArchiveStatus s);

class ArchiveReader {
 public:
  explicit ArchiveReader(std::span<const uint8_t> archive) : bytes_(archive) {}
  // The next member, or false at the end of the archive or on an error
  // (then `status()` says which). A missing closing zero byte is no error.
  bool Next(Member& m);
  ArchiveStatus status() const { return status_; }
  // The method field of the header that failed with UnknownMethod.
  const std::string& method_text() const { return method_text_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  ArchiveStatus status_ = ArchiveStatus::Ok;
  std::string method_text_;
};

enum class UnpackResult { Ok, CrcMismatch, Corrupt };

// Unpacks `m` from `archive`; `out` holds the original bytes on Ok.
UnpackResult Unpack(std::span<const uint8_t> archive, const Member& m, std::vector<uint8_t>& out);

// Where the archive starts in `file`: after the load module when the file is
// an executable (a self-extracting archive), else at 0.
size_t ArchiveStart(std::span<const uint8_t> file);

struct MemberInput {
  std::string name;  // DOS form, backslashes between folders
  std::vector<uint8_t> data;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0x21;  // 1980-01-01
  uint8_t attribute = 0x20;
};

// Appends one member, packed with -lh1- unless that does not make it
// smaller (then stored). False if the name does not fit a header.
bool AddMember(std::vector<uint8_t>& archive, const MemberInput& in);
// Appends the closing zero byte.
void FinishArchive(std::vector<uint8_t>& archive);

}  // namespace helpkit
