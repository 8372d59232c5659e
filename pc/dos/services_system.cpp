// INT 21h services for vectors, version, DOS flags, PSP, drive and DTA.
#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

// 25h: set interrupt vector AL to DS:DX.
void SetVector(Dos& d, Regs& r) { d.machine().SetVector(r.al(), FarPtr{r.ds, r.dx}); }

// 35h: get interrupt vector AL into ES:BX.
void GetVector(Dos& d, Regs& r) {
  const FarPtr v = d.machine().Vector(r.al());
  r.es = v.segment;
  r.bx = v.offset;
}

// 30h: DOS version: AL major, AH minor, BH OEM, BL:CX serial.
void Version(Dos& d, Regs& r) {
  const DosVersion& v = d.config().dos;
  const uint8_t al = r.al();
  r.set_al(v.major);
  r.set_ah(v.minor);
  r.set_bh(al == 1 && v.major >= 5 ? 0x00 : 0xFF);
  r.set_bl(0);
  r.cx = 0;
}

// 34h: address of the InDOS byte in ES:BX.
void InDosAddress(Dos& d, Regs& r) {
  const FarPtr p = d.InDosAddress();
  r.es = p.segment;
  r.bx = p.offset;
}

// 33h: Ctrl-Break checking (AL 0 get, 1 set, 2 exchange), boot drive (05h), true version (06h).
void BreakCheck(Dos& d, Regs& r) {
  switch (r.al()) {
    case 0x00: r.set_dl(d.break_check ? 1 : 0); break;
    case 0x01: d.break_check = r.dl() != 0; break;
    case 0x02: {
      const bool old = d.break_check;
      d.break_check = r.dl() != 0;
      r.set_dl(old ? 1 : 0);
      break;
    }
    case 0x05: r.set_dl(uint8_t(d.default_drive + 1)); break;
    case 0x06:
      if (d.config().dos.major >= 5) {
        r.set_bl(d.config().dos.major);
        r.set_bh(d.config().dos.minor);
        r.dx = 0;
        break;
      }
      [[fallthrough]];
    default: r.set_al(0xFF); break;
  }
}

// 50h: set current PSP to BX.
void SetPsp(Dos& d, Regs& r) { d.SetCurrentPsp(r.bx); }

// 51h, 62h: current PSP in BX.
void GetPsp(Dos& d, Regs& r) { r.bx = d.current_psp(); }

// 19h: default drive in AL (0 = A:).
void GetDrive(Dos& d, Regs& r) { r.set_al(d.default_drive); }

// 0Eh: select default drive DL; AL = number of drive letters.
void SelectDrive(Dos& d, Regs& r) {
  if (d.drives().Exists(r.dl())) d.default_drive = r.dl();
  r.set_al(5);
}

// 1Ah: set the disk transfer address to DS:DX.
void SetDta(Dos& d, Regs& r) { d.dta = FarPtr{r.ds, r.dx}; }

// 2Fh: disk transfer address in ES:BX.
void GetDta(Dos& d, Regs& r) {
  r.es = d.dta.segment;
  r.bx = d.dta.offset;
}

// 52h: address of DOS's list of lists in ES:BX (first MCB segment at BX-2).
void ListOfLists(Dos&, Regs& r) {
  r.es = kKernelSegment;
  r.bx = kListOfLists;
}

// 0Dh: disk reset (host files are written through: nothing to flush).
void DiskReset(Dos&, Regs&) {}

// 2Ah: date: CX year, DH month, DL day, AL day of the week.
void GetDate(Dos& d, Regs& r) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  Regs q = r;
  q.ax = 0x0000;
  d.machine().Int(0x1A, q);  // a midnight passed since the last look moves the date on
  if (q.al()) ++d.days_since_1980;
  int y = 1980, m = 1, day = 1;
  for (uint32_t n = d.days_since_1980; n > 0; --n) {
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (++day > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) {
      day = 1;
      if (++m > 12) m = 1, ++y;
    }
  }
  r.cx = uint16_t(y);
  r.set_dh(uint8_t(m));
  r.set_dl(uint8_t(day));
  r.set_al(uint8_t((d.days_since_1980 + 2) % 7));  // 1 January 1980 was a Tuesday
}

// 2Bh: set the date CX/DH/DL; AL = 00h, or FFh for an invalid date.
void SetDate(Dos& d, Regs& r) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = r.cx, m = r.dh(), day = r.dl();
  auto leap = [](int yy) { return (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0; };
  if (y < 1980 || y > 2099 || m < 1 || m > 12 || day < 1 || day > kDays[m - 1] + (m == 2 && leap(y) ? 1 : 0)) {
    r.set_al(0xFF);
    return;
  }
  uint32_t n = 0;
  for (int yy = 1980; yy < y; ++yy) n += leap(yy) ? 366u : 365u;
  for (int mm = 1; mm < m; ++mm) n += uint32_t(kDays[mm - 1] + (mm == 2 && leap(y) ? 1 : 0));
  d.days_since_1980 = n + uint32_t(day - 1);
  r.set_al(0x00);
}

