// printf-style formatting of one short line of the interpreter's output.
#pragma once

#include <cstdio>
#include <string>

namespace shell {

template <class... Args>
std::string Format(const char* fmt, Args... args) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace shell
