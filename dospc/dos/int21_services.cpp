// The one table of INT 21h services, in AH order, and the calls through it.
#include "dospc/dos/int21_services.hpp"

#include <algorithm>
#include <iterator>

#include "dospc/dos/dos_kernel.hpp"
#include "dospc/dos/processes.hpp"

namespace dospc {

namespace {

constexpr Int21Service Process(std::uint8_t ah, const char* name,
                               void (DosProcesses::*serve)(Registers&)) {
  return {ah, name, serve, nullptr};
}

constexpr Int21Service Kernel(std::uint8_t ah, const char* name,
                              void (DosKernel::*serve)(Registers&)) {
  return {ah, name, nullptr, serve};
}

template <std::size_t N>
constexpr bool InAhOrder(const Int21Service (&table)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    if (table[i - 1].ah >= table[i].ah) return false;
  }
  return true;
}

}  // namespace

const Int21Service* FindInt21Service(std::uint8_t ah) {
  using K = DosKernel;
  using P = DosProcesses;
  static constexpr Int21Service kServices[] = {
      Process(0x00, "terminate", &P::terminate00),
      Kernel(0x01, "input with echo", &K::inputWithEcho01),
      Kernel(0x02, "output", &K::output02),
      Kernel(0x03, "auxiliary input", &K::auxInput03),
      Kernel(0x04, "auxiliary output", &K::deviceOutput04),
      Kernel(0x05, "printer output", &K::deviceOutput04),
      Kernel(0x06, "direct console I/O", &K::directConsole06),
      Kernel(0x07, "direct input", &K::directInput07),
      Kernel(0x08, "input without echo", &K::inputWithoutEcho08),
      Kernel(0x09, "print string", &K::printString09),
      Kernel(0x0A, "buffered input", &K::bufferedInput0A),
      Kernel(0x0B, "input status", &K::inputStatus0B),
      Kernel(0x0C, "flush, then input", &K::flushThenInput0C),
      Kernel(0x0D, "disk reset", &K::diskReset0D),
      Kernel(0x0E, "select drive", &K::selectDrive0E),
      Kernel(0x0F, "open FCB", &K::openFcb0F),
      Kernel(0x10, "close FCB", &K::closeFcb10),
      Kernel(0x11, "find first FCB", &K::findFirstFcb11),
      Kernel(0x12, "find next FCB", &K::findNextFcb12),
      Kernel(0x13, "erase FCB", &K::eraseFcb13),
      Kernel(0x14, "sequential read", &K::readSequential14),
      Kernel(0x15, "sequential write", &K::writeSequential15),
      Kernel(0x16, "create FCB", &K::createFcb16),
      Kernel(0x17, "rename FCB", &K::renameFcb17),
      Kernel(0x19, "current drive", &K::currentDrive19),
      Kernel(0x1A, "set DTA", &K::setDta1A),
      Kernel(0x21, "random read", &K::readRandom21),
      Kernel(0x22, "random write", &K::writeRandom22),
      Kernel(0x23, "file size FCB", &K::fileSizeFcb23),
      Kernel(0x24, "set random record", &K::setRandomRecord24),
      Process(0x25, "set vector", &P::setVector25),
      Process(0x26, "new PSP", &P::newPsp26),
      Kernel(0x27, "random block read", &K::readRandomBlock27),
      Kernel(0x28, "random block write", &K::writeRandomBlock28),
      Kernel(0x29, "parse file name", &K::parseFileName29),
      Kernel(0x2A, "get date", &K::getDate2A),
      Kernel(0x2B, "set date", &K::setDate2B),
      Kernel(0x2C, "get time", &K::getTime2C),
      Kernel(0x2D, "set time", &K::setTime2D),
      Kernel(0x2E, "set verify", &K::setVerify2E),
      Kernel(0x2F, "get DTA", &K::getDta2F),
      Process(0x30, "version", &P::version30),
      Process(0x31, "keep resident", &P::keepResident31),
      Process(0x33, "break flag and boot drive", &P::breakFlag33),
      Process(0x35, "get vector", &P::getVector35),
      Kernel(0x36, "free space", &K::freeSpace36),
      Kernel(0x38, "country", &K::country38),
      Kernel(0x39, "make directory", &K::makeDirectory39),
      Kernel(0x3A, "remove directory", &K::removeDirectory3A),
      Kernel(0x3B, "change directory", &K::changeDirectory3B),
      Kernel(0x3C, "create", &K::create3C),
      Kernel(0x3D, "open", &K::open3D),
      Kernel(0x3E, "close", &K::close3E),
      Kernel(0x3F, "read", &K::read3F),
      Kernel(0x40, "write", &K::write40),
      Kernel(0x41, "erase", &K::erase41),
      Kernel(0x42, "seek", &K::seek42),
      Kernel(0x43, "attributes", &K::attributes43),
      Kernel(0x44, "IOCTL", &K::ioctl44),
      Kernel(0x45, "duplicate handle", &K::duplicate45),
      Kernel(0x46, "force duplicate handle", &K::forceDuplicate46),
      Kernel(0x47, "current directory", &K::currentDirectory47),
      Process(0x48, "allocate memory", &P::allocate48),
      Process(0x49, "free memory", &P::release49),
      Process(0x4A, "resize memory", &P::resize4A),
      Process(0x4B, "EXEC", &P::exec4B),
      Process(0x4C, "exit", &P::exit4C),
      Process(0x4D, "return code", &P::returnCode4D),
      Kernel(0x4E, "find first", &K::findFirst4E),
      Kernel(0x4F, "find next", &K::findNext4F),
      Process(0x50, "set PSP", &P::setPsp50),
      Process(0x51, "get PSP", &P::getPsp51),
      Process(0x52, "list of lists", &P::listOfLists52),
      Kernel(0x54, "get verify", &K::getVerify54),
      Process(0x55, "child PSP", &P::childPsp55),
      Kernel(0x56, "rename", &K::rename56),
      Kernel(0x57, "file date and time", &K::fileTime57),
      Process(0x58, "allocation strategy", &P::strategy58),
      Kernel(0x59, "extended error", &K::extendedError59),
      Kernel(0x5A, "create temporary", &K::createTemporary5A),
      Kernel(0x5B, "create new", &K::createNew5B),
      Kernel(0x60, "true name", &K::trueName60),
      Process(0x62, "get PSP", &P::getPsp51),
      Kernel(0x66, "code page", &K::codePage66),
      Kernel(0x67, "handle count", &K::handleCount67),
      Kernel(0x68, "commit", &K::commit68),
      Kernel(0x6A, "commit", &K::commit68),
      Kernel(0x6C, "extended open or create", &K::extendedOpen6C),
  };
  static_assert(InAhOrder(kServices), "one entry per AH, in AH order");
  const Int21Service* end = std::end(kServices);
  const Int21Service* found =
      std::lower_bound(std::begin(kServices), end, ah,
                       [](const Int21Service& s, std::uint8_t wanted) { return s.ah < wanted; });
  return found != end && found->ah == ah ? found : nullptr;
}

void DosProcesses::int21(Registers& r) {
  // DOS notes the caller's stack in its PSP: a child that ends returns to it.
  Caller caller = CallerOf(r, memory_);
  setPspWord(psp::kStack, caller.sp);
  setPspWord(psp::kStack + 2, caller.ss);
  const Int21Service* service = FindInt21Service(r.ah());
  if (service == nullptr) {
    // A function this DOS does not have: AL = 0, as DOS answers, and carry.
    r.setAl(0);
    r.setCarry(true);
    return;
  }
  if (service->process != nullptr) {
    (this->*service->process)(r);
    return;
  }
  const Registers before = r;
  (kernel_.*service->kernel)(r);
  noteCodeRead(before, r);
  if (kernel_.takeBreakRequest()) {
    r = before;
    breakToProgram(r);
  }
}

bool DosKernel::call(Registers& r) {
  const Int21Service* service = FindInt21Service(r.ah());
  if (service == nullptr || service->kernel == nullptr) return false;
  (this->*service->kernel)(r);
  return true;
}

}  // namespace dospc
