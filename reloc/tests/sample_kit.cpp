/*
 * Builds DOS executables by running fasm through the shell, then reads or patches them as raw
 * bytes. The header helpers rest on Word and SetWord and look up the table's place and count in
 * the header on each call, so a change to those words steers the calls after it.
 */
#include "reloc/tests/sample_kit.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc/harness/temp_dir.h"
#include "reloc/quibex.h"

namespace reloc::testing {

bool HaveFasm() { return std::filesystem::exists(RELOC_FASM); }

std::string Head(Build build) {
  std::string s = "\n";
  s.append(Banner(build)).append("\n");
  return s;
}

std::string Fails(std::string_view text) {
  std::string s = "\nQUIBEX failed:  ";
  s.append(text).append("\n");
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test comes first because the subtraction would wrap for a tail longer than s.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

Bytes ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes Assemble(const std::string& source, const std::vector<std::string>& defines) {
  const pc::TempDir temp{"reloc"};
  const std::string dir = temp.path().string();
  const std::string out = dir + "/out.exe";
  std::string cmd = std::string(RELOC_FASM) + " -m 262144";
  for (const std::string& d : defines) cmd += std::string(" -d ") + d;
  cmd += std::string(" ") + std::string(RELOC_SAMPLES_DIR) + "/" + source + " " + out + " > " + dir + "/fasm.log 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    // This marks the test as failed but does not stop it, so a caller that needs the bytes must
    // check for an empty result.
    ADD_FAILURE() << "fasm failed: " << cmd;
    return {};
  }
  // The bytes are read before temp is destroyed at the end of the scope.
  return ReadFile(out);
}

Bytes Segments(int segs, int per, int pad) {
  return Assemble("segments.asm", {std::string("SEGS=") + std::to_string(segs), std::string("PER=") + std::to_string(per),
                                   std::string("PAD=") + std::to_string(pad)});
}

// Low byte first; at() throws when the word reaches past the end.
uint16_t Word(const Bytes& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }

void SetWord(Bytes& b, size_t at, uint16_t value) {
  b.at(at) = uint8_t(value);
  b.at(at + 1) = uint8_t(value >> 8);
}

int32_t ImageOf(const Bytes& exe) {
  const int32_t full = Word(exe, 4) * 512;
  const uint16_t last = Word(exe, 2);
  // The size counts the header too: 3 pages with 100 bytes in the last give 1536 - 512 + 100 =
  // 1124.
  return last == 0 ? full : full - 512 + last;
}

std::vector<RelocEntry> TableOf(const Bytes& exe) {
  std::vector<RelocEntry> t;
  const size_t at = Word(exe, 24);
  for (size_t i = 0; i < Word(exe, 6); ++i) t.push_back({Word(exe, at + 4 * i), Word(exe, at + 4 * i + 2)});
  return t;
}

void SetTable(Bytes& exe, const std::vector<RelocEntry>& entries) {
  const size_t at = Word(exe, 24);
  for (size_t i = 0; i < entries.size(); ++i) {
    SetWord(exe, at + 4 * i, entries[i].offset);
    SetWord(exe, at + 4 * i + 2, entries[i].segment);
  }
}

void MoveTable(Bytes& exe, uint16_t offset) {
  // Taken out first because the fill below wipes the table. Word 24 must then be set before
  // SetTable, which reads it to find where to write.
  const auto t = TableOf(exe);
  const size_t header = size_t(Word(exe, 8)) * 16;
  std::fill(exe.begin() + 28, exe.begin() + long(header), uint8_t(0));
  ASSERT_LE(offset + 4 * t.size(), header);
  SetWord(exe, 24, offset);
  SetTable(exe, t);
}

}  // namespace reloc::testing
