// The host terminal while dospc runs in it: raw mode (termios), the
// alternate screen, bracketed paste, and the kitty keyboard protocol once
// the terminal has said it has it. Everything is put back on every way
// out: the destructor (normal exit, power-off, a guest machine fault),
// SIGINT/SIGTERM/SIGHUP/SIGQUIT (reported through signal_fd() so the main
// loop ends normally), and a crash of the host process (the crash signal's
// handler restores the terminal, then lets the signal take its course).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/frontend/seams.h"

namespace frontend {

// Whether a terminal of this TERM can place the cursor (a dumb terminal,
// or none named, cannot: dospc has nothing to draw with there).
bool CanAddressCursor(std::string_view term);

class Terminal final : public InputSource, public ConsoleServices {
 public:
  // Takes over the terminal on in_fd/out_fd; nullptr and `error` when
  // in_fd is not a terminal or another Terminal is open in this process.
  static std::unique_ptr<Terminal> Open(int in_fd, int out_fd, std::string& error);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // InputSource.
  int fd() const override { return in_fd_; }
  size_t Read(std::span<uint8_t> buf) override;
  // ConsoleServices.
  ConsoleSize Size() const override;
  // OSC 52.
  void SetClipboard(std::string_view utf8) override;
  // Readable when a signal arrived; NextSignal() tells which (0 if none).
  int signal_fd() const override;
  int NextSignal() override;
  // Asks whether the terminal has the kitty keyboard protocol: the answer
  // to this query comes before the answer to the device attributes query
  // that follows it, or not at all.
  void QueryKeyboardProtocol() override;
  // Switches the protocol on (disambiguate, event types, all keys as
  // escape codes) and remembers to switch it off again.
  void EnableKittyKeyboard() override;

  // Writes all of `bytes` (one write call unless the terminal takes less).
  void Write(std::string_view bytes);

  // Puts the terminal back as it was (idempotent).
  void Restore();

 private:
  Terminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}
  int in_fd_;
  int out_fd_;
  bool restored_ = false;
};

}  // namespace frontend
