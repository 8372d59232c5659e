/*
 * Turns the bytes of a macro file into records and records back into bytes, all in memory.
 * ParseMacroFile checks the signature, then has ReadRecord take records from one bounds-checked
 * Reader until the bytes run out or a record is refused. EncodeMacroFile writes the same layout.
 */
#include "keylo/macro_file_format.h"

#include <algorithm>

namespace keylo {

namespace {

// A read that fails leaves both the position and the output value as they were.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  bool Byte(uint8_t& v) {
    // pos_ moves only after this kind of check, so it cannot pass the size and the subtraction
    // cannot wrap.
    if (bytes_.size() - pos_ < 1) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool Word(uint16_t& v) {
    if (bytes_.size() - pos_ < 2) return false;
    v = uint16_t(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// One record at the reader's position, or false with nothing kept.
bool ReadRecord(Reader& in, MacroFileRecord& r) {
  uint16_t n = 0;
  // The count is tested before the resize below, so a damaged one cannot ask for more than 1000
  // keys.
  if (!in.Word(r.trigger) || !in.Word(n) || !MacroFileCountFits(n)) return false;
  r.keys.resize(n);
  for (KeyCode& k : r.keys)
    if (!in.Word(k)) return false;
  uint16_t end = 0;
  uint8_t length = 0;
  if (!in.Word(end) || end != kMacroFileListEnd || !in.Byte(length) || !MacroFileNameFits(length)) return false;
  r.name.resize(length);
  for (char& c : r.name) {
    uint8_t b = 0;
    if (!in.Byte(b)) return false;
    c = char(b);
  }
  return true;
}

void PutWord(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

ParsedMacroFile ParseMacroFile(std::span<const uint8_t> bytes) {
  ParsedMacroFile p;
  if (bytes.size() < kMacroFileSignature.size()) {
    p.status = MacroFileStatus::ShortSignature;
    return p;
  }
  if (!std::equal(kMacroFileSignature.begin(), kMacroFileSignature.end(), bytes.begin())) {
    p.status = MacroFileStatus::BadSignature;
    return p;
  }
  Reader in(bytes.subspan(kMacroFileSignature.size()));
  while (!in.AtEnd()) {
    const size_t start = in.pos();
    MacroFileRecord r;
    if (!ReadRecord(in, r)) {
      p.status = MacroFileStatus::BadRecord;
      // Counted from the start of the file, signature included: a bad first record gives 4 + 0 =
      // 4.
      p.bad_offset = kMacroFileSignature.size() + start;
      return p;
    }
    p.records.push_back(std::move(r));
  }
  return p;
}

std::vector<uint8_t> EncodeMacroFile(const std::vector<MacroFileRecord>& records) {
  std::vector<uint8_t> out(kMacroFileSignature.begin(), kMacroFileSignature.end());
  for (const MacroFileRecord& r : records) {
    PutWord(out, r.trigger);
    PutWord(out, uint16_t(r.keys.size()));
    for (KeyCode k : r.keys) PutWord(out, k);
    PutWord(out, kMacroFileListEnd);
    out.push_back(uint8_t(r.name.size()));
    out.insert(out.end(), r.name.begin(), r.name.end());
  }
  return out;
}

}  // namespace keylo
