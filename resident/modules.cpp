/*
 * Links this program's record into a chain of resident programs kept in PC memory. NewestModule
 * asks for the head of the chain over INT 16h, and the keyboard-service hook of a registered
 * program replies through AnswerQuery. Registration puts the record in front of that head, and
 * searches follow the Older links until a null pointer.
 */
#include "resident/modules.h"

#include "pc/abi/bda.h"

namespace resident {

namespace mr = module_record;

void CallService(Machine& m, RegisterPack& pack, FarPtr entry) {
  Regs q = Scratch(m);
  // Just the low flag byte, with carry and zero, travels in and out. The interrupt, direction and
  // trap flags in the high byte stay as they are on both sides.
  q.flags = uint16_t((q.flags & 0xFF00) | (pack.Flags & 0x00FF));
  q.bx = pack.BX;
  q.cx = pack.CX;
  q.dx = pack.DX;
  q.ax = pack.AX;
  q.bp = pack.BP;
  q.si = pack.SI;
  q.es = pack.ES;
  q.ds = pack.DS;
  q.di = pack.DI;
  m.CallAsInterrupt(entry, q);
  pack.AX = q.ax;
  pack.BX = q.bx;
  pack.CX = q.cx;
  pack.DX = q.dx;
  pack.SI = q.si;
  pack.DI = q.di;
  pack.DS = q.ds;
  pack.ES = q.es;
  pack.BP = q.bp;
  pack.Flags = uint16_t((pack.Flags & 0xFF00) | (q.flags & 0x00FF));
}

void ModuleRegistry::EmptyRecord() { m_.mem().Fill(record_, mr::Size, 0); }

void ModuleRegistry::RegisterModule(FarPtr name, FarPtr entry) {
  if (Registered) return;
  pc::Memory& mem = m_.mem();
  // The query has to come before the links are written and before Registered is set: once
  // registered, our own hook could answer with this very record, and a program that answers clears
  // its Newer link, which the next step fills in.
  const FarPtr head = NewestModule();
  if (!head.IsNull()) {
    mem.WriteFar(head.Plus(mr::Newer), record_);
    mem.WriteFar(record_.Plus(mr::Older), head);
  } else {
    mem.WriteFar(record_.Plus(mr::Older), FarPtr{});
  }
  mem.WriteFar(record_.Plus(mr::Name), name);
  mem.WriteFar(record_.Plus(mr::Newer), FarPtr{});
  mem.Write16(record_.Plus(mr::Version), mr::kVersion);
  mem.WriteFar(record_.Plus(mr::ServiceEntry), entry.IsNull() ? do_nothing_ : entry);
  Registered = true;
}

void ModuleRegistry::UnregisterModule() {
  if (!Registered) return;
  pc::Memory& mem = m_.mem();
  const FarPtr older = mem.ReadFar(record_.Plus(mr::Older));
  const FarPtr newer = mem.ReadFar(record_.Plus(mr::Newer));
  // The neighbours are joined to each other. A null on either side marks an end of the chain and
  // has nothing to update.
  if (!older.IsNull()) mem.WriteFar(older.Plus(mr::Newer), newer);
  if (!newer.IsNull()) mem.WriteFar(newer.Plus(mr::Older), older);
  Registered = false;
}

FarPtr ModuleRegistry::NewestModule() {
  pc::Memory& mem = m_.mem();
  const FarPtr user_area = pc::bda::At(pc::bda::kUserArea);
  const uint32_t saved = mem.Read32(user_area);
  // The area is zeroed so that a second query whose answer leaves it untouched yields a null
  // pointer; its old contents go back before returning.
  mem.Write32(user_area, 0);
  FarPtr result{};
  Regs q = Scratch(m_);
  q.ax = kQueryNewest;
  q.es = 0;
  q.di = 0;
  m_.Int(0x16, q);
  if (q.ax == kAnswerNewest) {
    // A zero in either ES or DI counts as no address here, and the record's address is then asked
    // for through the BIOS data area.
    if (q.es != 0 && q.di != 0) {
      result = FarPtr{q.es, q.di};
    } else {
      Regs e = Scratch(m_);
      e.ax = kQueryViaBda;
      m_.Int(0x16, e);
      if (e.ax == kAnswerViaBda) result = mem.ReadFar(user_area);
    }
  }
  mem.Write32(user_area, saved);
  return result;
}

FarPtr ModuleRegistry::FindModule(std::string_view name) {
  const pc::Memory& mem = m_.mem();
  FarPtr cur = NewestModule();
  while (!cur.IsNull() && mem.ReadPString(mem.ReadFar(cur.Plus(mr::Name))) != name)
    cur = mem.ReadFar(cur.Plus(mr::Older));
  return cur;
}

bool ModuleRegistry::AnswerQuery(Regs& r) {
  if (!Registered) return false;
  pc::Memory& mem = m_.mem();
  if (r.ax == kQueryNewest) {
    r.ax = kAnswerNewest;
    r.es = record_.segment;
    r.di = record_.offset;
  } else if (r.ax == kQueryViaBda) {
    r.ax = kAnswerViaBda;
    mem.WriteFar(pc::bda::At(pc::bda::kUserArea), record_);
  } else {
    return false;
  }
  // The program that answers is the newest one, so a link to a newer record left by a program
  // since gone is dropped.
  mem.WriteFar(record_.Plus(mr::Newer), FarPtr{});
  return true;
}

}  // namespace resident