// 2Ch: time of day from the BIOS tick count: CH hours, CL minutes, DH seconds, DL hundredths.
void GetTime(Dos& d, Regs& r) {
  Regs q = r;
  q.ax = 0x0000;
  d.machine().Int(0x1A, q);
  if (q.al()) ++d.days_since_1980;
  const uint64_t ticks = (uint64_t(q.cx) << 16) | q.dx;
  const uint64_t cs = ticks * 65536 * 100 / kTimerHz;  // hundredths since midnight
  r.set_ch(uint8_t(cs / 360000 % 24));
  r.set_cl(uint8_t(cs / 6000 % 60));
  r.set_dh(uint8_t(cs / 100 % 60));
  r.set_dl(uint8_t(cs % 100));
}

// 2Dh: set the time of day (through the BIOS tick count); AL = FFh when invalid.
void SetTime(Dos& d, Regs& r) {
  if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) {
    r.set_al(0xFF);
    return;
  }
  const uint64_t cs = ((uint64_t(r.ch()) * 60 + r.cl()) * 60 + r.dh()) * 100 + r.dl();
  // Rounded up, so that reading the time back gives at least what was set.
  const uint64_t ticks = (cs * kTimerHz + 65536 * 100 - 1) / (65536 * 100);
  Regs q = r;
  q.ax = 0x0100;
  q.cx = uint16_t(ticks >> 16);
  q.dx = uint16_t(ticks);
  d.machine().Int(0x1A, q);
  r.set_al(0x00);
}

// 2Eh: set the verify switch AL; 54h: get it in AL.
void SetVerify(Dos& d, Regs& r) { d.verify = r.al() != 0; }
void GetVerify(Dos& d, Regs& r) { r.set_al(d.verify ? 1 : 0); }

// 58h: allocation strategy: AL 00h gets (AX = 0, first fit), 01h sets (accepted, first fit kept).
void AllocStrategy(Dos& d, Regs& r) {
  if (r.al() == 0x00) {
    r.ax = 0;
  } else if (r.al() != 0x01) {
    return d.Fail(r, DosError::InvalidFunction);
  }
  d.Succeed(r);
}

// 59h: extended error: AX code, BH class, BL suggested action, CH locus.
void ExtendedError(Dos& d, Regs& r) {
  const DosError e = d.last_error();
  uint8_t cls = 0x0D, action = 0x04, locus = 0x01;
  switch (e) {
    case DosError::FileNotFound: case DosError::PathNotFound: case DosError::NoMoreFiles:
    case DosError::InvalidDrive:
      cls = 0x08; action = 0x03; locus = 0x02; break;
    case DosError::AccessDenied: case DosError::FileExists:
      cls = 0x03; action = 0x03; locus = 0x02; break;
    case DosError::TooManyOpenFiles: cls = 0x01; break;
    case DosError::NotEnoughMemory: cls = 0x01; locus = 0x05; break;
    case DosError::ArenaTrashed: case DosError::InvalidBlock: cls = 0x07; locus = 0x05; break;
    case DosError::InvalidHandle: case DosError::InvalidFunction: case DosError::InvalidAccess:
      cls = 0x07; break;
    case DosError::WriteProtected: case DosError::NotReady:
      cls = 0x0B; action = 0x07; locus = 0x02; break;
    default: break;
  }
  r.ax = uint16_t(e);
  r.set_bh(cls);
  r.set_bl(action);
  r.set_ch(locus);
}

}  // namespace

// 18h, 1Dh, 1Eh, 20h: functions of CP/M that DOS keeps doing nothing (AL 00h).
void NullFunction(Dos&, Regs& r) { r.set_al(0); }

void AddSystemServices(ServiceTable& t) {
  for (size_t n : {0x18u, 0x1Du, 0x1Eu, 0x20u}) t[n] = NullFunction;
  t[0x0D] = DiskReset;
  t[0x0E] = SelectDrive;
  t[0x19] = GetDrive;
  t[0x1A] = SetDta;
  t[0x25] = SetVector;
  t[0x2A] = GetDate;
  t[0x2B] = SetDate;
  t[0x2C] = GetTime;
  t[0x2D] = SetTime;
  t[0x2E] = SetVerify;
  t[0x2F] = GetDta;
  t[0x30] = Version;
  t[0x33] = BreakCheck;
  t[0x34] = InDosAddress;
  t[0x35] = GetVector;
  t[0x50] = SetPsp;
  t[0x51] = GetPsp;
  t[0x52] = ListOfLists;
  t[0x54] = GetVerify;
  t[0x58] = AllocStrategy;
  t[0x59] = ExtendedError;
  t[0x62] = GetPsp;
}

}  // namespace pc::dos
