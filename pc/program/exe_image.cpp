/*
 * Converts between executable files and what the loader and the program writer work with.
 * ParseImage checks header and fix-ups against the real file size and picks up the binding through
 * FindBinding. BuildExecutable writes header, data, stub, overlay and binding record in that
 * order, because FindBinding locates the record backwards from the end of the file. Both sides
 * depend on the same marker, length word and kMaxName, so the record's layout must change in both
 * together.
 */
#include "pc/program/exe_image.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "pc/abi/little_endian.h"

namespace pc::dos {

namespace {

constexpr char kBindingMagic[8] = {'D', 'O', 'S', 'P', 'C', 'B', 'N', 'D'};
constexpr size_t kMaxName = 64;
// A COM image shares one 64 KB segment with the 256-byte PSP in front of it, which leaves 0xFF00
// bytes.
constexpr uint32_t kMaxComBytes = 0xFF00;

using abi::Get16;
using abi::Put16;

// push cs; pop ds; mov dx, msg; mov ah, 09h; int 21h; mov ax, 4C01h; int 21h; msg: ... '$'
std::vector<uint8_t> Stub() {
  std::vector<uint8_t> code = {0x0E, 0x1F, 0xBA, 0x00, 0x00, 0xB4, 0x09, 0xCD,
                               0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  // The message starts right behind the 14 code bytes, so 14 is patched into the operand of mov
  // dx. That offset is right only because the program starts with CS at the stub's own paragraph
  // and IP 0.
  Put16(code, 3, uint16_t(code.size()));
  for (const char* p = kStubMessage; *p; ++p) code.push_back(uint8_t(*p));
  // Function 09h prints up to '$', so the message itself must not contain one.
  for (uint8_t c : {uint8_t('\r'), uint8_t('\n'), uint8_t('$')}) code.push_back(c);
  return code;
}

}  // namespace

// In a 100-byte file with a 5-byte name, the marker is at 92, the length word at 90 and the name
// at 85.
std::optional<std::string> FindBinding(std::span<const uint8_t> file) {
  if (file.size() < sizeof kBindingMagic + 2) return std::nullopt;
  const size_t magic_at = file.size() - sizeof kBindingMagic;
  if (std::memcmp(file.data() + magic_at, kBindingMagic, sizeof kBindingMagic) != 0) return std::nullopt;
  const uint16_t len = Get16(file, magic_at - 2);
  // The last test keeps the name from starting before the first byte of the file.
  if (len == 0 || len > kMaxName || len > magic_at - 2) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(file.data() + magic_at - 2 - len), len);
}

// After BadFormat, `out` may be partly filled; its fields are meaningful only with DosError::None.
DosError ParseImage(std::span<const uint8_t> file, bool exe_name, LoadImage& out) {
  out = LoadImage{};
  out.binding = FindBinding(file);
  const bool signed_mz = file.size() >= 2 && ((file[0] == 'M' && file[1] == 'Z') ||
                                              (file[0] == 'Z' && file[1] == 'M'));
  if (!signed_mz) {
    if (exe_name || file.size() > kMaxComBytes) return DosError::BadFormat;
    // A COM image is loaded whole from offset 0, so a binding record at its end counts as module
    // bytes.
    out.module_bytes = uint32_t(file.size());
    return DosError::None;
  }
  if (file.size() < sizeof(ExeHeader)) return DosError::BadFormat;
  out.exe = true;
  const ExeHeader h = abi::DecodeExeHeader(file.first<abi::kExeHeaderSize>());
  const uint16_t last = h.last_page_bytes, relocs = h.reloc_count, reloc_at = h.reloc_offset;
  // The page count includes a partial last page, and 0 bytes in the last page means it is full: 3
  // pages with 100 make 1124 bytes.
  if (h.pages == 0 || last >= 512) return DosError::BadFormat;
  const uint32_t image = uint32_t(abi::ExeImageBytes(h));
  const uint32_t header_bytes = uint32_t(h.header_paragraphs) * 16;
  // The image may be shorter than the file, since an overlay and the binding record can follow it.
  // Header bytes above the image size would make the subtraction below wrap.
  if (image > file.size() || header_bytes < sizeof(ExeHeader) || header_bytes > image)
    return DosError::BadFormat;
  // Checking the whole table once, in 32 bits, keeps the reads in the loop inside the file.
  if (uint32_t(reloc_at) + uint32_t(relocs) * 4 > file.size()) return DosError::BadFormat;
  out.module_offset = header_bytes;
  out.module_bytes = image - header_bytes;
  for (uint16_t i = 0; i < relocs; ++i) {
    const LoadImage::Reloc e{Get16(file, reloc_at + 4u * i), Get16(file, reloc_at + 4u * i + 2)};
    // A fix-up outside the load module would patch memory the image does not own.
    if (uint32_t(e.segment) * 16 + e.offset + 2 > out.module_bytes) return DosError::BadFormat;
    out.relocs.push_back(e);
  }
  out.min_extra = h.min_extra;
  out.max_extra = h.max_extra;
  out.ss = h.initial_ss;
  out.sp = h.initial_sp;
  out.ip = h.initial_ip;
  out.cs = h.initial_cs;
  return DosError::None;
}

std::vector<uint8_t> BuildExecutable(const ExeSpec& exe) {
  constexpr uint32_t kHeaderBytes = 32;
  std::vector<uint8_t> module = exe.data;
  // Padding to a paragraph lets a segment value address the stub: 20 data bytes grow to 32, and
  // the stub starts at paragraph 2.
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
  // The copies below do not check bounds, so this sum must cover each part they write.
  std::vector<uint8_t> out(
      kHeaderBytes + module.size() + exe.overlay.size() + name.size() + 2 + sizeof(kBindingMagic), 0);
  ExeHeader h{};
  h.signature = abi::kExeSignature;
  // The size covers header and module only, which keeps the overlay and binding record out of what
  // DOS loads.
  abi::SetExeImageBytes(h, int32_t(image));
  h.header_paragraphs = kHeaderBytes / 16;
  // The stack is not stored in the file, so the image must ask for it as extra memory: 2048 bytes
  // are 128 paragraphs.
  h.min_extra = uint16_t((exe.stack_bytes + 15) / 16 + exe.extra_paragraphs);
  h.max_extra = 0xFFFF;
  h.initial_ss = stub_paragraph;
  // SS equals the stub's paragraph, so SP has to clear the stub first: 64 stub bytes and a
  // 2048-byte stack give 2112.
  h.initial_sp = uint16_t(stub_bytes + exe.stack_bytes);
  h.initial_cs = stub_paragraph;
  h.reloc_offset = sizeof(ExeHeader);
  const auto header = abi::EncodeExeHeader(h);
  std::copy(header.begin(), header.end(), out.begin());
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
