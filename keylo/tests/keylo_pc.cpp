/*
 * Runs KEYLO in a simulated PC for the tests. The constructor fills a program catalog and writes
 * the program images into the host directory that serves as drive C; Boot then builds the harness
 * from the configuration, Type feeds it keys, and Screen copies the text cells for comparison.
 * Changes to the configuration or to KEYLO.EXE belong before Boot, and typing or reading the
 * screen after it. The small guest programs here give KEYLO company: they hook vectors, stay
 * resident, call its service entry or change the video mode.
 */
#include "keylo/tests/keylo_pc.h"

#include "keylo/dos_util.h"
#include "pc/program/program_catalog.h"
#include "resident/modules.h"
#include "resident/dos_calls.h"
#include "windows/program.h"

namespace keylo::testing {

// Lists each differing row with its first differing cell only. Rows beyond the shorter grid are
// left out, so grids that differ only in their number of rows give an empty text.
std::string GridDiff(const Grid& want, const Grid& got) {
  std::string out;
  for (int row = 0; row < std::min(want.rows, got.rows); ++row) {
    if (want.Text(row) == got.Text(row) && want.Attrs(row) == got.Attrs(row)) continue;
    out += "row " + std::to_string(row) + "\n  want: " + want.Text(row) + "\n  got:  " + got.Text(row) + "\n";
    for (int c = 0; c < want.columns; ++c) {
      if (want.Attr(row, c) == got.Attr(row, c) && want.Char(row, c) == got.Char(row, c)) continue;
      char buf[64];
      // Character, then attribute, in hex: "want 41/07 got 41/70" is the same letter in another
      // colour.
      std::snprintf(buf, sizeof buf, "  column %d: want %02X/%02X got %02X/%02X\n", c, want.Char(row, c),
                    want.Attr(row, c), got.Char(row, c), got.Attr(row, c));
      out += buf;
      break;
    }
  }
  return out;
}

namespace {
class Hooker : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Machine& m = ctx.machine;
    // The tail is read as hex, so "16" hooks vector 16h, not 10h.
    const uint8_t vector = uint8_t(std::stoi(ctx.command_tail, nullptr, 16));
    const pc::FarPtr prev = resident::GetVector(m, vector);
    const pc::FarPtr hook = ctx.AddRoutine("hooker", [prev](pc::Regs&) { return pc::Exit::JumpTo(prev); });
    resident::SetVector(m, vector, hook);
    pc::Regs q = ctx.regs;
    q.ax = 0x3100;
    // DOS keeps DX paragraphs counted from the PSP, and the + 1 includes the one at heap_ptr's
    // segment: a PSP at 1000h and a heap pointer in 1020h keep 21h.
    q.dx = uint16_t(ctx.heap_ptr.segment + 1 - ctx.psp);
    m.Int(0x21, q);
    return 1;
  }
};

// Writes text to standard output through DOS.
void Print(pc::dos::ProgramContext& ctx, pc::FarPtr buffer, const std::string& text) {
  // DOS function 40h reads from guest memory, so the text is copied there first. The buffer must
  // hold all of it; KCALL's longest report is 8 lines of 18 bytes, 144 of its 256.
  ctx.machine.mem().WriteBytes(buffer, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()),
                                                                 text.size()));
  pc::Regs q = ctx.machine.CallerRegs();
  q.ax = 0x4000;
  q.bx = 1;
  q.cx = uint16_t(text.size());
  q.ds = buffer.segment;
  q.dx = buffer.offset;
  ctx.machine.Int(0x21, q);
}

// FINDEXE name: the DOS utility unit's search for `name`.
class FindExe : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    uint8_t io_result = 0;
    DosUtil dos(ctx, io_result);
    std::string name = ctx.command_tail;
    name.erase(0, name.find_first_not_of(' '));
    const bool found = dos.FindExecutable(name);
    Print(ctx, *ctx.HeapAlloc(256), found ? "found " + name + "\r\n" : "not found " + name + "\r\n");
    return found ? 0 : 1;
  }
};

