// The help compiler on arbitrary input. The input is the main source; after
// a line "--SUB--" the rest becomes the included file SUB.TXT, and the first
// byte (bit 0: /Q, bit 1: Esc at a pause) picks options. A run must end with
// exit code 0 or 1, and a file it writes must decode topic by topic, also in
// place in one buffer of LargestTopic bytes as the help window decodes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "helpc/help_file.h"
#include "helpc/hlpcomp.h"
#include "pc/tests/mem_file_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string main(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string sub;
  if (const size_t at = main.find("\n--SUB--\n"); at != std::string::npos) {
    sub = main.substr(at + 9);
    main.resize(at + 1);
  }
  pc::dosapi::testing::MemFileApi io;
  io.Put("HELP.TXT", main);
  io.Put("SUB.TXT", sub);
  if (flags & 2) io.keys = {0x1B};
  std::vector<std::string> args = {"help"};
  if (flags & 1) args.insert(args.begin(), "/Q");
  const int code = helpc::RunHlpcomp(io, args);
  if (code != 0 && code != 1) std::abort();
  if (code != 0) return 0;
  helpc::HelpFile f;
  if (f.Load(io.Get("HELP.HLP")) != helpc::LoadResult::Ok) std::abort();
  const std::vector<uint8_t> bytes = io.Get("HELP.HLP");
  for (uint32_t t = 1; t <= f.Header().TopicSlots; ++t) {
    const helpc::TopicEntry e = f.Entry(uint16_t(t));
    if (!e.Used()) continue;
    std::string text;
    if (!f.ReadTopic(uint16_t(t), text)) std::abort();
    std::vector<uint8_t> buffer(f.Header().LargestTopic);
    if (e.TextLength > buffer.size()) std::abort();
    std::copy_n(bytes.begin() + e.TextOffset, e.TextLength, buffer.end() - e.TextLength);
    size_t n = 0;
    if (helpc::DecodeTopicInPlace(buffer, e.TextLength, f.Header().Table, n) != helpc::DecodeResult::Ok ||
        std::string(buffer.begin(), buffer.begin() + std::ptrdiff_t(n - 1)) != text)
      std::abort();
  }
  return 0;
}
