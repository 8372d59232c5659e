/*
 * Hands out, frees and resizes memory by walking a chain of headers from first_: a block's data
 * starts one paragraph above its header, 'M' means another header follows the data, and 'Z' ends
 * the chain. Freeing only marks a block; free neighbours are joined later, when an allocation
 * walks over them or a resize reaches them. Header changes go through Write, whose count tells
 * OwnerAt that its remembered block may be stale. SizeOf, SetOwner and SetName expect the segment
 * of an existing block's data.
 */
#include "pc/dos/arena.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pc::dos {

// The sum is taken in 32 bits to keep the carry: 9000h + 1 + 7000h is 10001h and refused, where 16
// bits would give 0001h.
bool Arena::NextMcb(uint16_t mcb, const Mcb& m, uint16_t& next) {
  const uint32_t after = uint32_t(mcb) + 1 + m.size;
  if (after > 0xFFFF) return false;
  next = uint16_t(after);
  return true;
}

void Arena::Init() {
  Mcb m{};
  m.kind = 'Z';
  m.owner = kOwnerFree;
  // The header takes one paragraph itself: first_ 1000h and top_ A000h leave 8FFFh.
  m.size = uint16_t(top_ - first_ - 1);
  Write(first_, m);
}

void Arena::MergeFree(uint16_t mcb) {
  Mcb m = Read(mcb);
  uint16_t next = 0, after = 0;
  while (m.kind == 'M' && NextMcb(mcb, m, next)) {
    const Mcb n = Read(next);
    // NextMcb on the neighbour also bounds the sum below: the joined block ends where the
    // neighbour did, so its size still fits in 16 bits.
    if (!Valid(n) || n.owner != kOwnerFree || !NextMcb(next, n, after)) break;
    m.size = uint16_t(m.size + 1 + n.size);
    // Taking the neighbour's kind keeps the end mark when the last block is swallowed.
    m.kind = n.kind;
  }
  Write(mcb, m);
}

void Arena::Split(uint16_t mcb, uint16_t paragraphs) {
  Mcb m = Read(mcb);
  if (m.size <= paragraphs) return;
  Mcb rest{};
  // The remainder inherits the kind, so a 'Z' moves on to it. Cutting 100h to 40h puts a free
  // header 41h above this one, with BFh paragraphs.
  rest.kind = m.kind;
  rest.owner = kOwnerFree;
  rest.size = uint16_t(m.size - paragraphs - 1);
  Write(uint16_t(mcb + 1 + paragraphs), rest);
  m.kind = 'M';
  m.size = paragraphs;
  Write(mcb, m);
}

DosError Arena::Allocate(uint16_t paragraphs, uint16_t owner, uint16_t& segment,
                         uint16_t& largest) {
  largest = 0;
  uint16_t mcb = first_;
  for (;;) {
    Mcb m = Read(mcb);
    uint16_t next = 0;
    if (!Valid(m) || !NextMcb(mcb, m, next)) return DosError::ArenaTrashed;
    if (m.owner == kOwnerFree) {
      // Joined before it is measured, so free neighbours of 10h and 20h can serve a request for
      // 31h, the second header included.
      MergeFree(mcb);
      m = Read(mcb);
      if (m.size >= paragraphs) {
        // A remainder too small for an MCB of its own stays with the block.
        if (m.size > paragraphs) Split(mcb, paragraphs);
        // Split has rewritten the header; storing the older copy would bring back the size before
        // the cut.
        m = Read(mcb);
        m.owner = owner;
        std::memset(m.name, 0, sizeof m.name);
        Write(mcb, m);
        segment = uint16_t(mcb + 1);
        return DosError::None;
      }
      if (m.size > largest) largest = m.size;  // no reference into the packed record
    }
    if (m.kind == 'Z') return DosError::NotEnoughMemory;
    if (!NextMcb(mcb, m, mcb)) return DosError::ArenaTrashed;  // m merged with what followed
  }
}

bool Arena::IsBlock(uint16_t segment) const {
  uint16_t mcb = first_;
  for (;;) {
    const Mcb m = Read(mcb);
    if (!Valid(m)) return false;
    // Only the exact start of a block matches, not a segment inside one.
    if (uint16_t(mcb + 1) == segment) return true;
    if (m.kind == 'Z' || !NextMcb(mcb, m, mcb)) return false;
  }
}

uint16_t Arena::OwnerAt(uint32_t linear) const {
  const uint32_t paragraph = linear >> 4;
  if (paragraph <= first_ || paragraph >= top_) return kOwnerFree;
  if (found_.changes == changes_ && paragraph > found_.mcb && paragraph <= uint32_t(found_.mcb) + found_.header.size &&
      std::memcmp(mem_.Linear(uint32_t(found_.mcb) << 4), &found_.header, sizeof(Mcb)) == 0)
    return found_.header.owner;
  uint16_t mcb = first_;
  for (;;) {
    const Mcb m = Read(mcb);
    if (!Valid(m) || paragraph <= mcb) return kOwnerFree;
    // A header at 1000h with size 10h holds paragraphs 1001h to 1010h; 1011h is the next header.
    if (paragraph <= uint32_t(mcb) + m.size) {
      found_ = FoundBlock{changes_, mcb, m};
      return m.owner;
    }
    if (m.kind == 'Z' || !NextMcb(mcb, m, mcb)) return kOwnerFree;
  }
}

