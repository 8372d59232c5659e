// DIR [path] [/W] [/P] [/S]: a directory listing, wide, a screenful at a
// time, or with every subdirectory.
#include "shell/format.h"
#include "shell/interpreter.h"
#include "shell/paths.h"

namespace shell {

namespace {

// Paths longer than DOS allows are not entered (a loop of links ends there too).
constexpr size_t kMaxPath = 66;

// "NAME     EXT" as a listing shows a name.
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

}  // namespace

struct Interpreter::DirListing {
  bool wide = false, pause = false, recurse = false;
  int rows = 25;
  int lines = 0;          // lines shown since the last pause
  std::string current;    // the directory being listed, for "(continuing ...)"
  int files = 0;          // over all directories
  uint32_t bytes = 0;
  int directories_shown = 0;
};

void Interpreter::DirLine(DirListing& d, std::string_view text) {
  dos_.CheckBreak();
  SayLine(text);
  if (!d.pause || ++d.lines < d.rows - 2) return;
  Pause();
  SayLine("(continuing " + d.current + ")");
  d.lines = 1;
}

void Interpreter::DirOne(DirListing& d, const std::string& directory, const std::string& pattern) {
  // directory is a full path ("C:\" or "C:\SUB"), pattern a name pattern.
  const std::string prefix = directory.back() == '\\' ? directory : directory + "\\";
  // Each directory takes virtual time: links that lead back up make a tree
  // of thousands of directories, and its listing must not hold up the PC.
  Step();
  std::vector<DirEntry> entries;
  DirEntry e;
  for (uint8_t err = dos_.FindFirst(prefix + pattern, kAttrDirectory, e); Dos::Ok(err); err = dos_.FindNext(e))
    entries.push_back(e);
  if (!entries.empty() || !d.recurse) {
    d.current = directory;
    DirLine(d, " Directory of " + directory);
    DirLine(d, "");
    int files = 0;
    uint32_t bytes = 0;
    std::string row;
    int in_row = 0;
    for (const DirEntry& f : entries) {
      const bool is_dir = (f.attr & kAttrDirectory) != 0;
      if (d.wide) {
        // Names in columns 16 wide; the last one unpadded, so a full row
        // of five ends before the screen's edge and wraps to no empty row.
        if (in_row > 0) row.resize(size_t(in_row) * 16, ' ');
        row += is_dir ? "[" + f.name + "]" : f.name;
        if (++in_row == 5) {
          DirLine(d, row);
          row.clear();
          in_row = 0;
        }
      } else if (is_dir) {
        DirLine(d, ListedName(f.name) + "     <DIR>     " + DateTime(f.date, f.time));
      } else {
        DirLine(d, ListedName(f.name) + Format(" %9u ", f.size) + DateTime(f.date, f.time));
      }
      if (!is_dir) bytes += f.size;
      ++files;
    }
    if (!row.empty()) DirLine(d, row);
    if (files > 0) DirLine(d, Format("%9d file(s) %10u bytes", files, bytes));
    if (d.recurse && files > 0) DirLine(d, "");
    d.files += files;
    d.bytes += bytes;
    if (files > 0) ++d.directories_shown;
  }
  if (!d.recurse) return;
  std::vector<std::string> subdirs;
  for (uint8_t err = dos_.FindFirst(prefix + "*.*", kAttrDirectory, e); Dos::Ok(err); err = dos_.FindNext(e))
    if ((e.attr & kAttrDirectory) && e.name != "." && e.name != ".." && prefix.size() + e.name.size() <= kMaxPath)
      subdirs.push_back(prefix + e.name);
  for (const std::string& sub : subdirs) DirOne(d, sub, pattern);
}

void Interpreter::Dir(const std::string& tail) {
  DirListing d;
  d.rows = ScreenRows();
  std::string path;
  for (const std::string& word : Words(tail)) {
    size_t i = 0;
    while (i < word.size()) {
      if (word[i] != '/') {
        const size_t end = word.find('/', i);
        path = word.substr(i, end - i);
        i = end == std::string::npos ? word.size() : end;
        continue;
      }
      const char sw = i + 1 < word.size() ? Upper(word.substr(i + 1, 1))[0] : 0;
      if (sw == 'W') d.wide = true;
      else if (sw == 'P') d.pause = true;
      else if (sw == 'S') d.recurse = true;
      else {
        SayLine("Invalid switch - /" + word.substr(i + 1, 1));
        return;
      }
      i += 2;
    }
  }
  const uint8_t drive = DriveOf(path).value_or(dos_.CurrentDrive());
  if (!DriveValid(drive)) {
    SayLine("Invalid drive specification");
    return;
  }
  // The directory and the name pattern the path stands for.
  std::string directory, pattern;
  uint16_t attr = 0;
  if (path.empty() || path.back() == '\\' || path.back() == ':' || path == "." || path == ".." ||
      (!HasWildcards(path) && Dos::Ok(dos_.GetAttributes(path, attr)) && (attr & kAttrDirectory))) {
    directory = Full(path.empty() ? "." : path);
    pattern = "*.*";
  } else {
    directory = Full(DirectoryOf(path).empty() ? "." : DirectoryOf(path));
    pattern = BaseName(path);
    if (!HasWildcards(pattern) && pattern.find('.') == std::string::npos) pattern += ".*";
  }
  DirLine(d, Format(" Volume in drive %c has no label", 'A' + drive));
  DirOne(d, directory, pattern);
  if (d.files == 0) {
    SayLine("File not found");
    return;
  }
  if (d.recurse) {
    DirLine(d, "     Total files listed:");
    DirLine(d, Format("%9d file(s) %10u bytes", d.files, d.bytes));
  }
  if (auto free_bytes = dos_.FreeBytes(uint8_t(drive + 1))) DirLine(d, Format("%26u bytes free", *free_bytes));
}

}  // namespace shell
