// The interpreter's environment: NAME=value strings kept in a DOS memory
// block of its own, so that every program it starts inherits them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/core/memory.h"

namespace shell {

class Environment {
 public:
  static constexpr uint16_t kBytes = 1024;

  // Reads the strings of an environment block (up to its double zero).
  void Load(const pc::Memory& mem, uint16_t segment);
  // Writes the strings to the block; false (nothing written) when they do not fit.
  bool Store(pc::Memory& mem, uint16_t segment) const;

  std::optional<std::string> Get(std::string_view name) const;
  // An empty value removes the variable. Names are upper case.
  void Set(std::string_view name, std::string_view value);
  const std::vector<std::pair<std::string, std::string>>& vars() const { return vars_; }
  size_t Bytes() const;

 private:
  std::vector<std::pair<std::string, std::string>> vars_;
};

}  // namespace shell
