// VECTORS.COM: a DOS program that tries the DOS program's interrupt handlers where DOSBox cannot
// be driven to them, by raising the interrupts itself: the vectors taken at start-up, put back
// and taken again, a critical error answered with fail and every register kept, its number stored
// with the next failed call, and a break that ends the program with 255 after its waiting output;
// given any word, a break while breaks are held, after which the program goes on until it lets
// them through, which ends it with 255. .ci/dos.sh runs it both ways in DOSBox and compares what
// it writes.
#include <cstdint>

#include "platform/dos/host/services.h"
#include "platform/layer.h"
#include "platform/process.h"
#include "platform/text_stream.h"

namespace {

struct FarPointer {
  std::uint16_t offset;
  std::uint16_t segment;
  bool operator==(const FarPointer&) const = default;
};

FarPointer Vector(std::uint8_t number) {
  FarPointer vector{};
  std::uint16_t ax = static_cast<std::uint16_t>(0x3500 | number);
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%dx\n\tpopw %%es"
               : "+a"(ax), "=b"(vector.offset), "=d"(vector.segment)
               :
               : "memory");
  return vector;
}

std::uint16_t CodeSegment() {
  std::uint16_t segment = 0;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

void Say(const char* text, bool holds) {
  WriteText(standardOutput, holds ? "ok   " : "FAIL ");
  WriteText(standardOutput, text);
  WriteLineEnd(standardOutput);
}

// The registers around an INT 24h raised as DOS raises it: AH the flags, DI the error number.
struct CriticalCall {
  std::uint16_t ax, bx, cx, dx, si, di, bp, ds, es;
};

// Where the registers that the compiler cannot be given are kept across the interrupt.
std::uint16_t bpAfter = 0;
std::uint16_t dsAfter = 0;
std::uint16_t esAfter = 0;

CriticalCall RaiseCriticalError(std::uint8_t flags, std::uint16_t errorCode) {
  CriticalCall after{};
  after.ax = static_cast<std::uint16_t>(flags << 8 | 0x02);  // drive C
  after.bx = 0x1111;
  after.cx = 0x2222;
  after.dx = 0x3333;
  after.si = 0x4444;
  after.di = errorCode;
  asm volatile(
      "pushl %%ebp\n\t"
      "movw $0x5555, %%bp\n\t"
      "int $0x24\n\t"
      "movw %%bp, %[bp]\n\t"
      "movw %%ds, %[ds]\n\t"
      "movw %%es, %[es]\n\t"
      "popl %%ebp"
      : "+a"(after.ax), "+b"(after.bx), "+c"(after.cx), "+d"(after.dx), "+S"(after.si),
        "+D"(after.di), [bp] "=m"(bpAfter), [ds] "=m"(dsAfter), [es] "=m"(esAfter)
      :
      : "memory");
  after.bp = bpAfter;
  after.ds = dsAfter;
  after.es = esAfter;
  return after;
}

}  // namespace

// The held break: DOS goes on after the handler, and the break acts once breaks are let through.
[[noreturn]] void HeldBreak() {
  SystemHoldBreaks();
  asm volatile("int $0x23" ::: "memory");
  Say("a held break lets the program go on", true);
  WriteText(standardOutput, "waiting output, then the held break");
  SystemLetBreaksThrough();
  Say("letting it through ends the program", false);
  EndProgram(0);
}

int main(int argc, char** argv) {
  FarPointer systemBreak = Vector(0x23);
  FarPointer systemCritical = Vector(0x24);
  StartUp(argc, argv);
  if (ParameterCount() > 0) HeldBreak();
  FarPointer takenBreak = Vector(0x23);
  FarPointer takenCritical = Vector(0x24);
  Say("start-up takes both vectors into the program",
      takenBreak.segment == CodeSegment() && takenCritical.segment == CodeSegment() &&
          !(takenBreak == systemBreak) && !(takenCritical == systemCritical));

  dos::SetBreakVector(nullptr);
  dos::SetCriticalErrorVector(nullptr);
  Say("the system's vectors are put back",
      Vector(0x23) == systemBreak && Vector(0x24) == systemCritical);
  StartUp(argc, argv);
  Say("and taken again", Vector(0x23) == takenBreak && Vector(0x24) == takenCritical);

  // A write fault (0Ah) while writing, fail, retry and ignore allowed.
  CriticalCall after = RaiseCriticalError(0x39, 0x000A);
  Say("a critical error is answered with fail", (after.ax & 0xFF) == 3);
  Say("every other register is kept", after.bx == 0x1111 && after.cx == 0x2222 &&
                                          after.dx == 0x3333 && after.si == 0x4444 &&
                                          after.di == 0x000A && after.bp == 0x5555 &&
                                          after.ds == CodeSegment() && after.es == CodeSegment());
  // The call that DOS then fails: here a close of a handle that is not open.
  Say("the call it fails stores 150 plus its number", SystemClose(0x00FE) == 160);
  Say("the next failure is an ordinary one", SystemClose(0x00FE) == 6);

  WriteText(standardOutput, "waiting output, then a break");
  asm volatile("int $0x23" ::: "memory");
  Say("the break ends the program", false);
  EndProgram(0);
}
