/*
 * Runs the key ring on pointers held only in the PC's memory: Put advances the tail, and Flush
 * brings head and tail together.
 */
#include "pc/bios/keyboard_buffer.h"

namespace pc {

void KeyboardBuffer::Reset() {
  mem_.Write16(bda::At(bda::kKbdStart), bda::kKbdBuffer);
  mem_.Write16(bda::At(bda::kKbdEnd), bda::kKbdBufferEnd);
  mem_.Write16(bda::At(bda::kKbdHead), bda::kKbdBuffer);
  mem_.Write16(bda::At(bda::kKbdTail), bda::kKbdBuffer);
}

bool KeyboardBuffer::Put(KeyCode k) {
  const uint16_t tail = Tail();
  const uint16_t next = Next(tail);
  // A tail that caught up with the head would read as empty, so 16 slots hold at most 15 words.
  if (next == Head()) return false;
  mem_.Write16(bda::At(tail), k);
  mem_.Write16(bda::At(bda::kKbdTail), next);
  return true;
}

void KeyboardBuffer::Flush() {
  // Start is read from memory, so a buffer that a program has moved stays where it is.
  const uint16_t start = Word(bda::kKbdStart);
  mem_.Write16(bda::At(bda::kKbdHead), start);
  mem_.Write16(bda::At(bda::kKbdTail), start);
}

int KeyboardBuffer::Capacity() const {
  const int start = Word(bda::kKbdStart), end = Word(bda::kKbdEnd);
  return end > start ? (end - start) / 2 : 0;
}

int KeyboardBuffer::Count() const {
  const int slots = Capacity();
  if (slots == 0) return 0;
  const int start = Word(bda::kKbdStart);
  const int head = (Head() - start) / 2, tail = (Tail() - start) / 2;
  // Corrects for a tail that has wrapped: with 16 slots, head 14 and tail 2 give -12, which
  // becomes 4.
  return ((tail - head) % slots + slots) % slots;
}

std::vector<KeyCode> KeyboardBuffer::Contents() const {
  std::vector<KeyCode> out;
  uint16_t at = Head();
  // A corrupted ring cannot hold more words than a segment.
  for (int guard = 0; at != Tail() && guard < 0x8000; ++guard) {
    out.push_back(Word(at));
    at = Next(at);
  }
  return out;
}

}  // namespace pc
