// The drive of the host tools quibex and quibex-keep: DOS names on the
// current host directory. Names are matched without regard to case, a
// drive letter other than C: is refused, and no name, however written
// (.., a leading backslash, a symbolic link), reaches outside the
// directory; every other call goes to the host file API unchanged.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "pc/dosapi/file_api.h"

namespace host {

class QuibexDrive : public pc::dosapi::FileApi {
 public:
  // `root` is the drive's directory; `files` does the host file work.
  QuibexDrive(pc::dosapi::FileApi& files, std::filesystem::path root);

  // The host path for a DOS name, or the DOS error that refuses it.
  pc::dosapi::DosError Resolve(std::string_view name, std::string& path);

  using DosError = pc::dosapi::DosError;
  using Handle = pc::dosapi::Handle;
  DosError Create(std::string_view name, Handle& h) override;
  DosError Open(std::string_view name, pc::dosapi::OpenMode mode, Handle& h) override;
  DosError Close(Handle h) override { return files_.Close(h); }
  DosError Read(Handle h, std::span<uint8_t> buf, uint16_t& got) override { return files_.Read(h, buf, got); }
  DosError Write(Handle h, std::span<const uint8_t> buf, uint16_t& put) override {
    return files_.Write(h, buf, put);
  }
  DosError Delete(std::string_view name) override;
  DosError Seek(Handle h, int32_t offset, pc::dosapi::SeekFrom from, uint32_t& pos) override {
    return files_.Seek(h, offset, from, pos);
  }
  DosError GetAttributes(std::string_view name, uint16_t& attr) override;
  DosError Rename(std::string_view from, std::string_view to) override;
  DosError CurrentDirectory(uint8_t drive, std::string& dir) override;
  uint8_t CurrentDrive() override { return 2; }  // C:
  DosError Discard(Handle h, std::string_view name) override {
    files_.Close(h);
    return Delete(name);
  }
  bool SameFile(std::string_view a, std::string_view b) override {
    std::string pa, pb;
    return Resolve(a, pa) == DosError::None && Resolve(b, pb) == DosError::None && files_.SameFile(pa, pb);
  }
  void WriteStdout(std::string_view text) override { files_.WriteStdout(text); }
  std::optional<uint8_t> ReadKey() override { return files_.ReadKey(); }
  void WriteReport(std::string_view text) override { files_.WriteReport(text); }
  std::optional<uint8_t> ReadConsoleKey() override { return files_.ReadConsoleKey(); }
  bool ClaimMemory(uint32_t bytes) override { return files_.ClaimMemory(bytes); }

 private:
  pc::dosapi::FileApi& files_;
  std::filesystem::path root_;  // canonical
  // Host names found for DOS names (upper case, from the root), so that a
  // file renamed away and back gets its host name again.
  std::map<std::string, std::filesystem::path> found_;
};

}  // namespace host
