// libx86emu behind the Cpu interface.
//
// The library calls back for every memory byte, port and interrupt; each
// callback turns the model's own unwinding into a stored exception, stops
// the engine and returns normally, so no exception crosses the library's
// C frames. Run rethrows it once x86emu_run has returned.
#include "pc/cpu/x86emu_cpu.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <x86emu.h>

namespace pc::cpu {
namespace {

// The flags an 8086 keeps; the rest read as flag::Reserved shows them.
constexpr uint32_t kLiveFlags = flag::Carry | flag::Parity | flag::Aux | flag::Zero | flag::Sign |
                                flag::Trap | flag::Interrupt | flag::Direction | flag::Overflow;
constexpr uint8_t kInvalidOpcodeVector = 6;
constexpr uint8_t kPushf = 0x9C, kPushSp = 0x54, kInt3 = 0xCC, kInt = 0xCD, kInto = 0xCE;
constexpr uint16_t kFlagsHighNibble = 0xF000;
constexpr uint8_t kGeneralProtectionVector = 0x0D;

class X86emuCpu final : public Cpu {
 public:
  X86emuCpu(Memory& memory, CpuHost& host, Model model)
      : memory_(memory), host_(host), view_8086_(model == Model::P8086) {
    emu_ = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
    emu_->_private = this;
    x86emu_set_memio_handler(emu_, &X86emuCpu::MemIo);
    x86emu_set_intr_handler(emu_, &X86emuCpu::Interrupt);
    x86emu_set_code_handler(emu_, &X86emuCpu::BeforeInstruction);
    set_regs(Regs{});
  }
  ~X86emuCpu() override { x86emu_done(emu_); }
  X86emuCpu(const X86emuCpu&) = delete;
  X86emuCpu& operator=(const X86emuCpu&) = delete;

  Regs regs() const override {
    const auto& x = emu_->x86;
    Regs r;
    r.ax = x.R_AX, r.bx = x.R_BX, r.cx = x.R_CX, r.dx = x.R_DX;
    r.si = x.R_SI, r.di = x.R_DI, r.bp = x.R_BP, r.sp = x.R_SP;
    r.ds = x.R_DS, r.es = x.R_ES, r.ss = x.R_SS, r.cs = x.R_CS;
    r.ip = x.R_IP;
    r.flags = uint16_t((x.R_FLG & kLiveFlags) | flag::Reserved);
    return r;
  }

  void set_regs(const Regs& r) override {
    auto& x = emu_->x86;
    x.R_EAX = r.ax, x.R_EBX = r.bx, x.R_ECX = r.cx, x.R_EDX = r.dx;
    x.R_ESI = r.si, x.R_EDI = r.di, x.R_EBP = r.bp, x.R_ESP = r.sp;
    x86emu_set_seg_register(emu_, x.R_DS_SEL, r.ds);
    x86emu_set_seg_register(emu_, x.R_ES_SEL, r.es);
    x86emu_set_seg_register(emu_, x.R_SS_SEL, r.ss);
    x86emu_set_seg_register(emu_, x.R_CS_SEL, r.cs);
    x.R_EIP = r.ip;
    x.R_FLG = (r.flags & kLiveFlags) | F_ALWAYS_ON;
  }

