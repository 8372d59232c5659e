#include "pc/dosapi/host_file_api.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace pc::dosapi {

namespace {

DosError FromErrno(int e) {
  switch (e) {
    case ENOENT: return DosError::FileNotFound;
    case ENOTDIR: return DosError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST: return DosError::AccessDenied;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case EROFS: return DosError::WriteProtected;
    default: return DosError::GeneralFailure;
  }
}

std::string HostName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace

HostFileApi::~HostFileApi() {
  for (auto& [h, f] : files_) std::fclose(f);
}

DosError HostFileApi::Create(std::string_view name, Handle& h) {
  std::FILE* f = std::fopen(HostName(name).c_str(), "w+b");
  if (!f) return FromErrno(errno);
  h = next_++;
  files_[h] = f;
  return DosError::None;
}

DosError HostFileApi::Open(std::string_view name, OpenMode mode, Handle& h) {
  const std::string path = HostName(name);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosError::AccessDenied;
  const char* how = mode == OpenMode::Read ? "rb" : "r+b";
  std::FILE* f = std::fopen(path.c_str(), how);
  if (!f) return FromErrno(errno);
  h = next_++;
  files_[h] = f;
  return DosError::None;
}

DosError HostFileApi::Close(Handle h) {
  auto it = files_.find(h);
  if (it == files_.end()) return DosError::InvalidHandle;
  std::fclose(it->second);
  files_.erase(it);
  return DosError::None;
}

DosError HostFileApi::Read(Handle h, std::span<uint8_t> buf, uint16_t& got) {
  got = 0;
  std::FILE* f = h == kStdin ? in_ : nullptr;
  if (!f) {
    auto it = files_.find(h);
    if (it == files_.end()) return DosError::InvalidHandle;
    f = it->second;
  }
  const size_t n = buf.size() > 0xFFFF ? 0xFFFF : buf.size();
  got = uint16_t(std::fread(buf.data(), 1, n, f));
  if (got < n && std::ferror(f)) return DosError::GeneralFailure;
  return DosError::None;
}

DosError HostFileApi::Write(Handle h, std::span<const uint8_t> buf, uint16_t& put) {
  put = 0;
  std::FILE* f = (h == kStdout || h == kStderr) ? out_ : nullptr;
  if (!f) {
    auto it = files_.find(h);
    if (it == files_.end()) return DosError::InvalidHandle;
    f = it->second;
  }
  const size_t n = buf.size() > 0xFFFF ? 0xFFFF : buf.size();
  put = uint16_t(std::fwrite(buf.data(), 1, n, f));
  if (put < n) return FromErrno(errno);
  return DosError::None;
}

DosError HostFileApi::Delete(std::string_view name) {
  const std::string path = HostName(name);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return DosError::AccessDenied;
  if (std::remove(path.c_str()) != 0) return FromErrno(errno);
  return DosError::None;
}

DosError HostFileApi::Seek(Handle h, int32_t offset, SeekFrom from, uint32_t& pos) {
  auto it = files_.find(h);
  if (it == files_.end()) return DosError::InvalidHandle;
  const int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  if (std::fseek(it->second, offset, whence) != 0) return DosError::InvalidData;
  pos = uint32_t(std::ftell(it->second));
  return DosError::None;
}

DosError HostFileApi::GetAttributes(std::string_view name, uint16_t& attr) {
  struct stat st;
  if (::stat(HostName(name).c_str(), &st) != 0) return FromErrno(errno);
  attr = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  if (!(st.st_mode & S_IWUSR)) attr |= 0x01;
  return DosError::None;
}

DosError HostFileApi::Rename(std::string_view from, std::string_view to) {
  const std::string dst = HostName(to);
  struct stat st;
  if (::stat(dst.c_str(), &st) == 0) return DosError::AccessDenied;  // DOS never replaces a file
  if (std::rename(HostName(from).c_str(), dst.c_str()) != 0) return FromErrno(errno);
  return DosError::None;
}

DosError HostFileApi::CurrentDirectory(uint8_t, std::string& dir) {
  dir.clear();  // the host tool's drive is rooted at the current host directory
  return DosError::None;
}

void HostFileApi::WriteStdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

std::optional<uint8_t> HostFileApi::ReadKey() {
  const int c = std::fgetc(in_);
  if (c == EOF) return std::nullopt;
  return uint8_t(c);
}

}  // namespace pc::dosapi

namespace pc::dosapi {

DosError HostFileApi::Discard(Handle h, std::string_view name) {
  Close(h);
  return Delete(name);
}

bool HostFileApi::SameFile(std::string_view a, std::string_view b) {
  struct stat sa, sb;
  return ::stat(HostName(a).c_str(), &sa) == 0 && ::stat(HostName(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<uint8_t> HostFileApi::ReadConsoleKey() { return ReadKey(); }

}  // namespace pc::dosapi
