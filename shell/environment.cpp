/*
 * Keeps the environment as a list of name and value pairs, read from a DOS memory block by Load
 * and written back by Store. Get and Set work on the list alone, so a change reaches the block
 * only with the next Store.
 */
#include "shell/environment.h"

#include "shell/command_line.h"

namespace shell {

void Environment::Load(const pc::Memory& mem, uint16_t segment) {
  vars_.clear();
  uint16_t off = 0;
  while (off < kBytes) {
    const std::string s = mem.ReadAsciiz(pc::FarPtr{segment, off}, kBytes - off);
    if (s.empty()) break;
    const size_t eq = s.find('=');
    // A string without '=' is dropped. The first '=' splits, so a value may contain more of them.
    if (eq != std::string::npos) vars_.emplace_back(Upper(s.substr(0, eq)), s.substr(eq + 1));
    off = uint16_t(off + s.size() + 1);
  }
}

size_t Environment::Bytes() const {
  // Starts at 1 for the zero byte that ends the list: A=1 alone needs 1 + 1 + 1 + 1 + 1 = 5 bytes.
  size_t n = 1;
  for (const auto& [k, v] : vars_) n += k.size() + 1 + v.size() + 1;
  return n;
}

bool Environment::Store(pc::Memory& mem, uint16_t segment) const {
  if (Bytes() > kBytes) return false;
  uint16_t off = 0;
  for (const auto& [k, v] : vars_) {
    const std::string s = k + "=" + v;
    mem.WriteAsciiz(pc::FarPtr{segment, off}, s);
    off = uint16_t(off + s.size() + 1);
  }
  mem.Write8(pc::FarPtr{segment, off}, 0);
  mem.Write16(pc::FarPtr{segment, uint16_t(off + 1)}, 0);  // no program path follows
  return true;
}

std::optional<std::string> Environment::Get(std::string_view name) const {
  const std::string key = Upper(name);
  for (const auto& [k, v] : vars_)
    if (k == key) return v;
  return std::nullopt;
}

void Environment::Set(std::string_view name, std::string_view value) {
  const std::string key = Upper(name);
  for (auto it = vars_.begin(); it != vars_.end(); ++it) {
    if (it->first != key) continue;
    if (value.empty()) {
      // Erasing makes `it` invalid, so the loop must not go on after this.
      vars_.erase(it);
    } else {
      it->second = std::string(value);
    }
    return;
  }
  if (!value.empty()) vars_.emplace_back(key, std::string(value));
}

}  // namespace shell
