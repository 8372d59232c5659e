// INT 21h national language calls: the switch character (37h), country
// information (38h; the United States, code page 437), the DBCS lead byte
// table (63h: none), extended country information (65h: the information
// and upper-casing of characters and strings) and the code page (66h).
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

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; }

// The case map routine programs call far with a character in AL: letters
// above 7Fh stay as they are.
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

// 65h: AL=01h extended country information into ES:DI (CX bytes at
// most), 20h upper-case DL, 21h the CX characters at DS:DX, 22h the ASCIIZ
// string at DS:DX. The table pointers (02h-07h) are not kept.
void ExtendedCountry(Dos& d, Regs& r) {
  Memory& m = d.mem();
  switch (r.al()) {
    case 0x01: {
      if ((r.bx != 0xFFFF && r.bx != kCodePage) || (r.dx != 0xFFFF && r.dx != kCountry))
        return d.Fail(r, DosError::FileNotFound);
      if (r.cx < 5) return d.Fail(r, DosError::InvalidFunction);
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

void AddCountryServices(ServiceTable& t) {
  t[0x37] = SwitchChar;
  t[0x38] = Country;
  t[0x63] = Dbcs;
  t[0x65] = ExtendedCountry;
  t[0x66] = CodePage;
}

}  // namespace pc::dos
