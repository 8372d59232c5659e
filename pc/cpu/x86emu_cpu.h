// The Cpu engine built on libx86emu, an interpreter that reaches memory
// and ports only through callbacks (here: the model's Memory and the host).
#pragma once

#include <memory>

#include "pc/core/cpu.h"

namespace pc::cpu {

// `memory` and `host` outlive the CPU. Starts in real mode at 0000:0000
// with the registers of a default Regs. The engine itself shows the 286's
// view; for an 8086 the pushes that differ are mended as they are written.
std::unique_ptr<Cpu> MakeX86emuCpuAs(Model model, Memory& memory, CpuHost& host);
// The 286's view.
std::unique_ptr<Cpu> MakeX86emuCpu(Memory& memory, CpuHost& host);

}  // namespace pc::cpu
