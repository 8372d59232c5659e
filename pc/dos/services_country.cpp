// INT 21h national language calls: the switch character (37h), country
// information (38h; the United States, code page 437), the DBCS lead byte
// table (63h: none), extended country information (65h: the information,
// the national tables, upper-casing of characters and strings, yes or no)
// and the code page (66h).
#include <array>
#include <cstddef>

#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

constexpr uint16_t kCountry = 1;      // United States
constexpr uint16_t kCodePage = 437;

// The 34 bytes of country information of DOS 3 and later; the case map
// routine is the kernel's.
std::vector<uint8_t> CountryInfo(FarPtr case_map) {
  std::vector<uint8_t> b(34, 0);
  b[0x00] = 0;      // date as month, day, year
  b[0x02] = '$';    // currency symbol (ASCIIZ, 5 bytes)
  b[0x07] = ',';    // thousands separator
  b[0x09] = '.';    // decimal separator
  b[0x0B] = '-';    // date separator
  b[0x0D] = ':';    // time separator
  b[0x0F] = 0;      // currency symbol before the amount, no blank
  b[0x10] = 2;      // digits after the decimal separator
  b[0x11] = 0;      // 12-hour clock
  b[0x12] = uint8_t(case_map.offset);
  b[0x13] = uint8_t(case_map.offset >> 8);
  b[0x14] = uint8_t(case_map.segment);
  b[0x15] = uint8_t(case_map.segment >> 8);
  b[0x16] = ',';    // data list separator
  return b;
}

// Code page 437 as the United States use it. A letter above 7Fh becomes
// its capital where the code page has one (e-acute -> E-acute), else the
// plain capital (a-grave -> A); ASCII letters as usual.
uint8_t Upper(uint8_t c) {
  static constexpr std::array<uint8_t, 0x26> kHigh = {
      0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49,
      0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99,
      0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5};
  if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 'A');
  if (c >= 0x80 && c < 0x80 + kHigh.size()) return kHigh[c - 0x80];
  return c;
}

// The small letter of a capital that has one in the code page.
uint8_t Lower(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return uint8_t(c - 'A' + 'a');
  for (uint8_t small = 0x80; small < 0xA6; ++small)
    if (small != c && Upper(small) == c) return small;
  return c;
}

// Sort weight: letters as their plain capitals (the accents and the case
// do not count), everything else as itself.
uint8_t Collate(uint8_t c) {
  const uint8_t u = Upper(c);
  if (u < 0x80) return u;
  static constexpr std::array<uint8_t, 0x26> kBase = {
      'C', 'U', 'E', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'I', 'I', 'I', 'A', 'A', 'E', 'A', 'A',
      'O', 'O', 'O', 'U', 'U', 'Y', 'O', 'U', 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 'A', 'I', 'O', 'U', 'N', 'N'};
  return u < 0x80 + kBase.size() ? kBase[u - 0x80] : u;
}

// What a file name may hold: every character from 00h to FFh but 00h-20h
// and those that end a name.
constexpr std::string_view kNameTerminators = ".\"/\\[]:|<>+=;,";

// The case map routine programs call far with a character in AL (those
// above 7Fh are what it is for), as the upper-case table maps it.
FarPtr CaseMap(Dos& d) {
  if (!d.case_map.IsNull()) return d.case_map;
  d.case_map = d.AddKernelRoutine("DOS case map", [](Regs& r) {
    r.set_al(Upper(r.al()));
    return Exit::Retf();
  });
  return d.case_map;
}

// 37h: AL=00h get the switch character (DL '/'), 01h set it (ignored, as
// DOS 5 does), 02h/03h device names need "\DEV\" (DL FFh: no).
void SwitchChar(Dos&, Regs& r) {
  switch (r.al()) {
    case 0x00: r.set_dl('/'); r.set_al(0); break;
    case 0x01: r.set_al(0); break;
    case 0x02: r.set_dl(0xFF); r.set_al(0); break;
    case 0x03: r.set_al(0); break;
    default: r.set_al(0xFF); break;
  }
}

// 38h: country information into DS:DX (AL 00h: the current country, or
// the country code in AL or, for FFh, in BX); DX = FFFFh sets the country.
void Country(Dos& d, Regs& r) {
  const uint16_t asked = r.al() == 0xFF ? r.bx : r.al();
  if (r.dx == 0xFFFF) {
    if (asked != 0 && asked != kCountry) return d.Fail(r, DosError::FileNotFound);
    return d.Succeed(r);
  }
  if (asked != 0 && asked != kCountry) return d.Fail(r, DosError::FileNotFound);
  d.mem().WriteBytes(FarPtr{r.ds, r.dx}, CountryInfo(CaseMap(d)));
  r.bx = kCountry;
  r.ax = kCountry;
  d.Succeed(r);
}

// 63h: AL=00h DS:SI at the DBCS lead byte table (empty); 01h/02h the
// interim console flag (none: DL 00h).
void Dbcs(Dos& d, Regs& r) {
  switch (r.al()) {
    case 0x00: r.ds = kKernelSegment; r.si = kDbcsTable; r.set_al(0); break;
    case 0x01: r.set_al(0); break;
    case 0x02: r.set_dl(0); r.set_al(0); break;
    default: return d.Fail(r, DosError::InvalidFunction);
  }
  d.Succeed(r);
}

