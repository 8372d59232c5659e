// Processes: PSP, environment, the MZ loader and its errors, exit codes,
// going resident, and a second program calling the first one's hook.
#include <cstring>

#include "pc/dos/layout.h"
#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using Processes = DosFixture;

// Collects the zero-terminated strings from the start of seg until a zero byte stands where the
// next string would begin. For "A=1" the first string has 3 characters, p moves on by 4, finds the
// second zero and stops. Pass null for path when the program name behind the strings is of no
// interest.
std::vector<std::string> EnvStrings(Memory& mem, uint16_t seg, std::string* path) {
  std::vector<std::string> out;
  FarPtr p{seg, 0};
  while (mem.Read8(p) != 0) {
    out.push_back(mem.ReadAsciiz(p));
    p = p.Plus(int32_t(out.back().size() + 1));
  }
  p = p.Plus(1);
  // Past the closing zero a count word of 1 announces the program's full name, two bytes further
  // on. With another value path becomes empty, which is what the test expects for DOS 2.
  if (path) *path = mem.Read16(p) == 1 ? mem.ReadAsciiz(p.Plus(2)) : std::string();
  return out;
}

// The parameter is the major DOS version the PC reports.
class Environment : public DosFixture, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(Environment, PspEnvironmentAndCommandTail) {
  config.dos = DosVersion{GetParam(), GetParam() == 2 ? uint8_t(11) : uint8_t(30), true};
  Psp psp{};
  Mcb mcb{};
  std::vector<std::string> env;
  std::string path, tail;
  uint16_t seg = 0;
  Regs start;
  AddProgram("T", "SUB\\PROG.EXE", [&](ProgramContext& ctx) {
    seg = ctx.psp;
    start = ctx.regs;
    psp = ctx.machine.mem().ReadRecord<Psp>(FarPtr{ctx.psp, 0});
    // The memory control block takes the one paragraph in front of the block it describes, so it
    // is found at the PSP's segment less one.
    mcb = ctx.machine.mem().ReadRecord<Mcb>(FarPtr{uint16_t(ctx.psp - 1), 0});
    env = EnvStrings(ctx.machine.mem(), psp.env, &path);
    tail = ctx.command_tail;
    return 0;
  });
  fs::create_directory(drive.path() / "SUB");
  // Where the host does not treat a backslash as a separator, AddProgram's name makes one file in
  // the drive's root with a backslash in its name. The rename puts it into the real directory SUB,
  // where the guest path can find it.
  fs::rename(drive.path() / "SUB\\PROG.EXE", drive.path() / "SUB" / "PROG.EXE");
  Run([](Machine&, Dos& d) { EXPECT_EQ(d.StartProgram("c:\\sub\\prog.exe", "one two").error, DosError::None); });
  EXPECT_EQ(psp.int20[0], 0xCD);
  EXPECT_EQ(psp.int20[1], 0x20);
  // The PSP opens the program's block, so its own segment plus the block's size in paragraphs is
  // the first segment beyond the program.
  EXPECT_EQ(uint16_t(psp.top), seg + mcb.size);
  EXPECT_EQ(psp.jft[0], psp.jft[1]);  // CON inherited
  // Slots 0 to 4 hold the five standard handles; slot 5 is the first one a program can get.
  EXPECT_EQ(psp.jft[5], kJftFree);
  EXPECT_EQ(std::string(psp.tail, psp.tail_length), " one two");
  // The carriage return ends the tail but is not counted in tail_length.
  EXPECT_EQ(psp.tail[psp.tail_length], '\r');
  EXPECT_EQ(tail, " one two");
  EXPECT_EQ(env, (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"}));
  // Only from DOS 3 on does the program's full name follow the environment strings.
  EXPECT_EQ(path, GetParam() >= 3 ? "C:\\SUB\\PROG.EXE" : "");
  EXPECT_EQ(start.ds, seg);
  EXPECT_EQ(start.es, seg);
  EXPECT_EQ(std::string(mcb.name, 4), "PROG");
}

INSTANTIATE_TEST_SUITE_P(Versions, Environment, ::testing::Values(uint8_t(2), uint8_t(3)));

// A hand-made MZ image: header, one relocation, a module, a binding record.
std::vector<uint8_t> HandMade(std::string_view program) {
  std::vector<uint8_t> module(64, 0);
  std::memcpy(module.data(), "DATA", 4);
  module[0x10] = 0x05;  // a word the relocation fixes: 0005h + load segment
  std::vector<uint8_t> f;
  f.reserve(32 + module.size() + program.size() + 10);
  f.resize(32, 0);
  f[0] = 'M';
  f[1] = 'Z';
  // The size covers header and module: 32 + 64 = 96 bytes, stored as 96 bytes in the last page and
  // (96 + 511) / 512 = 1 page. The binding record added below stays outside this count, so it is
  // not part of the loaded image.
  const uint32_t image = 32 + uint32_t(module.size());
  f[2] = uint8_t(image % 512);
  f[4] = uint8_t((image + 511) / 512);
  f[6] = 1;                     // one relocation
  f[8] = 2;                     // header paragraphs
  f[10] = 0x10;                 // min extra
  f[12] = 0xFF, f[13] = 0xFF;   // max extra
  f[14] = 3;                    // SS
  f[16] = 0x00, f[17] = 0x01;   // SP 0100h
  f[20] = 0x20;                 // IP
  f[22] = 1;                    // CS
  // The single four-byte entry fills bytes 28 to 31, the end of the 32-byte header. It points at
  // module offset 10h, where the word 0005h was placed.
  f[24] = 28;                   // relocation table
  f[28] = 0x10;                 // entry: offset 0010h, segment 0
  f.insert(f.end(), module.begin(), module.end());
  const std::string name(program);
  f.insert(f.end(), name.begin(), name.end());
  // The record is read from the end of the file: the marker last, before it the length of the name
  // as a little-endian word, before that the name. For HAND the length bytes are 4 and 0.
  f.push_back(uint8_t(name.size()));
  f.push_back(0);
  for (char c : std::string("DOSPCBND")) f.push_back(uint8_t(c));
  return f;
}

TEST_F(Processes, LoaderHonoursTheHeader) {
  Regs start;
  FarPtr image;
  uint16_t fixed = 0, psp = 0;
  std::string marker;
  // Registers just the program body, under the name in the binding record; the executable is
  // written by hand below, because its header is what is being tested.
  config.programs.Add("HAND", [&] {
    return std::make_shared<ScriptProgram>([&](ProgramContext& ctx) {
      start = ctx.regs;
      image = ctx.image;
      psp = ctx.psp;
      marker = std::string(reinterpret_cast<const char*>(ctx.machine.mem().ReadBytes(ctx.image, 4).data()), 4);
      fixed = ctx.machine.mem().Read16(ctx.image.Plus(0x10));
      return 0;
    });
  });
  const std::vector<uint8_t> f = HandMade("HAND");
  WriteFile(drive.path() / "HAND.EXE", std::string_view(reinterpret_cast<const char*>(f.data()), f.size()));
  Run([](Machine&, Dos& d) { EXPECT_EQ(d.StartProgram("HAND.EXE", "").error, DosError::None); });
  // The PSP takes 256 bytes, 10h paragraphs, and the module follows it. Header segments are
  // relative to this load segment, so CS 1 becomes load + 1, SS 3 becomes load + 3 and the
  // relocated word 5 becomes load + 5.
  const uint16_t load = uint16_t(psp + 0x10);
  EXPECT_EQ(image, (FarPtr{load, 0}));
  EXPECT_EQ(marker, "DATA");
  EXPECT_EQ(fixed, load + 5);
  EXPECT_EQ(start.cs, load + 1);
  EXPECT_EQ(start.ip, 0x20);
  EXPECT_EQ(start.ss, load + 3);
  EXPECT_EQ(start.sp, 0x100);
}

TEST_F(Processes, ChildInheritsHandlesExceptPrivateOnes) {
  WriteFile(drive.path() / "SHARED.TXT", "shared");
  uint16_t shared = 0, priv = 0;
  Regs child_shared, child_priv, child_close, parent_read;
  std::string parent_text;
  AddProgram("CHILD", "CHILD.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    // 4400h asks for a handle's device information, which tells whether the handle is valid
    // without moving the file position the parent reads from later. The parent sets shared and
    // priv before it starts the child.
    child_shared = k.Dos(0x4400, shared);
    child_priv = k.Dos(0x4400, priv);
    child_close = k.Dos(0x3E00, shared);
    return 0;
  });
  AddProgram("PARENT", "PARENT.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    Regs shrink;
    shrink.ax = 0x4A00;
    shrink.es = ctx.psp;
    shrink.bx = 0x200;
    // A program starts out owning a large block, so the parent cuts its own to 200h paragraphs (8
    // KB) to leave memory for the child. ES has to name the block being resized.
    k.Int(0x21, shrink);
    // The program heap must end where the shrunken block ends; otherwise HeapAlloc could hand out
    // memory that now belongs to DOS or to the child.
    ctx.heap_end = FarPtr{uint16_t(ctx.psp + 0x200), 0};
    shared = k.Open("SHARED.TXT", 0x00).ax;
    // Bit 7 of the open mode marks the handle as private, so a child does not inherit it.
    priv = k.Open("SHARED.TXT", 0x80).ax;
    const FarPtr path = k.Str("CHILD.EXE");
    const FarPtr tail = k.Str("");
    const FarPtr block = *ctx.HeapAlloc(16);
    ctx.machine.mem().Write16(block, 0);
    // The 4B00h parameter block holds the environment segment at offset 0, where 0 means a copy of
    // the parent's, and far pointers at 2, 6 and 10 to the command tail and two file control
    // blocks. The loop visits just these three offsets.
    for (int i = 2; i <= 10; i += 4) ctx.machine.mem().WriteFar(block.Plus(i), tail);
    Regs q;
    q.ax = 0x4B00;
    q.ds = path.segment;
    q.dx = path.offset;
    q.es = block.segment;
    q.bx = block.offset;
    EXPECT_FALSE(k.Int(0x21, q).cf());
    parent_text = k.Read(shared, 20, &parent_read);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("PARENT.EXE", ""); });
  EXPECT_FALSE(child_shared.cf());
  EXPECT_TRUE(child_priv.cf());
  // Error 06h is an invalid handle: the private slot is free in the child's table.
  EXPECT_EQ(child_priv.ax, 0x06);
  EXPECT_FALSE(child_close.cf());
  EXPECT_FALSE(parent_read.cf());
  EXPECT_EQ(parent_text, "shared");  // the child's close left the parent's handle open
}

