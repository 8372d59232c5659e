/*
 * Runs the self-extractor: it asks for consent, reads its own executable into memory, walks the
 * archive found in it and unpacks the members one by one, then runs the batch file if the command
 * tail asks for it. A member that fails is counted and the walk goes on, but a bad header ends the
 * run with the files already written left in place. Extractor holds the program context, the file
 * calls and the extra DOS calls that these steps share.
 */
#include "helpkit/program.h"

#include <cctype>
#include <memory>
#include <vector>

#include "helpkit/archive.h"
#include "helpkit/extractor_dos.h"
#include "helpkit/member_name.h"
#include "pc/dosapi/dos_file_api.h"

namespace helpkit {
namespace {

using pc::dosapi::DosError;
using pc::dosapi::DosFileApi;

constexpr uint16_t kTransferBytes = 0x1000;
// A member larger than this is refused: nothing of the kit comes near it.
constexpr uint32_t kMaxMemberBytes = 8u << 20;
// Must be in capitals, since it is compared with an upper-cased member name.
constexpr const char* kBatchFile = "AUTOLARC.BAT";

constexpr const char* kNotice =
    "HELPKIT - the help viewer RIREV, the help compiler HLPCOMP and the help\n"
    "sources of this system, in one self-extracting archive.\n"
    "Its files are unpacked into the current directory; HELPKIT COMPILE also\n"
    "compiles the help database.\n"
    "\n";

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Compares whole words between blanks and upper-cases only the tail, so `word` must be given in
// capitals: \"compile\" matches COMPILE, \"COMPILED\" does not.
bool HasWord(std::string_view tail, std::string_view word) {
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t j = i;
    while (j < tail.size() && tail[j] != ' ' && tail[j] != '\t') ++j;
    // After trailing blanks i and j both stand at the end, and j > i keeps that empty piece from
    // counting as a word.
    if (j > i && Upper(tail.substr(i, j - i)) == word) return true;
    i = j;
  }
  return false;
}

class Extractor {
 public:
  explicit Extractor(pc::dos::ProgramContext& ctx) : ctx_(ctx), io_(ctx, kTransferBytes), dos_(ctx) {}

  int Run() {
    io_.WriteStdout(kNotice);
    if (!Ask("Unpack the help kit now (Y/N)? ")) {
      io_.WriteStdout("Nothing unpacked.\n");
      return kExitDeclined;
    }
    std::vector<uint8_t> file;
    if (!ReadSelf(file)) {
      io_.WriteStdout("Cannot read " + ctx_.program_path + "\n");
      return kExitArchiveDamaged;
    }
    // The reader works on the bytes of `file`, which must therefore stay unchanged until the loop
    // ends. Unpack needs this same span, because a member's data_offset counts from its start.
    const std::span<const uint8_t> archive = std::span<const uint8_t>(file).subspan(ArchiveStart(file));
    ArchiveReader reader(archive);
    Member m;
    int failed = 0;
    bool has_batch = false;
    while (reader.Next(m)) {
      if (!UnpackMember(archive, m)) ++failed;
      // The whole stored name is compared, so a batch file inside a folder does not count. The
      // flag is set even if the member failed, but then the run ends before it is looked at.
      if (Upper(m.header.name) == kBatchFile) has_batch = true;
    }
    // Next returns false both at the end and on an error; only the status tells them apart.
    if (reader.status() != ArchiveStatus::Ok) {
      io_.WriteStdout(std::string("The archive is damaged: ") + StatusText(reader.status()) + ".\n");
      return kExitArchiveDamaged;
    }
    if (failed) {
      io_.WriteStdout(std::to_string(failed) + " file(s) not unpacked.\n");
      return kExitMemberFailed;
    }
    if (has_batch && HasWord(ctx_.command_tail, "COMPILE")) return RunBatch();
    return kExitDone;
  }

 private:
  // Y answers yes; any other key is No.
  bool Ask(const std::string& question) {
    io_.WriteStdout(question);
    const uint8_t k = dos_.ReadKey();
    const bool yes = k == 'Y' || k == 'y';
    io_.WriteStdout(yes ? "Y\n" : "N\n");
    return yes;
  }

  bool ReadSelf(std::vector<uint8_t>& out) {
    pc::dosapi::Handle h = 0;
    if (io_.Open(ctx_.program_path, pc::dosapi::OpenMode::Read, h) != DosError::None) return false;
    std::vector<uint8_t> chunk(kTransferBytes);
    bool ok = true;
    for (;;) {
      uint16_t got = 0;
      if (io_.Read(h, chunk, got) != DosError::None) {
        ok = false;
        break;
      }
      // A read that succeeds with no bytes marks the end of the file.
      if (got == 0) break;
      out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    }
    io_.Close(h);
    return ok;
  }