// The table 65h AL=02h-07h points at.
std::optional<uint16_t> TableOf(uint8_t al) {
  switch (al) {
    case 0x02: case 0x04: return kUpperTable;  // characters and file names alike
    case 0x03: return kLowerTable;
    case 0x05: return kTerminatorTable;
    case 0x06: return kCollateTable;
    case 0x07: return kDbcsInfo;
    default: return std::nullopt;
  }
}

// 65h: AL=01h extended country information into ES:DI (CX bytes at
// most); 02h-07h the table's number and a far pointer to it into ES:DI (CX
// 5); 20h upper-case DL, 21h the CX characters at DS:DX, 22h the ASCIIZ
// string at DS:DX; 23h whether DL means yes (AX 1), no (0) or neither (2).
void ExtendedCountry(Dos& d, Regs& r) {
  Memory& m = d.mem();
  const bool information = r.al() >= 0x01 && r.al() <= 0x07;
  if (information && ((r.bx != 0xFFFF && r.bx != kCodePage) || (r.dx != 0xFFFF && r.dx != kCountry)))
    return d.Fail(r, DosError::FileNotFound);
  if (information && r.cx < 5) return d.Fail(r, DosError::InvalidFunction);
  if (const std::optional<uint16_t> table = TableOf(r.al())) {
    m.Write8(FarPtr{r.es, r.di}, r.al());
    m.WriteFar(FarPtr{r.es, uint16_t(r.di + 1)}, FarPtr{kKernelSegment, *table});
    r.cx = 5;
    return d.Succeed(r);
  }
  switch (r.al()) {
    case 0x01: {
      std::vector<uint8_t> out = {0x01, 38, 0, uint8_t(kCountry), uint8_t(kCountry >> 8), uint8_t(kCodePage & 0xFF),
                                  uint8_t(kCodePage >> 8)};
      const std::vector<uint8_t> info = CountryInfo(CaseMap(d));
      out.insert(out.end(), info.begin(), info.end());
      out.resize(std::min<size_t>(out.size(), r.cx));
      m.WriteBytes(FarPtr{r.es, r.di}, out);
      r.cx = uint16_t(out.size());
      r.ax = uint16_t(out.size());
      return d.Succeed(r);
    }
    case 0x20: r.set_dl(Upper(r.dl())); return d.Succeed(r);
    case 0x21:
      for (uint16_t i = 0; i < r.cx; ++i) {
        const FarPtr at{r.ds, uint16_t(r.dx + i)};
        m.Write8(at, Upper(m.Read8(at)));
      }
      return d.Succeed(r);
    case 0x22:
      for (uint16_t i = 0; i < 0xFFFF; ++i) {
        const FarPtr at{r.ds, uint16_t(r.dx + i)};
        const uint8_t c = m.Read8(at);
        if (c == 0) break;
        m.Write8(at, Upper(c));
      }
      return d.Succeed(r);
    case 0x23: {
      const uint8_t c = Upper(r.dl());
      r.ax = c == 'Y' ? 1 : c == 'N' ? 0 : 2;
      return d.Succeed(r);
    }
    default: return d.Unimplemented(r);
  }
}

// 66h: AL=01h the code page (BX active, DX the system's), 02h set it
// (only 437 is there).
void CodePage(Dos& d, Regs& r) {
  switch (r.al()) {
    case 0x01: r.bx = kCodePage; r.dx = kCodePage; return d.Succeed(r);
    case 0x02:
      if (r.bx != kCodePage) return d.Fail(r, DosError::FileNotFound);
      return d.Succeed(r);
    default: return d.Fail(r, DosError::InvalidFunction);
  }
}

}  // namespace

void WriteCountryTables(Memory& m) {
  const auto table = [&m](uint16_t at, uint16_t first, uint16_t count, uint8_t (*f)(uint8_t)) {
    m.Write16(FarPtr{kKernelSegment, at}, count);
    for (uint16_t i = 0; i < count; ++i) m.Write8(FarPtr{kKernelSegment, uint16_t(at + 2 + i)}, f(uint8_t(first + i)));
  };
  table(kUpperTable, 0x80, 0x80, Upper);
  table(kLowerTable, 0x00, 0x100, Lower);
  table(kCollateTable, 0x00, 0x100, Collate);
  // Size, then: 01h, the lowest and highest characters a name may hold,
  // 00h, the first and last of a range it may not, 02h, and the characters
  // that end a name.
  std::vector<uint8_t> t = {0, 0, 0x01, 0x00, 0xFF, 0x00, 0x00, 0x20, 0x02, uint8_t(kNameTerminators.size())};
  t.insert(t.end(), kNameTerminators.begin(), kNameTerminators.end());
  t[0] = uint8_t(t.size() - 2);
  m.WriteBytes(FarPtr{kKernelSegment, kTerminatorTable}, t);
  m.Write16(FarPtr{kKernelSegment, kDbcsInfo}, 0);  // no ranges, then the end
  m.Write16(FarPtr{kKernelSegment, kDbcsTable}, 0);
}

void AddCountryServices(ServiceTable& t) {
  t[0x37] = SwitchChar;
  t[0x38] = Country;
  t[0x63] = Dbcs;
  t[0x65] = ExtendedCountry;
  t[0x66] = CodePage;
}

}  // namespace pc::dos
