// A test program for dospc's terminal tests: the front end with a guest of
// its own instead of DOS.
//   dospc_probe keys [options]   shows every BIOS key word it reads (INT 16h
//                                function 10h) as four hex digits on row 0
//   dospc_probe fault [options]  reads one key, then calls an interrupt
//                                vector that points where there is no code
//   dospc_probe spin [options]   shows 5EE0 on row 0, reads one key, then
//                                runs for ever without an interrupt point
#include <iostream>
#include <string>
#include <vector>

#include "host/frontend/options.h"
#include "host/frontend/terminal_loop.h"

namespace {

void Show(pc::Machine& m, int at, uint16_t word) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) {
    const uint16_t off = uint16_t((at * 5 + i) * 2);
    m.mem().Write8(pc::FarPtr{0xB800, off}, uint8_t(kHex[(word >> (12 - 4 * i)) & 0xF]));
    m.mem().Write8(pc::FarPtr{0xB800, uint16_t(off + 1)}, 0x07);
  }
}

uint16_t ReadKey(pc::Machine& m, pc::Regs& r) {
  pc::Regs q = r;
  q.ax = 0x1000;
  m.Int(0x16, q);
  return q.ax;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: dospc_probe keys|fault|spin [dospc options]\n";
    return 2;
  }
  const std::string mode = argv[1];
  const frontend::ParseResult parsed =
      frontend::ParseOptions(std::vector<std::string>(argv + 2, argv + argc));
  if (!parsed.ok()) {
    std::cerr << parsed.error << "\n";
    return 2;
  }
  auto guest = [mode](pc::Pc&) -> std::function<void(pc::Machine&)> {
    return [mode](pc::Machine& m) {
      pc::Regs r;
      r.ss = 0x0800;
      r.sp = 0x1000;
      pc::Machine::Context c(m, r);
      m.Sti();
      if (mode == "fault") {
        ReadKey(m, r);
        m.SetVector(0x99, pc::FarPtr{0x9000, 0x0010});
        m.mem().Write8(pc::FarPtr{0x9000, 0x0010}, 0x90);
        pc::Regs q = r;
        m.Int(0x99, q);
      }
      if (mode == "spin") {
        Show(m, 0, 0x5EE0);
        ReadKey(m, r);
        for (uint8_t n = 0;; ++n) m.mem().Write8(pc::FarPtr{0xB800, 0x0F00}, n);
      }
      for (int n = 0;; ++n) Show(m, n % 16, ReadKey(m, r));
    };
  };
  return frontend::RunInTerminal(parsed.options, std::cerr, guest);
}