TEST_F(Processes, ComImageWithAGivenEnvironment) {
  Regs start;
  uint16_t psp = 0;
  std::string first_bytes;
  std::vector<std::string> env;
  config.programs.Add("SMALL", [&] {
    return std::make_shared<ScriptProgram>([&](ProgramContext& ctx) {
      start = ctx.regs;
      psp = ctx.psp;
      const auto b = ctx.machine.mem().ReadBytes(ctx.image, 3);
      first_bytes.assign(b.begin(), b.end());
      // Offset 2Ch of the PSP holds the environment's segment.
      env = EnvStrings(ctx.machine.mem(), ctx.machine.mem().Read16(FarPtr{ctx.psp, 0x2C}), nullptr);
      return 0;
    });
  });
  // A COM image: no header, the binding record at its end.
  std::string com = "COM";
  com += "SMALL";
  // Length of the name SMALL as a word, low byte first; it has to match the name written before
  // it.
  com += char(5);
  com += char(0);
  com += "DOSPCBND";
  WriteFile(drive.path() / "SMALL.COM", com);
  AddProgram("PARENT", "PARENT.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    Regs shrink;
    shrink.ax = 0x4A00;
    shrink.es = ctx.psp;
    shrink.bx = 0x200;
    k.Int(0x21, shrink);
    ctx.heap_end = FarPtr{uint16_t(ctx.psp + 0x200), 0};
    const FarPtr envb = *ctx.HeapAlloc(32);
    // One string, its terminator and the zero that closes the list. The parameter block takes only
    // a segment, so the strings must start at offset 0 of envb's segment.
    ctx.machine.mem().WriteBytes(envb, std::vector<uint8_t>{'A', '=', '1', 0, 0});
    const FarPtr path = k.Str("SMALL.COM");
    const FarPtr tail = k.Str("\x00\r");
    const FarPtr block = *ctx.HeapAlloc(16);
    ctx.machine.mem().Write16(block, envb.segment);
    for (int i = 2; i <= 10; i += 4) ctx.machine.mem().WriteFar(block.Plus(i), tail);
    Regs q;
    q.ax = 0x4B00;
    q.ds = path.segment;
    q.dx = path.offset;
    q.es = block.segment;
    q.bx = block.offset;
    EXPECT_FALSE(k.Int(0x21, q).cf());
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("PARENT.EXE", ""); });
  EXPECT_EQ(first_bytes, "COM");
  EXPECT_EQ(start.cs, psp);
  // A COM image has no header to give an entry point: it loads right behind the 256-byte PSP with
  // the segment registers on the PSP, and the stack starts at the top of that 64 KB segment.
  EXPECT_EQ(start.ip, 0x100);
  EXPECT_EQ(start.ss, psp);
  EXPECT_EQ(start.sp, 0xFFFE);
  EXPECT_EQ(env, (std::vector<std::string>{"A=1"}));
}

