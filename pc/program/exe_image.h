// DOS executable images: reading an image for the loader,
// and writing the images of native programs. A native program's image is a
// real MZ file: its load module holds the program's initialised data (at
// offset 0) and, behind it, a real-mode stub that prints one line and exits
// with code 1 under a DOS that cannot run it. Behind the load image, where a
// DOS loader never looks, a binding record names the native program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/abi/dos_errors.h"
#include "pc/abi/exe_header.h"

namespace pc::dos {

using abi::DosError;

using abi::ExeHeader;

// What the loader needs from a file.
struct LoadImage {
  bool exe = false;
  uint32_t module_offset = 0;  // file offset of the load module
  uint32_t module_bytes = 0;
  struct Reloc {
    uint16_t offset, segment;
  };
  std::vector<Reloc> relocs;
  uint16_t min_extra = 0, max_extra = 0xFFFF;
  uint16_t ss = 0, sp = 0, cs = 0, ip = 0;
  std::optional<std::string> binding;  // the native program's name
};

// Reads an image. A file without the MZ signature is a COM image, unless
// its name says EXE. Malformed headers give BadFormat.
DosError ParseImage(std::span<const uint8_t> file, bool exe_name, LoadImage& out);
// The native program named by the binding record at the end of the file.
std::optional<std::string> FindBinding(std::span<const uint8_t> file);

// The stack a native program's image has unless it asks for another.
inline constexpr uint16_t kDefaultStackBytes = 0x0800;

// What the writer needs to know about a native program.
struct ExeSpec {
  std::string program;           // catalog name of the native program
  std::vector<uint8_t> data;     // initialised data: the load module from offset 0
  uint16_t stack_bytes = kDefaultStackBytes; // stack behind the stub
  uint16_t extra_paragraphs = 0; // further memory the program needs at least
  // Bytes behind the load module that the loader does not load (a
  // self-extractor's archive); the binding record follows them.
  std::vector<uint8_t> overlay = {};
};
// The bytes of the executable file.
std::vector<uint8_t> BuildExecutable(const ExeSpec& exe);
bool WriteExecutable(const std::filesystem::path& path, const ExeSpec& exe);
// The one line the stub prints under a DOS without the native program.
inline constexpr char kStubMessage[] = "This program needs the dospc PC.";

}  // namespace pc::dos
