#include "reloc/program.h"

#include <memory>

#include "pc/dosapi/dos_file_api.h"
#include "reloc/command_line.h"
#include "reloc/quibex.h"
#include "reloc/reloc_tables.h"

namespace reloc {

namespace {
// The transfer buffer takes a whole copy chunk in one call, and two names.
constexpr uint16_t kTransferBytes = uint16_t(kBufferSize + 256);
static_assert(kTransferBytes <= kQuibexExtraParagraphs * 16);
}  // namespace

int QuibexProgram::Main(pc::dos::ProgramContext& ctx) {
  pc::dosapi::DosFileApi io(ctx, kTransferBytes);
  return RunQuibex(build_, io, CommandTailArgs(ctx.command_tail));
}

void AddToCatalog(pc::dos::ProgramCatalog& catalog) {
  const pc::dos::ImageNeeds needs{.extra_paragraphs = kQuibexExtraParagraphs};
  catalog.Add(kQuibexProgram, [] { return std::make_shared<QuibexProgram>(Build::Ignore); }, needs);
  catalog.Add(kQuibexKeepProgram, [] { return std::make_shared<QuibexProgram>(Build::Keep); }, needs);
}

}  // namespace reloc