TEST_F(Processes, MalformedExecutablesAreRefused) {
  std::vector<uint8_t> good = HandMade("HAND");
  struct Case {
    const char* what;
    // Changes a fresh copy of the valid image, so the damage of one case does not carry over to
    // the next.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* name;
    uint16_t error;
  };
  // The valid file is 110 bytes long: 96 of image and 14 of binding record. Nine pages claim 8 *
  // 512 + 96 = 4192 bytes, a header of 40h paragraphs is 1024 bytes, table offset 0FF0h is 4080,
  // and relocation segment 40h points at byte 1040 of a 64-byte module. A minimum of F000h extra
  // paragraphs is 960 KB, more than conventional memory holds, hence 08h instead of 0Bh.
  const Case cases[] = {
      {"short header", [](auto& f) { f.resize(20); }, "BAD.EXE", 0x0B},
      {"wrong signature", [](auto& f) { f[0] = 'X'; }, "BAD.EXE", 0x0B},
      {"image larger than the file", [](auto& f) { f[4] = 9; }, "BAD.EXE", 0x0B},
      {"header larger than the image", [](auto& f) { f[8] = 0x40; }, "BAD.EXE", 0x0B},
      {"relocation table outside the file", [](auto& f) { f[24] = 0xF0, f[25] = 0x0F; }, "BAD.EXE", 0x0B},
      {"relocation outside the module", [](auto& f) { f[30] = 0x40; }, "BAD.EXE", 0x0B},
      {"more memory than is free", [](auto& f) { f[10] = 0x00, f[11] = 0xF0; }, "BAD.EXE", 0x08},
      {"missing file", [](auto& f) { f.clear(); }, "NONE.EXE", 0x02},
  };
  std::vector<RunResult> results;
  std::vector<uint32_t> free_after;
  uint32_t free_before = 0;
  for (const Case& c : cases) (void)c;
  // The program the image names does exist, so a refusal comes from the damage and not from an
  // unknown binding.
  config.programs.Add("HAND", [] { return std::make_shared<ScriptProgram>([](ProgramContext&) { return 0; }); });
  Run([&](Machine&, Dos& d) {
    free_before = d.MemReport().free_bytes;
    for (const Case& c : cases) {
      std::vector<uint8_t> f = good;
      c.damage(f);
      // Removes the previous case's file; the last case empties its image and so writes none.
      fs::remove(drive.path() / "BAD.EXE");
      if (!f.empty())
        WriteFile(drive.path() / "BAD.EXE", std::string_view(reinterpret_cast<const char*>(f.data()), f.size()));
      results.push_back(d.StartProgram(c.name, ""));
      free_after.push_back(d.MemReport().free_bytes);
    }
  });
  // Stops here on a mismatch, because the loop below uses one index for results and cases.
  ASSERT_EQ(results.size(), std::size(cases));
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(uint16_t(results[i].error), cases[i].error) << cases[i].what;
    EXPECT_EQ(free_after[i], free_before) << cases[i].what << ": memory left allocated";
  }
}

