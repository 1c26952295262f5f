// DOS's file, directory, device, console and information services (INT 21h)
// over the platform's DOS layer, so that a DOS program sees the shell's
// drives, names, attributes and locks. Each call works on a copy of the
// registers and on the PC's memory only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dospc/cpu/cpu_state.hpp"
#include "dospc/dos/psp.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/dos_names.hpp"
#include "platform/standard_streams.hpp"

namespace dospc {

// What the process side tells the DOS services about the program running:
// its PSP (the handle table at PSP:18h, or where PSP:34h points) and its
// disk transfer area. EXEC and the loader set both; INT 21h 1Ah changes the DTA.
struct ProcessInfo {
  std::uint16_t psp = 0;
  std::uint16_t dtaSegment = 0;
  std::uint16_t dtaOffset = 0x80;
  // Far address of a RETF the core placed in its BIOS segment: the case-map
  // routine that the country information (INT 21h 38h) points to.
  std::uint16_t caseMapSegment = 0;
  std::uint16_t caseMapOffset = 0;
};

struct Int21Service;
const Int21Service* FindInt21Service(std::uint8_t ah);

// A name in the 11-byte form of a directory entry and an FCB: "NAME    EXT".
void FcbForm(std::string_view name, char (&out)[11]);

class DosKernel {
 public:
  // Open files DOS-wide, as the system file table (FILES=).
  static constexpr std::size_t kMaxOpenFiles = 100;
  // Searches kept at once (find first/next through DTAs and FCBs); the
  // oldest is forgotten first.
  static constexpr std::size_t kMaxSearches = 64;
  static constexpr std::uint8_t kNoFile = psp::kNoHandle;

  // `streams`: the host's standard streams, of which those that are files
  // or pipes are handles 0-2; null, or one that is a terminal: CON there.
  DosKernel(dos::Dos& dos, Memory& memory, ConsoleDevice& console, ProcessInfo& process,
            StandardStreams* streams = nullptr);
  ~DosKernel();
  DosKernel(const DosKernel&) = delete;
  DosKernel& operator=(const DosKernel&) = delete;

  // Runs INT 21h function AH through the service table (int21_services.cpp);
  // false when the function is not one of the kernel's (the registers are
  // then unchanged).
  bool call(Registers& r);
  // True once after a call that met Ctrl+C: that call did nothing (the
  // registers are as they were, "^C" has been echoed) and the caller raises
  // INT 23h; if the program's handler returns, the call is made again.
  bool takeBreakRequest();

  // --- Handles of processes, for the loader and EXEC ---------------------
  // Gives a first program's PSP the standard handles: 0-2 CON (or the host
  // stream, each one that is a file or a pipe), 3 AUX, 4 PRN.
  void openStandardHandles(std::uint16_t psp);
  // Copies the parent's handle table into a child's PSP; files opened with
  // the no-inherit bit stay closed in the child.
  void inheritHandles(std::uint16_t parentPsp, std::uint16_t childPsp);
  // Closes every handle of a process that ends.
  void closeAllHandles(std::uint16_t psp);
  // Once the PC has stopped under its programs: every open file closed, so
  // that what they left (a pipe's files) can be removed.
  void closeEveryFile();

  // The one way an INT 21h call fails, the process side's too: the error in
  // AX with carry set, and noted for the extended error (59h).
  void fail(Registers& r, dos::Error e);
  // The end of a call that succeeded with code kOk or failed with another.
  void conclude(Registers& r, dos::Error e) {
    if (dos::Ok(e)) {
      r.setCarry(false);
    } else {
      fail(r, e);
    }
  }

  // The path at segment:offset as DOS takes it, for every call that takes a
  // name (EXEC too): each name cut to 8.3 (a longer one names its first 8
  // and 3 characters, as under DOS). kOk, or "path not found" for a
  // character no DOS name holds; "*" and "?" only in the last name of a
  // pattern.
  dos::Error pathAt(std::uint16_t segment, std::uint16_t offset, std::string& path,
                    bool pattern = false) const;

 private:
  using Device = dos::Device;
  struct OpenFile {
    Device device = Device::kNone;
    // A standard stream of the host's (input, output or error). Its device
    // is NUL's, so that all but its bytes and its information word take it
    // for the character device it is to DOS: no position, no date.
    bool hostStream = false;
    StandardStreams::Stream stream = StandardStreams::kInput;
    dos::Handle host = -1;
    int references = 0;
    std::uint8_t access = 0;  // the open mode byte: access, sharing, no-inherit
    std::uint8_t drive = 0;   // 0 = A
    bool written = false;
    bool raw = false;  // a device set to binary by IOCTL
    bool fcb = false;  // opened through an FCB, not a handle
  };

  // The service table names the members below.
  friend const Int21Service* FindInt21Service(std::uint8_t ah);

