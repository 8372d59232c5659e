// A program's environment block and the search path in it: the variables as
// DOS lays them out, and the directories of PATH as every program searches
// them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/program/program.h"

namespace pc::dos {
namespace {

TEST(ProgramEnvironment, AVariableIsFoundByItsWholeNameOnly) {
  const auto mem = std::make_unique<Memory>();
  constexpr uint16_t kSegment = 0x0800;
  using namespace std::string_literals;
  const std::string block = "XPATH=no\0PATHS=no\0PATH=C:\\DOS;D:\0path=lower\0COMSPEC=C:\\COMMAND.COM\0\0AFTER=end\0"s;
  mem->WriteBytes(FarPtr{kSegment, 0}, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
  const struct {
    std::string_view name;
    std::optional<std::string> value;
  } cases[] = {
      {"PATH", "C:\\DOS;D:"},
      {"COMSPEC", "C:\\COMMAND.COM"},
      {"path", "lower"},
      {"PAT", std::nullopt},
      {"AFTER", std::nullopt},  // behind the empty string that ends the block
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(EnvironmentValue(*mem, kSegment, c.name), c.value) << c.name;
  EXPECT_EQ(EnvironmentValue(*mem, 0, "PATH"), std::nullopt);  // no environment
}

TEST(ProgramEnvironment, SearchDirectoriesInOrderWithoutEmptyOnes) {
  EXPECT_EQ(SearchDirectories(""), std::vector<std::string>{});
  EXPECT_EQ(SearchDirectories(";C:\\DOS;;D:;E:\\;Z:\\BIN;"),
            (std::vector<std::string>{"C:\\DOS\\", "D:", "E:\\", "Z:\\BIN\\"}));
}

}  // namespace
}  // namespace pc::dos