TEST_F(Processes, ExitCodes) {
  AddProgram("RET", "RET.EXE", [](ProgramContext&) { return 3; });
  AddProgram("END", "END.EXE", [](ProgramContext& ctx) {
    // 4Ch ends the program from inside the call with AL as its exit code, here 7, so the line
    // after it must not be reached.
    Calls(ctx).Dos(0x4C07);
    ADD_FAILURE() << "4Ch returned";
    return 0;
  });
  RunResult ret, end;
  Regs first, second;
  AddProgram("PARENT", "PARENT.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    Regs shrink;
    shrink.ax = 0x4A00;
    shrink.es = ctx.psp;
    shrink.bx = 0x200;  // leave room for the child
    k.Int(0x21, shrink);
    ctx.heap_end = FarPtr{uint16_t(ctx.psp + 0x200), 0};
    const FarPtr path = k.Str("END.EXE");
    const FarPtr block = *ctx.HeapAlloc(16);
    const FarPtr tail = k.Str("\x00\r");
    ctx.machine.mem().Write16(block, 0);
    ctx.machine.mem().WriteFar(block.Plus(2), tail);
    ctx.machine.mem().WriteFar(block.Plus(6), tail);
    ctx.machine.mem().WriteFar(block.Plus(10), tail);
    Regs q;
    q.ax = 0x4B00;
    q.ds = path.segment;
    q.dx = path.offset;
    q.es = block.segment;
    q.bx = block.offset;
    EXPECT_FALSE(k.Int(0x21, q).cf());
    // 4Dh returns the child's exit code in AL and the way it ended in AH, so 0007h is a normal end
    // with code 7. It has to be asked twice to show that the first answer clears the value.
    first = k.Dos(0x4D00);
    second = k.Dos(0x4D00);
    return 0;
  });
  Run([&](Machine&, Dos& d) {
    ret = d.StartProgram("RET.EXE", "");
    end = d.StartProgram("END.EXE", "");
    d.StartProgram("PARENT.EXE", "");
  });
  EXPECT_EQ(ret.exit_code, 3);
  EXPECT_EQ(end.exit_code, 7);
  EXPECT_EQ(first.ax, 0x0007);
  EXPECT_EQ(second.ax, 0x0000);  // read once
}

