// The command line and the main sequence of a run.
#include <algorithm>

#include "helpc/compiler.h"
#include "helpc/hlpcomp.h"
#include "screen/paths.h"
#include "screen/strings.h"

namespace helpc {

int RunHlpcomp(pc::dosapi::FileApi& io, std::vector<std::string> args, TaskRunner* runner, size_t min_piece_bytes) {
  Compiler c(io);
  c.UsePieces(runner, min_piece_bytes);
  return c.Run(std::move(args));
}

// Drive and current directory filled in, upper-cased; a host path stays as
// the user typed it.
std::string Compiler::CompleteName(const std::string& name) const {
  if (Host()) return name;
  return screen::UpperString(screen::AbsolutePath(name, io_));
}

std::string_view Compiler::FilePart(std::string_view name) {
  const size_t at = name.find_last_of("\\/:");
  return at == std::string_view::npos ? name : name.substr(at + 1);
}

bool Compiler::ReadCommandLine(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  for (const std::string& a : args) {
    // On the host "/" also starts an absolute path: only "/Q" is an option there.
    if (!a.empty() && (a[0] == '-' || (a[0] == '/' && (!Host() || a.size() == 2)))) {
      if (a.size() != 2 || screen::UpperChar(uint8_t(a[1])) != 'Q') return Fatal("Invalid command line option");
      QuietWrap = true;
      continue;
    }
    names.push_back(a);
  }
  if (names.size() > 2) return Fatal("Too many filenames specified");
  if (names.empty()) {
    Out("Usage: HLPCOMP [/Q] InFile [OutFile]\r\n\r\n"
        "  If OutFile is not specified, HLPCOMP uses the InFile name\r\n"
        "  with an extension of HLP\r\n\r\n"
        "  /Q  keeps HLPCOMP from writing wrap warnings\r\n");
    exit_code_ = 1;
    return false;
  }
  InName = CompleteName(names[0]);
  if (FilePart(InName).find('.') == std::string::npos) InName += pc::dosapi::AddedExtension(InName, ".TXT", Host());
  if (names.size() == 2) {
    OutName = CompleteName(names[1]);
  } else {
    const std::string_view file = FilePart(InName);
    const std::string stem = InName.substr(0, InName.size() - (file.size() - file.rfind('.')));
    OutName = stem + pc::dosapi::AddedExtension(stem, ".HLP", Host());
  }
  // A name cut to fit would name another file: refuse it instead. Host
  // paths have no such buffer.
  if (Host()) return true;
  if (InName.size() > kMaxFileName) return Fatal("Filename too long: " + InName);
  if (OutName.size() > kMaxFileName) return Fatal("Filename too long: " + OutName);
  return true;
}

int Compiler::Run(std::vector<std::string> args) {
  Out("HLPCOMP Help Compiler. Version 5.21\r\n\r\n");
  if (!ReadCommandLine(args)) return exit_code_;
  // Another spelling of the input (or, on the host, a link to it) would
  // truncate the source before it is read.
  if (InName == OutName || io_.SameFile(InName, OutName)) {
    Fatal("Input and output filenames must differ");
    return exit_code_;
  }
  if (io_.Create(OutName, out_) != pc::dosapi::DosError::None) {
    Fatal("Cannot create " + OutName);
    return exit_code_;
  }
  out_open_ = true;
  out_block_ = Host() ? kHostOutBufferSize : kOutBufferSize;

  Out("Pass 1 ...........\r\n");
  Header = HelpHeader{};
  Frequencies.fill(0);
  for (auto& table : counts_) table.fill(0);
  warnings_ = 0;
  lines_read_ = 0;
  if (!Pass1InPieces() && (!OpenSource(InName) || !RunPass(1))) return exit_code_;
  if (Header.TopicSlots == 0) {
    Fatal("No help topics specified");
    return exit_code_;
  }
  if (!AllocateTables()) return exit_code_;
  for (size_t c = 0; c < 256; ++c) Frequencies[c] = uint16_t(std::min<uint64_t>(Count(c), 0xFFFF));
  Header.Table = BuildCharTable(Frequencies);
  encoder_ = NibbleEncoder(Header.Table, runner_ != nullptr);  // the pairs' table pays on large sources
  if (!WriteTables()) return exit_code_;

  WrapWidth = Header.Width - 4;
  next_offset_ = Header.TextsOffset();
  lines_read_ = total_chars_ = total_bytes_ = 0;
  topic_chars_ = topic_bytes_ = topic_refs_ = topic_lead_ = 0;
  open_topic_ = 0;
  Wrapping = true;
  InCrossRef = false;
  Out("Pass 2 ...........\r\n");
  if (!Pass2InPieces() && (!OpenSource(InName) || !RunPass(2))) return exit_code_;
  if (!Finish()) return exit_code_;
  Summary();
  return 0;
}

}  // namespace helpc
