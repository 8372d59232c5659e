// The DOS services the command interpreter uses, over INT 21h. File calls
// go through the DOS file API; the rest (directories, search, EXEC) are here.
// Strings go to DOS through a transfer buffer in the interpreter's own memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/core/machine.h"
#include "pc/dosapi/dos_file_api.h"
#include "pc/program/program.h"

namespace shell {

using pc::FarPtr;
using pc::Machine;
using pc::Regs;

// One directory entry as function 4Eh/4Fh leaves it in the DTA.
struct DirEntry {
  uint8_t attr = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  std::string name;
};

inline constexpr uint8_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
                         kAttrVolume = 0x08, kAttrDirectory = 0x10, kAttrArchive = 0x20;
// DOS refused the name (a read-only file, or a link that leads out of its drive).
inline constexpr uint8_t kAccessDenied = 0x05;

class Dos {
 public:
  // `buffer` is kBufferBytes of the interpreter's memory: the DTA, the line
  // input buffer, the EXEC parameter block, and the file API's transfer area.
  static constexpr uint16_t kBufferBytes = 0x1400;
  Dos(pc::dos::ProgramContext& ctx, FarPtr buffer);

  Machine& machine() { return m_; }

  // Console.
  void Write(std::string_view text);          // function 40h on handle 1
  void WriteError(std::string_view text);     // function 40h on handle 2
  // Function 0Ah, without the CR. The buffer keeps the previous line, so
  // F1, F3 and Right copy from it.
  std::string ReadLine();
  uint8_t ReadKey();                          // function 08h (Ctrl-C checked)
  uint8_t ReadRawKey();                       // function 07h (Ctrl-C is a key)
  // A key from the keyboard even when standard input is redirected: handle
  // 2 (the console) stands in for handle 0 during function 07h.
  uint8_t ReadConsoleKey();
  // A Ctrl-C that the keyboard service has waiting is acted on now
  // (function 0Bh, which asks INT 16h, so a hook's Ctrl-C counts too).
  void CheckBreak();

  // Files: each returns the DOS error code (0 = success).
  uint8_t Open(std::string_view name, uint8_t mode, uint16_t& handle);
  uint8_t Create(std::string_view name, uint16_t& handle);
  uint8_t CreateNew(std::string_view name, uint16_t& handle);  // 5Bh: fails when it exists
  uint8_t SeekEnd(uint16_t handle);
  // Function 57h: a file's date and time in DOS's packed form.
  uint8_t GetFileStamp(uint16_t handle, uint16_t& time, uint16_t& date);
  uint8_t SetFileStamp(uint16_t handle, uint16_t time, uint16_t date);
  // Bytes from the file position to the end of a file; nullopt for a
  // device (or a handle that cannot seek).
  std::optional<uint32_t> BytesLeft(uint16_t handle);
  bool IsDevice(uint16_t handle);                              // 4400h, bit 7
  uint8_t Dup(uint16_t handle, uint16_t& copy);                // 45h
  uint8_t ForceDup(uint16_t handle, uint16_t target);          // 46h
  uint8_t Read(uint16_t handle, std::vector<uint8_t>& out, uint16_t max);
  uint8_t WriteFile(uint16_t handle, const uint8_t* data, uint16_t n);
  void Close(uint16_t handle);
  uint8_t Delete(std::string_view name);
  uint8_t Rename(std::string_view from, std::string_view to);
  uint8_t GetAttributes(std::string_view name, uint16_t& attr);
  // Function 60h: the name as DOS itself resolves it (drive, directories,
  // the name cut to 8.3 and ended at a zero byte), for telling two names of
  // one file apart.
  uint8_t TrueName(std::string_view name, std::string& full);
  uint8_t FindFirst(std::string_view pattern, uint8_t attrs, DirEntry& e);
  uint8_t FindNext(DirEntry& e);
  uint8_t MkDir(std::string_view name);
  uint8_t RmDir(std::string_view name);
  uint8_t ChDir(std::string_view name);
  // Current directory of a drive (0 = default), without drive and leading backslash.
  uint8_t GetCwd(uint8_t drive, std::string& dir);
  uint8_t CurrentDrive();            // 0 = A:
  void SetDrive(uint8_t drive);
  // Free bytes on a drive (0 = default); nullopt for an invalid drive.
  std::optional<uint32_t> FreeBytes(uint8_t drive);

  // Date and time (2Ah-2Dh); the setters report whether DOS took the value.
  struct Date {
    uint16_t year = 1980;
    uint8_t month = 1, day = 1, weekday = 0;
  };
  struct Time {
    uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
  };
  Date GetDate();
  Time GetTime();
  bool SetDate(const Date& d);
  bool SetTime(const Time& t);

  // Processes.
  uint8_t Exec(std::string_view path, std::string_view tail, uint16_t env_segment);
  // Function 4Dh: the exit code, and whether Ctrl-C ended the program.
  uint8_t ExitCode(bool* by_break = nullptr);
  std::pair<uint8_t, uint8_t> Version();
  uint16_t CurrentPsp();             // 62h
  void SetVector(uint8_t n, FarPtr handler);  // 25h
  [[noreturn]] void Terminate(uint8_t code);

  // 0 = success; the DOS error of the last call otherwise.
  static bool Ok(uint8_t err) { return err == 0; }

 private:
  Regs Call(Regs q);
  FarPtr PutString(std::string_view s, uint16_t at);  // zero-terminated at buffer + at
  // A function that takes a path in DS:DX and reports only carry and AL.
  uint8_t PathCall(uint8_t function, std::string_view name);
  void SetDta();
  DirEntry ReadDta() const;

  pc::dos::ProgramContext& ctx_;
  Machine& m_;
  FarPtr buf_;
  pc::dosapi::DosFileApi files_;
};

}  // namespace shell
