// The PC board: the configuration of a PC (PcConfig), the Component that
// each part of it is made of, and the Pc the components are added to. The
// devices, BIOS, DOS and stand-ins see only this; pc/pc.h assembles them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "pc/abi/keyboard_kind.h"
#include "pc/core/cpu.h"
#include "pc/core/machine.h"
#include "pc/program/program_catalog.h"

namespace pc {

enum class Adapter { Mda, Hgc, HgcPlus, InColor, Cga, Mcga, Ega, EgaMono, Vga };
// ROM identification bytes that programs test (F000:FFEA, F000:B000).
enum class RomId { None, Compaq, Zenith };

// The processor real programs run on, as fast as the PC it belongs to.
enum class CpuKind {
  Pc8088,  // a 4.77 MHz 8088
  At286,   // an 8 MHz AT
  Fast,    // as fast as the host runs it
};

struct DosVersion {
  uint8_t major = 6;
  uint8_t minor = 22;
  // DOS 3.00 only: whether the InDOS byte sits at offset 019Ch (two layouts exist).
  bool indos_at_019c = true;
  constexpr uint16_t Word() const { return uint16_t(major * 256 + minor); }
};

// A DOS drive backed by a host directory, or a drive that provokes critical errors.
struct DriveConfig {
  std::filesystem::path root;
  bool not_ready = false;
  bool write_protected = false;
  bool read_only = false;   // writes are refused with "access denied" (no critical error)
  uint64_t size_limit = 0;  // bytes the drive holds at most; 0 = what the host has
};

struct PcConfig {
  ClockMode clock = ClockMode::Manual;
  CpuKind cpu = CpuKind::At286;
  Adapter adapter = Adapter::Vga;
  int rows = 25;  // 25, 43 (EGA, VGA) or 50 (VGA)
  KeyboardKind keyboard = KeyboardKind::Enhanced101;
  RomId rom = RomId::None;
  DosVersion dos;
  std::map<char, DriveConfig> drives;  // 'C' -> host directory
  char default_drive = 'C';
  // The drive COMSPEC and PATH point at (the command interpreter and the
  // programs); 0 = the default drive.
  char system_drive = 0;
  bool ems = true;
  bool mouse = true;
  bool spooler = true;
  std::filesystem::path spool_dir;  // where the print spooler stand-in "prints"
  dos::ProgramCatalog programs;     // native programs the DOS loader can bind images to
  // Time INT 13h and INT 05h take per call, so tests can keep them busy.
  double disk_call_ms = 0;
  double print_screen_ms = 0;
  // Told about every INT 21h call DOS does not implement (it returns
  // AX = 0001h with carry set): "INT 21h AX=6C00h".
  std::function<void(const std::string&)> on_unimplemented;
};

// How the machine menu and --help name each kind.
constexpr const char* CpuName(CpuKind kind) {
  switch (kind) {
    case CpuKind::Pc8088: return "8088 at 4.77 MHz";
    case CpuKind::At286: return "AT at 8 MHz";
    case CpuKind::Fast: return "as fast as the host";
  }
  return "";
}

// Timer cycles per instruction of each kind: about 0.33 million
// instructions a second for the 8088, 1.2 million for the AT, and more
// than the engine does for Fast.
constexpr CpuRate RateOf(CpuKind kind) {
  switch (kind) {
    case CpuKind::Pc8088: return {18, 5};
    case CpuKind::At286: return {1, 1};
    case CpuKind::Fast: return {1, 32};
  }
  return {1, 1};
}

// The processor generation whose visible details each kind shows.
constexpr cpu::Model ModelOf(CpuKind kind) {
  return kind == CpuKind::Pc8088 ? cpu::Model::P8086 : cpu::Model::P286;
}

class Pc;

class Component {
 public:
  virtual ~Component() = default;
  // Installs vectors, ports and data-area fields. Runs on the host thread
  // before the guest starts, in the order components were added.
  virtual void Boot(Pc& pc) = 0;
};

// The PC as its components see it: the machine core, the configuration and
// the other components. Its constructor, destructor and Boot belong to the
// assembly (pc/pc.cpp), which adds the devices, BIOS, DOS and stand-ins.
class Pc {
 public:
  explicit Pc(PcConfig config = {});
  ~Pc();

  Machine& machine() { return machine_; }
  Memory& mem() { return machine_.mem(); }
  const PcConfig& config() const { return config_; }

  template <class T>
  T& Add(std::unique_ptr<T> c) {
    T& ref = *c;
    by_type_[std::type_index(typeid(T))] = c.get();
    components_.push_back(std::move(c));
    return ref;
  }
  template <class T>
  T* Find() const {
    auto it = by_type_.find(std::type_index(typeid(T)));
    return it == by_type_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Boots every component, then starts the guest thread with `main` (by
  // default: DOS starts the command interpreter).
  void Boot(std::function<void(Machine&)> main = {});

 private:
  PcConfig config_;
  Machine machine_;
  std::vector<std::unique_ptr<Component>> components_;
  std::map<std::type_index, Component*> by_type_;
};

}  // namespace pc
