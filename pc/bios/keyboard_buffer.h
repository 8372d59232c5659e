// The BIOS keyboard buffer in the BIOS data area: a ring of key words in
// segment 0040h between the start and end offsets at 0040:0080/0082, with
// the head (next word to read) at 0040:001A and the tail (next free slot) at
// 0040:001C. Head equal to tail means empty; one slot always stays free.
// Every operation honours the pointers as they stand in memory, so programs
// that move the buffer or stuff keys themselves are seen as on a PC.
#pragma once

#include <optional>
#include <vector>

#include "pc/abi/bda.h"
#include "pc/core/memory.h"

namespace pc {

class KeyboardBuffer {
 public:
  explicit KeyboardBuffer(Memory& mem) : mem_(mem) {}

  // The default 16-slot buffer at 001Eh-003Eh, empty.
  void Reset();
  bool Empty() const { return Head() == Tail(); }
  // Stores a word at the tail; false (and nothing changes) when full.
  bool Put(KeyCode k);
  // The word at the head, left in the buffer (inline: every key read and
  // status call asks).
  std::optional<KeyCode> Peek() const {
    if (Empty()) return std::nullopt;
    return Word(Head());
  }
  // Removes the word at the head (nothing when empty; inline, as Peek).
  void Drop() {
    const uint16_t head = Head();
    if (head != Tail()) mem_.Write16(bda::At(bda::kKbdHead), Next(head));
  }
  // Empties the buffer (head := tail := start).
  void Flush();
  // Words the ring has slots for (0 before the BIOS has set it up) and
  // words it holds now; it takes at most Capacity() - 1 of them.
  int Capacity() const;
  int Count() const;
  // Every word from head to tail (for tests and the harness).
  std::vector<KeyCode> Contents() const;

 private:
  uint16_t Word(uint16_t offset) const { return mem_.Read16(bda::At(offset)); }
  uint16_t Head() const { return Word(bda::kKbdHead); }
  uint16_t Tail() const { return Word(bda::kKbdTail); }
  // The offset after `at` in the ring; a pointer outside start..end (a
  // corrupted data area) is brought back to start rather than run away.
  uint16_t Next(uint16_t at) const {
    const uint16_t start = Word(bda::kKbdStart);
    const uint16_t next = uint16_t(at + 2);
    return next >= Word(bda::kKbdEnd) || next < start ? start : next;
  }

  Memory& mem_;
};

}  // namespace pc
