// The DOS file and console services a plain console program uses, as one
// small interface. A program written against it runs in the PC model (the
// INT 21h implementation) and as a host command-line tool (the host
// implementation) from the same code, so both give the same output.
//
// Every call returns a DOS error code (0 = success), as INT 21h does in AX
// with the carry flag set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/abi/dos_errors.h"

namespace pc::dosapi {

using abi::DosError;

enum class OpenMode : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class SeekFrom : uint8_t { Start = 0, Current = 1, End = 2 };
using Handle = uint16_t;

inline constexpr Handle kStdin = 0, kStdout = 1, kStderr = 2;

class FileApi {
 public:
  virtual ~FileApi() = default;

  virtual DosError Create(std::string_view name, Handle& h) = 0;                  // 3Ch, normal attribute
  virtual DosError Open(std::string_view name, OpenMode mode, Handle& h) = 0;     // 3Dh
  virtual DosError Close(Handle h) = 0;                                           // 3Eh
  virtual DosError Read(Handle h, std::span<uint8_t> buf, uint16_t& got) = 0;     // 3Fh
  virtual DosError Write(Handle h, std::span<const uint8_t> buf, uint16_t& put) = 0;  // 40h
  virtual DosError Delete(std::string_view name) = 0;                             // 41h
  virtual DosError Seek(Handle h, int32_t offset, SeekFrom from, uint32_t& pos) = 0;  // 42h
  virtual DosError GetAttributes(std::string_view name, uint16_t& attr) = 0;      // 4300h
  virtual DosError Rename(std::string_view from, std::string_view to) = 0;        // 56h
  // Current directory of a drive (0 = default, 1 = A:), without drive and
  // leading backslash, as function 47h gives it.
  virtual DosError CurrentDirectory(uint8_t drive, std::string& dir) = 0;        // 47h
  virtual uint8_t CurrentDrive() = 0;                                             // 19h: 0 = A:

  // Closes a file the program created and gives up what it wrote. DOS
  // closes and deletes `name`; the host removes the unfinished file, and an
  // earlier file of that name stays as it was.
  virtual DosError Discard(Handle h, std::string_view name) = 0;
  // True when `a` and `b` are one existing file. DOS compares the names
  // completed and cleaned of "." and ".."; the host compares the files
  // themselves, so another spelling or a link counts as the same file.
  virtual bool SameFile(std::string_view a, std::string_view b) = 0;

  // Console: text to standard output (function 40h on handle 1), and one
  // character from standard input as a stream (nullopt when input has
  // ended). A bare "\n" ends a line: DOS gets CR LF for it, the host a line
  // feed.
  virtual void WriteStdout(std::string_view text) = 0;
  virtual std::optional<uint8_t> ReadKey() = 0;
  // Reports (failures, errors, warnings): standard output on DOS, where the
  // programs write them; standard error on the host.
  virtual void WriteReport(std::string_view text) { WriteStdout(text); }
  // One key from the keyboard without echo and without waiting for Enter
  // (function 08h). Nullopt when there is no keyboard to wait for: input
  // has ended, or the host tool's standard input is not a terminal.
  virtual std::optional<uint8_t> ReadConsoleKey() = 0;
  // Whether text that redraws itself in place (a count rewritten after
  // backspaces) belongs on standard output: always on DOS, where programs
  // write it wherever output goes; on the host only when standard output is
  // a terminal, so that a pipe or a file gets no control characters.
  virtual bool RedrawsInPlace() { return true; }

  // Claims `bytes` of the program's memory for a table (in the PC from the
  // program's heap); false when that much is not free.
  virtual bool ClaimMemory(uint32_t bytes) = 0;

  // True for a host command-line tool, which follows the host's habits
  // where they differ from DOS's: names stay as the user typed them (no
  // drive filled in, no upper case), an extension the program adds follows
  // the case of the name, a name read from a file is relative to that
  // file's folder, and a failed run leaves no output behind.
  virtual bool HostConventions() const { return false; }
};

// An extension a program adds to a name (given in upper case, as ".HLP"):
// as given on DOS; for a host tool in the case of the name's last letter, so
// helpdemo.txt gives helpdemo.hlp and RELOCS gives RELOCS.BAK.
inline std::string AddedExtension(std::string_view name, std::string_view ext, bool host_conventions) {
  std::string e(ext);
  if (!host_conventions) return e;
  for (size_t i = name.size(); i-- > 0;) {
    const char c = name[i];
    if (c == '/' || c == '\\') break;
    if (c >= 'A' && c <= 'Z') return e;
    if (c >= 'a' && c <= 'z') {
      for (char& x : e)
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
      return e;
    }
  }
  return e;
}

}  // namespace pc::dosapi
