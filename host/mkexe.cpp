// mkexe: writes the executable image of a native program.
//
//   mkexe OUT.EXE --program NAME [--data FILE] [--stack BYTES] [--extra PARAGRAPHS]
//
// The image is a real MZ file: the program's initialised data (the bytes of
// FILE) as the start of its load module, a stub that prints one line and
// exits with code 1 under a DOS that cannot run it, and the binding record
// naming the native program that this system's loader starts instead.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/program/exe_image.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: mkexe OUT.EXE --program NAME [--data FILE] [--stack BYTES] [--extra PARAGRAPHS]\n");
  return 2;
}

bool Number(const char* s, uint16_t& out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(s, &end, 0);
  if (!end || *end || v > 0xFFFF) return false;
  out = uint16_t(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string out = argv[1];
  pc::dos::ExeSpec exe;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--program") {
      exe.program = v;
    } else if (a == "--data") {
      std::ifstream f(v, std::ios::binary);
      if (!f) {
        std::fprintf(stderr, "mkexe: cannot read %s\n", v);
        return 1;
      }
      exe.data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else if (a == "--stack") {
      if (!Number(v, exe.stack_bytes)) return Usage();
    } else if (a == "--extra") {
      if (!Number(v, exe.extra_paragraphs)) return Usage();
    } else {
      return Usage();
    }
  }
  if (exe.program.empty()) return Usage();
  if (!pc::dos::WriteExecutable(out, exe)) {
    std::fprintf(stderr, "mkexe: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