  // --- Services, one per INT 21h function (the table lists which) ---------
  // Console (int21_console.cpp).
  void inputWithEcho01(Registers& r);
  void output02(Registers& r);
  void auxInput03(Registers& r);
  void deviceOutput04(Registers& r);
  void directConsole06(Registers& r);
  void directInput07(Registers& r);
  void inputWithoutEcho08(Registers& r);
  void printString09(Registers& r);
  void bufferedInput0A(Registers& r);
  void inputStatus0B(Registers& r);
  void flushThenInput0C(Registers& r);
  // Drives and directories (int21_directories.cpp).
  void diskReset0D(Registers& r);
  void selectDrive0E(Registers& r);
  void currentDrive19(Registers& r);
  void freeSpace36(Registers& r);
  void makeDirectory39(Registers& r);
  void removeDirectory3A(Registers& r);
  void changeDirectory3B(Registers& r);
  void attributes43(Registers& r);
  void currentDirectory47(Registers& r);
  void rename56(Registers& r);
  void trueName60(Registers& r);
  // FCBs (int21_fcb.cpp).
  void openFcb0F(Registers& r);
  void closeFcb10(Registers& r);
  void findFirstFcb11(Registers& r);
  void findNextFcb12(Registers& r);
  void eraseFcb13(Registers& r);
  void readSequential14(Registers& r);
  void writeSequential15(Registers& r);
  void createFcb16(Registers& r);
  void renameFcb17(Registers& r);
  void readRandom21(Registers& r);
  void writeRandom22(Registers& r);
  void fileSizeFcb23(Registers& r);
  void setRandomRecord24(Registers& r);
  void readRandomBlock27(Registers& r);
  void writeRandomBlock28(Registers& r);
  void parseFileName29(Registers& r);
  // The DTA and searches (int21_find.cpp).
  void setDta1A(Registers& r);
  void getDta2F(Registers& r);
  void findFirst4E(Registers& r);
  void findNext4F(Registers& r);
  // Date, time, country and errors (int21_info.cpp).
  void getDate2A(Registers& r);
  void setDate2B(Registers& r);
  void getTime2C(Registers& r);
  void setTime2D(Registers& r);
  void setVerify2E(Registers& r);
  void country38(Registers& r);
  void getVerify54(Registers& r);
  void extendedError59(Registers& r);
  void codePage66(Registers& r);
  // Files by handle (int21_files.cpp).
  void create3C(Registers& r);
  void open3D(Registers& r);
  void close3E(Registers& r);
  void read3F(Registers& r);
  void write40(Registers& r);
  void erase41(Registers& r);
  void seek42(Registers& r);
  void ioctl44(Registers& r);
  void duplicate45(Registers& r);
  void forceDuplicate46(Registers& r);
  void fileTime57(Registers& r);
  void createTemporary5A(Registers& r);
  void createNew5B(Registers& r);
  void handleCount67(Registers& r);
  void commit68(Registers& r);
  void extendedOpen6C(Registers& r);

  // --- Results ----------------------------------------------------------
  void succeed(Registers& r) { r.setCarry(false); }

  // --- Memory -----------------------------------------------------------
  // The ASCIIZ name at segment:offset, at most 127 bytes (DOS's longest path).
  std::string readName(std::uint16_t segment, std::uint16_t offset) const;
  void writeName(std::uint16_t segment, std::uint16_t offset, std::string_view name,
                 std::size_t limit);

  // --- Handles ----------------------------------------------------------
  std::uint32_t jftAddress(std::uint16_t psp) const;
  std::uint16_t jftSize(std::uint16_t psp) const;
  // The open file behind a handle of the current process; null when none.
  OpenFile* file(std::uint16_t handle);
  int fileIndex(std::uint16_t handle) const;
  // A new system-file-table entry and a handle for it in the current
  // process; the code of the failure otherwise (the entry is then freed).
  dos::Error installFile(const OpenFile& f, std::uint16_t& handle);
  int newFileSlot();
  void release(int index);
  void closeHandle(std::uint16_t handle);
  static std::uint16_t deviceInfo(const OpenFile& f);
  std::uint8_t driveOf(std::string_view dosName) const;

  // --- Services shared by groups -----------------------------------------
  dos::Error openFile(std::string_view name, std::uint8_t mode, std::uint16_t& handle);
  dos::Error createFile(std::string_view name, std::uint8_t attributes, bool mustBeNew,
                        std::uint16_t& handle);
  // Reads and writes through an open file into and out of the PC's memory.
  dos::Error readFile(OpenFile& f, std::uint32_t address, std::uint16_t count, std::uint16_t& done);
  dos::Error writeFile(OpenFile& f, std::uint32_t address, std::uint16_t count,
                       std::uint16_t& done);
  dos::Error ioctl(Registers& r);
  // 3Ch and 5Bh; 3Fh and 40h.
  void createService(Registers& r, bool mustBeNew);
  void transferService(Registers& r, bool write);

