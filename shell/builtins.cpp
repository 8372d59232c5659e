// The interpreter's built-in commands, one small function each.
#include <algorithm>
#include <vector>

#include "pc/abi/dos_layouts.h"
#include "pc/core/memory.h"
#include "shell/format.h"
#include "shell/interpreter.h"
#include "shell/paths.h"

namespace shell {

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

// DEL name: delete a file or every file a pattern matches.
void Interpreter::Del(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  if (w.empty()) {
    SayLine("Required parameter missing");
    return;
  }
  // A directory (or a drive) stands for all of its files.
  std::string pattern = w[0];
  uint16_t attr = 0;
  if (pattern.back() == '\\' || pattern.back() == ':')
    pattern += "*.*";
  else if (!HasWildcards(pattern) && Dos::Ok(dos_.GetAttributes(pattern, attr)) && (attr & kAttrDirectory))
    pattern += "\\*.*";
  if (MatchesEveryName(pattern)) {
    Say("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
    const uint8_t key = dos_.ReadKey();
    SayLine(std::string(1, char(key)));
    if (key != 'y' && key != 'Y') return;
  }
  std::vector<std::string> names;
  DirEntry e;
  const uint8_t first = dos_.FindFirst(pattern, 0, e);
  for (uint8_t err = first; Dos::Ok(err); err = dos_.FindNext(e))
    names.push_back(DirectoryOf(pattern) + e.name);
  if (names.empty()) {
    SayLine(first == kAccessDenied ? "Access denied" : "File not found");
    return;
  }
  for (const std::string& n : names)
    if (!Dos::Ok(dos_.Delete(n))) SayLine("Access denied");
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

// EXIT: leave the interpreter (at the top level the PC powers off).
void Interpreter::Exit(const std::string&) { exit_requested_ = true; }

// IF [NOT] EXIST name | ERRORLEVEL n | a==b command. A chain of nested IFs
// is followed link by link, without recursion and without copying the line.
void Interpreter::If(const std::string& tail) {
  std::string_view rest = tail;
  for (;;) {
    const std::optional<IfCondition> c = ParseIf(rest);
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
    if (holds == c->negate) return;
    if (const std::optional<std::string_view> inner = IfTail(c->command)) {
      rest = *inner;
      continue;
    }
    Execute(c->command);
    return;
  }
}

// FOR %x IN (set) DO command: the command once for each word of the set, a
// word with wildcards standing for the files it matches.
void Interpreter::For(const std::string& tail) {
  if (in_for_) {
    SayLine("FOR cannot be nested");
    return;
  }
  const std::optional<ForLoop> f = ParseFor(tail);
  if (!f) {
    SayLine("Syntax error");
    return;
  }
  std::vector<std::string> items;
  for (const std::string& item : f->items) {
    if (!HasWildcards(item)) {
      items.push_back(item);
      continue;
    }
    DirEntry e;
    for (uint8_t err = dos_.FindFirst(item, 0, e); Dos::Ok(err); err = dos_.FindNext(e))
      items.push_back(DirectoryOf(item) + e.name);
  }
  in_for_ = true;
  chain_ok_ = false;
  for (const std::string& item : items) {
    const std::string command = SubstituteForVar(f->command, f->var, item);
    Step();
    if (echo_) {
      Prompt();
      SayLine(TrimLeft(command));
    }
    Execute(command);
    if (exit_requested_) break;
  }
  in_for_ = false;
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
  uint16_t mcb = mem.Read16(pc::FarPtr{q.es, q.bx}.Plus(pc::abi::lol::kFirstMcb));
  // The processes that are running now: this one and its parents up to the
  // first, which is its own parent. A program's block outside this chain
  // belongs to a program that stayed resident.
  std::vector<uint16_t> running;
  for (uint16_t p = psp_; running.size() < 64 && std::find(running.begin(), running.end(), p) == running.end();) {
    running.push_back(p);
    p = mem.Read16(pc::FarPtr{p, offsetof(pc::abi::Psp, parent)});
  }
  SayLine(" Segment     Bytes  Owner");
  // Free blocks side by side count as one for the largest: DOS merges them
  // (their headers included) when a program asks for memory.
  uint32_t free_bytes = 0, largest = 0, run = 0;
  bool in_run = false;
  std::vector<std::string> resident;
  for (int guard = 0; guard < 4096; ++guard) {
    const uint8_t kind = mem.Read8(pc::FarPtr{mcb, offsetof(pc::abi::Mcb, kind)});
    if (kind != pc::abi::kMcbMore && kind != pc::abi::kMcbLast) {
      SayLine("Memory allocation error");
      return;
    }
    const uint16_t owner = mem.Read16(pc::FarPtr{mcb, offsetof(pc::abi::Mcb, owner)});
    const uint16_t size = mem.Read16(pc::FarPtr{mcb, offsetof(pc::abi::Mcb, size)});
    const uint32_t block_bytes = uint32_t(size) * 16;
    std::string who;
    if (owner == pc::abi::kOwnerFree) {
      who = "(free)";
      free_bytes += block_bytes;
      run = in_run ? run + 16 + block_bytes : block_bytes;
      in_run = true;
      largest = std::max(largest, run);
    } else if (owner == pc::abi::kOwnerDos) {
      who = "DOS";
    } else {
      const uint16_t owner_mcb = uint16_t(owner - 1);
      std::string name;
      for (size_t i = 0; i < 8; ++i) {
        const char c = char(mem.Read8(pc::FarPtr{owner_mcb, uint16_t(offsetof(pc::abi::Mcb, name) + i)}));
        if (c == 0) break;
        name.push_back(c);
      }
      who = name.empty() ? Format("PSP %04X", owner) : name;
      if (uint16_t(mcb + 1) == owner && std::find(running.begin(), running.end(), owner) == running.end())
        resident.push_back(who);
    }
    if (owner != pc::abi::kOwnerFree) in_run = false;
    SayLine(Format("  %04X  %9u  %s", uint16_t(mcb + 1), block_bytes, who.c_str()));
    if (kind == pc::abi::kMcbLast) break;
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
  const std::string dir = DirectoryOf(w[0]);
  if (!HasWildcards(w[0]) && !HasWildcards(w[1])) {
    if (!Dos::Ok(dos_.Rename(w[0], dir + w[1]))) SayLine("Duplicate file name or file not found");
    return;
  }
  // A pattern: every file it matches, each new name made from the pattern
  // of the second name. The names are found first, so that a renamed file
  // is not met again by the search.
  std::vector<std::string> names;
  DirEntry e;
  for (uint8_t err = dos_.FindFirst(w[0], 0, e); Dos::Ok(err); err = dos_.FindNext(e)) names.push_back(e.name);
  bool all = !names.empty();
  for (const std::string& name : names)
    if (!Dos::Ok(dos_.Rename(dir + name, dir + MapWildcards(name, BaseName(w[1]))))) all = false;
  if (!all) SayLine("Duplicate file name or file not found");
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

// VER: the DOS version.
void Interpreter::Ver(const std::string&) {
  const auto [major, minor] = dos_.Version();
  SayLine("");
  SayLine(Format("DOS Version %u.%02u", major, minor));
}

}  // namespace shell