TEST_F(Processes, ResidentProgramKeepsItsHookAndAStaleVectorFaults) {
  // Counted in paragraphs from the PSP: 100h keeps 4096 bytes, which have to include the hook's
  // address.
  constexpr uint16_t kKeep = 0x100;
  uint16_t resident_psp = 0, resident_env = 0;
  Mcb kept{};
  Regs answer;
  uint32_t free_resident = 0, free_released = 0, free_start = 0;
  AddProgram("TSR", "TSR.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    resident_psp = ctx.psp;
    resident_env = ctx.machine.mem().Read16(FarPtr{ctx.psp, 0x2C});
    const FarPtr hook = ctx.AddRoutine("INT 60h service", [](Regs& r) {
      r.ax = 0x1234;
      return Exit::Iret();
    });
    EXPECT_LT(hook.Linear(), (uint32_t(ctx.psp) + kKeep) * 16);  // inside what stays
    Regs q;
    // 25h sets the vector whose number is in AL to DS:DX, here INT 60h.
    q.ax = 0x2560;
    q.ds = hook.segment;
    q.dx = hook.offset;
    k.Int(0x21, q);
    // DX is the number of paragraphs that stay resident and AL, here 0, the exit code. Like 4Ch,
    // the call does not come back to Main.
    k.Dos(0x3100, 0, 0, kKeep);
    ADD_FAILURE() << "31h returned";
    return 0;
  });
  Dos* dp = nullptr;
  AddProgram("USER", "USER.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    // Read before anything is freed below, while the control block still describes the resident
    // program.
    kept = ctx.machine.mem().ReadRecord<Mcb>(FarPtr{uint16_t(resident_psp - 1), 0});
    const Regs v = k.Dos(0x3560);
    Regs q;
    answer = q;
    q.ax = 0;
    answer = k.Int(0x60, q);  // through the vector the resident program left
    free_resident = dp->MemReport().free_bytes;
    q = Regs{};
    // Frees the environment first and then the PSP's block; q keeps function 49h, so only ES
    // changes for the second call. Neither call touches the INT 60h vector, which from then on
    // points into freed memory.
    q.ax = 0x4900;
    q.es = resident_env;
    k.Int(0x21, q);
    q.es = resident_psp;
    EXPECT_FALSE(k.Int(0x21, q).cf());
    free_released = dp->MemReport().free_bytes;
    (void)v;
    k.Int(0x60, Regs{});  // stale: a machine fault
    ADD_FAILURE() << "the stale vector was called without a fault";
    return 0;
  });
  RunResult tsr;
  const GuestState s = Run(
      [&](Machine&, Dos& d) {
        // USER reads dp through a reference when it runs, so the pointer has to be set before the
        // programs start.
        dp = &d;
        free_start = d.MemReport().free_bytes;
        tsr = d.StartProgram("TSR.EXE", "");
        d.StartProgram("USER.EXE", "");
      },
      true);
  EXPECT_EQ(tsr.exit_type, ExitType::Resident);
  EXPECT_EQ(uint16_t(kept.owner), resident_psp);
  EXPECT_EQ(uint16_t(kept.size), kKeep);
  EXPECT_EQ(answer.ax, 0x1234);
  EXPECT_LT(free_resident, free_start);
  EXPECT_GT(free_released, free_resident);
  EXPECT_EQ(s, GuestState::Faulted);
  // The fault text is expected to contain the name given to AddRoutine, so a stale vector can be
  // traced to the hook it once reached.
  EXPECT_NE(pc->machine().fault().find("INT 60h"), std::string::npos) << pc->machine().fault();
}

