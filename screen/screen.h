// The screen/keyboard unit of one running program: video detection and
// direct screen writing, frames, the text window, scrolling and screen
// save/restore, keyboard, cursor, Ctrl-Break, tones and delays, and the
// console text device that the program's standard streams are bound to.
//
// The unit is guest code: it reaches the PC only through the machine's
// interrupts, ports and memory. Its state lives in this object (one per
// program instance); the records `state` and `settings` are public because
// programs and the window library read and write them directly.
//
// Coordinates: operations take 1-based columns and rows; the window corners
// are held 0-based; absolute operations address the whole screen,
// window-relative ones add the window's top-left corner.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pc/core/machine.h"
#include "pc/core/routine_arena.h"
#include "screen/exit_path.h"
#include "screen/far_heap.h"
#include "screen/video_types.h"

namespace screen {

using pc::KeyCode;

enum class ScrollDirection : uint8_t { Up, Down };

// Standard cursor shapes (start line, end line) by font and mode.
struct CursorLines {
  uint8_t start, end;
};

class Screen {
 public:
  // `arena` is the program's own memory for the unit's interrupt handler;
  // `exit` the program's exit path, on which StartScreen registers the
  // unit's exit procedure and through which Ctrl-Break and the console-owner
  // check end the program. Without one the unit keeps an exit path of its own.
  Screen(pc::Machine& m, pc::RoutineArena& arena);
  Screen(pc::Machine& m, pc::RoutineArena& arena, ExitPath& exit);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  ScreenState state;
  ScreenSettings settings;
  // Which device the standard input stream is bound to (see ConsoleOwnerCheck).
  ConsoleBinding stdin_binding = ConsoleBinding::RuntimeDefault;
  // Where SaveRect allocates; null means DOS memory blocks.
  FarHeap* heap = nullptr;

  pc::Machine& machine() { return m_; }
  ExitPath& exit_path() { return *exit_; }

  // ---- Start-up and detection --------------------------------------------
  // Also registers ExitScreen on the exit path.
  void StartScreen();
  // The exit procedure: gives back the Ctrl-Break vector.
  void ExitScreen();
  void RefreshScreenState();
  uint8_t ReadVideoMode();
  void DetectAdapter();
  HerculesKind DetectHercules();
  // Ends the program ("CRT/BWCRT conflict", exit code 1) when the standard
  // input stream belongs to a foreign console driver.
  void ConsoleOwnerCheck();

  // ---- Cell writers and readers (no clipping) ------------------------------
  void WriteAt(std::string_view s, uint8_t row, uint8_t column, VideoAttr attr);
  void WriteInWindow(std::string_view s, uint8_t row, uint8_t column, VideoAttr attr);
  std::string ReadCharsAt(uint8_t count, uint8_t row, uint8_t column);
  std::string ReadAttrsAt(uint8_t count, uint8_t row, uint8_t column);
  std::string ReadCharsInWindow(uint8_t count, uint8_t row, uint8_t column);
  std::string ReadAttrsInWindow(uint8_t count, uint8_t row, uint8_t column);
  void PaintAttrAt(uint16_t count, uint8_t row, uint8_t column, VideoAttr attr);
  void PaintAttrInWindow(uint16_t count, uint8_t row, uint8_t column, VideoAttr attr);
  void CopyCells(pc::FarPtr source, pc::FarPtr dest, uint16_t count);
  void PutCharAtCursor(uint8_t c);
  uint8_t CharAtCursor();
  VideoAttr AttrAtCursor();

  // ---- Attributes and modes --------------------------------------------------
  VideoAttr ToMonoAttr(VideoAttr attr) const;
  void SetForeground(uint8_t colour);
  void SetBackground(uint8_t colour);
  void DimText() { state.CurrentAttr &= 0x77; }
  void BrightText() { state.CurrentAttr |= 0x08; }
  void PlainText() { state.CurrentAttr = state.StartupAttr; }
  void SetScreenMode(uint16_t mode_word);
  void Use8x8Font(bool on);
  bool Has8x8Font();
  void SetActivePage(uint8_t page);
  uint16_t CurrentVideoMode();
  void SetBlinkMode(bool blink);
  void SetInColorMode(bool on);

