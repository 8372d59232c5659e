// COPY: one file, every file a pattern matches, devices (COPY CON FILE),
// and concatenation (COPY A+B C; a pattern copied to one file name).
#include "shell/format.h"
#include "shell/interpreter.h"
#include "shell/paths.h"

namespace shell {

namespace {

constexpr uint8_t kEof = 0x1A;

struct Args {
  std::vector<std::string> sources;  // joined by '+'
  std::string dest;
  bool binary = false, ascii = false;
  bool too_many = false;
};

// COPY's words: switches, names, and '+' between the names to join.
Args ParseCopyArgs(std::string_view tail) {
  std::vector<std::string> tokens;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) tokens.push_back(std::move(cur));
    cur.clear();
  };
  for (char c : tail) {
    if (c == ' ' || c == '\t' || c == ',') {
      flush();
    } else if (c == '+') {
      flush();
      tokens.emplace_back("+");
    } else if (c == '/') {
      flush();
      cur.push_back(c);
    } else {
      cur.push_back(c);
    }
  }
  flush();
  Args a;
  bool want_source = true;
  for (const std::string& t : tokens) {
    if (t[0] == '/') {
      const std::string sw = Upper(t);
      if (sw == "/B") a.binary = true;
      if (sw == "/A") a.ascii = true;
      continue;
    }
    if (t == "+") {
      want_source = true;
      continue;
    }
    if (want_source || a.sources.empty()) {
      a.sources.push_back(t);
      want_source = false;
    } else if (a.dest.empty()) {
      a.dest = t;
    } else {
      a.too_many = true;
    }
  }
  return a;
}

}  // namespace

// Copies one source into `out`: all of it, or (ascii) up to its Ctrl-Z.
// The error when the source cannot be opened (0 once copied); `failed`
// when writing failed. `stamp`, when given, receives the source file's date
// and time (a device has none: it stays as it was).
uint8_t Interpreter::CopyInto(uint16_t out, const std::string& source, bool ascii, bool& failed, FileStamp* stamp) {
  uint16_t in = 0;
  if (const uint8_t err = OpenFile(source, 0, in); !Dos::Ok(err)) return err;
  if (dos_.IsDevice(in)) {
    ascii = true;  // CON, AUX: up to Ctrl-Z
  } else if (stamp) {
    dos_.GetFileStamp(in, stamp->time, stamp->date);
  }
  for (;;) {
    Step();  // a long copy takes virtual time and can be broken off
    std::vector<uint8_t> chunk;
    if (!Dos::Ok(dos_.Read(in, chunk, 4096)) || chunk.empty()) break;
    bool at_end = false;
    if (ascii) {
      for (size_t i = 0; i < chunk.size(); ++i) {
        if (chunk[i] == kEof) {
          chunk.resize(i);
          at_end = true;
          break;
        }
      }
    }
    if (!chunk.empty() && !Dos::Ok(dos_.WriteFile(out, chunk.data(), uint16_t(chunk.size())))) {
      failed = true;
      break;
    }
    if (at_end) break;
  }
  CloseFile(in);
  return 0;
}