TEST_F(Processes, ProgramRewritingItsImageChangesTheNextStart) {
  std::vector<std::string> seen;
  std::vector<uint8_t> data(32, '.');
  // The marker sits at offset 8 of the module, the same place the program reads it from through
  // its image.
  std::memcpy(data.data() + 8, "cfg=A", 5);
  AddProgram("SELF", "SELF.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const auto bytes = ctx.machine.mem().ReadBytes(ctx.image.Plus(8), 5);
    seen.emplace_back(bytes.begin(), bytes.end());
    // Find the marker in the executable and change the setting in place.
    const Regs f = k.Open(ctx.program_path, 2);
    const std::string file = k.Read(f.ax, 4096);
    const size_t at = file.find("cfg=");
    // Function 42h with AL 0 seeks from the start of the file, and the 4 skips "cfg=" to the
    // setting itself. CX stays 0, so this works for offsets below 64 KB. Overwriting one byte
    // leaves the file's length, its header and its binding record as they were.
    k.Dos(0x4200, f.ax, 0, uint16_t(at + 4));
    k.Write(f.ax, "B");
    k.Dos(0x3E00, f.ax);
    return 0;
  }, data);
  Run([](Machine&, Dos& d) {
    d.StartProgram("SELF.EXE", "");
    d.StartProgram("SELF.EXE", "");
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"cfg=A", "cfg=B"}));
}

TEST_F(Processes, DefaultMainStartsTheCommandInterpreterFromTheDefaultDrive) {
  std::string path, comspec;
  AddProgram("COMMAND", "COMMAND.COM", [&](ProgramContext& ctx) {
    path = ctx.program_path;
    comspec = EnvStrings(ctx.machine.mem(), ctx.machine.mem().Read16(FarPtr{ctx.psp, 0x2C}), nullptr)[0];
    return 0;
  });
  // Builds the PC by hand, without the fixture's Run and the main function passed to it, so that
  // what starts is the default; the drive therefore has to be set up here.
  config.drives['C'].root = drive.path();
  pc = std::make_unique<Pc>(config);
  pc->Boot();
  EXPECT_EQ(pc->machine().RunUntilIdle(), GuestState::Off);  // the interpreter ended: the PC is off
  EXPECT_EQ(path, "C:\\COMMAND.COM");
  EXPECT_EQ(comspec, "COMSPEC=C:\\COMMAND.COM");
}

