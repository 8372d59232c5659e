// The help window: the topics of a compressed help file shown page by page
// in a framed window, with highlights, cross-references to follow, a history
// of the topics seen and an index of topic names to choose from.
//
// A `HelpUnit` is the unit of one running program: it holds the key command
// tables (in the program image), the command that ended the last display,
// and the screen, window library and heap it works with. Every buffer of an
// open help file comes from that heap and is taken when the file is opened
// or a topic is loaded, never from DOS while the window is shown, so a
// resident program can use the unit inside its pop-up. The file stays open
// for the life of its `HelpWindow`; names and index entries are read from it
// when needed unless the caller asked for them to be loaded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "helpc/help_file.h"
#include "screen/far_heap.h"
#include "screen/screen.h"
#include "viewer/help_io.h"
#include "viewer/help_keys.h"
#include "viewer/page_layout.h"
#include "windows/library.h"

namespace viewer {

// Frame, text, title, selected cross-reference, cross-reference, highlight
// 1, 2 and 3.
enum ColorIndex : uint8_t {
  ColorFrame,
  ColorText,
  ColorTitle,
  ColorSelected,
  ColorCrossRef,
  ColorHigh1,
  ColorHigh2,
  ColorHigh3
};
using HelpColors = std::array<VideoAttr, 8>;

// Result codes of OpenHelp besides DOS's own error codes.
enum OpenResult : uint8_t {
  OpenOk = 0,
  OpenNotFound = 2,
  OpenShortFile = 100,  // shorter than a header, its own tables or a topic's text
  OpenBadId = 106,
  OpenNoMemory = 203,
};

struct HistoryEntry {
  uint16_t topic = 0;
  uint8_t page = 0;
  uint8_t ref = 0;
};

// Topics left behind, newest at the head. Twenty entries hold nineteen: a
// push into a full ring drops the oldest.
class HistoryRing {
 public:
  static constexpr uint8_t kEntries = 20;
  void Push(const HistoryEntry& e);
  bool Pop(HistoryEntry& e);
  bool Empty() const { return head_ == tail_; }
  void Clear() { head_ = tail_ = 0; }

 private:
  std::array<HistoryEntry, kEntries> entries_{};
  uint8_t head_ = 0, tail_ = 0;
};

// Room the record takes in the program's memory: its fields, the history
// ring and the page layout, as they would be laid out there.
inline constexpr uint16_t kHelpRecordBytes = 1664;
inline constexpr uint16_t kScratchBytes = 256;  // a name entry or a file name

// One open help file and its window.
struct HelpWindow {
  uint16_t HelpFile = 0;  // DOS handle
  helpc::HelpHeader Header;
  pc::FarPtr NameTable{};  // TopicSlots x NameSize bytes, or null
  pc::FarPtr IndexMap{};   // IndexedTopics topic numbers, or null
  pc::FarPtr TopicText{};  // LargestTopic bytes
  windows::TextWindow* Window = nullptr;
  uint8_t Left = 0, Top = 0, Width = 0, Height = 0;
  HelpColors Colors{};
  uint8_t IndexColumns = 0;
  HistoryRing History;
  bool WindowShown = false;
  bool ShowPageMarks = false;

  // The unit's bookkeeping.
  pc::FarPtr Record{};   // the record's room in the program's memory
  pc::FarPtr Scratch{};  // file names, names and map entries read from the file
  uint32_t FileSize = 0;
  uint16_t Topic = 0;        // the topic shown, 0 = none
  uint16_t TextLength = 0;   // decoded characters of it, 00h included
  PageLayout Layout;
};

// The caller's test of a topic name against the word found on the screen.
using NameTest = std::function<bool(std::string_view name, std::string_view word)>;

class HelpUnit {
 public:
  // `help_keys` and `pick_keys` are the key command tables in the program
  // image (behind kHelpKeyMarker and kPickKeyMarker).
  HelpUnit(screen::Screen& s, windows::WindowLibrary& lib, screen::FarHeap& heap,
           pc::FarPtr help_keys, pc::FarPtr pick_keys);
  HelpUnit(const HelpUnit&) = delete;
  HelpUnit& operator=(const HelpUnit&) = delete;

  // Opens and checks the help file (as named, else along the PATH). With
  // `prepare`, the window is created and the names and the index map are
  // loaded now. 0 on success; the record is left null on failure, with
  // nothing allocated and the file closed.
  uint8_t OpenHelp(std::string_view name, uint8_t left, uint8_t top, uint8_t height,
                   uint8_t index_columns, const HelpColors& colors, bool prepare, HelpWindow*& out);
  // Hides the window, frees everything of the record and closes the file;
  // `hw` is null afterwards.
  void CloseHelp(HelpWindow*& hw);
  // The window's place at its next display.
  void PlaceHelp(HelpWindow& hw, uint8_t left, uint8_t top, uint8_t bottom);
  bool ShowTopic(HelpWindow& hw, uint16_t topic);
  bool ShowPrevious(HelpWindow& hw);
  // The topic chosen from the index, 0 when the user leaves without one.
  uint16_t PickFromIndex(HelpWindow& hw);
  uint16_t TopicAtScreen(HelpWindow& hw, uint8_t column, uint8_t row, bool look_left,
                         const NameTest& test);
  void HideHelp(HelpWindow& hw);
  bool AddHelpKey(uint8_t command, pc::KeyCode key);
  uint8_t LastCommand() const { return last_command_; }

  // The name of topic t ("" for none), from the loaded table or the file.
  std::string TopicName(HelpWindow& hw, uint16_t topic);
  // Entry i (0-based) of the sorted topic map, 0 when it cannot be read.
  uint16_t IndexEntry(HelpWindow& hw, uint16_t i);
  // Loads and lays out topic t; false when it cannot be shown.
  bool LoadTopic(HelpWindow& hw, uint16_t topic);

 private:
  struct IndexOutcome {
    uint16_t topic = 0;     // chosen, 0 = none
    uint8_t command = 0;    // PickChoose, PickLeave or HelpPrevious
  };

  bool Allocate(pc::FarPtr& p, uint32_t bytes);
  void Release(pc::FarPtr& p, uint32_t bytes);
  void FreeRecord(HelpWindow& hw);
  uint8_t CheckTopicTexts(HelpWindow& hw);
  bool CreateWindow(HelpWindow& hw);
  bool LoadNames(HelpWindow& hw);
  bool DecodeFromSecondBuffer(HelpWindow& hw, const helpc::TopicEntry& e);
  bool EnsureShown(HelpWindow& hw, std::string_view title);
  uint8_t ReadHelpCommand();

  // Drawing (draw.cpp).
  void DrawPage(HelpWindow& hw);
  void DrawPageField(HelpWindow& hw);
  void PaintRef(HelpWindow& hw, uint8_t ref);
  void ShowTitle(HelpWindow& hw);

  // The command loop (show.cpp).
  bool RunTopic(HelpWindow& hw, uint8_t page, uint8_t ref);
  void StepSideways(PageLayout& l, bool forward);
  void StepRows(PageLayout& l, bool forward);

  // The topic index (index.cpp).
  IndexOutcome RunIndex(HelpWindow& hw, bool with_previous_key);
  void DrawIndex(HelpWindow& hw, uint16_t first_row, uint16_t selected, uint8_t columns);

  screen::Screen& s_;
  windows::WindowLibrary& lib_;
  std::vector<std::unique_ptr<HelpWindow>> records_;
  screen::FarHeap& heap_;
  HelpFileIo io_;
  pc::FarPtr help_keys_, pick_keys_;
  uint8_t last_command_ = 0;
};

}  // namespace viewer
