#include "host/frontend/machine_link.h"

#include "pc/bios/bda.h"
#include "pc/devices/kbc.h"
#include "pc/dos/dos.h"

namespace frontend {

namespace {

// Words the BIOS keyboard buffer holds now (its ring as the data area says).
int BufferedWords(pc::Memory& mem) {
  namespace bda = pc::bda;
  const int head = mem.Read16(bda::At(bda::kKbdHead)), tail = mem.Read16(bda::At(bda::kKbdTail));
  const int start = mem.Read16(bda::At(bda::kKbdStart)), end = mem.Read16(bda::At(bda::kKbdEnd));
  if (end <= start) return 0;  // not set up yet
  return ((tail - head) % (end - start) + (end - start)) % (end - start) / 2;
}

constexpr int kBufferWordsFree = 4;  // keep room for what one key change may add

}  // namespace

void SendKey(pc::Pc& pc, const KeyChange& change) {
  if (pc::Kbc* kbc = pc.Find<pc::Kbc>()) kbc->KeyEvent(change.key, change.pressed);
}

bool KeyboardReady(pc::Pc& pc) {
  const pc::Kbc* kbc = pc.Find<pc::Kbc>();
  if (!kbc) return true;  // nothing to overrun
  if (kbc->queued() > 0 || kbc->output_full()) return false;
  namespace bda = pc::bda;
  pc::Memory& mem = pc.mem();
  const int slots = (mem.Read16(bda::At(bda::kKbdEnd)) - mem.Read16(bda::At(bda::kKbdStart))) / 2;
  return slots <= 0 || BufferedWords(mem) < slots - kBufferWordsFree;
}

std::function<void(pc::Machine&)> GuestMain(pc::Pc& pc, std::vector<std::string> run) {
  auto then = pc::DefaultGuestMain(pc);
  if (run.empty()) return then;
  return [&pc, run = std::move(run), then = std::move(then)](pc::Machine& m) {
    if (pc::dos::Dos* d = pc.Find<pc::dos::Dos>()) {
      const std::string drive(1, char('A' + d->default_drive));
      for (const std::string& line : run) {
        if (pc.config().programs.Has("COMMAND")) {
          d->StartProgram(drive + ":\\COMMAND.COM", "/C " + line);
          continue;
        }
        // Without an interpreter: the program itself, its name completed
        // with .COM or .EXE as a command line would find it.
        const size_t blank = line.find(' ');
        const std::string program = line.substr(0, blank);
        const std::string tail = blank == std::string::npos ? "" : line.substr(blank + 1);
        for (const char* ext : {"", ".COM", ".EXE"}) {
          if (*ext && program.find('.') != std::string::npos) break;
          if (d->StartProgram(program + ext, tail).error != pc::dos::DosError::FileNotFound) break;
        }
      }
    }
    then(m);
  };
}

int LastExitCode(pc::Pc& pc) {
  const pc::dos::Dos* d = pc.Find<pc::dos::Dos>();
  return d ? d->last_exit_code : 0;
}

}  // namespace frontend
