// The DOS services over DOS itself, for TALVEK.COM: the INT 21h calls, the interrupt vectors of
// Ctrl-Break and the critical error with the program's handlers behind them (entry code in
// start.S), the multiplex call that gives up a time slice, the program segment prefix and the
// program's free memory.
#include "platform/dos/host/services.h"

#include "platform/dos/host/int21/handlers.h"
#include "platform/messages.h"
#include "platform/text_memory.h"

namespace {

// The registers of a DOS call: the call's number in AX, its operands in the others.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
};

// Calls INT 21h. DOS returns its results in the registers; a failure sets the carry, with the
// error code in AX. ES is DS throughout the program.
dos::ErrorCode CallDos(Registers& registers) {
  bool failed = false;
  asm volatile("int $0x21"
               : "=@ccc"(failed), "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                 "+d"(registers.dx), "+S"(registers.si), "+D"(registers.di)
               :
               : "memory");
  return failed ? registers.ax : dos::kNoError;
}

// The longest file name the program hands DOS; a longer one is refused as DOS refuses a path it
// cannot take (path not found), so that no cut name opens another file.
constexpr std::size_t kNameLimit = 79;

bool NameTooLong(const char* name) { return std::strlen(name) > kNameLimit; }

// The offset of an address in the program's one segment.
std::uint16_t Offset(const void* address) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(address));
}

std::uint16_t CodeSegment() {
  std::uint16_t segment = 0;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// An interrupt vector: a handler's segment and offset.
struct FarPointer {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
};

// INT 21h AH=35h; it returns the vector in ES:BX, and ES is put back.
FarPointer GetVector(std::uint8_t number) {
  FarPointer vector;
  std::uint16_t ax = static_cast<std::uint16_t>(0x3500 | number);
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%dx\n\tpopw %%es"
               : "+a"(ax), "=b"(vector.offset), "=d"(vector.segment)
               :
               : "memory");
  return vector;
}

// INT 21h AH=25h, with the vector in DS:DX.
void SetVector(std::uint8_t number, FarPointer vector) {
  std::uint16_t ds = 0;
  std::uint16_t ax = static_cast<std::uint16_t>(0x2500 | number);
  asm volatile("movw %%ds, %0\n\tmovw %3, %%ds\n\tint $0x21\n\tmovw %0, %%ds"
               : "=&r"(ds), "+a"(ax)
               : "d"(vector.offset), "r"(vector.segment)
               : "memory");
}

// A vector that the program takes over: the system's handler, kept to be put back, and the
// program's handler behind the entry code.
template <typename Handler>
struct TakenVector {
  std::uint8_t number;
  Handler handler = nullptr;
  FarPointer system;

  void Take(Handler newHandler, void (*entry)()) {
    if (newHandler == nullptr) {
      if (handler != nullptr) SetVector(number, system);
    } else if (handler == nullptr) {
      system = GetVector(number);
      SetVector(number, {Offset(reinterpret_cast<const void*>(entry)), CodeSegment()});
    }
    handler = newHandler;
  }
};

TakenVector<dos::BreakHandler> breakVector{0x23, nullptr, {}};
TakenVector<dos::CriticalErrorHandler> criticalErrorVector{0x24, nullptr, {}};

}  // namespace

// The start code and the entry code of the handlers (start.S).
extern "C" {
void BreakEntry();
void CriticalErrorEntry();
// Where the heap ends, below the stack's reserve: set by the start code, at or above imageEnd.
extern std::uint16_t heapEnd;
// The end of the program's image and its uninitialised data (the linker script).
extern unsigned char imageEnd[];
// The texts that the start code writes when the program cannot run here.
extern const char* const startTextNeedsDos = message::kNeedsDos;
extern const char* const startTextNeeds386 = message::kNeeds386;
extern const char* const startTextNoMemory = message::kNoMemory;

// Called by the entry code of vector 23h on the program's stack.
[[gnu::regparm(3)]] void OnBreakInterrupt() { dos::int21::AnswerBreak(breakVector.handler); }

// Called by the entry code of vector 24h, on a stack of its own, with AH and DI as DOS gave them;
// returns AL.
[[gnu::regparm(3)]] std::uint8_t OnCriticalErrorInterrupt(std::uint8_t flags,
                                                          std::uint16_t errorCode) {
  return dos::int21::AnswerCriticalError(flags, errorCode, criticalErrorVector.handler);
}
}

