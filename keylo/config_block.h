// The settings block that KEYLO.EXE carries in its initialised data and
// rewrites in place when the configuration is saved. It is found by its
// first 11 bytes, the title with its length byte; the program reads it at
// every start, so a saved configuration is what the next start obeys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/core/memory.h"
#include "resident/popups.h"

namespace keylo {

using resident::HotKey;

#pragma pack(push, 1)
struct ConfigBlock {
  uint8_t Title[11];    // length byte, then the title: the block's marker
  uint8_t ExeName[13];  // length byte, up to 12 characters of the executable's name
  uint16_t MainMenuKey;
  uint16_t BeginMacroKey;
  uint16_t EndMacroKey;
  uint16_t ScreenReaderKey;
  uint16_t DelayFactor;
  uint16_t MacroMemory;
  uint8_t RemapKeyboard;
};
#pragma pack(pop)
static_assert(sizeof(ConfigBlock) == 37);
static_assert(offsetof(ConfigBlock, ExeName) == 11 && offsetof(ConfigBlock, MainMenuKey) == 24);
static_assert(offsetof(ConfigBlock, BeginMacroKey) == 26 && offsetof(ConfigBlock, EndMacroKey) == 28);
static_assert(offsetof(ConfigBlock, ScreenReaderKey) == 30 && offsetof(ConfigBlock, DelayFactor) == 32);
static_assert(offsetof(ConfigBlock, MacroMemory) == 34 && offsetof(ConfigBlock, RemapKeyboard) == 36);

inline constexpr std::string_view kDefaultTitle = "KEYLO PLUS";
inline constexpr std::string_view kDefaultExeName = "KEYLO.EXE";
inline constexpr size_t kMarkerBytes = 1 + kDefaultTitle.size();  // the title with its length byte

// The block as it is compiled into the program.
ConfigBlock DefaultConfigBlock();

// The title and executable name as texts.
std::string TitleOf(const ConfigBlock& b);
std::string ExeNameOf(const ConfigBlock& b);
// Stores a name of at most 12 characters (longer ones are cut), zero-filled.
void SetExeName(ConfigBlock& b, std::string_view name);

// The program's initialised data: the configuration block and the line
// editor's key command table behind its marker, with some other data
// around them (so nothing relies on either being at a fixed offset).
std::vector<uint8_t> KeyloImageData();

// The block in `bytes` bytes of a loaded image: the first occurrence of the
// default marker. Nothing when it is missing or cut off by the image's end.
std::optional<pc::FarPtr> FindConfigBlock(const pc::Memory& mem, pc::FarPtr image, uint32_t bytes);

}  // namespace keylo
