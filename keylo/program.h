// KEYLO as a native DOS program: the image with its initialised data (the
// configuration block and the line editor's key table), bound to Keylo.
#pragma once

#include <memory>

#include "pc/program/program.h"
#include "pc/program/program_catalog.h"

namespace keylo {

class Keylo;

inline constexpr char kKeyloProgramName[] = "KEYLO";

class KeyloProgram : public pc::dos::NativeProgram {
 public:
  KeyloProgram();
  ~KeyloProgram() override;
  int Main(pc::dos::ProgramContext& ctx) override;
  Keylo* keylo() { return keylo_.get(); }

 private:
  std::unique_ptr<Keylo> keylo_;
};

// `last`, when given, is set to every KEYLO instance started (for tests).
void AddToCatalog(pc::dos::ProgramCatalog& catalog);
void AddToCatalog(pc::dos::ProgramCatalog& catalog, std::shared_ptr<KeyloProgram>* last);

}  // namespace keylo