namespace dos {

namespace {

// Under Links::Refuse, a handle that an open has given on a device is given back: the program's
// own files are files.
ErrorCode Checked(ErrorCode error, Handle handle, Links links) {
  if (error != kNoError || links != Links::Refuse) return error;
  std::uint16_t information = 0;
  if (GetDeviceInformation(handle, information) != kNoError ||
      (information & kDeviceIsCharacter) != 0) {
    CloseFile(handle);
    return kAccessDenied;
  }
  return kNoError;
}

// INT 21h AH=3Ch or 5Bh, with the function in AX: a create, of the attributes in CX.
ErrorCode CreateCall(std::uint16_t function, const char* name, std::uint16_t attributes,
                     Handle& handle) {
  Registers registers;
  registers.ax = function;
  registers.cx = attributes;
  registers.dx = Offset(name);
  ErrorCode error = CallDos(registers);
  if (error == kNoError) handle = registers.ax;
  return error;
}

}  // namespace

ErrorCode OpenFile(const char* name, std::uint8_t accessMode, Handle& handle, Links links) {
  if (NameTooLong(name)) return kPathNotFound;
  Registers registers;
  registers.ax = static_cast<std::uint16_t>(0x3D00 | accessMode);
  registers.dx = Offset(name);
  ErrorCode error = CallDos(registers);
  error = Checked(error, registers.ax, links);
  if (error == kNoError) handle = registers.ax;
  return error;
}

ErrorCode CreateFile(const char* name, std::uint16_t attributes, Handle& handle, Links links) {
  if (NameTooLong(name)) return kPathNotFound;
  // A device is looked at before the create, which would take it as it is.
  Handle device = 0;
  if (links == Links::Refuse && OpenFile(name, kAccessRead, device, Links::Follow) == kNoError) {
    std::uint16_t information = 0;
    ErrorCode looked = GetDeviceInformation(device, information);
    CloseFile(device);
    if (looked != kNoError || (information & kDeviceIsCharacter) != 0) return kAccessDenied;
  }
  return CreateCall(0x3C00, name, attributes, handle);
}

ErrorCode CreateNewFile(const char* name, std::uint16_t attributes, Handle& handle, Links links) {
  if (NameTooLong(name)) return kPathNotFound;
  Handle created = 0;
  ErrorCode error = Checked(CreateCall(0x5B00, name, attributes, created), created, links);
  if (error == kNoError) handle = created;
  return error;
}

ErrorCode OpenOrCreateFile(const char* name, std::uint8_t mode, std::uint16_t attributes,
                           Handle& handle, std::uint16_t& taken, Links links) {
  taken = 0;
  if (NameTooLong(name)) return kPathNotFound;
  Registers registers;
  registers.ax = 0x6C00;
  registers.bx = mode;
  registers.cx = attributes;
  registers.dx = kOpenIfExistsCreateIfNot;
  registers.si = Offset(name);
  ErrorCode error = CallDos(registers);
  if (error == kInvalidFunction) {
    // Before DOS 4: the open, and when there is no file, the create.
    error = OpenFile(name, mode, handle, links);
    taken = 1;
    if (error == kFileNotFound) {
      error = CreateFile(name, attributes, handle, links);
      taken = 2;
    }
    if (error != kNoError) taken = 0;
    return error;
  }
  error = Checked(error, registers.ax, links);
  if (error != kNoError) return error;
  handle = registers.ax;
  taken = registers.cx;
  return kNoError;
}

ErrorCode DeleteFile(const char* name) {
  if (NameTooLong(name)) return kPathNotFound;
  Registers registers;
  registers.ax = 0x4100;
  registers.dx = Offset(name);
  return CallDos(registers);
}

namespace {

// INT 21h AH=5Ch with the function in AL: 00h locks, 01h unlocks the region.
ErrorCode LockCall(std::uint16_t function, Handle handle, std::uint32_t offset,
                   std::uint32_t length) {
  Registers registers;
  registers.ax = function;
  registers.bx = handle;
  registers.cx = static_cast<std::uint16_t>(offset >> 16);
  registers.dx = static_cast<std::uint16_t>(offset);
  registers.si = static_cast<std::uint16_t>(length >> 16);
  registers.di = static_cast<std::uint16_t>(length);
  return CallDos(registers);
}

}  // namespace

ErrorCode LockRegion(Handle handle, std::uint32_t offset, std::uint32_t length) {
  return LockCall(0x5C00, handle, offset, length);
}

ErrorCode UnlockRegion(Handle handle, std::uint32_t offset, std::uint32_t length) {
  return LockCall(0x5C01, handle, offset, length);
}

TimeOfDay GetTime() {
  Registers registers;
  registers.ax = 0x2C00;
  CallDos(registers);
  return {static_cast<std::uint8_t>(registers.cx >> 8), static_cast<std::uint8_t>(registers.cx),
          static_cast<std::uint8_t>(registers.dx >> 8), static_cast<std::uint8_t>(registers.dx)};
}

void ReleaseTimeSlice() {
  std::uint16_t ax = 0x1680;
  asm volatile("int $0x2f" : "+a"(ax) : : "memory");
}

ErrorCode ReadFile(Handle handle, void* buffer, std::uint16_t count, std::uint32_t& done) {
  Registers registers;
  registers.ax = 0x3F00;
  registers.bx = handle;
  registers.cx = count;
  registers.dx = Offset(buffer);
  ErrorCode error = CallDos(registers);
  done = error == kNoError ? registers.ax : 0;
  return error;
}

ErrorCode WriteFile(Handle handle, const void* buffer, std::uint16_t count, std::uint32_t& done) {
  done = 0;
  if (count == 0) return kNoError;  // a write of nothing would cut the file here
  Registers registers;
  registers.ax = 0x4000;
  registers.bx = handle;
  registers.cx = count;
  registers.dx = Offset(buffer);
  ErrorCode error = CallDos(registers);
  if (error == kNoError) done = registers.ax;
  return error;
}

ErrorCode CloseFile(Handle handle) {
  Registers registers;
  registers.ax = 0x3E00;
  registers.bx = handle;
  return CallDos(registers);
}

ErrorCode CommitFile(Handle handle) {
  Registers registers;
  registers.ax = 0x6800;
  registers.bx = handle;
  return CallDos(registers);
}

ErrorCode SeekFile(Handle handle, std::uint8_t origin, std::uint32_t offset,
                   std::uint32_t& position) {
  Registers registers;
  registers.ax = static_cast<std::uint16_t>(0x4200 | origin);
  registers.bx = handle;
  registers.cx = static_cast<std::uint16_t>(offset >> 16);
  registers.dx = static_cast<std::uint16_t>(offset);
  ErrorCode error = CallDos(registers);
  if (error == kNoError) position = static_cast<std::uint32_t>(registers.dx) << 16 | registers.ax;
  return error;
}

void ResetDisk() {
  Registers registers;
  registers.ax = 0x0D00;
  CallDos(registers);
}

ErrorCode GetDeviceInformation(Handle handle, std::uint16_t& information) {
  Registers registers;
  registers.ax = 0x4400;
  registers.bx = handle;
  ErrorCode error = CallDos(registers);
  if (error == kNoError) information = registers.dx;
  return error;
}

// DOS has no owners and no links: a file is its user's.
bool IsOwnFile(Handle) { return true; }

ErrorCode GetFileDateTime(Handle handle, std::uint16_t& time, std::uint16_t& date) {
  Registers registers;
  registers.ax = 0x5700;
  registers.bx = handle;
  ErrorCode error = CallDos(registers);
  if (error == kNoError) {
    time = registers.cx;
    date = registers.dx;
  }
  return error;
}

ErrorCode SetFileDateTime(Handle handle, std::uint16_t time, std::uint16_t date) {
  Registers registers;
  registers.ax = 0x5701;
  registers.bx = handle;
  registers.cx = time;
  registers.dx = date;
  return CallDos(registers);
}

void DirectConsoleOutput(char character) {
  if (static_cast<unsigned char>(character) == 0xFF) return;
  Registers registers;
  registers.ax = 0x0600;
  registers.dx = static_cast<unsigned char>(character);
  CallDos(registers);
}

void Terminate(std::uint8_t returnCode) {
  Registers registers;
  registers.ax = static_cast<std::uint16_t>(0x4C00 | returnCode);
  CallDos(registers);
  __builtin_unreachable();
}

// DOS has no other requests to end a program than its breaks.
void HoldHostEnds(bool /*held*/) {}

BreakHandler GetBreakVector() { return breakVector.handler; }

void SetBreakVector(BreakHandler handler) { breakVector.Take(handler, BreakEntry); }

CriticalErrorHandler GetCriticalErrorVector() { return criticalErrorVector.handler; }

void SetCriticalErrorVector(CriticalErrorHandler handler) {
  criticalErrorVector.Take(handler, CriticalErrorEntry);
}

ErrorCode CanonicalName(const char* name, char (&canonical)[kCanonicalNameSize]) {
  Registers registers;
  registers.ax = 0x6000;
  registers.si = Offset(name);
  registers.di = Offset(canonical);
  return CallDos(registers);
}

const ProgramSegmentPrefix& GetProgramSegmentPrefix() {
  Registers registers;
  registers.ax = 0x6200;
  CallDos(registers);
  // The prefix lies in front of the image, in the program's one segment: at offset 0 of it.
  std::uint16_t offset = static_cast<std::uint16_t>((registers.bx - CodeSegment()) << 4);
  return *reinterpret_cast<const ProgramSegmentPrefix*>(static_cast<std::uintptr_t>(offset));
}

void LoadProgram(int /*argc*/, char** /*argv*/) {}

MemoryArea FreeMemory() { return {imageEnd, heapEnd - static_cast<std::size_t>(Offset(imageEnd))}; }

std::uintptr_t ProgramImageOffset(const void* address) {
  // The segment part (high word) is 0: the program has one segment, the first.
  return Offset(address);
}

}  // namespace dos
