/*
 * Builds the default settings block, places its bytes in the program's initialised data and finds
 * them again in a loaded image. The search goes by the title's bytes and not by an offset, so the
 * title stored in the block and the marker searched for must stay the same. Two helpers convert
 * names between text and length-prefixed fields.
 */
#include "keylo/config_block.h"

#include <algorithm>
#include <cstring>

#include "screen/edit_keys.h"
#include "screen/marker_table.h"

namespace keylo {

namespace {
constexpr size_t kExeNameRoom = 12;
constexpr uint8_t kDataFill = 0x00;

template <size_t N>
void SetPString(uint8_t (&field)[N], std::string_view s) {
  std::memset(field, 0, N);
  // One byte of the field holds the length, so the 11-byte title field takes 10 characters,
  // exactly the default title.
  s = s.substr(0, N - 1);
  field[0] = uint8_t(s.size());
  std::memcpy(field + 1, s.data(), s.size());
}

template <size_t N>
std::string PStringOf(const uint8_t (&field)[N]) {
  // A length byte too large for the field is cut to its room, so reading never runs into the next
  // member.
  const size_t length = std::min<size_t>(field[0], N - 1);
  return std::string(reinterpret_cast<const char*>(field + 1), length);
}
}  // namespace

ConfigBlock DefaultConfigBlock() {
  ConfigBlock b{};
  SetPString(b.Title, kDefaultTitle);
  SetPString(b.ExeName, kDefaultExeName);
  b.MainMenuKey = 0x0829;      // Alt + the backquote key
  b.BeginMacroKey = 0x080D;    // Alt + =
  b.EndMacroKey = 0x080C;      // Alt + -
  b.ScreenReaderKey = 0x0839;  // Alt + Space
  b.DelayFactor = 0;
  b.MacroMemory = 4096;
  b.RemapKeyboard = 1;
  return b;
}

std::string TitleOf(const ConfigBlock& b) { return PStringOf(b.Title); }
std::string ExeNameOf(const ConfigBlock& b) { return PStringOf(b.ExeName); }
void SetExeName(ConfigBlock& b, std::string_view name) { SetPString(b.ExeName, name.substr(0, kExeNameRoom)); }

std::vector<uint8_t> KeyloImageData() {
  std::vector<uint8_t> data(16, kDataFill);
  const ConfigBlock b = DefaultConfigBlock();
  const auto* cb = reinterpret_cast<const uint8_t*>(&b);
  data.insert(data.end(), cb, cb + sizeof b);
  data.insert(data.end(), 11, kDataFill);
  const screen::EditKeyArrayImage& keys = screen::DefaultEditKeyArray();
  data.insert(data.end(), keys.begin(), keys.end());
  data.insert(data.end(), 16, kDataFill);
  return data;
}

std::optional<pc::FarPtr> FindConfigBlock(const pc::Memory& mem, pc::FarPtr image, uint32_t bytes) {
  const std::optional<pc::FarPtr> behind = screen::FindMarkerTable(mem, image, bytes, kDefaultTitle);
  if (!behind) return std::nullopt;
  const pc::FarPtr block = behind->Plus(-int32_t(kMarkerBytes));
  const uint32_t start = uint32_t(block.Linear() - image.Linear());
  // The whole block must fit, not just its marker: in 100 bytes a start at 63 passes (63 + 37 =
  // 100), 64 does not.
  if (start + sizeof(ConfigBlock) > bytes) return std::nullopt;
  return block;
}

}  // namespace keylo
