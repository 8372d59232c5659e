// FileApi through INT 21h, for a console program running in the PC model.
// Names and data pass through a transfer buffer in the program's own PC
// memory, as they would for a real DOS program; large reads and writes go
// through it in pieces.
#pragma once

#include "pc/dosapi/file_api.h"
#include "pc/program/program.h"

namespace pc::dosapi {

class DosFileApi : public FileApi {
 public:
  // Takes the transfer buffer from the program's heap.
  explicit DosFileApi(dos::ProgramContext& ctx, uint16_t buffer_bytes = 0x1000);
  // Uses a transfer buffer the program already has.
  DosFileApi(dos::ProgramContext& ctx, FarPtr buffer, uint16_t buffer_bytes);

  DosError Create(std::string_view name, Handle& h) override;
  DosError Open(std::string_view name, OpenMode mode, Handle& h) override;
  DosError Close(Handle h) override;
  DosError Read(Handle h, std::span<uint8_t> buf, uint16_t& got) override;
  DosError Write(Handle h, std::span<const uint8_t> buf, uint16_t& put) override;
  DosError Delete(std::string_view name) override;
  DosError Seek(Handle h, int32_t offset, SeekFrom from, uint32_t& pos) override;
  DosError GetAttributes(std::string_view name, uint16_t& attr) override;
  DosError Rename(std::string_view from, std::string_view to) override;
  DosError CurrentDirectory(uint8_t drive, std::string& dir) override;
  uint8_t CurrentDrive() override;
  DosError Discard(Handle h, std::string_view name) override;
  bool SameFile(std::string_view a, std::string_view b) override;
  void WriteStdout(std::string_view text) override;
  std::optional<uint8_t> ReadKey() override;
  std::optional<uint8_t> ReadConsoleKey() override;
  bool ClaimMemory(uint32_t bytes) override { return ctx_.HeapAlloc(bytes).has_value(); }

  // `name` completed with drive and current directory, "." and ".."
  // resolved, upper-cased: the name DOS means by it.
  std::string FullName(std::string_view name);

  FarPtr buffer() const { return buffer_; }

 private:
  // INT 21h on the stack of whatever runs now (the program's, or a hook's caller).
  Regs Call(Regs q);
  // The name zero-terminated at `at`; nothing for a name longer than DOS
  // takes (refused with PathNotFound, as DOS refuses it, never cut short).
  std::optional<FarPtr> PutName(std::string_view name, uint16_t at = 0);
  static DosError Result(const Regs& r) { return r.cf() ? DosError(r.ax) : DosError::None; }

  dos::ProgramContext& ctx_;
  FarPtr buffer_;
  uint16_t bytes_;
};

}  // namespace pc::dosapi