  // ---- Frames, window, scrolling, save/restore ------------------------------
  void DrawFrame(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, VideoAttr frame_attr,
                 VideoAttr title_attr, std::string_view title);
  bool SaveRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, bool allocate,
                pc::FarPtr& buffer);
  void RestoreRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, bool release,
                   pc::FarPtr& buffer);
  void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
  void ClearWindow();
  void ClearToLineEnd();
  void InsertLine();
  void DeleteLine();
  void ScrollUpRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines);
  void ScrollDownRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines);
  void FullScreenWindow();
  // Rows and columns 0-based; lines 0 clears the region.
  void ScrollRegion(ScrollDirection dir, uint8_t lines, VideoAttr fill_attr, uint8_t top,
                    uint8_t left, uint8_t bottom, uint8_t right);

  // ---- Keyboard ----------------------------------------------------------------
  KeyCode ReadKeyCode();
  uint8_t ReadKeyChar();
  bool KeyWaiting();
  bool PeekKeyCode(KeyCode& key);
  uint8_t ShiftFlags();
  void BreakCheck();

  // ---- Cursor -------------------------------------------------------------------
  void CursorTo(uint8_t column, uint8_t row);
  void CursorToAbs(uint8_t column, uint8_t row);
  uint8_t CursorColumn();
  uint8_t CursorRow();
  uint8_t CursorColumnAbs();
  uint8_t CursorRowAbs();
  uint16_t CursorPosAbs();
  void SetCursorShape(uint8_t start, uint8_t end);
  uint16_t CursorShape();
  uint8_t CursorTopLine() { return uint8_t(CursorShape() >> 8); }
  uint8_t CursorBottomLine() { return uint8_t(CursorShape()); }
  void UnderlineCursor();
  void HalfCursor();
  void FullBlockCursor();
  void HideCursor() { SetCursorShape(0x20, 0); }
  void SaveCursor(uint16_t& position, uint16_t& shape);
  void RestoreCursor(uint16_t position, uint16_t shape);
  void SetCursorRaw(uint8_t row, uint8_t column);
  void GetCursorRaw(uint8_t& row, uint8_t& column, uint16_t& shape);

  // ---- Sound and timing -----------------------------------------------------------
  void StartTone(uint16_t hz);
  void StopTone();
  void WaitMs(uint16_t ms);
  void CalibrateDelay();

  // ---- Console text device ----------------------------------------------------------
  void BindConsole();
  void ConsoleWrite(std::string_view text);
  // One line from the keyboard, with its line end (0Dh 0Ah) or end-of-file mark.
  std::string ConsoleReadLine();
  void ConsolePutChar(uint8_t c);

 private:
  // A copy of the running program's registers for the unit's own calls.
  pc::Regs CallRegs() const;
  void Int(uint8_t n, pc::Regs& q) { m_.Int(n, q); }
  // 0040:xxxx fields.
  uint8_t Bda8(uint16_t offset) const;
  uint16_t Bda16(uint16_t offset) const;
  void SetBda16(uint16_t offset, uint16_t v);

  // Snow avoidance: one video-memory access at a horizontal retrace.
  template <class Access>
  void AtRetrace(bool move_form, Access access);
  bool SnowTarget(uint16_t segment) const { return state.AvoidSnow && (segment >> 8) == 0xB8; }
  // Cell offsets in the target and on the physical screen (16-bit wrap).
  uint16_t TargetOffset(uint8_t row, uint8_t column) const;
  void StoreCells(pc::FarPtr at, std::string_view chars, VideoAttr attr, bool snow);
  void FillCells(pc::FarPtr at, uint16_t count, uint8_t c, VideoAttr attr, bool snow);
  void MoveCells(pc::FarPtr source, pc::FarPtr dest, uint16_t count, bool snow, bool move_form);
  std::string ReadBytesAt(uint8_t count, uint8_t row, uint8_t column, int odd);
  void LineFeedStep(uint8_t& row);
  void WriteRun(uint8_t row, uint8_t column, std::string_view run);
  CursorLines ShapeFor(CursorLines font8x8, CursorLines mono, CursorLines other) const;

  pc::Machine& m_;
  pc::RoutineArena& arena_;
  DosHeap dos_heap_;
  ExitPath own_exit_;
  ExitPath* exit_;
  std::shared_ptr<Screen*> self_;  // what the unit's routines reach it through
  pc::FarPtr break_handler_{};
  bool break_hooked_ = false;
  // The console input stream's buffer: the last line read stays in it as
  // the recall template of the next line input.
  std::array<uint8_t, 128> line_buffer_{};
  size_t template_length_ = 0;
};

}  // namespace screen