  RunResult Run(uint64_t budget) override {
    // A nested run (from a callback) must hand the outer one its own limit
    // and per-instruction state back.
    const u64 outer_limit = emu_->max_instr;
    const u32 outer_mode = emu_->x86.mode;
    const u32 outer_saved_eip = emu_->x86.saved_eip;
    const u16 outer_saved_cs = emu_->x86.saved_cs;
    // The engine keeps the interrupt it is delivering until the handler
    // returns; a nested run started from that handler would deliver it again.
    const u8 outer_intr_nr = emu_->x86.intr_nr;
    const unsigned outer_intr_type = emu_->x86.intr_type;
    const unsigned outer_intr_errcode = emu_->x86.intr_errcode;
    emu_->x86.intr_type = 0;
    const Pending outer_pending = pending_;
    pending_ = {};

    const uint64_t start = emu_->x86.R_TSC;
    emu_->max_instr = start + budget;
    emu_->x86.mode &= ~u32(_MODE_HALTED);
    if (budget > 0) x86emu_run(emu_, X86EMU_RUN_MAX_INSTR);
    FinishShift();
    RunResult result;
    result.executed = emu_->x86.R_TSC - start;
    if (pending_.word_at_ffff) {
      result.stop = Stop::WordAtFFFF;
    } else if (pending_.invalid_opcode) {
      result.stop = Stop::InvalidOpcode;
    } else if (pending_.stop_requested) {
      result.stop = Stop::Requested;
    } else if (emu_->x86.mode & _MODE_HALTED) {
      result.stop = Stop::Halted;
    } else {
      result.stop = Stop::Budget;
    }
    std::exception_ptr error = pending_.error;

    emu_->max_instr = outer_limit;
    emu_->x86.mode = outer_mode;
    emu_->x86.saved_eip = outer_saved_eip;
    emu_->x86.saved_cs = outer_saved_cs;
    emu_->x86.intr_nr = outer_intr_nr;
    emu_->x86.intr_type = outer_intr_type;
    emu_->x86.intr_errcode = outer_intr_errcode;
    pending_ = outer_pending;
    if (error) std::rethrow_exception(error);
    return result;
  }

  void RequestStop() override {
    pending_.stop_requested = true;
    x86emu_stop(emu_);
  }

  uint64_t executed() const override { return emu_->x86.R_TSC; }
  uint64_t changes() const override { return changes_; }

 private:
  // A shift or rotate by CL the engine runs with a count of ours: CL to
  // put back and the carry to set once it is done.
  struct ShiftFix {
    std::optional<uint8_t> cl;
    std::optional<FarPtr> code_byte;  // an immediate count changed in the code
    uint8_t code_value = 0;
    bool carry_from_sign = false;
  };

  // What the callbacks of the current run left for Run to report.
  struct Pending {
    std::exception_ptr error;
    bool stop_requested = false;
    bool invalid_opcode = false;
    bool word_at_ffff = false;
  };

  static X86emuCpu& Self(x86emu_t* emu) { return *static_cast<X86emuCpu*>(emu->_private); }

  // Runs a host callback; the model's unwinding is kept for Run.
  template <class F>
  bool Guarded(F&& call) {
    try {
      call();
      return true;
    } catch (...) {
      pending_.error = std::current_exception();
      x86emu_stop(emu_);
      return false;
    }
  }

  static unsigned MemIo(x86emu_t* emu, u32 addr, u32* val, unsigned type) {
    X86emuCpu& self = Self(emu);
    const unsigned width = type & 0xFF;
    const unsigned bytes = width == X86EMU_MEMIO_16 ? 2 : width == X86EMU_MEMIO_32 ? 4 : 1;
    switch (type & ~0xFFu) {
      case X86EMU_MEMIO_R:
      case X86EMU_MEMIO_X: {
        // Byte by byte through Memory: linear addresses wrap at 1 MiB (A20 off).
        u32 v = 0;
        for (unsigned i = 0; i < bytes; ++i) v |= u32(self.memory_.Read8(addr + i)) << (8 * i);
        *val = v;
        return 0;
      }
      case X86EMU_MEMIO_W:
        if (self.view_8086_ && bytes == 2) *val = self.As8086Pushes(*val);
        for (unsigned i = 0; i < bytes; ++i) {
          const uint8_t b = uint8_t(*val >> (8 * i));
          if (self.memory_.Read8(addr + i) == b) continue;
          self.memory_.Write8(addr + i, b);
          ++self.changes_;
        }
        return 0;
      case X86EMU_MEMIO_I: {
        ++self.changes_;
        u32 v = 0;
        for (unsigned i = 0; i < bytes; ++i) {
          uint8_t b = 0xFF;
          if (!self.Guarded([&] { b = self.host_.In(uint16_t(addr + i)); })) break;
          v |= u32(b) << (8 * i);
        }
        *val = v;
        return 0;
      }
      case X86EMU_MEMIO_O:
        ++self.changes_;
        for (unsigned i = 0; i < bytes; ++i) {
          if (!self.Guarded([&] { self.host_.Out(uint16_t(addr + i), uint8_t(*val >> (8 * i))); })) break;
        }
        return 0;
      default:
        return 0;
    }
  }

