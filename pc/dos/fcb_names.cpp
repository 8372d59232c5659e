// File names in file control blocks: function 29h parses a name from a
// command line into an FCB's drive byte and blank-padded 8.3 name, and the
// loader fills a new program's two FCBs at 5Ch and 6Ch from its first two
// arguments the same way. The FCB file calls read their names here.
#include <cctype>
#include <cstring>

#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

bool Separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=' || c == '+'; }
bool Terminator(char c) {
  return static_cast<unsigned char>(c) < 0x21 || std::strchr(".\"/\\[]<>|+=;,:", c) != nullptr;
}

// Fills `field` (blank padded) from text at pos; '*' fills the rest with '?'.
// True if a wildcard went in.
bool NameField(std::string_view text, size_t& pos, uint8_t* field, size_t width, bool keep) {
  bool wild = false, any = false;
  size_t i = 0;
  while (pos < text.size() && !Terminator(text[pos])) {
    const char c = text[pos++];
    if (!any && !keep) std::memset(field, ' ', width);
    any = true;
    if (i >= width) continue;
    if (c == '*') {
      while (i < width) field[i++] = '?';
      wild = true;
    } else {
      if (c == '?') wild = true;
      field[i++] = uint8_t(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (!any) {
    for (size_t k = 0; k < width; ++k) wild |= field[k] == '?';
  }
  return wild;
}

}  // namespace

uint8_t ParseFcbName(std::string_view text, size_t& pos, uint8_t control, uint8_t* fcb,
                     const std::function<bool(uint8_t)>& drive_exists) {
  if (control & 0x01) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos < text.size() && Separator(text[pos])) ++pos;
  }
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  uint8_t result = 0;
  if (!(control & 0x02)) fcb[0] = 0;
  if (pos + 1 < text.size() && text[pos + 1] == ':' && std::isalpha(static_cast<unsigned char>(text[pos]))) {
    const uint8_t drive = uint8_t(std::toupper(static_cast<unsigned char>(text[pos])) - 'A');
    fcb[0] = uint8_t(drive + 1);
    if (!drive_exists(drive)) result = 0xFF;
    pos += 2;
  }
  if (!(control & 0x04)) std::memset(fcb + 1, ' ', 8);
  if (!(control & 0x08)) std::memset(fcb + 9, ' ', 3);
  bool wild = NameField(text, pos, fcb + 1, 8, control & 0x04);
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::memset(fcb + 9, ' ', 3);
    wild |= NameField(text, pos, fcb + 9, 3, false);
  } else {
    wild |= NameField(std::string_view{}, pos, fcb + 9, 3, true);
  }
  if (result == 0 && wild) result = 1;
  return result;
}

namespace {

// 29h: parse the name at DS:SI into the FCB at ES:DI (AL = control bits);
// DS:SI is left after the name, AL says whether it held wildcards (01h) or
// named a drive that does not exist (FFh).
void ParseName(Dos& d, Regs& r) {
  const FarPtr from{r.ds, r.si};
  std::string text;
  for (uint16_t i = 0; i < 128; ++i) {
    const char c = char(d.mem().Read8(from.Plus(i)));
    text += c;
    if (c == '\r' || c == '\0') break;
  }
  uint8_t fcb[12];
  d.mem().ReadBytes(FarPtr{r.es, r.di}, std::span<uint8_t>(fcb, sizeof fcb));
  size_t pos = 0;
  const uint8_t al = ParseFcbName(text, pos, r.al(), fcb, [&](uint8_t drive) { return d.drives().Exists(drive); });
  d.mem().WriteBytes(FarPtr{r.es, r.di}, std::span<const uint8_t>(fcb, sizeof fcb));
  r.si = uint16_t(r.si + pos);
  r.set_al(al);
}

}  // namespace

FcbRef FcbAt(const Memory& mem, FarPtr start) {
  FcbRef f;
  f.start = start;
  f.extended = mem.Read8(start) == abi::kExtendedFcb;
  f.attribute = f.extended ? mem.Read8(start.Plus(offsetof(abi::ExtendedFcbHeader, attribute))) : 0;
  f.at = f.extended ? start.Plus(sizeof(abi::ExtendedFcbHeader)) : start;
  return f;
}

std::optional<uint8_t> FcbDrive(Dos& d, FarPtr fcb) {
  const uint8_t b = d.mem().Read8(fcb);
  const uint8_t drive = b == 0 ? d.default_drive : uint8_t(b - 1);
  if (!d.drives().Exists(drive)) return std::nullopt;
  return drive;
}

bool FcbName(const Memory& mem, FarPtr at, bool wildcards, std::string& padded) {
  padded.clear();
  for (int i = 0; i < 11; ++i) {
    const uint8_t c = mem.Read8(at.Plus(i));
    if (c < 0x20 || std::strchr(".\"/\\[]:|<>+=;,*", c) != nullptr || (c == '?' && !wildcards)) return false;
    padded += char(std::toupper(c));
  }
  // Blanks only as padding: none inside a part, and a name in front.
  for (const auto& [from, width] : {std::pair{0, 8}, std::pair{8, 3}}) {
    const std::string part = padded.substr(size_t(from), size_t(width));
    const size_t end = part.find_last_not_of(' ');
    if (end != std::string::npos && part.find(' ') < end) return false;
  }
  return padded[0] != ' ';
}

std::string FcbFileName(std::string_view padded) {
  std::string base(padded.substr(0, 8)), ext(padded.substr(8, 3));
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

void AddFcbServices(ServiceTable& t) { t[0x29] = ParseName; }

}  // namespace pc::dos
