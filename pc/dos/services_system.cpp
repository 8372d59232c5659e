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

void AddSystemServices(ServiceTable& t) {
  t[0x0E] = SelectDrive;
  t[0x19] = GetDrive;
  t[0x1A] = SetDta;
  t[0x25] = SetVector;
  t[0x2F] = GetDta;
  t[0x30] = Version;
  t[0x33] = BreakCheck;
  t[0x34] = InDosAddress;
  t[0x35] = GetVector;
  t[0x50] = SetPsp;
  t[0x51] = GetPsp;
  t[0x52] = ListOfLists;
  t[0x59] = ExtendedError;
  t[0x62] = GetPsp;
}

}  // namespace pc::dos