// COPY [/A|/B] source[+source...] [destination]
void Interpreter::Copy(const std::string& tail) {
  const Args a = ParseCopyArgs(tail);
  if (a.sources.empty()) {
    SayLine("Required parameter missing");
    return;
  }
  if (a.too_many) {
    SayLine("Too many parameters");
    return;
  }
  for (const std::string* name : {&a.sources.front(), &a.dest}) {
    const std::optional<uint8_t> drive = DriveOf(*name);
    if (drive && !DriveValid(*drive)) {
      SayLine("Invalid drive specification");
      SayLine(Format("%9d file(s) copied", 0));
      return;
    }
  }

  // Every source file, in order: patterns expanded, other names as given
  // (a device such as CON is no file a pattern finds).
  std::vector<std::string> files;
  bool patterns = false;
  for (const std::string& s : a.sources) {
    if (!HasWildcards(s)) {
      files.push_back(s);
      continue;
    }
    patterns = true;
    DirEntry e;
    for (uint8_t err = dos_.FindFirst(s, 0, e); Dos::Ok(err); err = dos_.FindNext(e))
      files.push_back(DirectoryOf(s) + e.name);
  }
  if (files.empty()) {
    SayLine("File not found - " + a.sources.front());
    SayLine(Format("%9d file(s) copied", 0));
    return;
  }

  // Where they go: a directory (the current one when none is given), a
  // pattern, or one file that receives them all.
  std::string dest = a.dest;
  uint16_t attr = 0;
  const bool to_dir = dest.empty() || dest.back() == '\\' || dest.back() == ':' || dest == "." ||
                      dest == ".." || (Dos::Ok(dos_.GetAttributes(dest, attr)) && (attr & kAttrDirectory));
  const bool joined = a.sources.size() > 1;
  const bool one_target = joined || (!to_dir && !HasWildcards(dest) && (patterns || files.size() > 1));
  if (!dest.empty() && to_dir && dest.back() != '\\' && dest.back() != ':') dest += '\\';
  auto target_of = [&](const std::string& src) {
    if (to_dir) return dest + BaseName(src);
    if (HasWildcards(dest)) return DirectoryOf(dest) + MapWildcards(BaseName(src), BaseName(dest));
    return dest;
  };

  int copied = 0;
  if (one_target) {
    // Concatenation: text up to each Ctrl-Z unless /B. With no destination
    // the first source receives the others.
    const std::string target = a.dest.empty() && joined ? files.front() : target_of(files.front());
    const std::string full_target = FileIdentity(target);
    const bool append = FileIdentity(files.front()) == full_target;
    uint16_t out = 0;
    uint8_t err = append ? OpenFile(target, 1, out) : CreateFile(target, out);
    if (err != 0) {
      SayLine("File creation error");
    } else {
      if (append) dos_.SeekEnd(out);
      if (!append) temp_files_.push_back(target);  // broken off by Ctrl-C: no part of a file stays
      bool failed = false;
      for (size_t i = append ? 1 : 0; i < files.size() && !failed; ++i) {
        if (FileIdentity(files[i]) == full_target) {
          SayLine("Content of destination lost before copy");
          continue;
        }
        if (patterns || joined) SayLine(files[i]);
        if (const uint8_t why = CopyInto(out, files[i], !a.binary, failed); !Dos::Ok(why)) CannotOpen(why, files[i]);
      }
      CloseFile(out);
      if (!append) std::erase(temp_files_, target);
      if (failed) {
        SayLine("Insufficient disk space");
        dos_.Delete(target);
      } else {
        copied = 1;
      }
    }
    SayLine(Format("%9d file(s) copied", copied));
    return;
  }

  for (const std::string& src : files) {
    const std::string target = target_of(src);
    if (FileIdentity(target) == FileIdentity(src)) {
      SayLine("File cannot be copied onto itself");
      continue;
    }
    if (patterns) SayLine(src);
    uint16_t probe = 0;
    if (const uint8_t err = dos_.Open(src, 0, probe); !Dos::Ok(err)) {
      CannotOpen(err, src);
      continue;
    }
    dos_.Close(probe);
    uint16_t out = 0;
    if (!Dos::Ok(CreateFile(target, out))) {
      SayLine("File creation error");  // once: the other files would fail alike
      break;
    }
    temp_files_.push_back(target);
    bool failed = false;
    // A copy keeps its source's date and time; a joined file is new.
    FileStamp stamp;
    CopyInto(out, src, a.ascii, failed, &stamp);
    if (!failed && stamp.date != 0) dos_.SetFileStamp(out, stamp.time, stamp.date);
    CloseFile(out);
    std::erase(temp_files_, target);
    if (failed) {
      SayLine("Insufficient disk space");
      dos_.Delete(target);
      break;
    }
    ++copied;
  }
  SayLine(Format("%9d file(s) copied", copied));
}

}  // namespace shell