  // --- Console ------------------------------------------------------------
  // Ctrl+C seen: "^C" echoed and the break noted for the caller.
  bool breakSeen();
  void breakTaken();
  // A key as DOS gives it: an extended key first as 0, then its scan code.
  std::uint8_t readConsoleByte();
  // The ^C of a break, on the console.
  void writeText(std::string_view text);
  // DOS's console output over the teletype: a TAB becomes spaces up to the
  // next 8-column stop from the cursor's column. Returns the cells written.
  int consoleOut(std::uint8_t ch);
  // The buffered line input of 0Ah (echoed to standard output) and of
  // reading CON (echoed on the console): false after Ctrl+C.
  bool readLine(std::string& line, std::size_t maximum, bool echoToOutput);

  // --- Standard input and output (standard_io.cpp) --------------------------
  // The character functions read the current process's handle 0 and write
  // its handle 1: the console, or the file, stream or device there.
  bool inputIsConsole();
  bool outputIsConsole();
  // A byte of standard input; Ctrl+Z at the end of a file or stream.
  std::uint8_t readInput();
  // True when a byte of standard input can be read without waiting.
  bool inputReady();
  // 0Ah from a file or stream: the bytes to CR or LF (CR LF is one line
  // end); a lone Ctrl+Z at its end.
  void readInputLine(std::string& line, std::size_t maximum);
  // A byte to standard output: the character functions' output and echo.
  // On the console a TAB is spaces to the next stop, except for direct
  // console output (06h), which the teletype draws as it is. Returns the
  // cells the byte took there, what a backspace in a line takes back.
  int echo(std::uint8_t ch, bool direct = false);
  bool readByte(OpenFile& f, std::uint8_t& byte);
  bool byteReady(OpenFile& f);
  int writeByte(OpenFile& f, std::uint8_t byte, bool direct);
  // 3Fh and 40h on a standard stream.
  dos::Error readStream(OpenFile& f, std::uint32_t address, std::uint16_t count,
                        std::uint16_t& done);
  dos::Error writeStream(OpenFile& f, std::uint32_t address, std::uint16_t count,
                         std::uint16_t& done);
  // 01h and 08h: a key, or nothing after Ctrl+C.
  void consoleInput(Registers& r, bool echoed);
  dos::Error readConsole(std::uint32_t address, std::uint16_t count, std::uint16_t& done, bool raw);

  // --- Searches -----------------------------------------------------------
  // A search is kept under a serial number that the DTA or FCB remembers.
  std::uint32_t keepSearch(dos::FindData data);
  dos::FindData* search(std::uint32_t serial);
  // The next entry of a search that a DOS program can be shown; the error
  // when there is none.
  dos::Error nextShown(dos::FindData& data, bool first, std::string_view pattern,
                       std::uint8_t mask);
  // The DOS name a found entry is shown under; empty when it has none that
  // fits 8.3 (it is then skipped).
  static std::string shownName(const dos::FindData& data);
  struct FindRecord;
  // The end of 4Eh and 4Fh: the entry found into the DTA, or the error.
  void reportFound(Registers& r, FindRecord& record, dos::FindData* data, dos::Error e);

  // --- FCBs -----------------------------------------------------------------
  struct Fcb;
  Fcb fcbAt(std::uint16_t segment, std::uint16_t offset) const;
  std::uint8_t fcbOpen(const Fcb& fcb, bool create);
  std::uint8_t fcbClose(const Fcb& fcb);
  std::uint8_t fcbTransfer(const Fcb& fcb, bool write, std::uint32_t record, std::uint16_t count,
                           std::uint16_t& records);
  std::uint8_t fcbFind(const Fcb& fcb, bool first);
  std::uint8_t fcbErase(const Fcb& fcb);
  std::uint8_t fcbRename(const Fcb& fcb);
  // The FCB's current record (block and record in it) and its random record.
  std::uint32_t fcbRecord(const Fcb& fcb) const;
  void setFcbPosition(const Fcb& fcb, std::uint32_t record);
  std::uint32_t fcbRandom(const Fcb& fcb) const;
  void setFcbRandom(const Fcb& fcb, std::uint32_t value);
  // 14h and 15h; 21h and 22h; 27h and 28h.
  void sequentialTransfer(Registers& r, bool write);
  void randomTransfer(Registers& r, bool write);
  void randomBlockTransfer(Registers& r, bool write);

  dos::Dos& dos_;
  Memory& memory_;
  ConsoleDevice& console_;
  ProcessInfo& process_;
  StandardStreams* streams_;
  std::vector<OpenFile> files_;
  dos::Error lastError_ = dos::Error::kOk;
  bool breakRequested_ = false;
  std::uint8_t pendingScan_ = 0;  // the second byte of an extended key
  bool inputAfterCr_ = false;     // 0Ah from a file: an LF next ends no line
  std::string conInput_;          // a line read from CON not yet taken
  std::map<std::uint32_t, dos::FindData> searches_;
  std::deque<std::uint32_t> searchOrder_;
  std::uint32_t nextSearch_ = 1;
};

}  // namespace dospc