// A resident program that frees its own memory from inside its hook, as an
// unload does: it must live until its hook has returned, and not after.
class SelfUnloading : public NativeProgram {
 public:
  explicit SelfUnloading(int& destroyed, bool& alive_in_hook) : destroyed_(destroyed), alive_(alive_in_hook) {}
  // Counts through a reference into the test, which outlives the instance and can still read the
  // number after it is gone.
  ~SelfUnloading() override { ++destroyed_; }
  int Main(ProgramContext& ctx) override {
    Calls k(ctx);
    const uint16_t psp = ctx.psp, env = ctx.machine.mem().Read16(FarPtr{ctx.psp, 0x2C});
    // The hook runs long after Main has been left through 31h. psp and env are therefore copied,
    // while this and ctx are references that hold only if the instance and its context are kept
    // alive.
    const FarPtr hook = ctx.AddRoutine("INT 60h unload", [this, &ctx, psp, env](Regs& r) {
      Regs q = r;
      q.ax = 0x4900;
      q.es = env;
      ctx.machine.Int(0x21, q);
      q = r;
      q.ax = 0x4900;
      q.es = psp;
      ctx.machine.Int(0x21, q);
      // By now both blocks are freed, yet the routine is still running. Reading members and the
      // context here shows that the release waits for the return.
      alive_ = destroyed_ == 0 && ctx.psp == psp;  // this and the context are still here
      return Exit::Iret();
    });
    ctx.machine.SetVector(0x60, hook);
    k.Dos(0x3100, 0, 0, 0x100);
    return 1;
  }

 private:
  int& destroyed_;
  bool& alive_;
};

TEST_F(Processes, ResidentInstanceLivesUntilItsLastRoutineReturns) {
  int destroyed = 0;
  bool alive_in_hook = false;
  // Minus one stands for a step that was not reached, which zero could not be told from.
  int destroyed_after_tsr = -1, destroyed_after_call = -1;
  config.programs.Add("SELF", [&] { return std::make_shared<SelfUnloading>(destroyed, alive_in_hook); });
  ExeSpec exe;
  exe.program = "SELF";
  ASSERT_TRUE(WriteExecutable(drive.path() / "SELF.EXE", exe));
  Run([&](Machine& m, Dos& d) {
    d.StartProgram("SELF.EXE", "");
    destroyed_after_tsr = destroyed;
    Regs r;
    // The interrupt is raised from the session's main function, with no program running to supply
    // a stack, so the registers name the kernel's.
    r.ss = kKernelSegment;
    r.sp = kStackTop;
    m.Int(0x60, r);
    destroyed_after_call = destroyed;
  });
  EXPECT_EQ(destroyed_after_tsr, 0);
  EXPECT_TRUE(alive_in_hook);
  EXPECT_EQ(destroyed_after_call, 1);
}

TEST_F(Processes, RoutineOutsideTheProgramsBlockIsAMachineFault) {
  AddProgram("T", "T.EXE", [](ProgramContext& ctx) {
    // B800h is the colour text screen's memory, far from the block the program owns.
    ctx.RegisterRoutine(FarPtr{0xB800, 0}, "stray hook", [](Regs&) { return Exit::Iret(); });
    return 0;
  });
  EXPECT_EQ(Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); }, true), GuestState::Faulted);
  EXPECT_NE(pc->machine().fault().find("outside its memory block"), std::string::npos) << pc->machine().fault();
}

// An image bound to a program this PC's catalog lacks is refused like any
// image it cannot run, instead of ending the session with a machine fault.
TEST_F(Processes, ImageOfAnUnknownProgramIsRefusedAsABadFormat) {
  ExeSpec exe;
  // No program is registered under this name, so the file itself is well formed and just its
  // binding cannot be resolved.
  exe.program = "NOSUCH";
  ASSERT_TRUE(WriteExecutable(drive.path() / "X.EXE", exe));
  Run([](Machine&, Dos& d) { EXPECT_EQ(d.StartProgram("X.EXE", "").error, DosError::BadFormat); });
}

}  // namespace
}  // namespace pc::dos::testing

