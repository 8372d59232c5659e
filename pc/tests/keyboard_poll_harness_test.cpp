// Programs started by DOS in the whole PC that check the keyboard: one that
// writes to the screen and checks between characters (DOS does after every
// character of 02h and 09h and every write to CON) runs at full speed; one
// that does nothing but poll waits for the next event at each check, so the
// harness sees it idle, and ends on its key. Real x86 programs (.COM images
// assembled by hand below) and native ones.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"

namespace pc {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr std::string_view kMessage = "CRT/BWCRT conflict";

class Native : public dos::NativeProgram {
 public:
  explicit Native(std::function<int(dos::ProgramContext&)> body) : body_(std::move(body)) {}
  int Main(dos::ProgramContext& ctx) override { return body_(ctx); }

 private:
  std::function<int(dos::ProgramContext&)> body_;
};

// A PC whose guest main starts one program on C: and then waits.
struct ProgramPc {
  TempDir drive{"keyboard_poll"};
  PcConfig cfg;
  std::unique_ptr<Harness> h;
  bool ended = false;
  double ran_ms = 0;  // PC time from the start to the end of the program
  dos::RunResult result;

  void Com(const std::string& name, const Bytes& code) {
    std::ofstream f(drive.path() / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
  }
  void Exe(const std::string& name, std::function<int(dos::ProgramContext&)> body) {
    cfg.programs.Add(name, [body] { return std::make_shared<Native>(body); });
    dos::ExeSpec exe;
    exe.program = name;
    ASSERT_TRUE(dos::WriteExecutable(drive.path() / (name + ".EXE"), exe));
  }
  // Runs the PC until the guest is idle or `budget_ms` of PC time is used up.
  GuestState Start(const std::string& file, double budget_ms) {
    cfg.drives['C'].root = drive.path();
    h = std::make_unique<Harness>(cfg);
    h->pc().Boot([this, file](Machine& m) {
      const Cycles start = m.Now();
      result = h->pc().Find<dos::Dos>()->StartProgram(file, "");
      ran_ms = CyclesToMs(m.Now() - start);
      ended = true;
      for (;;) m.WaitForEvent();
    });
    return h->RunUntilIdle(budget_ms);
  }
};

// The message as the first row shows it: grey on black, the rest blank.
void ExpectMessageOnTheFirstRow(Harness& h) {
  std::string row(kMessage);
  row.resize(size_t(h.Columns()), ' ');
  EXPECT_EQ(h.Row(0), row);
  EXPECT_EQ(h.Attributes(0), std::vector<uint8_t>(size_t(h.Columns()), 0x07));
}

// mov si,msg; next: lodsb; cmp al,'$'; je done; <body>; jmp next; done: ret; msg: ...
// (the body writes AL and may check the keyboard).
Bytes Writer(const Bytes& body) {
  const uint16_t msg = uint16_t(0x100 + 11 + body.size());
  Bytes code = {0xBE, uint8_t(msg), uint8_t(msg >> 8), 0xAC, 0x3C, '$', 0x74, uint8_t(body.size() + 2)};
  for (uint8_t b : body) code.push_back(b);
  for (uint8_t b : {uint8_t(0xEB), uint8_t(-int(body.size() + 7)), uint8_t(0xC3)}) code.push_back(b);
  for (char c : kMessage) code.push_back(uint8_t(c));
  code.push_back('$');
  return code;
}

TEST(KeyboardPollHarnessTest, WritingAndCheckingTheKeyboardBetweenCharactersRunsAtFullSpeed) {
  struct Case {
    const char* name;
    std::function<void(ProgramPc&)> add;
    std::string file;
  };
  // One call per character, as a program writing a message in a loop makes them.
  auto native = [](uint16_t function) {
    return [function](ProgramPc& p) {
      p.Exe("WRITER", [function](dos::ProgramContext& ctx) {
        const FarPtr text = *ctx.HeapAlloc(4);
        for (char c : kMessage) {
          Regs q = ctx.regs;
          q.ax = function;
          q.dx = uint8_t(c);
          if (function != 0x0200) {
            ctx.machine.mem().Write8(text, uint8_t(c));
            ctx.machine.mem().Write8(text.Plus(1), '$');
            q.ds = text.segment;
            q.dx = text.offset;
            q.bx = 1;  // 40h: standard output
            q.cx = 1;
          }
          ctx.machine.Int(0x21, q);
        }
        return 0;
      });
    };
  };
  auto com = [](Bytes code) { return [code](ProgramPc& p) { p.Com("WRITER.COM", code); }; };
  const Case cases[] = {
      {"native, 02h", native(0x0200), "WRITER.EXE"},
      {"native, 09h", native(0x0900), "WRITER.EXE"},
      {"native, 40h to CON", native(0x4000), "WRITER.EXE"},
      // mov dl,al; mov ah,2; int 21h
      {"x86, 02h", com(Writer({0x88, 0xC2, 0xB4, 0x02, 0xCD, 0x21})), "WRITER.COM"},
      // mov ah,0Eh; mov bx,7; int 10h; mov ah,1; int 16h; jnz done (a key ends it)
      {"x86, 10h/0Eh and 16h/01h",
       com(Writer({0xB4, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0xB4, 0x01, 0xCD, 0x16, 0x75, 0x02})),
       "WRITER.COM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramPc p;
    c.add(p);
    EXPECT_EQ(p.Start(c.file, 5000), GuestState::Idle) << p.h->fault();
    EXPECT_TRUE(p.ended) << "idle inside the program, the screen says: " << p.h->Row(0);
    EXPECT_EQ(p.result.error, dos::DosError::None);
    ExpectMessageOnTheFirstRow(*p.h);
    EXPECT_LT(p.ran_ms, 1.0);  // far less than a timer tick
  }
}

TEST(KeyboardPollHarnessTest, AProgramComputingBetweenChecksRunsAtFullSpeed) {
  ProgramPc p;
  p.Com("COMPUTE.COM", {
                           0xB9, 0x20, 0x00,  // mov cx,32
                           0x51,              // next: push cx
                           0xB9, 0xC8, 0x00,  // mov cx,200
                           0xE2, 0xFE,        // work: loop work
                           0xB4, 0x01,        // mov ah,1
                           0xCD, 0x16,        // int 16h
                           0x59,              // pop cx
                           0xE2, 0xF3,        // loop next
                           0xC3,              // ret
                       });
  EXPECT_EQ(p.Start("COMPUTE.COM", 5000), GuestState::Idle) << p.h->fault();
  EXPECT_TRUE(p.ended);
  EXPECT_LT(p.ran_ms, 10.0);  // 32 checks; a tick each would be 1.8 s
}

// A delay timed by counting status checks: nothing between them but the
// loop, yet the program is not idle and its checks answer at once.
TEST(KeyboardPollHarnessTest, ADelayCountedInStatusChecksRunsAtTheProgramsSpeed) {
  ProgramPc p;
  p.Com("DELAY.COM", {
                         0xB9, 0xF4, 0x01,  // mov cx,500
                         0xB4, 0x01,        // next: mov ah,1
                         0xCD, 0x16,        // int 16h
                         0xE2, 0xFA,        // loop next
                         0xC3,              // ret
                     });
  EXPECT_EQ(p.Start("DELAY.COM", 5000), GuestState::Idle) << p.h->fault();
  EXPECT_TRUE(p.ended);
  EXPECT_LT(p.ran_ms, 10.0);  // a tick a check would be 27 s
}

TEST(KeyboardPollHarnessTest, AProgramThatOnlyPollsWaitsWithoutSpinningAndEndsOnItsKey) {
  struct Case {
    const char* name;
    Bytes code;
  };
  const Case cases[] = {
      // poll: mov ah,1; int 16h; jz poll; mov ah,0; int 16h; mov ah,4Ch; int 21h (AL: the key)
      {"16h/01h", {0xB4, 0x01, 0xCD, 0x16, 0x74, 0xFA, 0xB4, 0x00, 0xCD, 0x16, 0xB4, 0x4C, 0xCD, 0x21}},
      // poll: mov ah,0Bh; int 21h; or al,al; jz poll; mov ah,8; int 21h; mov ah,4Ch; int 21h
      {"21h/0Bh",
       {0xB4, 0x0B, 0xCD, 0x21, 0x08, 0xC0, 0x74, 0xF8, 0xB4, 0x08, 0xCD, 0x21, 0xB4, 0x4C, 0xCD, 0x21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramPc p;
    p.Com("POLL.COM", c.code);
    // A loop that spun would use up this budget instead of going idle.
    EXPECT_EQ(p.Start("POLL.COM", 50), GuestState::Idle) << p.h->fault();
    EXPECT_FALSE(p.ended);
    ASSERT_TRUE(p.h->Type("k"));
    EXPECT_TRUE(p.ended);
    EXPECT_EQ(p.result.exit_code, 'k');
  }
}

// A key typed while DOS's idle call runs (a resident program's pop-up there
// can take seconds) is read when the call returns, not after the next event:
// the harness would otherwise find the PC idle with the key unread.
TEST(KeyboardPollHarnessTest, AKeyTypedDuringTheIdleCallIsReadAtOnce) {
  ProgramPc p;
  bool slow = false;
  p.Exe("TWOKEYS", [&slow](dos::ProgramContext& ctx) {
    Machine& m = ctx.machine;
    const FarPtr prev = m.Vector(0x28);
    const FarPtr hook = ctx.AddRoutine("INT 28h", [&slow, &m, prev](Regs&) {
      if (slow) {
        m.Sti();  // as a pop-up runs
        m.SleepMs(200);
      }
      return Exit::JumpTo(prev);
    });
    m.SetVector(0x28, hook);
    Regs q = ctx.regs;
    q.ax = 0x0800;
    m.Int(0x21, q);  // the first key
    slow = true;
    q.ax = 0x0800;
    m.Int(0x21, q);  // the second, typed while the idle call sleeps
    m.SetVector(0x28, prev);
    return q.al();
  });
  EXPECT_EQ(p.Start("TWOKEYS.EXE", 5000), GuestState::Idle) << p.h->fault();
  ASSERT_TRUE(p.h->Type("ab"));
  EXPECT_TRUE(p.ended);
  EXPECT_EQ(p.result.exit_code, 'b');
}

}  // namespace
}  // namespace pc
