/*
 * Keeps program factories in an ordered map under upper-cased names; Add and Find both go through
 * Key, so adding "keylo" after "KEYLO" replaces the first factory.
 */
#include "pc/dos/program_catalog.h"

#include <cctype>

namespace pc::dos {

std::string ProgramCatalog::Key(std::string_view name) {
  std::string k(name);
  for (char& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

void ProgramCatalog::Add(std::string name, ProgramFactory factory) {
  factories_[Key(name)] = std::move(factory);
}

// The pointer leads into the map, which keeps ownership.
const ProgramFactory* ProgramCatalog::Find(std::string_view name) const {
  auto it = factories_.find(Key(name));
  return it == factories_.end() ? nullptr : &it->second;
}

std::vector<std::string> ProgramCatalog::Names() const {
  std::vector<std::string> out;
  for (const auto& [k, f] : factories_) out.push_back(k);
  return out;
}

}  // namespace pc::dos