// KCALL: finds the resident KEYLO through the module query and calls its
// service entry with a list of requests, printing each AL and whether the
// other registers came back unchanged.
class KCall : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Machine& m = ctx.machine;
    pc::Memory& mem = m.mem();
    const pc::FarPtr out = *ctx.HeapAlloc(256), text = *ctx.HeapAlloc(64), name = *ctx.HeapAlloc(64);
    pc::Regs q = m.CallerRegs();
    q.ax = resident::kQueryNewest;
    q.es = 0;
    q.di = 0;
    m.Int(0x16, q);
    // Without the expected answer in AX, ES:DI means nothing, so the record stays null and the
    // search below ends at once.
    pc::FarPtr record = q.ax == resident::kAnswerNewest ? pc::FarPtr{q.es, q.di} : pc::FarPtr{};
    // Walks from the newest module to older ones. A record begins with a far pointer to its name,
    // and a null link ends the chain.
    while (!record.IsNull() && mem.ReadPString(mem.ReadFar(record)) != "KEYLO PLUS")
      record = mem.ReadFar(record.Plus(resident::module_record::Older));
    if (record.IsNull()) {
      Print(ctx, out, "no KEYLO\r\n");
      return 1;
    }
    const pc::FarPtr entry = mem.ReadFar(record.Plus(resident::module_record::ServiceEntry));
    mem.WritePString(text, "dir");
    mem.WritePString(name, "D");
    struct Request {
      uint16_t ax, bx;
      bool empty_text;
    };
    // The order counts, as the requests go to one resident KEYLO: 0300h is sent twice, and 0500h
    // with 3B00h comes both before and after 0600h.
    const Request requests[] = {{0x0300, 0, false}, {0x0300, 0, false}, {0x0401, 0, false}, {0x0500, 0x3B00, false},
                                {0x0600, 0x3B00, false}, {0x0500, 0x3B00, false}, {0x0600, 0x3C00, true},
                                {0x4200, 0, false}};
    std::string report;
    for (const Request& rq : requests) {
      // The text stays empty for the requests that follow, too.
      if (rq.empty_text) mem.WritePString(text, "");
      // AL starts as 99h, so a service that leaves it alone prints AL=99.
      resident::RegisterPack pack{0x1111, name.segment, text.segment, name.offset, 0x5555, text.offset,
                                  0x7777, rq.bx, uint16_t(rq.ax | 0x99), 0, 0, 0x0001};
      // The OR above would turn 0401h into 0499h and lose the 01 in AL.
      if (rq.ax == 0x0401) pack.AX = 0x0401;
      const resident::RegisterPack sent = pack;
      resident::CallService(m, pack, entry);
      // AL is left out because it carries the answer, and only the low byte of the flags is
      // compared.
      const bool same = pack.BP == sent.BP && pack.ES == sent.ES && pack.DS == sent.DS && pack.DI == sent.DI &&
                        pack.SI == sent.SI && pack.DX == sent.DX && pack.CX == sent.CX && pack.BX == sent.BX &&
                        (pack.AX >> 8) == (sent.AX >> 8) && uint8_t(pack.Flags) == uint8_t(sent.Flags);
      char line[40];
      std::snprintf(line, sizeof line, "%02X AL=%02X %s\r\n", rq.ax >> 8, uint8_t(pack.AX), same ? "same" : "changed");
      report += line;
    }
    Print(ctx, out, report);
    return 0;
  }
};
}  // namespace

// DESKTOP [P]: a resident program whose timer handler carries the old
// desktop program's signature in the four bytes before it; with P the
// handler's code also holds the compare-and-jump that KEYLO patches.
class Desktop : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Machine& m = ctx.machine;
    pc::Memory& mem = m.mem();
    const pc::FarPtr area = *ctx.HeapAlloc(64);
    // The 16 bytes in front leave room for the signature, which must end right before the handler.
    // That is why the routine is registered at a chosen address, where Hooker takes the one
    // AddRoutine returns.
    const pc::FarPtr handler = area.Plus(16);
    const uint8_t signature[] = {0x00, 'S', 'K', 'B', 'I'};
    mem.WriteBytes(handler.Plus(-5), signature);
    const pc::FarPtr prev = resident::GetVector(m, 0x08);
    ctx.RegisterRoutine(handler, "desktop timer", [prev](pc::Regs&) { return pc::Exit::JumpTo(prev); });
    if (ctx.command_tail.find('P') != std::string::npos) {
      const uint8_t code[] = {0x8C, 0xCB, 0x3B, 0xC3, 0x74, 0x02};
      mem.WriteBytes(handler.Plus(8), code);
    }
    // The vector is set last, when the signature and any code bytes are already in place.
    resident::SetVector(m, 0x08, handler);
    pc::Regs q = ctx.regs;
    q.ax = 0x3100;
    q.dx = uint16_t(ctx.heap_ptr.segment + 1 - ctx.psp);
    m.Int(0x21, q);
    return 1;
  }
};

