// The native programs a PC can start, by name. Each PC carries its own
// catalog (in its PcConfig): the loader binds an executable image to the
// catalog entry named in the image's binding record.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

class NativeProgram;
using ProgramFactory = std::function<std::shared_ptr<NativeProgram>()>;

class ProgramCatalog {
 public:
  // Names are compared without regard to case ("keylo" and "KEYLO" are one).
  void Add(std::string name, ProgramFactory factory);
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  const ProgramFactory* Find(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  static std::string Key(std::string_view name);
  std::map<std::string, ProgramFactory> factories_;
};

}  // namespace pc::dos
