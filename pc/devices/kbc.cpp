/*
 * Turns key changes into scan code bytes and hands them to the guest one at a time through a
 * one-byte output buffer and IRQ1. KeyEvent queues the bytes, TryLoad moves the front one into the
 * buffer, and Release, reached by a read of port 60h or the port 61h acknowledge, empties it and
 * starts the wait for the next. Boot attaches the ports and hooks the acknowledge, so it has to
 * run before the guest can see a key.
 */
#include "pc/devices/kbc.h"

#include <algorithm>

namespace pc {

namespace {
constexpr uint8_t kBreakBit = 0x80;
constexpr uint8_t kPrefixE0 = 0xE0;
constexpr uint8_t kPrefixE1 = 0xE1;
constexpr uint8_t kLShiftMake = 0x2A;
constexpr uint8_t kScrollLockMake = 0x46;
constexpr uint8_t kSysReqMake = 0x54;
// Controller commands written to port 64h.
constexpr uint8_t kCmdDisableKeyboard = 0xAD;
constexpr uint8_t kCmdEnableKeyboard = 0xAE;
}  // namespace

void Kbc::Boot(Pc& pc) {
  m_.ports().Attach(kDataPort, kDataPort, this);
  m_.ports().Attach(kStatusPort, kStatusPort, this);
  if (SystemControlPort* port61 = pc.Find<SystemControlPort>()) {
    port61->on_keyboard_ack = [this] { Release(); };
  }
}

std::vector<uint8_t> Kbc::BytesFor(PhysicalKey key, bool pressed, bool shift, bool ctrl,
                                   bool alt) {
  const uint8_t make = MakeCode(key);
  if (key == PhysicalKey::Pause) {
    if (!pressed) return {};  // Pause sends no break codes
    if (ctrl) return {kPrefixE0, kScrollLockMake, kPrefixE0, uint8_t(kScrollLockMake | kBreakBit)};
    return {kPrefixE1, 0x1D, 0x45, kPrefixE1, 0x9D, 0xC5};
  }
  if (key == PhysicalKey::PrtSc) {
    if (alt) return {pressed ? kSysReqMake : uint8_t(kSysReqMake | kBreakBit)};
    if (shift || ctrl) return {kPrefixE0, pressed ? make : uint8_t(make | kBreakBit)};
    if (pressed) return {kPrefixE0, kLShiftMake, kPrefixE0, make};
    // The release mirrors the press in reverse order: with make code 37h it is E0 B7 E0 AA.
    return {kPrefixE0, uint8_t(make | kBreakBit), kPrefixE0, uint8_t(kLShiftMake | kBreakBit)};
  }
  const uint8_t code = pressed ? make : uint8_t(make | kBreakBit);
  if (HasE0Prefix(key)) return {kPrefixE0, code};
  return {code};
}

bool Kbc::held(PhysicalKey key) const {
  return std::find(down_.begin(), down_.end(), key) != down_.end();
}

void Kbc::KeyEvent(PhysicalKey key, bool pressed) {
  if (!IsKnownKey(key) || key == PhysicalKey::None) return;
  // Sampled before down_ changes, so the bytes depend on the keys held before this event.
  const bool shift = held(PhysicalKey::LShift) || held(PhysicalKey::RShift);
  const bool ctrl = held(PhysicalKey::LCtrl) || held(PhysicalKey::RCtrl);
  const bool alt = held(PhysicalKey::LAlt) || held(PhysicalKey::RAlt);
  const std::vector<uint8_t> bytes = BytesFor(key, pressed, shift, ctrl, alt);
  if (pressed) {
    // A repeated press sends its bytes again but is listed once.
    if (!held(key)) down_.push_back(key);
  } else {
    down_.erase(std::remove(down_.begin(), down_.end(), key), down_.end());
  }
  // A sequence is queued whole or dropped whole: with 46 bytes waiting, 2 more fit and 4 do not.
  // down_ is already updated, so held() follows the keys even when their bytes are lost.
  if (queue_.size() + bytes.size() > kQueueBytes) return;
  const Cycles now = m_.Now();
  for (uint8_t b : bytes) queue_.push_back(Byte{b, now});
  TryLoad();
}

uint8_t Kbc::In(uint16_t port) {
  if (port == kStatusPort) return uint8_t(kStatusAlways | (full_ ? kOutputFull : 0));
  // Release leaves data_ alone and the next byte is at least kByteCycles away, so this read still
  // returns the released byte.
  if (full_) Release();
  return data_;
}

void Kbc::Out(uint16_t port, uint8_t value) {
  if (port != kStatusPort) return;  // commands to the keyboard itself are not modelled
  if (value == kCmdDisableKeyboard) {
    // Only loading stops; a byte already in the buffer stays readable and key changes still queue.
    enabled_ = false;
  } else if (value == kCmdEnableKeyboard) {
    enabled_ = true;
    TryLoad();
  }
}

void Kbc::Release() {
  // A second read or acknowledge of the same byte must not move released_at_, which would delay
  // the next one.
  if (!full_) return;
  full_ = false;
  m_.pic().Lower(kIrq);  // a request not yet taken goes away with the byte
  released_at_ = m_.Now();
  ever_released_ = true;
  TryLoad();
}

void Kbc::TryLoad() {
  if (full_ || !enabled_ || queue_.empty()) return;
  const Cycles now = m_.Now();
  Cycles when = queue_.front().not_before;
  if (ever_released_) when = std::max(when, released_at_ + kByteCycles);
  if (when > now) {
    ScheduleLoad();
    return;
  }
  data_ = queue_.front().value;
  queue_.pop_front();
  full_ = true;
  ++delivered_;
  m_.pic().Raise(kIrq);
}

// The queue must not be empty here. A pending event is kept if its time still holds, otherwise
// replaced, so at most one is outstanding.
void Kbc::ScheduleLoad() {
  Cycles when = queue_.front().not_before;
  if (ever_released_) when = std::max(when, released_at_ + kByteCycles);
  if (load_event_ != 0 && load_at_ == when) return;
  if (load_event_ != 0) m_.scheduler().Cancel(load_event_);
  load_at_ = when;
  // An input event: the guest is not idle while a key byte is on its way.
  load_event_ = m_.scheduler().At(
      when,
      [this] {
        // Cleared first, because TryLoad may schedule again and must not take this spent event for
        // a pending one.
        load_event_ = 0;
        TryLoad();
      },
      /*input=*/true);
}

}  // namespace pc