  // 1: the interrupt is done (the host served it); 0: the engine runs it
  // through the vector table.
  static int Interrupt(x86emu_t* emu, u8 num, unsigned type) {
    X86emuCpu& self = Self(emu);
    const unsigned kind = type & 0xFF;
    if (kind == INTR_TYPE_SOFT) {
      Regs r = self.regs();
      bool served = false;
      if (!self.Guarded([&] { served = self.host_.SoftwareInterrupt(num, r); })) return 1;
      if (served) self.set_regs(r);
      return served ? 1 : 0;
    }
    if (kind == INTR_TYPE_FAULT && num == kInvalidOpcodeVector) {
      // The engine has moved past the opcode; the host sees it where it lies.
      Regs r = self.regs();
      r.cs = emu->x86.saved_cs;
      r.ip = uint16_t(emu->x86.saved_eip);
      if (const uint16_t skip = self.CoprocessorLength(r)) {
        // No coprocessor: its instructions pass without effect, as on a PC
        // without one (a program finds none by the status it never writes).
        r.ip = uint16_t(r.ip + skip);
        self.set_regs(r);
        return 1;
      }
      bool taken = false;
      if (!self.Guarded([&] { taken = self.host_.InvalidOpcode(r); })) return 1;
      if (!taken) {
        self.pending_.invalid_opcode = true;
        x86emu_stop(emu);
      }
      self.set_regs(r);
      return 1;
    }
    if (kind == INTR_TYPE_FAULT && num == kGeneralProtectionVector) {
      // In real mode only a word access at offset FFFFh raises it; an
      // 8086 or 286 would wrap inside the segment. The run ends there
      // rather than going through vector 0Dh, which is IRQ 5 on a PC.
      Regs r = self.regs();
      r.cs = emu->x86.saved_cs;
      r.ip = uint16_t(emu->x86.saved_eip);
      self.set_regs(r);
      self.pending_.word_at_ffff = true;
      x86emu_stop(emu);
      return 1;
    }
    return 0;
  }

  // Called before each instruction. The engine's shifts and rotates take
  // the count as a 386 would not (a shift by 32 clears the operand) and an
  // arithmetic shift of a word by 16 or more keeps too few sign bits: the
  // instruction runs with a count that gives the processor's result. The
  // 8086 view also runs the opcodes an 8086 reads as others (60h-6Fh as the
  // conditional jumps 70h-7Fh, C0h/C1h as RET, C8h/C9h as RETF, 0Fh as POP
  // CS) where a 186 or later has new instructions.
  static int BeforeInstruction(x86emu_t* emu) {
    X86emuCpu& self = Self(emu);
    self.FinishShift();
    for (int aliases = 0; aliases < 16; ++aliases) {
      const uint8_t op = self.Code(0);
      if (self.IsShift(op)) {
        self.PrepareShift(0);
        return 0;
      }
      if (!self.view_8086_ || !self.As8086Alias(op)) break;
      ++emu->x86.R_TSC;  // the alias ran as one instruction
      // The engine takes the next one for the instruction it runs now.
      emu->x86.saved_cs = emu->x86.R_CS;
      emu->x86.saved_eip = emu->x86.R_EIP;
    }
    // A prefixed shift (a segment override on a memory operand).
    uint16_t n = 0;
    for (uint8_t op = self.Code(0); n < 4 && IsPrefix(op); op = self.Code(++n)) {
    }
    if (n > 0 && n < 4 && self.IsShift(self.Code(n))) self.PrepareShift(n);
    return 0;
  }

  // Shifts and rotates by CL, and by an immediate count where the
  // processor has them (not the 8086).
  bool IsShift(uint8_t op) const { return op == 0xD2 || op == 0xD3 || (!view_8086_ && (op == 0xC0 || op == 0xC1)); }

  static bool IsPrefix(uint8_t op) {
    return op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E || op == 0xF0 || op == 0xF2 || op == 0xF3;
  }

