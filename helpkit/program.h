// HELPKIT.EXE: the self-extracting help kit. The executable is the extractor
// followed by an LZH archive (behind its load module, where DOS does not
// load it). It shows its notice, asks whether to go on, unpacks every member
// into the current directory, and with the word "compile" on its command
// line runs AUTOLARC.BAT when the archive holds one.
#pragma once

#include "pc/program/program.h"
#include "pc/program/program_catalog.h"

namespace helpkit {

inline constexpr const char* kHelpkitProgram = "HELPKIT";
// Paragraphs beyond the image: the file transfer buffer and the DOS call buffer.
inline constexpr uint16_t kHelpkitExtraParagraphs = 0x120;

// Exit codes.
inline constexpr int kExitDone = 0;      // every member unpacked (or kept on request)
inline constexpr int kExitDeclined = 1;  // the user said No at the start
inline constexpr int kExitMemberFailed = 2;
inline constexpr int kExitArchiveDamaged = 3;

class HelpkitProgram : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override;
};

void AddToCatalog(pc::dos::ProgramCatalog& catalog);

}  // namespace helpkit