uint16_t Arena::SizeOf(uint16_t segment) const { return Read(uint16_t(segment - 1)).size; }

DosError Arena::Free(uint16_t segment, uint16_t& paragraphs) {
  if (!IsBlock(segment)) return DosError::InvalidBlock;
  Mcb m = Read(uint16_t(segment - 1));
  paragraphs = m.size;
  m.owner = kOwnerFree;
  Write(uint16_t(segment - 1), m);
  return DosError::None;
}

DosError Arena::Resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  if (!IsBlock(segment)) return DosError::InvalidBlock;
  const uint16_t mcb = uint16_t(segment - 1);
  Mcb m = Read(mcb);
  uint16_t next = 0;
  if (!NextMcb(mcb, m, next)) return DosError::ArenaTrashed;
  if (paragraphs <= m.size) {
    Split(mcb, paragraphs);
    next = uint16_t(mcb + 1 + paragraphs);
    // The kind is tested first because nothing follows a 'Z' block. After a real cut this joins
    // the remainder with free blocks behind it.
    if (Read(mcb).kind == 'M' && Read(next).owner == kOwnerFree) MergeFree(next);
    return DosError::None;
  }
  // Grow: the block plus the free blocks right after it.
  uint32_t room = m.size;
  uint16_t at = mcb;
  Mcb cur = m;
  while (cur.kind == 'M') {
    if (!NextMcb(at, cur, next)) return DosError::ArenaTrashed;
    const Mcb n = Read(next);
    uint16_t beyond = 0;
    if (!Valid(n) || !NextMcb(next, n, beyond)) return DosError::ArenaTrashed;
    if (n.owner != kOwnerFree) break;
    // An absorbed block gives its header too: 10h followed by a free 20h makes 31h.
    room += 1u + n.size;
    at = next;
    cur = n;
  }
  // Nothing has been written yet, so a refused request leaves the chain as it was.
  if (room < paragraphs) {
    largest = uint16_t(std::min<uint32_t>(room, 0xFFFF));
    return DosError::NotEnoughMemory;
  }
  // Takes in the whole free run first, with the kind of its last block; Split then gives the
  // surplus back as one free block.
  m.size = uint16_t(room);
  m.kind = cur.kind;
  Write(mcb, m);
  Split(mcb, paragraphs);
  return DosError::None;
}

DosError Arena::Blocks(std::vector<ArenaBlock>& out) const {
  out.clear();
  uint16_t mcb = first_;
  for (;;) {
    const Mcb m = Read(mcb);
    // On damage, `out` keeps the blocks read so far.
    if (!Valid(m)) return DosError::ArenaTrashed;
    ArenaBlock b{uint16_t(mcb + 1), m.size, m.owner, {}, m.kind == 'Z'};
    for (char c : m.name) {
      if (c == 0) break;
      b.name += c;
    }
    out.push_back(std::move(b));
    if (m.kind == 'Z') return DosError::None;
    if (!NextMcb(mcb, m, mcb)) return DosError::ArenaTrashed;
  }
}

uint16_t Arena::LargestFree() const {
  std::vector<ArenaBlock> blocks;
  Blocks(blocks);
  uint16_t largest = 0;
  uint32_t run = 0;
  bool in_run = false;
  // Adjacent free blocks count as one: allocation merges them.
  for (const auto& b : blocks) {
    if (b.owner == kOwnerFree) {
      // The extra one is the header between two free blocks, which merging would release.
      run = in_run ? run + 1 + b.paragraphs : b.paragraphs;
      in_run = true;
      largest = uint16_t(std::max<uint32_t>(largest, std::min<uint32_t>(run, 0xFFFF)));
    } else {
      in_run = false;
    }
  }
  return largest;
}

void Arena::SetOwner(uint16_t segment, uint16_t owner) {
  Mcb m = Read(uint16_t(segment - 1));
  m.owner = owner;
  Write(uint16_t(segment - 1), m);
}

void Arena::SetName(uint16_t segment, std::string_view name) {
  Mcb m = Read(uint16_t(segment - 1));
  std::memset(m.name, 0, sizeof m.name);
  // A longer name is cut to the field, and one that fills it has no closing zero.
  std::memcpy(m.name, name.data(), std::min(name.size(), sizeof m.name));
  Write(uint16_t(segment - 1), m);
}

std::string MemoryReport::Text() const {
  std::string out;
  char line[80];
  for (const auto& b : blocks) {
    const char* who = b.owner == kOwnerFree ? "(free)" : b.owner == kOwnerDos ? "DOS" : nullptr;
    std::snprintf(line, sizeof line, "%04X %7u  %04X %s\n", b.segment, unsigned(b.paragraphs) * 16,
                  b.owner, who ? who : b.name.c_str());
    out += line;
  }
  std::snprintf(line, sizeof line, "%u bytes free, largest block %u bytes\n", unsigned(free_bytes),
                unsigned(largest_free_bytes));
  out += line;
  return out;
}

}  // namespace pc::dos
