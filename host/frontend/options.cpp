/*
 * Turns the command line into an Options value, checks the paths it names and holds the help text.
 * ParseOptions looks each argument up in one of two tables, flags or options with a value, whose
 * handlers write straight into the result. Defaults and rules that depend on several options are
 * settled after the loop, so the order of the arguments does not matter to them. The first error
 * ends the parse and is returned with the options as they stood by then. CheckOptions is a
 * separate later step because it touches the file system.
 */
#include "host/frontend/options.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "host/frontend/drive_setup.h"

namespace frontend {

namespace {

// Names match exactly and in lower case; on an unknown name `out` keeps its value. A new adapter
// also has to be added to the error text of --adapter and to UsageText.
bool ParseAdapter(const std::string& s, pc::Adapter& out) {
  static const std::map<std::string, pc::Adapter> kNames = {
      {"vga", pc::Adapter::Vga},         {"ega", pc::Adapter::Ega},
      {"ega-mono", pc::Adapter::EgaMono}, {"cga", pc::Adapter::Cga},
      {"mcga", pc::Adapter::Mcga},       {"mda", pc::Adapter::Mda},
      {"hgc", pc::Adapter::Hgc},         {"hgcplus", pc::Adapter::HgcPlus},
      {"incolor", pc::Adapter::InColor},
  };
  auto it = kNames.find(s);
  if (it == kNames.end()) return false;
  out = it->second;
  return true;
}

// Accepts a decimal number only if it fills the whole string: from_chars stops at the x of "43x",
// so the end pointer falls short and the parse fails. It also takes no leading blank or plus sign,
// and a value too big for int comes back as an error code.
bool ParseInt(std::string_view s, int& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// "6.22", "3.30", "3.3" (= 3.30), "5", "10.0", "20.0"...
bool ParseDosVersion(const std::string& s, pc::DosVersion& out) {
  const size_t dot = s.find('.');
  int major = 0, minor = 0;
  // Without a dot, `dot` is npos and substr takes the whole string, so "5" gives major 5 and minor
  // 0.
  if (!ParseInt(std::string_view(s).substr(0, dot), major)) return false;
  if (dot != std::string::npos) {
    const std::string_view m = std::string_view(s).substr(dot + 1);
    // A dot must be followed by one or two characters, so "3." and "6.222" are refused.
    if (m.empty() || m.size() > 2 || !ParseInt(m, minor)) return false;
    // A single digit counts tenths: "3.3" becomes minor 30, the same as "3.30", while "10.0" stays
    // at 0.
    if (m.size() == 1) minor *= 10;
  }
  if (major < 2 || major > 99) return false;
  // Written only after the checks above, so a refused version leaves the configured one as it was.
  out.major = uint8_t(major);
  out.minor = uint8_t(minor);
  return true;
}

// Unlike the other parsers here this one may change `out` even when it fails, so the caller passes
// a temporary.
bool ParseSeconds(const std::string& s, double& out) {
  if (s.empty()) return false;
  size_t used = 0;
  try {
    out = std::stod(s, &used);
  } catch (const std::exception&) {
    // stod throws both for text that is no number and for one out of double's range; either is
    // just a bad value here.
    return false;
  }
  // The length test refuses trailing text such as "5s". The range test refuses zero and negatives,
  // and also the "nan" and "inf" that stod accepts, since NaN fails both comparisons and infinity
  // the upper one.
  return used == s.size() && out > 0 && out < 1e7;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult res;
  // The handlers below write through this reference, so res.options is filled in as the arguments
  // are read.
  Options& o = res.options;
  // Lets the checks at the end tell an explicit --rows from the configured default, which is not
  // held against the adapter.
  bool rows_given = false;

  // Options that take a value; each returns an error text or empty.
  using Handler = std::function<std::string(const std::string&)>;
  // Built anew on each call because the handlers capture this call's locals by reference; they
  // must not outlive it. Except for --drive, --run and the key options, a repeated option
  // overwrites the earlier value.
  const std::map<std::string, Handler> with_value = {
      {"--drive",
       [&](const std::string& v) -> std::string {
         char letter = 0;
         pc::DriveConfig drive;
         if (std::string e = ParseDriveOption(v, letter, drive); !e.empty()) return e;
         // Refused rather than overwritten, so a second --drive C=... cannot quietly replace the
         // first.
         if (o.pc.drives.count(letter)) return std::string("drive ") + letter + ": given twice";
         o.pc.drives[letter] = drive;
         return {};
       }},
      {"--adapter",
       [&](const std::string& v) -> std::string {
         return ParseAdapter(v, o.pc.adapter)
                    ? ""
                    : "unknown adapter \"" + v +
                          "\" (vga, ega, ega-mono, cga, mcga, mda, hgc, hgcplus, incolor)";
       }},
      {"--rows",
       [&](const std::string& v) -> std::string {
         int n = 0;
         if (!ParseInt(v, n) || (n != 25 && n != 43 && n != 50))
           return "--rows must be 25, 43 or 50, not \"" + v + "\"";
         o.pc.rows = n;
         rows_given = true;
         return {};
       }},
      {"--dos",
       [&](const std::string& v) -> std::string {
         return ParseDosVersion(v, o.pc.dos) ? "" : "bad DOS version \"" + v + "\" (e.g. 3.30, 6.22)";
       }},
      {"--keyboard",
       [&](const std::string& v) -> std::string {
         if (v == "101") o.pc.keyboard = pc::KeyboardKind::Enhanced101;
         else if (v == "84") o.pc.keyboard = pc::KeyboardKind::At84;
         else return "--keyboard must be 101 or 84, not \"" + v + "\"";
         return {};
       }},
      {"--cpu",
       [&](const std::string& v) -> std::string {
         if (v == "8088") o.pc.cpu = pc::CpuKind::Pc8088;
         else if (v == "286") o.pc.cpu = pc::CpuKind::At286;
         else if (v == "fast") o.pc.cpu = pc::CpuKind::Fast;
         else return "--cpu must be 8088, 286 or fast, not \"" + v + "\"";
         return {};
       }},
      {"--clock",
       [&](const std::string& v) -> std::string {
         if (v == "real") o.pc.clock = pc::ClockMode::RealTime;
         else if (v == "manual") o.pc.clock = pc::ClockMode::Manual;
         else return "--clock must be real or manual, not \"" + v + "\"";
         // Recorded so that the default chosen after the loop does not override an explicit
         // --clock.
         o.clock_given = true;
         return {};
       }},
      {"--run", [&](const std::string& v) -> std::string { o.run.push_back(v); return {}; }},
      {"--keys", [&](const std::string& v) -> std::string { o.keys.push_back({false, v}); return {}; }},
      {"--keys-file",
       [&](const std::string& v) -> std::string { o.keys.push_back({true, v}); return {}; }},
      {"--max-seconds",
       [&](const std::string& v) -> std::string {
         double s = 0;
         if (!ParseSeconds(v, s)) return "--max-seconds wants a positive number, not \"" + v + "\"";
         o.max_seconds = s;
         return {};
       }},
      {"--screen-out", [&](const std::string& v) -> std::string { o.screen_out = v; return {}; }},
      {"--attrs-out", [&](const std::string& v) -> std::string { o.attrs_out = v; return {}; }},
      {"--png-out", [&](const std::string& v) -> std::string { o.png_out = v; return {}; }},
      {"--record", [&](const std::string& v) -> std::string { o.record = v; return {}; }},
      {"--printer", [&](const std::string& v) -> std::string { o.pc.spool_dir = v; return {}; }},
  };
  // Options that stand alone. --help and --version only set the action and parsing goes on, so a
  // later bad argument still gives an error, and the last of the two wins.
  const std::map<std::string, std::function<void()>> flags = {
      {"--no-ems", [&] { o.pc.ems = false; }},
      {"--trace-unimplemented",
       [&] {
         // Each call once, as it first happens.
         auto seen = std::make_shared<std::set<std::string>>();
         // The set is held by a shared_ptr captured by value: the callback outlives this function
         // and is copied along with the options, and its copies must share one record of the calls
         // already reported.
         o.pc.on_unimplemented = [seen](const std::string& call) {
           if (seen->insert(call).second) std::fprintf(stderr, "dospc: not implemented: %s\n", call.c_str());
         };
       }},
      {"--no-mouse", [&] { o.pc.mouse = false; }},
      {"--no-spooler", [&] { o.pc.spooler = false; }},
      {"--headless", [&] { o.headless = true; }},
      {"--until-idle", [&] { o.until_idle = true; }},
      {"--help", [&] { o.action = Options::Action::Help; }},
      {"--version", [&] { o.action = Options::Action::Version; }},
  };

  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inline_value = false;
    if (name.rfind("--", 0) == 0) {
      // Splits at the first '=' only, so "--drive=C=DIR" gives the name "--drive" and the value
      // "C=DIR".
      if (const size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        inline_value = true;
      }
    }
    if (auto f = flags.find(name); f != flags.end()) {
      // Catches "--headless=1", which would otherwise turn the flag on whatever the value said.
      if (inline_value) return {o, name + " takes no value"};
      f->second();
      continue;
    }
    auto h = with_value.find(name);
    if (h == with_value.end()) {
      // An argument with a single dash ends up here too, as there are no short options.
      if (name.rfind("-", 0) == 0) return {o, "unknown option " + name};
      return {o, "unexpected argument \"" + name + "\""};
    }
    // inline_value, not an empty value, decides this: "--printer=" passes an empty string on and
    // does not take the next argument.
    if (!inline_value) {
      if (i + 1 >= args.size()) return {o, name + " needs a value"};
      // Steps over the value so that the loop does not read it as an option: with {"--rows",
      // "43"}, i goes from 0 to 1 here and to 2 in the loop. The value is taken even if it begins
      // with dashes.
      value = args[++i];
    }
    if (std::string e = h->second(value); !e.empty()) return {o, e};
  }

  // Done after the loop because --headless may come after other options or not at all.
  if (!o.clock_given) o.pc.clock = o.headless ? pc::ClockMode::Manual : pc::ClockMode::RealTime;
  // A headless run with nothing to end it would run for ever.
  if (o.headless && !o.max_seconds) o.until_idle = true;
  // The recording is made from what the terminal is sent; headless there is
  // none, and an empty recording would pass unnoticed.
  if (o.headless && !o.record.empty())
    return {o, "--record records the terminal session; a headless run has none (--screen-out, --png-out)"};
  // Checked here because --adapter may follow --rows: "--rows 43 --adapter ega" is good, while the
  // same rows with cga are refused.
  if (rows_given && o.pc.rows == 43 && o.pc.adapter != pc::Adapter::Ega &&
      o.pc.adapter != pc::Adapter::EgaMono && o.pc.adapter != pc::Adapter::Vga)
    return {o, "--rows 43 needs an EGA or VGA adapter"};
  if (rows_given && o.pc.rows == 50 && o.pc.adapter != pc::Adapter::Vga)
    return {o, "--rows 50 needs a VGA adapter"};
  return res;
}

// Reports the first problem found, drives before key files. Directories are looked at only for
// drives present in the map.
std::string CheckOptions(const Options& options) {
  for (const auto& [letter, drive] : options.pc.drives) {
    std::error_code ec;
    // The overload with an error_code does not throw; a path that cannot be examined is reported
    // like one that does not exist.
    if (!std::filesystem::is_directory(drive.root, ec))
      return std::string("drive ") + letter + ": directory " + drive.root.string() +
             " does not exist";
  }
  for (const KeySource& k : options.keys) {
    std::error_code ec;
    // Inline scripts are skipped, since their text is no path.
    if (k.is_file && !std::filesystem::is_regular_file(k.text, ec))
      return "key file " + k.text + " does not exist";
  }
  return {};
}

// A raw string printed as it stands, line breaks included; a closing parenthesis directly followed
// by a double quote would end it early. The defaults and value lists are written out by hand, so a
// change to the parser's tables or to a default needs the same change here.
std::string UsageText() {
  return R"(usage: dospc [options]

Boots the PC with its DOS; the session starts on drive C: with the programs
of this system on the read-only drive Z: (COMSPEC and PATH point there).

  --drive C=DIR        a DOS drive backed by a host directory (repeatable);
                       ",size=64K" (or M) limits what it holds, ",ro" makes
                       it read only; without --drive C=, C: is your folder
                       $XDG_DATA_HOME/dospc/C (~/.local/share/dospc/C),
                       seeded once with the sample files
  --adapter NAME       vga (default), ega, ega-mono, cga, mcga, mda, hgc,
                       hgcplus, incolor
  --rows N             25 (default), 43 (EGA, VGA) or 50 (VGA)
  --dos VERSION        the DOS version reported, e.g. 3.30 (default 6.22)
  --keyboard 101|84    enhanced 101-key keyboard (default) or an 84-key BIOS
  --cpu 8088|286|fast  the processor real DOS programs run on: a 4.77 MHz
                       8088, an AT at 8 MHz (default) or as fast as the host
  --no-ems, --no-mouse, --no-spooler
                       leave out the expanded memory, mouse or print spooler
  --printer DIR        the printer's paper: files handed to the print spooler
                       are copied into DIR, and what programs write to PRN
                       goes to DIR/PRN.TXT (without it, printing keeps nothing)
  --clock real|manual  virtual time follows the host clock (default in a
                       terminal) or moves only as needed (default headless)
  --run "COMMAND"      run a command at boot (repeatable, in order)
  --keys SCRIPT        type a key script once the PC is up, e.g.
                       "DIR<Enter><wait 500><Alt+=>" (repeatable, in order)
  --keys-file FILE     type the key script in FILE (its line breaks are not
                       keys: the script says <Enter>)
  --headless           no terminal (the screen files are the output); ends
                       as --until-idle does unless --max-seconds is given
  --until-idle         power off when the keys are used up and the PC waits
                       for input (the default for --headless)
  --max-seconds N      power off after N virtual seconds
  --screen-out FILE    the final screen as UTF-8 text, one line per row
  --attrs-out FILE     the final attributes, two hex digits per cell
  --png-out FILE       the final screen as a PNG picture, as the adapter
                       shows it (the system's console fonts, from console-data)
  --record FILE.cast   record the terminal session as an asciicast v2 file
  --trace-unimplemented
                       list on standard error each DOS call a program makes
                       that this DOS does not implement (it fails with
                       AX=0001h)
  --help, --version

In the terminal, Ctrl+] opens the machine menu: power off, reset, speed,
screenshot (text and PNG), copy the text to the clipboard, Scroll/Num/Caps
Lock, and sending Ctrl+] or Ctrl+Break to the PC. A terminal smaller than the
PC's screen shows the part around the cursor.

Exit status: the exit code of the last program that ended (0 if none),
70 after a machine fault, 2 for a bad command line.
)";
}

}  // namespace frontend
