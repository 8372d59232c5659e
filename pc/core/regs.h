// The register image handed to every native routine.
//
// A routine receives the caller's register image by reference, exactly as an
// x86 handler sees the caller's registers: what it leaves in them is what the
// caller gets back. A routine that needs scratch registers for its own calls
// makes a local copy.
#pragma once

#include <cstdint>

namespace pc {

namespace flag {
inline constexpr uint16_t Carry = 0x0001;
inline constexpr uint16_t Parity = 0x0004;
inline constexpr uint16_t Aux = 0x0010;
inline constexpr uint16_t Zero = 0x0040;
inline constexpr uint16_t Sign = 0x0080;
inline constexpr uint16_t Trap = 0x0100;
inline constexpr uint16_t Interrupt = 0x0200;
inline constexpr uint16_t Direction = 0x0400;
inline constexpr uint16_t Overflow = 0x0800;
// Bits 12-15 read as 1 on an 8086 and bit 1 is always 1: the value PUSHF shows.
inline constexpr uint16_t Reserved = 0xF002;
}  // namespace flag

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0, sp = 0;
  uint16_t ds = 0, es = 0, ss = 0, cs = 0;
  uint16_t ip = 0;
  uint16_t flags = flag::Reserved | flag::Interrupt;

  friend constexpr bool operator==(const Regs&, const Regs&) = default;

  static constexpr uint8_t Lo(uint16_t w) { return uint8_t(w); }
  static constexpr uint8_t Hi(uint16_t w) { return uint8_t(w >> 8); }
  static constexpr void SetLo(uint16_t& w, uint8_t v) { w = uint16_t((w & 0xFF00) | v); }
  static constexpr void SetHi(uint16_t& w, uint8_t v) { w = uint16_t((w & 0x00FF) | (v << 8)); }

  constexpr uint8_t al() const { return Lo(ax); }
  constexpr uint8_t ah() const { return Hi(ax); }
  constexpr uint8_t bl() const { return Lo(bx); }
  constexpr uint8_t bh() const { return Hi(bx); }
  constexpr uint8_t cl() const { return Lo(cx); }
  constexpr uint8_t ch() const { return Hi(cx); }
  constexpr uint8_t dl() const { return Lo(dx); }
  constexpr uint8_t dh() const { return Hi(dx); }
  constexpr void set_al(uint8_t v) { SetLo(ax, v); }
  constexpr void set_ah(uint8_t v) { SetHi(ax, v); }
  constexpr void set_bl(uint8_t v) { SetLo(bx, v); }
  constexpr void set_bh(uint8_t v) { SetHi(bx, v); }
  constexpr void set_cl(uint8_t v) { SetLo(cx, v); }
  constexpr void set_ch(uint8_t v) { SetHi(cx, v); }
  constexpr void set_dl(uint8_t v) { SetLo(dx, v); }
  constexpr void set_dh(uint8_t v) { SetHi(dx, v); }

  constexpr bool Flag(uint16_t f) const { return (flags & f) != 0; }
  constexpr void SetFlag(uint16_t f, bool on) { flags = uint16_t(on ? (flags | f) : (flags & ~f)); }
  constexpr bool cf() const { return Flag(flag::Carry); }
  constexpr bool zf() const { return Flag(flag::Zero); }
  constexpr bool intf() const { return Flag(flag::Interrupt); }
  constexpr void set_cf(bool on) { SetFlag(flag::Carry, on); }
  constexpr void set_zf(bool on) { SetFlag(flag::Zero, on); }
};

// A copy of `r` made one register at a time. The image a routine gets has
// just been written a register at a time (the frame's SP and flags, CS:IP,
// AH for a call); the wide loads of a plain block copy would wait for those
// narrow stores to reach the cache, which costs more than the copy. The
// reads are volatile so that the compiler does not merge them again.
inline Regs CopyRegs(const Regs& r) {
  const volatile Regs& from = r;
  Regs to;
  to.ax = from.ax;
  to.bx = from.bx;
  to.cx = from.cx;
  to.dx = from.dx;
  to.si = from.si;
  to.di = from.di;
  to.bp = from.bp;
  to.sp = from.sp;
  to.ds = from.ds;
  to.es = from.es;
  to.ss = from.ss;
  to.cs = from.cs;
  to.ip = from.ip;
  to.flags = from.flags;
  return to;
}

}  // namespace pc