  // Checks the name and the size and unpacks into memory with the CRC verified before anything on
  // disk is changed, so a damaged member leaves no folder or file behind. True also covers a file
  // the user chose to keep, which therefore does not count as failed.
  bool UnpackMember(std::span<const uint8_t> archive, const Member& m) {
    const std::string shown = PrintableName(m.header.name);
    io_.WriteStdout("  " + shown);
    const auto parts = SafeMemberPath(m.header.name);
    if (!parts) {
      io_.WriteStdout(" - refused: a name outside this directory or a device\n");
      return false;
    }
    for (const std::string& part : *parts) {
      if (!IsDosName(part)) {
        // DOS would cut it to eight and three characters: another file's name, perhaps.
        io_.WriteStdout(" - refused: not an 8.3 DOS name\n");
        return false;
      }
    }
    // Tested before Unpack, so a header that claims more than 8 MB costs no unpacking.
    if (m.header.original_size > kMaxMemberBytes) {
      io_.WriteStdout(" - refused: too large\n");
      return false;
    }
    std::vector<uint8_t> data;
    switch (Unpack(archive, m, data)) {
      case UnpackResult::Ok: break;
      case UnpackResult::CrcMismatch: io_.WriteStdout(" - CRC error, not unpacked\n"); return false;
      case UnpackResult::Corrupt: io_.WriteStdout(" - damaged, not unpacked\n"); return false;
    }
    std::string dir;
    // DOS makes one folder level per call, so the path grows step by step: for A\\B\\C.TXT it
    // makes A, then A\\B, and leaves dir as \"A\\B\\\". A plain file name skips the loop and dir
    // stays empty.
    for (size_t i = 0; i + 1 < parts->size(); ++i) {
      dir += (*parts)[i];
      if (!dos_.MakeDir(dir)) {
        io_.WriteStdout(" - cannot make the directory " + dir + "\n");
        return false;
      }
      dir += '\\';
    }
    const std::string name = dir + parts->back();
    uint16_t attr = 0;
    if (io_.GetAttributes(name, attr) == DosError::None) {
      // Attribute bit 10h marks a directory, which a file cannot replace.
      if (attr & 0x10) {
        io_.WriteStdout(" - a directory of that name exists, not unpacked\n");
        return false;
      }
      io_.WriteStdout("\n");
      if (!Ask("  " + shown + " exists. Overwrite (Y/N)? ")) return true;  // kept, as asked
      io_.WriteStdout("  " + shown);
    }
    return WriteAndRename(dir, name, m.header, data);
  }

  // The member goes to a temporary file first; only a complete, closed file
  // replaces the name, so a failed write never leaves a broken file under it
  // nor loses the file that was there.
  bool WriteAndRename(const std::string& dir, const std::string& name, const MemberHeader& h,
                      const std::vector<uint8_t>& data) {
    // The temporary file is put in the target's own folder, so the last step is a rename within
    // one directory.
    std::string temp;
    for (int n = 0; n < 100; ++n) {
      temp = dir + "HELPKIT" + (n ? std::to_string(n) : std::string()) + ".$$$";
      uint16_t attr = 0;
      if (io_.GetAttributes(temp, attr) != DosError::None) break;
    }
    pc::dosapi::Handle handle = 0;
    DosError e = io_.Create(temp, handle);
    if (e != DosError::None) return Failed("cannot create a file here", e);
    size_t done = 0;
    // DOS counts bytes in 16 bits, so the data goes out in pieces of at most 32768: 70000 bytes
    // are written as 32768, 32768 and 4464. An empty member skips the loop and gives an empty
    // file.
    while (e == DosError::None && done < data.size()) {
      const size_t n = std::min<size_t>(data.size() - done, 0x8000);
      uint16_t put = 0;
      e = io_.Write(handle, std::span<const uint8_t>(data).subspan(done, n), put);
      if (e == DosError::None && put != n) e = DosError::GeneralFailure;  // disk full
      done += put;
    }
    // Set after the last write, since a later write would make DOS stamp the file with the current
    // time, and before the close, since the call needs an open handle.
    if (e == DosError::None && !dos_.SetFileTime(handle, h.dos_time, h.dos_date)) e = DosError::AccessDenied;
    // Closed after an error too, so that the handle is released before the delete; the first error
    // is the one reported.
    const DosError closed = io_.Close(handle);
    if (e == DosError::None) e = closed;
    if (e != DosError::None) {
      io_.Delete(temp);
      return Failed("write error", e);
    }
    uint16_t attr = 0;
    // DOS does not rename onto an existing name, so the old file has to go first.
    if (io_.GetAttributes(name, attr) == DosError::None) {
      e = io_.Delete(name);
      if (e != DosError::None) {
        io_.Delete(temp);
        return Failed("cannot replace it", e);
      }
    }
    e = io_.Rename(temp, name);
    if (e != DosError::None) {
      io_.Delete(temp);
      return Failed("cannot rename", e);
    }
    io_.WriteStdout("\n");
    return true;
  }

  bool Failed(const char* what, DosError e) {
    io_.WriteStdout(std::string(" - ") + what + " (DOS error " + std::to_string(int(e)) + ")\n");
    return false;
  }

  int RunBatch() {
    const auto comspec = dos_.Environment("COMSPEC");
    io_.WriteStdout(std::string("Running ") + kBatchFile + "\n");
    dos_.ShrinkToHeap();
    // The /C switch makes the command interpreter run the batch file and then end. Without COMSPEC
    // the result is 2, the DOS code for a file not found. A zero says only that the interpreter
    // was started, not that the commands in the batch file succeeded.
    const uint8_t e = comspec ? dos_.Exec(*comspec, std::string(" /C ") + kBatchFile) : uint8_t(2);
    if (e != 0) {
      io_.WriteStdout(std::string("Cannot run ") + kBatchFile + ": DOS error " + std::to_string(e) + "\n");
      return kExitMemberFailed;
    }
    return kExitDone;
  }

  pc::dos::ProgramContext& ctx_;
  DosFileApi io_;
  ExtractorDos dos_;
};

}  // namespace

int HelpkitProgram::Main(pc::dos::ProgramContext& ctx) { return Extractor(ctx).Run(); }

void AddToCatalog(pc::dos::ProgramCatalog& catalog) {
  // The catalog is given a factory, and each call of it makes a new HelpkitProgram.
  catalog.Add(kHelpkitProgram, [] { return std::make_shared<HelpkitProgram>(); },
              pc::dos::ImageNeeds{.extra_paragraphs = kHelpkitExtraParagraphs});
}

}  // namespace helpkit