  uint8_t Code(uint16_t i) const {
    const auto& x = emu_->x86;
    return memory_.Read8(FarPtr{x.R_CS, uint16_t(x.R_IP + i)});
  }

  // The count the engine runs a shift or rotate of `kind` (the modrm's reg
  // field: ROL ROR RCL RCR SHL SHR SAL SAR) on a `width`-bit operand with,
  // to give the processor's result for the count `asked`.
  static unsigned EngineCount(unsigned kind, unsigned width, unsigned asked, bool& carry_from_sign) {
    unsigned count = asked;
    carry_from_sign = false;
    if (kind <= 1) {
      // A rotation by a multiple of the width leaves the operand as it was.
      if (count > width) count = count % width == 0 ? width : count % width;
    } else if (kind <= 3) {
      count %= width + 1;  // through the carry: width + 1 bits go round
    } else if (kind == 7) {
      if (count >= width) {
        count = width - 1;  // the operand all sign bits; the last bit out a sign bit
        carry_from_sign = true;
      }
    } else {
      count = std::min(count, 31u);  // nothing left of the operand
    }
    return count;
  }

  // The shift by CL (D2h/D3h) or by an immediate count (C0h/C1h, not in
  // the 8086 view) at CS:IP+at: the engine runs it with its own count.
  void PrepareShift(uint16_t at) {
    auto& x = emu_->x86;
    const uint8_t op = Code(at), modrm = Code(uint16_t(at + 1));
    const unsigned width = (op & 1) ? 16 : 8;
    const bool immediate = op == 0xC0 || op == 0xC1;
    uint16_t imm_at = 0;
    unsigned asked = x.R_CL;
    if (immediate) {
      const unsigned mod = modrm >> 6, rm = modrm & 7;
      const uint16_t disp = mod == 1 ? 1 : (mod == 2 || (mod == 0 && rm == 6)) ? 2 : 0;
      imm_at = uint16_t(x.R_IP + at + 2 + disp);
      asked = memory_.Read8(FarPtr{x.R_CS, imm_at});
    }
    const unsigned given = asked;
    if (!view_8086_) asked &= 31u;
    bool carry_from_sign = false;
    const unsigned count = EngineCount((modrm >> 3) & 7, width, asked, carry_from_sign);
    if (count == given) return;
    if (immediate) {
      // The count byte of the instruction, for this instruction only.
      shift_fix_.code_byte = FarPtr{x.R_CS, imm_at};
      shift_fix_.code_value = uint8_t(given);
      memory_.Write8(*shift_fix_.code_byte, uint8_t(count));
    } else {
      // CL (or CX) shifted by itself cannot be given another count: it
      // keeps the engine's result.
      if ((modrm & 0xC7) == 0xC1) return;
      shift_fix_.cl = x.R_CL;
      x.R_CL = uint8_t(count);
    }
    shift_fix_.carry_from_sign = carry_from_sign;
  }

  void FinishShift() {
    if (!shift_fix_.cl && !shift_fix_.code_byte && !shift_fix_.carry_from_sign) return;
    auto& x = emu_->x86;
    if (shift_fix_.cl) x.R_CL = *shift_fix_.cl;
    if (shift_fix_.code_byte) memory_.Write8(*shift_fix_.code_byte, shift_fix_.code_value);
    if (shift_fix_.carry_from_sign) x.R_FLG = (x.R_FLG & ~u32(F_CF)) | ((x.R_FLG & F_SF) ? F_CF : 0);
    shift_fix_ = {};
  }

