// The interpreter's built-in commands, one small function each.
#include <cstdio>

#include "pc/core/memory.h"
#include "shell/interpreter.h"

namespace shell {

namespace {

std::string Format(const char* fmt, auto... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// "NAME     EXT" as a directory listing shows a name.
std::string ListedName(const std::string& name) {
  if (name == "." || name == "..") return Format("%-12s", name.c_str());
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  return Format("%-8s %-3s", base.c_str(), ext.c_str());
}

std::string DateTime(uint16_t date, uint16_t time) {
  const int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
  const int minute = (time >> 5) & 0x3F;
  int hour = time >> 11;
  const char ampm = hour >= 12 ? 'p' : 'a';
  hour %= 12;
  if (hour == 0) hour = 12;
  return Format("%2d-%02d-%02d  %2d:%02d%c", month, day, year % 100, hour, minute, ampm);
}

// The directory part of a path, with its trailing separator ("" for none).
std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

}  // namespace

const std::map<std::string, Interpreter::Builtin>& Interpreter::Builtins() {
  static const std::map<std::string, Builtin> table = {
      {"CD", &Interpreter::Cd},      {"CHDIR", &Interpreter::Cd},    {"CLS", &Interpreter::Cls},
      {"COPY", &Interpreter::Copy},  {"DEL", &Interpreter::Del},     {"ERASE", &Interpreter::Del},
      {"DIR", &Interpreter::Dir},    {"ECHO", &Interpreter::Echo},   {"EXIT", &Interpreter::Exit},
      {"GOTO", &Interpreter::Goto},  {"IF", &Interpreter::If},       {"MD", &Interpreter::Md},
      {"MKDIR", &Interpreter::Md},   {"MEM", &Interpreter::Mem},     {"PATH", &Interpreter::Path},
      {"PAUSE", &Interpreter::PauseCmd}, {"RD", &Interpreter::Rd},   {"RMDIR", &Interpreter::Rd},
      {"REM", &Interpreter::Rem},    {"REN", &Interpreter::Ren},     {"RENAME", &Interpreter::Ren},
      {"SET", &Interpreter::Set},    {"TYPE", &Interpreter::Type},   {"VER", &Interpreter::Ver},
  };
  return table;
}

bool Interpreter::Pause() {
  Say("Press any key to continue . . .");
  dos_.ReadKey();
  SayLine("");
  return true;
}

// CD [path]: change or show the current directory.
void Interpreter::Cd(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  if (w.empty()) {
    SayLine(CurrentDirectoryText());
    return;
  }
  if (!Dos::Ok(dos_.ChDir(w[0]))) SayLine("Invalid directory");
}

// CLS: clear the screen through the video BIOS and home the cursor.
void Interpreter::Cls(const std::string&) {
  pc::Machine& m = dos_.machine();
  const pc::Memory& mem = m.mem();
  const uint8_t columns = uint8_t(mem.Read16(pc::FarPtr{0x40, 0x4A}));
  uint8_t rows = uint8_t(mem.Read8(pc::FarPtr{0x40, 0x84}) + 1);
  if (rows < 25) rows = 25;
  pc::Regs q = *m.current_regs();
  q.ax = 0x0600;
  q.bx = 0x0700;
  q.cx = 0;
  q.dx = uint16_t(((rows - 1) << 8) | (columns - 1));
  m.Int(0x10, q);
  q = *m.current_regs();
  q.ax = 0x0200;
  q.bx = 0;
  q.dx = 0;
  m.Int(0x10, q);
}

// COPY source [destination]: one file, or every file a pattern matches.
void Interpreter::Copy(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  if (w.empty()) {
    SayLine("Required parameter missing");
    return;
  }
  std::string dest = w.size() > 1 ? w[1] : ".";
  uint16_t attr = 0;
  const bool dest_is_dir = dest == "." || (Dos::Ok(dos_.GetAttributes(dest, attr)) && (attr & kAttrDirectory));
  if (dest_is_dir && dest != "." && dest.back() != '\\') dest += '\\';

  std::vector<std::string> sources;
  DirEntry e;
  for (uint8_t err = dos_.FindFirst(w[0], 0, e); Dos::Ok(err); err = dos_.FindNext(e))
    sources.push_back(DirectoryOf(w[0]) + e.name);
  if (sources.empty()) {
    SayLine("File not found - " + w[0]);
    SayLine("        0 file(s) copied");
    return;
  }
  int copied = 0;
  for (const std::string& src : sources) {
    const size_t cut = src.find_last_of("\\:");
    const std::string base = cut == std::string::npos ? src : src.substr(cut + 1);
    const std::string target = dest == "." ? base : dest_is_dir ? dest + base : dest;
    if (Upper(target) == Upper(src)) {
      SayLine("File cannot be copied onto itself");
      continue;
    }
    uint16_t in = 0, out = 0;
    if (!Dos::Ok(dos_.Open(src, 0, in))) continue;
    if (!Dos::Ok(dos_.Create(target, out))) {
      dos_.Close(in);
      SayLine("File creation error");
      continue;
    }
    bool ok = true;
    for (;;) {
      std::vector<uint8_t> chunk;
      if (!Dos::Ok(dos_.Read(in, chunk, 4096))) ok = false;
      if (!ok || chunk.empty()) break;
      if (!Dos::Ok(dos_.WriteFile(out, chunk.data(), uint16_t(chunk.size())))) {
        ok = false;
        SayLine("Insufficient disk space");
      }
    }
    dos_.Close(in);
    dos_.Close(out);
    if (ok) ++copied;
    if (sources.size() > 1) SayLine(src);
  }
  SayLine(Format("%9d file(s) copied", copied));
}

// DEL name: delete a file or every file a pattern matches.
void Interpreter::Del(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  if (w.empty()) {
    SayLine("Required parameter missing");
    return;
  }
  if (w[0].find("*.*") != std::string::npos) {
    Say("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
    const uint8_t key = dos_.ReadKey();
    SayLine(std::string(1, char(key)));
    if (key != 'y' && key != 'Y') return;
  }
  std::vector<std::string> names;
  DirEntry e;
  for (uint8_t err = dos_.FindFirst(w[0], 0, e); Dos::Ok(err); err = dos_.FindNext(e))
    names.push_back(DirectoryOf(w[0]) + e.name);
  if (names.empty()) {
    SayLine("File not found");
    return;
  }
  for (const std::string& n : names)
    if (!Dos::Ok(dos_.Delete(n))) SayLine("Access denied");
}

// DIR [pattern]: list a directory.
void Interpreter::Dir(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  std::string pattern = "*.*";
  for (const std::string& word : w)
    if (word[0] != '/') pattern = word;
  uint16_t attr = 0;
  if (!HasWildcards(pattern) && Dos::Ok(dos_.GetAttributes(pattern, attr)) && (attr & kAttrDirectory))
    pattern += "\\*.*";
  else if (!HasWildcards(pattern) && pattern.find('.') == std::string::npos)
    pattern += ".*";

  const uint8_t drive = dos_.CurrentDrive();
  SayLine(Format(" Volume in drive %c has no label", 'A' + drive));
  std::string shown = DirectoryOf(pattern);
  if (shown.empty()) {
    shown = CurrentDirectoryText();
  } else if (shown.size() > 1 && shown.back() == '\\') {
    shown.pop_back();
  }
  SayLine(" Directory of " + shown);
  SayLine("");
  int files = 0;
  uint32_t bytes = 0;
  DirEntry e;
  for (uint8_t err = dos_.FindFirst(pattern, kAttrDirectory, e); Dos::Ok(err); err = dos_.FindNext(e)) {
    if (e.attr & kAttrDirectory) {
      SayLine(ListedName(e.name) + "     <DIR>     " + DateTime(e.date, e.time));
    } else {
      SayLine(ListedName(e.name) + Format(" %9u ", e.size) + DateTime(e.date, e.time));
      bytes += e.size;
    }
    ++files;
  }
  if (files == 0) {
    SayLine("File not found");
    return;
  }
  SayLine(Format("%9d file(s) %10u bytes", files, bytes));
  if (auto free_bytes = dos_.FreeBytes(0)) SayLine(Format("%26u bytes free", *free_bytes));
}

// ECHO [ON|OFF|text]: show or switch echoing, or print a line.
void Interpreter::Echo(const std::string& tail) {
  const std::string word = Upper(TrimLeft(tail));
  if (word.empty()) {
    SayLine(echo_ ? "ECHO is on" : "ECHO is off");
  } else if (word == "ON") {
    echo_ = true;
  } else if (word == "OFF") {
    echo_ = false;
  } else {
    SayLine(tail.substr(1));  // "ECHO." and "ECHO text" drop the one separator
  }
}

// EXIT: leave the interpreter.
void Interpreter::Exit(const std::string&) { exit_requested_ = true; }

// GOTO label: continue a batch file after the label's line.
void Interpreter::Goto(const std::string& tail) {
  if (!batch_) return;
  std::string label = Upper(TrimLeft(tail));
  if (!label.empty() && label[0] == ':') label.erase(0, 1);
  if (const size_t blank = label.find_first_of(" \t"); blank != std::string::npos) label.resize(blank);
  label = label.substr(0, 8);
  for (size_t i = 0; i < batch_->lines.size(); ++i) {
    std::string line = Upper(TrimLeft(batch_->lines[i]));
    if (line.empty() || line[0] != ':') continue;
    line.erase(0, 1);
    if (const size_t blank = line.find_first_of(" \t"); blank != std::string::npos) line.resize(blank);
    if (line.substr(0, 8) == label) {
      batch_->next = i + 1;
      return;
    }
  }
  SayLine("Label not found");
  batch_->next = batch_->lines.size();
}

// IF [NOT] EXIST name | ERRORLEVEL n | a==b command
void Interpreter::If(const std::string& tail) {
  const std::optional<IfCondition> c = ParseIf(tail);
  if (!c) {
    SayLine("Syntax error");
    return;
  }
  bool holds = false;
  switch (c->kind) {
    case IfCondition::Kind::Exist: {
      DirEntry e;
      holds = Dos::Ok(dos_.FindFirst(c->left, 0, e));
      break;
    }
    case IfCondition::Kind::ErrorLevel: holds = error_level_ >= c->level; break;
    case IfCondition::Kind::Compare: holds = c->left == c->right; break;
  }
  if (holds != c->negate) Execute(c->command);
}

// MD path: make a directory.
void Interpreter::Md(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  if (w.empty()) {
    SayLine("Required parameter missing");
    return;
  }
  if (!Dos::Ok(dos_.MkDir(w[0]))) SayLine("Unable to create directory");
}

// MEM: the memory blocks, their owners, free memory and resident programs.
void Interpreter::Mem(const std::string&) {
  pc::Machine& m = dos_.machine();
  const pc::Memory& mem = m.mem();
  pc::Regs q = *m.current_regs();
  q.ax = 0x5200;
  m.Int(0x21, q);
  uint16_t mcb = mem.Read16(pc::FarPtr{q.es, uint16_t(q.bx - 2)});
  SayLine(" Segment     Bytes  Owner");
  uint32_t free_bytes = 0, largest = 0;
  std::vector<std::string> resident;
  for (int guard = 0; guard < 4096; ++guard) {
    const uint8_t kind = mem.Read8(pc::FarPtr{mcb, 0});
    if (kind != 'M' && kind != 'Z') {
      SayLine("Memory allocation error");
      return;
    }
    const uint16_t owner = mem.Read16(pc::FarPtr{mcb, 1});
    const uint16_t size = mem.Read16(pc::FarPtr{mcb, 3});
    const uint32_t block_bytes = uint32_t(size) * 16;
    std::string who;
    if (owner == 0) {
      who = "(free)";
      free_bytes += block_bytes;
      if (block_bytes > largest) largest = block_bytes;
    } else if (owner == 8) {
      who = "DOS";
    } else {
      const uint16_t owner_mcb = uint16_t(owner - 1);
      std::string name;
      for (int i = 0; i < 8; ++i) {
        const char c = char(mem.Read8(pc::FarPtr{owner_mcb, uint16_t(8 + i)}));
        if (c == 0) break;
        name.push_back(c);
      }
      who = name.empty() ? Format("PSP %04X", owner) : name;
      if (owner != psp_ && uint16_t(mcb + 1) == owner) resident.push_back(who);
    }
    SayLine(Format("  %04X  %9u  %s", uint16_t(mcb + 1), block_bytes, who.c_str()));
    if (kind == 'Z') break;
    mcb = uint16_t(mcb + size + 1);
  }
  SayLine("");
  SayLine(Format("%9u bytes free memory", free_bytes));
  SayLine(Format("%9u largest free block", largest));
  for (const std::string& r : resident) SayLine("Resident: " + r);
}

// PATH [dirs | ;]: show or set the search path.
void Interpreter::Path(const std::string& tail) {
  std::string value = TrimLeft(tail);
  if (!value.empty() && value[0] == '=') value = TrimLeft(std::string_view(value).substr(1));
  if (value.empty()) {
    const std::optional<std::string> path = env_.Get("PATH");
    SayLine(path ? "PATH=" + *path : "No Path");
    return;
  }
  env_.Set("PATH", value == ";" ? "" : Upper(value));
  StoreEnvironment();
}

// PAUSE: wait for a key.
void Interpreter::PauseCmd(const std::string&) { Pause(); }

// RD path: remove a directory.
void Interpreter::Rd(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  if (w.empty()) {
    SayLine("Required parameter missing");
    return;
  }
  if (!Dos::Ok(dos_.RmDir(w[0]))) SayLine("Invalid path, not directory,\r\nor directory not empty");
}

// REM: a remark.
void Interpreter::Rem(const std::string&) {}

// REN old new: rename a file.
void Interpreter::Ren(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  if (w.size() < 2) {
    SayLine("Required parameter missing");
    return;
  }
  // The new name takes the old one's directory, as on DOS.
  if (!Dos::Ok(dos_.Rename(w[0], DirectoryOf(w[0]) + w[1]))) SayLine("Duplicate file name or file not found");
}

// SET [name=[value]]: show or change the environment.
void Interpreter::Set(const std::string& tail) {
  const std::string text = TrimLeft(tail);
  if (text.empty()) {
    for (const auto& [k, v] : env_.vars()) SayLine(k + "=" + v);
    return;
  }
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) {
    SayLine("Syntax error");
    return;
  }
  env_.Set(text.substr(0, eq), text.substr(eq + 1));
  StoreEnvironment();
}

// TYPE name: show a text file, up to its end-of-file mark.
void Interpreter::Type(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  if (w.empty()) {
    SayLine("Required parameter missing");
    return;
  }
  uint16_t handle = 0;
  if (!Dos::Ok(dos_.Open(w[0], 0, handle))) {
    SayLine("File not found - " + w[0]);
    return;
  }
  for (;;) {
    std::vector<uint8_t> chunk;
    if (!Dos::Ok(dos_.Read(handle, chunk, 4096)) || chunk.empty()) break;
    std::string text(chunk.begin(), chunk.end());
    const size_t eof = text.find('\x1A');
    Say(text.substr(0, eof));
    if (eof != std::string::npos) break;
  }
  dos_.Close(handle);
}

// VER: the DOS version.
void Interpreter::Ver(const std::string&) {
  const auto [major, minor] = dos_.Version();
  SayLine("");
  SayLine(Format("DOS Version %u.%02u", major, minor));
}

}  // namespace shell
