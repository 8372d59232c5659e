#include "keylo/tests/keylo_pc.h"

#include "pc/dos/program_catalog.h"
#include "resident/dos_calls.h"
#include "windows/program.h"

namespace keylo::testing {

std::string GridDiff(const Grid& want, const Grid& got) {
  std::string out;
  for (int row = 0; row < std::min(want.rows, got.rows); ++row) {
    if (want.Text(row) == got.Text(row) && want.Attrs(row) == got.Attrs(row)) continue;
    out += "row " + std::to_string(row) + "\n  want: " + want.Text(row) + "\n  got:  " + got.Text(row) + "\n";
    for (int c = 0; c < want.columns; ++c) {
      if (want.Attr(row, c) == got.Attr(row, c) && want.Char(row, c) == got.Char(row, c)) continue;
      char buf[64];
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
    const uint8_t vector = uint8_t(std::stoi(ctx.command_tail, nullptr, 16));
    const pc::FarPtr prev = resident::GetVector(m, vector);
    const pc::FarPtr hook = ctx.AddRoutine("hooker", [prev](pc::Regs&) { return pc::Exit::JumpTo(prev); });
    resident::SetVector(m, vector, hook);
    pc::Regs q = ctx.regs;
    q.ax = 0x3100;
    q.dx = uint16_t(ctx.heap_ptr.segment + 1 - ctx.psp);
    m.Int(0x21, q);
    return 1;
  }
};
}  // namespace

void AddHooker(pc::dos::ProgramCatalog& catalog) {
  catalog.Add("HOOKER", [] { return std::make_shared<Hooker>(); });
}

KeyloPc::KeyloPc(pc::Adapter adapter, int rows) {
  std::string tmpl = (fs::temp_directory_path() / "keylo_test_XXXXXX").string();
  drive = ::mkdtemp(tmpl.data());
  config.adapter = adapter;
  config.rows = rows;
  config.drives['C'] = pc::DriveConfig{drive};
  shell::AddToCatalog(config.programs);
  keylo::AddToCatalog(config.programs, &last_keylo);
  windows::AddToCatalog(config.programs);
  AddHooker(config.programs);
  for (const char* name : {"COMMAND.COM", "HOOKER.COM", "WINDEMO.EXE"}) {
    std::string program(name);
    program.resize(program.find('.'));
    EXPECT_TRUE(pc::dos::WriteProgramImage(config.programs, program, drive / name));
  }
  WriteKeylo();
}

KeyloPc::~KeyloPc() {
  h.reset();
  std::error_code ec;
  fs::remove_all(drive, ec);
}

void KeyloPc::WriteKeylo(const std::function<void(std::vector<uint8_t>&)>& patch) {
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
  ASSERT_EQ(h->state(), pc::GuestState::Idle) << h->fault();
}

bool KeyloPc::Type(std::string_view keys) {
  const bool ok = h->Type(keys);
  EXPECT_TRUE(ok) << h->error();
  EXPECT_EQ(h->state(), pc::GuestState::Idle) << h->fault();
  return ok && h->state() == pc::GuestState::Idle;
}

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
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

uint8_t KeyloPc::LastExitCode() { return h->pc().Find<pc::dos::Dos>()->last_exit_code; }

std::vector<uint8_t> KeyloPc::File(const std::string& name) {
  std::ifstream f(drive / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace keylo::testing