// MODE40: switches to the 40-column text mode, reads one key, switches back.
class Mode40 : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Machine& m = ctx.machine;
    pc::Regs q = ctx.regs;
    q.ax = 0x0001;
    m.Int(0x10, q);
    // Waiting here keeps the 40-column mode on screen until a key reaches this program.
    q = ctx.regs;
    q.ax = 0x0000;
    m.Int(0x16, q);
    q = ctx.regs;
    q.ax = 0x0003;
    m.Int(0x10, q);
    return 0;
  }
};

void AddHooker(pc::dos::ProgramCatalog& catalog) {
  catalog.Add("MODE40", [] { return std::make_shared<Mode40>(); });
  catalog.Add("DESKTOP", [] { return std::make_shared<Desktop>(); });
  catalog.Add("HOOKER", [] { return std::make_shared<Hooker>(); });
  catalog.Add("FINDEXE", [] { return std::make_shared<FindExe>(); });
  catalog.Add("KCALL", [] { return std::make_shared<KCall>(); });
}

KeyloPc::KeyloPc(pc::Adapter adapter, int rows) {
  config.adapter = adapter;
  config.rows = rows;
  config.drives['C'] = pc::DriveConfig{drive};
  shell::AddToCatalog(config.programs);
  keylo::AddToCatalog(config.programs, &last_keylo);
  windows::AddToCatalog(config.programs);
  AddHooker(config.programs);
  for (const char* name : {"COMMAND.COM", "HOOKER.COM", "WINDEMO.EXE", "FINDEXE.EXE", "KCALL.EXE", "DESKTOP.EXE", "MODE40.EXE"}) {
    std::string program(name);
    // The catalog knows programs without their extension: "KCALL.EXE" is looked up as "KCALL".
    // Each name in the list needs a dot.
    program.resize(program.find('.'));
    EXPECT_TRUE(pc::dos::WriteProgramImage(config.programs, program, drive / name));
  }
  WriteKeylo();
}

// The harness goes first, while the configuration and last_keylo, whose address the catalog was
// given, still exist.
KeyloPc::~KeyloPc() { h.reset(); }

void KeyloPc::WriteKeylo(const std::function<void(std::vector<uint8_t>&)>& patch) {
  // The image is written afresh each time, so patches from separate calls do not add up.
  ASSERT_TRUE(pc::dos::WriteProgramImage(config.programs, "KEYLO", drive / "KEYLO.EXE"));
  if (!patch) return;
  std::vector<uint8_t> bytes = File("KEYLO.EXE");
  patch(bytes);
  std::ofstream f(drive / "KEYLO.EXE", std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void KeyloPc::Boot() {
  h = std::make_unique<pc::Harness>(config);
  h->Boot();
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(h->state(), pc::GuestState::Idle) << h->fault();
}

bool KeyloPc::Type(std::string_view keys) {
  // Failures are recorded here, so a test may ignore the result.
  const bool ok = h->Type(keys);
  EXPECT_TRUE(ok) << h->error();
  EXPECT_EQ(h->state(), pc::GuestState::Idle) << h->fault();
  return ok && h->state() == pc::GuestState::Idle;
}

// A snapshot that later keys do not change. Cells are stored row by row: with 80 columns, row 5
// starts at index 400.
Grid KeyloPc::Screen() {
  Grid g;
  g.rows = h->Rows();
  g.columns = h->Columns();
  for (int row = 0; row < g.rows; ++row) {
    for (int column = 0; column < g.columns; ++column) {
      g.chars.push_back(h->Char(row, column));
      g.attrs.push_back(h->Attribute(row, column));
    }
  }
  return g;
}

std::string KeyloPc::Row(int row) {
  std::string text = Screen().Text(row);
  // In a blank row nothing is found, npos + 1 wraps to 0, and the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

uint8_t KeyloPc::LastExitCode() { return h->pc().Find<pc::dos::Dos>()->last_exit_code; }

// Reads the host file directly; a missing file gives an empty vector, just as an empty one does.
std::vector<uint8_t> KeyloPc::File(const std::string& name) {
  std::ifstream f(drive / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace keylo::testing
