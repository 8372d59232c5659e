// The command loop of a shown topic: moving between cross-references,
// turning pages, following a cross-reference, going back, the topic index
// and leaving.
#include "viewer/help_window.h"

namespace viewer {

uint8_t HelpUnit::ReadHelpCommand() {
  pc::KeyCode last = 0;
  return screen::ReadCommand(s_.machine().mem(), help_keys_, [this] { return s_.ReadKeyCode(); }, last);
}

// True means the user left the topic, with the command in last_command_; false means nothing could
// be loaded or shown. Resetting last_command_ first keeps a failed call from reporting the command
// of an earlier topic.
bool HelpUnit::ShowTopic(HelpWindow& hw, uint16_t topic) {
  last_command_ = HelpNone;
  if (!LoadTopic(hw, topic)) return false;
  return RunTopic(hw, 0, 0);
}

bool HelpUnit::ShowPrevious(HelpWindow& hw) {
  last_command_ = HelpNone;
  HistoryEntry e;
  // The entry is off the history even when its topic fails to load. On success RunTopic pushes the
  // position again when the user leaves, so the next call comes back to the same place.
  if (!hw.History.Pop(e) || !LoadTopic(hw, e.topic)) return false;
  return RunTopic(hw, e.page, e.ref);
}

// References are numbered from 1, and 0 means none is selected. With n = 3, forward from 3 gives 3
// % 3 + 1 = 1, and backward from 1 gives 3. The n steps end on the starting reference itself, so
// one that is alone on its page stays selected; with n = 0 the loop does not run and nothing is
// divided by zero.
void HelpUnit::StepSideways(PageLayout& l, bool forward) {
  const uint8_t n = l.ref_count;
  uint8_t i = l.current_ref;
  for (uint8_t k = 0; k < n; ++k) {
    i = forward ? uint8_t(i % n + 1) : uint8_t(i <= 1 ? n : i - 1);
    if (l.refs[i - 1].page == l.current_page) {
      l.current_ref = i;
      return;
    }
  }
}

void HelpUnit::StepRows(PageLayout& l, bool forward) {
  if (l.current_ref == 0) return StepSideways(l, forward);
  const CrossRef old = l.refs[l.current_ref - 1];
  const uint8_t n = l.ref_count;
  uint8_t i = l.current_ref;
  bool found = false;
  // Looks for the nearest reference in list order that is on this page but on another row,
  // wrapping at the ends of the list. If all are on the same row, the selection stays.
  for (uint8_t k = 0; k < n && !found; ++k) {
    i = forward ? uint8_t(i % n + 1) : uint8_t(i <= 1 ? n : i - 1);
    found = l.refs[i - 1].page == l.current_page && l.refs[i - 1].row != old.row;
  }
  if (!found) return;
  // Along the new row towards the old column.
  const auto same_row = [&](uint8_t j) {
    return j >= 1 && j <= n && l.refs[j - 1].page == l.current_page && l.refs[j - 1].row == l.refs[i - 1].row;
  };
  // From column 20 to a row with references at 5, 15 and 30: going down starts at 5 and stops at
  // 30, the first not left of 20; going up starts at 30 and stops at 15. The row's end also stops
  // the walk.
  if (forward) {
    while (l.refs[i - 1].column < old.column && same_row(uint8_t(i + 1))) ++i;
  } else {
    while (l.refs[i - 1].column > old.column && same_row(uint8_t(i - 1))) --i;
  }
  l.current_ref = i;
}

bool HelpUnit::RunTopic(HelpWindow& hw, uint8_t page, uint8_t ref) {
  if (!EnsureShown(hw, "")) return false;
  ShowTitle(hw);
  PageLayout& l = hw.Layout;
  // Page and reference may come from the history, so both are checked against the current layout:
  // page 9 of 3 becomes the last, index 2. A stored reference counts only if it lies on that page;
  // otherwise the page's first is taken, its zero-based index raised by one, or 0 if the page has
  // none.
  const auto go_to = [&](uint8_t p, uint8_t stored) {
    l.current_page = p < l.page_count ? p : uint8_t(l.page_count - 1);
    const bool stored_here =
        stored >= 1 && stored <= l.ref_count && l.refs[stored - 1].page == l.current_page;
    const uint8_t first = l.FirstRef(l.current_page);
    l.current_ref = stored_here ? stored : first < l.EndRef(l.current_page) ? uint8_t(first + 1) : 0;
    DrawPage(hw);
    DrawPageField(hw);
  };
  const auto here = [&] { return HistoryEntry{hw.Topic, l.current_page, l.current_ref}; };
  // A new topic in the window; false when it cannot be loaded.
  const auto open = [&](uint16_t topic, uint8_t p, uint8_t stored) {
    if (!LoadTopic(hw, topic)) return false;
    ShowTitle(hw);
    go_to(p, stored);
    return true;
  };
  go_to(page, ref);

  for (;;) {
    const uint8_t command = ReadHelpCommand();
    const uint8_t old_ref = l.current_ref;
    switch (command) {
      case HelpRefLeft:
      case HelpRefRight:
      case HelpRefUp:
      case HelpRefDown:
        if (command == HelpRefLeft || command == HelpRefRight)
          StepSideways(l, command == HelpRefRight);
        else
          StepRows(l, command == HelpRefDown);
        // Only the two references that changed are repainted, not the page.
        if (l.current_ref != old_ref) {
          PaintRef(hw, old_ref);
          PaintRef(hw, l.current_ref);
        }
        break;
      case HelpPageUp:
        if (l.current_page > 0) go_to(uint8_t(l.current_page - 1), 0);
        break;
      case HelpPageDown:
        if (l.current_page + 1 < l.page_count) go_to(uint8_t(l.current_page + 1), 0);
        break;
      case HelpFirstPage:
        if (l.current_page != 0) go_to(0, 0);
        break;
      case HelpLastPage:
        if (l.current_page + 1 != l.page_count) go_to(uint8_t(l.page_count - 1), 0);
        break;
      case HelpFollow:
      case HelpIndex: {
        uint16_t target = 0;
        if (command == HelpFollow) {
          if (l.current_ref == 0) break;
          target = l.refs[l.current_ref - 1].topic;
        }
        // Zero comes from the index command or from a reference to topic 0, and both continue to
        // the index below. The position is pushed before open, which replaces the topic and layout
        // that here() reads.
        if (target != 0) {
          hw.History.Push(here());
          if (!open(target, 0, 0)) return false;
          break;
        }
        // The topic index, from F1 or a cross-reference to topic 0.
        if (hw.Header.IndexedTopics == 0 || hw.IndexColumns == 0) break;
        // Taken before the index runs, but pushed only when a topic is chosen or the help is left.
        // Returning from the index with HelpPrevious redraws this position and leaves the history
        // unchanged.
        const HistoryEntry back = here();
        const IndexOutcome pick = RunIndex(hw, true);
        if (pick.command == PickChoose && pick.topic != 0) {
          hw.History.Push(back);
          if (!open(pick.topic, 0, 0)) return false;
        } else if (pick.command == HelpPrevious) {
          ShowTitle(hw);
          go_to(back.page, back.ref);
        } else {
          hw.History.Push(back);
          last_command_ = HelpLeave;
          return true;
        }
        break;
      }
      case HelpPrevious: {
        HistoryEntry e;
        // With an empty history the command does nothing. The topic being left is not pushed, so
        // repeated use walks further back instead of alternating between two topics.
        if (hw.History.Pop(e) && !open(e.topic, e.page, e.ref)) return false;
        break;
      }
      default:
        if (command == HelpLeave || (command >= HelpExitFirst && command <= HelpExitLast)) {
          // Leaving records the position so that ShowPrevious can reopen the same page and
          // reference.
          hw.History.Push(here());
          last_command_ = command;
          return true;
        }
        break;
    }
  }
}

}  // namespace viewer
