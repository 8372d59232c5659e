// Host tool macfile: a macro file of KEYLO as key-script text and back.
//
//   macfile list FILE.MAC          the listing on standard output
//   macfile build TEXT FILE.MAC    the macro file built from a listing
//
// --help and --version as the other host tools. Exit code 0 on success, 1
// when a file cannot be read or written or its contents are refused (the
// message names the place), 2 for a bad command line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "keylo/macro_file_format.h"
#include "keylo/macro_file_text.h"

namespace {

bool ReadAll(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

const char* StatusText(keylo::MacroFileStatus s) {
  switch (s) {
    case keylo::MacroFileStatus::ShortSignature: return "too short for a macro file";
    case keylo::MacroFileStatus::BadSignature: return "not a macro file (wrong signature)";
    case keylo::MacroFileStatus::BadRecord: return "a record is cut short or out of bounds";
    case keylo::MacroFileStatus::Ok: break;
  }
  return "";
}

int List(const char* path) {
  std::string bytes;
  if (!ReadAll(path, bytes)) {
    std::fprintf(stderr, "macfile: cannot read %s\n", path);
    return 1;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const keylo::ParsedMacroFile p = keylo::ParseMacroFile({data, bytes.size()});
  if (p.status != keylo::MacroFileStatus::Ok) {
    std::fprintf(stderr, "macfile: %s: %s", path, StatusText(p.status));
    if (p.status == keylo::MacroFileStatus::BadRecord) std::fprintf(stderr, " at byte %zu", p.bad_offset);
    std::fputc('\n', stderr);
    return 1;
  }
  const keylo::MacroTextResult r = keylo::ListMacroText(p.records);
  if (!r.ok) {
    std::fprintf(stderr, "macfile: %s: %s\n", path, r.error.c_str());
    return 1;
  }
  std::fwrite(r.text.data(), 1, r.text.size(), stdout);
  return 0;
}

int Build(const char* text_path, const char* out_path) {
  std::string text;
  if (!ReadAll(text_path, text)) {
    std::fprintf(stderr, "macfile: cannot read %s\n", text_path);
    return 1;
  }
  std::vector<keylo::MacroFileRecord> records;
  std::string error;
  if (!keylo::BuildMacroText(text, records, error)) {
    std::fprintf(stderr, "macfile: %s: %s\n", text_path, error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = keylo::EncodeMacroFile(records);
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "macfile: cannot write %s\n", out_path);
    return 1;
  }
  return 0;
}

constexpr const char kUsage[] =
    "Usage: macfile list FILE.MAC\n"
    "       macfile build TEXT FILE.MAC\n"
    "Lists a KEYLO macro file as text in the key notation (a trigger: line per\n"
    "macro, then its name: and keys: lines), or builds the file from such text.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 2 && (command == "--help" || command == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && command == "--version") {
    std::puts("macfile 5.21");
    return 0;
  }
  if (command == "list" && argc == 3) return List(argv[2]);
  if (command == "build" && argc == 4) return Build(argv[2], argv[3]);
  std::fputs(kUsage, stderr);
  return 2;
}
