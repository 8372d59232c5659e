// The native programs a PC can start, by name. Each PC carries its own
// catalog (in its PcConfig): the loader binds an executable image to the
// catalog entry named in the image's binding record. Each entry also says
// what the program's executable image asks of DOS, so the build writes the
// image from the same declaration.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/program/exe_image.h"

namespace pc::dos {

class NativeProgram;
using ProgramFactory = std::function<std::shared_ptr<NativeProgram>()>;

// Memory the program's image asks for beyond its load module.
struct ImageNeeds {
  uint16_t stack_bytes = kDefaultStackBytes;
  uint16_t extra_paragraphs = 0;  // further memory the program needs at least
  std::vector<uint8_t> data = {};  // initialised data: the load module from offset 0
};

class ProgramCatalog {
 public:
  // Names are compared without regard to case ("keylo" and "KEYLO" are one).
  void Add(std::string name, ProgramFactory factory, ImageNeeds needs = {});
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  const ProgramFactory* Find(std::string_view name) const;
  const ImageNeeds* Needs(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  struct Entry {
    ProgramFactory factory;
    ImageNeeds needs;
  };
  static std::string Key(std::string_view name);
  std::map<std::string, Entry> entries_;
};

// Writes the executable image of the catalog's program `name` (bound to it,
// with the memory it asks for). False when the catalog lacks the program or
// the file cannot be written.
// `overlay` goes between the load module and the binding record.
bool WriteProgramImage(const ProgramCatalog& catalog, std::string_view name,
                       const std::filesystem::path& path, std::vector<uint8_t> overlay = {});

}  // namespace pc::dos
