// dospc: boots the PC with its DOS and the programs of this system, in the
// terminal or headless. See UsageText() for the options.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/dospc_programs.h"
#include "host/frontend/drive_setup.h"
#include "host/frontend/headless.h"
#include "host/frontend/options.h"
#include "host/frontend/terminal_loop.h"
#include "pc/abi/key_script.h"

namespace {

constexpr int kUsageStatus = 2;

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  out = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  frontend::ParseResult parsed = frontend::ParseOptions(args);
  if (!parsed.ok()) {
    std::cerr << "dospc: " << parsed.error << " (see --help)\n";
    return kUsageStatus;
  }
  frontend::Options& o = parsed.options;
  if (o.action == frontend::Options::Action::Help) {
    std::cout << frontend::UsageText();
    return 0;
  }
  if (o.action == frontend::Options::Action::Version) {
    std::cout << "dospc " DOSPC_VERSION "\n";
    return 0;
  }
  if (std::string e = frontend::CheckOptions(o); !e.empty()) {
    std::cerr << "dospc: " << e << "\n";
    return kUsageStatus;
  }

  // Every key script is read and checked before the PC starts.
  std::vector<std::string> scripts;
  for (const frontend::KeySource& k : o.keys) {
    std::string text = k.text;
    if (k.is_file && !ReadFile(k.text, text)) {
      std::cerr << "dospc: cannot read key file " << k.text << "\n";
      return kUsageStatus;
    }
    // A key file's line breaks only lay the script out: Enter is <Enter>.
    if (k.is_file) std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    if (const std::string error = pc::CheckKeyScript(text); !error.empty()) {
      std::cerr << "dospc: key script" << (k.is_file ? " " + k.text : std::string()) << ": "
                << error << "\n";
      return kUsageStatus;
    }
    scripts.push_back(std::move(text));
  }

  const std::filesystem::path user_dir =
      frontend::UserDriveDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (std::string e = frontend::SetUpDrives(o.pc, DOSPC_DEFAULT_DRIVE, user_dir); !e.empty()) {
    std::cerr << "dospc: " << e << "\n";
    return 1;
  }
  dospc::AddPrograms(o.pc.programs);

  if (o.headless) return frontend::RunHeadless(o, scripts, std::cerr);
  return frontend::RunInTerminal(o, std::cerr, {}, scripts);
}
