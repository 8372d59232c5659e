#include "pc/program/exe_image.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace pc::dos {

namespace {

constexpr char kBindingMagic[8] = {'D', 'O', 'S', 'P', 'C', 'B', 'N', 'D'};
constexpr size_t kMaxName = 64;
constexpr uint32_t kMaxComBytes = 0xFF00;

uint16_t Word(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

void PutWord(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// push cs; pop ds; mov dx, msg; mov ah, 09h; int 21h; mov ax, 4C01h; int 21h; msg: ... '$'
std::vector<uint8_t> Stub() {
  std::vector<uint8_t> code = {0x0E, 0x1F, 0xBA, 0x00, 0x00, 0xB4, 0x09, 0xCD,
                               0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  PutWord(code, 3, uint16_t(code.size()));
  for (const char* p = kStubMessage; *p; ++p) code.push_back(uint8_t(*p));
  for (uint8_t c : {uint8_t('\r'), uint8_t('\n'), uint8_t('$')}) code.push_back(c);
  return code;
}

}  // namespace

std::optional<std::string> FindBinding(std::span<const uint8_t> file) {
  if (file.size() < sizeof kBindingMagic + 2) return std::nullopt;
  const size_t magic_at = file.size() - sizeof kBindingMagic;
  if (std::memcmp(file.data() + magic_at, kBindingMagic, sizeof kBindingMagic) != 0) return std::nullopt;
  const uint16_t len = Word(file, magic_at - 2);
  if (len == 0 || len > kMaxName || len > magic_at - 2) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(file.data() + magic_at - 2 - len), len);
}

DosError ParseImage(std::span<const uint8_t> file, bool exe_name, LoadImage& out) {
  out = LoadImage{};
  out.binding = FindBinding(file);
  const bool signed_mz = file.size() >= 2 && ((file[0] == 'M' && file[1] == 'Z') ||
                                              (file[0] == 'Z' && file[1] == 'M'));
  if (!signed_mz) {
    if (exe_name || file.size() > kMaxComBytes) return DosError::BadFormat;
    out.module_bytes = uint32_t(file.size());
    return DosError::None;
  }
  if (file.size() < sizeof(ExeHeader)) return DosError::BadFormat;
  out.exe = true;
  const uint16_t last = Word(file, 2), pages = Word(file, 4), relocs = Word(file, 6),
                 header = Word(file, 8), reloc_at = Word(file, 24);
  if (pages == 0 || last >= 512) return DosError::BadFormat;
  const uint32_t image = uint32_t(pages) * 512 - (last ? 512 - last : 0);
  const uint32_t header_bytes = uint32_t(header) * 16;
  if (image > file.size() || header_bytes < sizeof(ExeHeader) || header_bytes > image)
    return DosError::BadFormat;
  if (uint32_t(reloc_at) + uint32_t(relocs) * 4 > file.size()) return DosError::BadFormat;
  out.module_offset = header_bytes;
  out.module_bytes = image - header_bytes;
  for (uint16_t i = 0; i < relocs; ++i) {
    const LoadImage::Reloc e{Word(file, reloc_at + 4u * i), Word(file, reloc_at + 4u * i + 2)};
    // A fix-up outside the load module would patch memory the image does not own.
    if (uint32_t(e.segment) * 16 + e.offset + 2 > out.module_bytes) return DosError::BadFormat;
    out.relocs.push_back(e);
  }
  out.min_extra = Word(file, 10);
  out.max_extra = Word(file, 12);
  out.ss = Word(file, 14);
  out.sp = Word(file, 16);
  out.ip = Word(file, 20);
  out.cs = Word(file, 22);
  return DosError::None;
}

std::vector<uint8_t> BuildExecutable(const ExeSpec& exe) {
  constexpr uint32_t kHeaderBytes = 32;
  std::vector<uint8_t> module = exe.data;
  module.resize((module.size() + 15) & ~size_t(15), 0);
  const uint16_t stub_paragraph = uint16_t(module.size() / 16);
  const std::vector<uint8_t> stub = Stub();
  module.insert(module.end(), stub.begin(), stub.end());
  module.resize((module.size() + 15) & ~size_t(15), 0);
  const uint32_t stub_bytes = uint32_t(module.size()) - stub_paragraph * 16u;
  const uint32_t image = kHeaderBytes + uint32_t(module.size());

  // The whole file at its final size, filled in place: header, load module,
  // the overlay, then the binding record (name, its length, the marker).
  const std::string name = exe.program.substr(0, kMaxName);
  std::vector<uint8_t> out(
      kHeaderBytes + module.size() + exe.overlay.size() + name.size() + 2 + sizeof(kBindingMagic), 0);
  out[0] = 'M';
  out[1] = 'Z';
  PutWord(out, 2, uint16_t(image % 512));
  PutWord(out, 4, uint16_t((image + 511) / 512));
  PutWord(out, 6, 0);
  PutWord(out, 8, kHeaderBytes / 16);
  PutWord(out, 10, uint16_t((exe.stack_bytes + 15) / 16 + exe.extra_paragraphs));
  PutWord(out, 12, 0xFFFF);
  PutWord(out, 14, stub_paragraph);
  PutWord(out, 16, uint16_t(stub_bytes + exe.stack_bytes));
  PutWord(out, 20, 0);
  PutWord(out, 22, stub_paragraph);
  PutWord(out, 24, sizeof(ExeHeader));
  auto at = std::copy(module.begin(), module.end(), out.begin() + kHeaderBytes);
  at = std::copy(exe.overlay.begin(), exe.overlay.end(), at);
  at = std::copy(name.begin(), name.end(), at);
  *at++ = uint8_t(name.size());
  *at++ = uint8_t(name.size() >> 8);
  std::copy(std::begin(kBindingMagic), std::end(kBindingMagic), at);
  return out;
}

bool WriteExecutable(const std::filesystem::path& path, const ExeSpec& exe) {
  const std::vector<uint8_t> bytes = BuildExecutable(exe);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

}  // namespace pc::dos
