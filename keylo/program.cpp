/*
 * Enters KEYLO in the program catalogue with a factory that makes a new instance per call; its
 * Main builds the Keylo object and runs it.
 */
#include "keylo/program.h"

#include "keylo/config_block.h"
#include "keylo/keylo.h"

namespace keylo {

KeyloProgram::KeyloProgram() = default;
// Defined here because destroying the unique_ptr needs the complete Keylo type.
KeyloProgram::~KeyloProgram() = default;

int KeyloProgram::Main(pc::dos::ProgramContext& ctx) {
  keylo_ = std::make_unique<Keylo>(ctx);
  keylo_->Run();
}

void AddToCatalog(pc::dos::ProgramCatalog& catalog) { AddToCatalog(catalog, nullptr); }

void AddToCatalog(pc::dos::ProgramCatalog& catalog, std::shared_ptr<KeyloProgram>* last) {
  catalog.Add(
      kKeyloProgramName,
      [last] {
        auto p = std::make_shared<KeyloProgram>();
        if (last) *last = p;
        return p;
      },
      pc::dos::ImageNeeds{.stack_bytes = kMainStackBytes, .data = KeyloImageData()});
}

}  // namespace keylo
