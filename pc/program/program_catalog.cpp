/*
 * Holds the native programs by name and writes a program's executable from its entry. Add, Find
 * and Needs all pass the name through Key, so case does not matter, and Names gives the upper-case
 * forms in sorted order.
 */
#include "pc/program/program_catalog.h"

#include <cctype>
#include <utility>

namespace pc::dos {

std::string ProgramCatalog::Key(std::string_view name) {
  std::string k(name);
  // toupper is undefined for negative values, which a plain char can hold.
  for (char& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

void ProgramCatalog::Add(std::string name, ProgramFactory factory, ImageNeeds needs) {
  // Adding a name again replaces its entry, and pointers from Find or Needs then see the new
  // contents.
  entries_[Key(name)] = Entry{std::move(factory), needs};
}

const ProgramFactory* ProgramCatalog::Find(std::string_view name) const {
  auto it = entries_.find(Key(name));
  return it == entries_.end() ? nullptr : &it->second.factory;
}

const ImageNeeds* ProgramCatalog::Needs(std::string_view name) const {
  auto it = entries_.find(Key(name));
  return it == entries_.end() ? nullptr : &it->second.needs;
}

std::vector<std::string> ProgramCatalog::Names() const {
  std::vector<std::string> out;
  for (const auto& [k, e] : entries_) out.push_back(k);
  return out;
}

bool WriteProgramImage(const ProgramCatalog& catalog, std::string_view name,
                       const std::filesystem::path& path, std::vector<uint8_t> overlay) {
  const ImageNeeds* needs = catalog.Needs(name);
  if (!needs) return false;
  ExeSpec exe;
  // The name is stored as the caller spelled it, which still matches because lookup ignores case.
  exe.program = std::string(name);
  exe.stack_bytes = needs->stack_bytes;
  exe.extra_paragraphs = needs->extra_paragraphs;
  exe.data = needs->data;
  exe.overlay = std::move(overlay);
  return WriteExecutable(path, exe);
}

}  // namespace pc::dos
