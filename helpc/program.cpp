/*
 * Registers the help compiler as a DOS program whose entry point splits the command tail into
 * words and runs the compiler over DOS file calls.
 */
#include "helpc/program.h"

#include <memory>

#include "helpc/hlpcomp.h"
#include "pc/dosapi/dos_file_api.h"

namespace helpc {

namespace {
// A whole source block and two names fit the transfer buffer at once.
constexpr uint16_t kTransferBytes = 4096 + 512;
// Both sides are 4608 now (0x120 paragraphs of 16 bytes), so raising the buffer size means raising
// the paragraphs too.
static_assert(kTransferBytes <= kHlpcompExtraParagraphs * 16);

std::vector<std::string> TailWords(std::string_view tail) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t j = i;
    while (j < tail.size() && tail[j] != ' ' && tail[j] != '\t') ++j;
    // Trailing blanks leave j equal to i, so no empty word is added.
    if (j > i) words.emplace_back(tail.substr(i, j - i));
    i = j;
  }
  return words;
}
}  // namespace

int HlpcompProgram::Main(pc::dos::ProgramContext& ctx) {
  pc::dosapi::DosFileApi io(ctx, kTransferBytes);
  return RunHlpcomp(io, TailWords(ctx.command_tail));
}

void AddToCatalog(pc::dos::ProgramCatalog& catalog) {
  catalog.Add(kHlpcompProgram, [] { return std::make_shared<HlpcompProgram>(); },
              pc::dos::ImageNeeds{.extra_paragraphs = kHlpcompExtraParagraphs});
}

}  // namespace helpc