  // An opcode the 8086 reads as another one, run here; CS:IP moves on.
  bool As8086Alias(uint8_t op) {
    auto& x = emu_->x86;
    const auto pop = [&] {
      const uint16_t v = memory_.Read16(FarPtr{x.R_SS, x.R_SP});
      x.R_SP = uint16_t(x.R_SP + 2);
      return v;
    };
    if (op >= 0x60 && op <= 0x6F) {
      const int8_t rel = int8_t(Code(1));
      x.R_EIP = uint16_t(x.R_IP + 2 + (Condition(op & 0x0F) ? rel : 0));
      return true;
    }
    if (op == 0xC0 || op == 0xC1 || op == 0xC8 || op == 0xC9) {
      const uint16_t release = (op & 1) ? 0 : uint16_t(Code(1) | Code(2) << 8);
      const uint16_t ip = pop();
      if (op >= 0xC8) x86emu_set_seg_register(emu_, x.R_CS_SEL, pop());
      x.R_EIP = ip;
      x.R_SP = uint16_t(x.R_SP + release);
      return true;
    }
    if (op == 0x0F) {
      x.R_EIP = uint16_t(x.R_IP + 1);
      x86emu_set_seg_register(emu_, x.R_CS_SEL, pop());
      return true;
    }
    return false;
  }

  // The condition of the conditional jump 70h + `cc`.
  bool Condition(unsigned cc) const {
    const u32 f = emu_->x86.R_FLG;
    const bool cf = f & F_CF, zf = f & F_ZF, sf = f & F_SF, of = f & F_OF, pf = f & F_PF;
    bool taken = false;
    switch (cc >> 1) {
      case 0: taken = of; break;
      case 1: taken = cf; break;
      case 2: taken = zf; break;
      case 3: taken = cf || zf; break;
      case 4: taken = sf; break;
      case 5: taken = pf; break;
      case 6: taken = sf != of; break;
      default: taken = zf || sf != of; break;
    }
    return (cc & 1) ? !taken : taken;
  }

  // A word the current instruction writes, as an 8086 would write it: the
  // flags PUSHF and INT push with bits 12-15 set (INT's first word is the
  // flags), PUSH SP with SP after the decrement (the engine writes the
  // 286's values). Only these one-byte opcodes, so a prefixed one (which no
  // program uses for this) keeps the engine's value.
  u32 As8086Pushes(u32 value) {
    const auto& x = emu_->x86;
    const bool first = x.R_TSC != last_written_by_;
    last_written_by_ = x.R_TSC;
    const uint8_t op = memory_.Read8(FarPtr{x.saved_cs, uint16_t(x.saved_eip)});
    if (op == kPushf || (first && (op == kInt3 || op == kInt || op == kInto))) return value | kFlagsHighNibble;
    if (op == kPushSp) return uint16_t(value - 2);
    return value;
  }

  // Bytes of the coprocessor instruction (ESC, D8h-DFh, after any
  // prefixes) at CS:IP, or 0 if there is none.
  uint16_t CoprocessorLength(const Regs& r) const {
    uint16_t n = 0;
    uint8_t op = memory_.Read8(FarPtr{r.cs, r.ip});
    while (n < 4 && (op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E || op == 0xF0 || op == 0xF2 || op == 0xF3))
      op = memory_.Read8(FarPtr{r.cs, uint16_t(r.ip + ++n)});
    if (op < 0xD8 || op > 0xDF) return 0;
    const uint8_t modrm = memory_.Read8(FarPtr{r.cs, uint16_t(r.ip + n + 1)});
    const uint8_t mod = modrm >> 6, rm = modrm & 7;
    uint16_t disp = 0;
    if (mod == 1) disp = 1;
    else if (mod == 2 || (mod == 0 && rm == 6)) disp = 2;
    return uint16_t(n + 2 + disp);
  }

  Memory& memory_;
  CpuHost& host_;
  const bool view_8086_;
  uint64_t last_written_by_ = ~uint64_t{0};  // the instruction (R_TSC) of the last word written
  uint64_t changes_ = 0;                      // see Cpu::changes
  ShiftFix shift_fix_;
  x86emu_t* emu_ = nullptr;
  Pending pending_;
};

}  // namespace

std::unique_ptr<Cpu> MakeX86emuCpuAs(Model model, Memory& memory, CpuHost& host) {
  return std::make_unique<X86emuCpu>(memory, host, model);
}

std::unique_ptr<Cpu> MakeX86emuCpu(Memory& memory, CpuHost& host) {
  return MakeX86emuCpuAs(Model::P286, memory, host);
}

}  // namespace pc::cpu