namespace pc::dos::testing {
namespace {

// PSPs a program makes itself (26h, 55h): the handles are references of
// their own (a close through the new PSP leaves the program's open), 55h
// leaves private handles out, and nothing is made outside memory the
// program was given (the vector table, a free block, its own PSP).
TEST_F(Processes, MadePspsHoldTheirOwnHandlesAndOnlyInTheProgramsMemory) {
  WriteFile(drive.path() / "SHARED.TXT", "shared");
  uint16_t shared = 0, priv = 0, block = 0, free_block = 0;
  uint16_t me = 0, current_after_child = 0, current_after_bad = 0;
  std::vector<uint8_t> child_jft, copy_jft, own_jft;
  uint32_t vector0_before = 0, vector0_after = 0;
  Regs child_close{}, parent_read{};
  std::string parent_text;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    Memory& m = ctx.machine.mem();
    k.Dos(0x4A00, 0x200);
    ctx.heap_end = FarPtr{uint16_t(ctx.psp + 0x200), 0};
    shared = k.Open("SHARED.TXT", 0x00).ax;
    priv = k.Open("SHARED.TXT", 0x80).ax;
    me = ctx.psp;
    // Copies a PSP's handle table: 20 bytes at offset 18h, indexed by handle, each holding a
    // system file table number or the free mark.
    const auto jft = [&m](uint16_t psp) {
      std::vector<uint8_t> bytes(20);
      m.ReadBytes(FarPtr{psp, 0x18}, bytes);
      return bytes;
    };
    own_jft = jft(ctx.psp);
    block = k.Dos(0x4800, 0x20).ax;
    const uint16_t copy = k.Dos(0x4800, 0x20).ax;
    // Allocated and released again to get the segment of a block that is certainly free.
    free_block = k.Dos(0x4800, 0x20).ax;
    Regs release;
    release.ax = 0x4900;
    release.es = free_block;
    k.Int(0x21, release);

    Regs q;
    q.ax = 0x2600;
    q.dx = copy;
    k.Int(0x21, q);
    copy_jft = jft(copy);
    q.ax = 0x5500;
    q.dx = block;
    // SI gives 55h the memory top to store in the new PSP, here the end of the 20h-paragraph
    // block.
    q.si = uint16_t(block + 0x20);
    k.Int(0x21, q);
    current_after_child = k.Dos(0x5100).bx;
    child_jft = jft(block);
    // 55h made the new PSP the current one, and handles are looked up in the current PSP's table,
    // so this closes the child's reference.
    child_close = k.Dos(0x3E00, shared);  // through the child's table
    // Makes the program's own PSP current again; without this the read below would look in the
    // child's table, where the handle has just been closed.
    k.Dos(0x5000, ctx.psp);
    parent_text = k.Read(shared, 20, &parent_read);

    vector0_before = m.Read32(FarPtr{0, 0});
    // Tries both calls on the vector table at segment 0, the freed block and the running program's
    // PSP. Vector 0 and the current PSP are compared afterwards, since a PSP written at segment 0
    // would overwrite the vector.
    for (uint16_t at : {uint16_t(0), free_block, ctx.psp}) {
      q.ax = 0x5500;
      q.dx = at;
      q.si = 0x9000;
      k.Int(0x21, q);
      q.ax = 0x2600;
      k.Int(0x21, q);
    }
    vector0_after = m.Read32(FarPtr{0, 0});
    current_after_bad = k.Dos(0x5100).bx;
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });

  EXPECT_EQ(current_after_child, block);
  ASSERT_EQ(child_jft.size(), 20u);
  // The same file table number in both tables means that the two handles share one open file.
  EXPECT_EQ(child_jft[shared], own_jft[shared]);
  EXPECT_EQ(child_jft[priv], kJftFree);  // private: not the child's
  EXPECT_EQ(copy_jft, own_jft);           // 26h copies every handle
  EXPECT_FALSE(child_close.cf());
  EXPECT_FALSE(parent_read.cf());
  EXPECT_EQ(parent_text, "shared");
  EXPECT_EQ(vector0_after, vector0_before);
  EXPECT_EQ(current_after_bad, me);
}

}  // namespace
}  // namespace pc::dos::testing
