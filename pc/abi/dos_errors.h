// DOS error codes, as INT 21h returns them in AX with the carry flag set
// (and INT 21h/59h reports them), shared by DOS and the programs.
#pragma once

#include <cstdint>

namespace pc::abi {

enum class DosError : uint8_t {
  None = 0x00,
  InvalidFunction = 0x01,
  FileNotFound = 0x02,
  PathNotFound = 0x03,
  TooManyOpenFiles = 0x04,
  AccessDenied = 0x05,
  InvalidHandle = 0x06,
  ArenaTrashed = 0x07,
  NotEnoughMemory = 0x08,
  InvalidBlock = 0x09,
  BadEnvironment = 0x0A,
  BadFormat = 0x0B,
  InvalidAccess = 0x0C,
  InvalidData = 0x0D,
  InvalidDrive = 0x0F,
  CurrentDirectory = 0x10,
  NotSameDevice = 0x11,
  NoMoreFiles = 0x12,
  WriteProtected = 0x13,
  NotReady = 0x15,
  GeneralFailure = 0x1F,
  SharingViolation = 0x20,
  DiskFull = 0x27,  // extended error: insufficient disk space
  FileExists = 0x50,
  FailOnInt24 = 0x53,
};

}  // namespace pc::abi
