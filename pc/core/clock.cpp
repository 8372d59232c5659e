/*
 * Pending events sit in a map ordered by time and id, and a second map from id to time lets Cancel
 * rebuild that key.
 */
#include "pc/core/clock.h"

#include <limits>

namespace pc {

Scheduler::EventId Scheduler::At(Cycles when, Callback cb, bool input) {
  const EventId id = next_id_++;
  events_.emplace(std::make_pair(when, id), Event{std::move(cb), input});
  when_[id] = when;
  if (input) ++input_events_;
  return id;
}

void Scheduler::Cancel(EventId id) {
  auto w = when_.find(id);
  // Ids that already ran or were cancelled are gone from when_, so cancelling them does nothing.
  if (w == when_.end()) return;
  auto it = events_.find({w->second, id});
  if (it != events_.end()) {
    if (it->second.input) --input_events_;
    events_.erase(it);
  }
  when_.erase(w);
}

bool Scheduler::RunNext(Cycles limit, Cycles& now) {
  if (events_.empty()) return false;
  auto it = events_.begin();
  if (it->first.first > limit) return false;
  // Time never moves back: an event due at 50 with now at 80 runs at 80.
  if (it->first.first > now) now = it->first.first;
  // Taken out of both maps before the call, so the callback may schedule or cancel events, even
  // its own id.
  Event ev = std::move(it->second);
  when_.erase(it->first.second);
  events_.erase(it);
  if (ev.input) --input_events_;
  ev.cb();
  return true;
}

Cycles Scheduler::NextTime() const {
  return events_.empty() ? std::numeric_limits<Cycles>::max() : events_.begin()->first.first;
}

}  // namespace pc
