// FileApi on the host's own files, for host command-line tools: names are
// used as given, relative to the current host directory.
#pragma once

#include <cstdio>
#include <map>

#include "pc/dosapi/file_api.h"

namespace pc::dosapi {

class HostFileApi : public FileApi {
 public:
  HostFileApi(std::FILE* in = stdin, std::FILE* out = stdout) : in_(in), out_(out) {}
  ~HostFileApi() override;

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
  uint8_t CurrentDrive() override { return 2; }  // C:
  DosError Discard(Handle h, std::string_view name) override;
  bool SameFile(std::string_view a, std::string_view b) override;
  void WriteStdout(std::string_view text) override;
  std::optional<uint8_t> ReadKey() override;
  std::optional<uint8_t> ReadConsoleKey() override;
  bool ClaimMemory(uint32_t) override { return true; }

 private:
  std::FILE* in_;
  std::FILE* out_;
  std::map<Handle, std::FILE*> files_;
  Handle next_ = 5;  // 0-4 are the standard handles
};

}  // namespace pc::dosapi
