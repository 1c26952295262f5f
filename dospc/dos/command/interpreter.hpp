// The PC's command processor: runs command lines and batch files as DOS's
// COMMAND.COM does, as a DOS process of its own. Its program is the small
// stub of command_image; each turn of the stub comes here, and the turn
// either does the work of an internal command and gives the CPU back, or
// sets up the one DOS call that the stub then makes (EXEC of a program,
// the end of the process). So every program runs as a real child of the
// command processor, inherits its handles (the redirections) and returns
// its code to it, and the PC's time slices go on while batch files run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dospc/cpu/cpu_state.hpp"
#include "dospc/cpu/pc.hpp"
#include "dospc/dos/command/line_parse.hpp"
#include "dospc/dos/processes.hpp"
#include "platform/dos/dos.hpp"

namespace cleanup {
class RemoveOnSignal;
}

namespace dospc::command {

// The answer to a drive letter that names no drive (X:, VOL, CD, DIR, COPY).
inline constexpr std::string_view kNoSuchDrive = "Invalid drive specified";

// What the command processor runs on.
struct Machine {
  Pc& pc;
  DosProcesses& processes;
  dos::Dos& dos;
  ConsoleDevice& console;
};

class Interpreter {
 public:
  // The process at `psp` runs the command processor's program; `line` is
  // what follows /C (empty: it runs what its PSP's tail says after /C).
  Interpreter(const Machine& machine, std::uint16_t psp, std::string line);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // One turn of the stub: r holds the registers after its last DOS call and
  // leaves with those of the next one.
  void turn(Registers& r);
  bool finished() const { return finished_; }
  // Removes the temporary files of a pipe that a run left when it ended
  // without the command processor's help (Ctrl+\, a fault).
  void cleanup();

 private:
  struct Batch {
    std::string file;                     // full DOS name
    std::vector<std::string> parameters;  // %0, %1, ...
    std::uint32_t position = 0;           // where the next line starts
    std::uint16_t segment = 0;            // DOS memory the batch holds, as DOS's batch segment
  };
  struct Line {
    std::string text;
    bool echoed = false;  // shown with the prompt before it runs (ECHO ON in a batch)
    bool forLine = false;
  };
  struct TempFile {
    std::string name;
    std::unique_ptr<cleanup::RemoveOnSignal> guard;
  };
  struct Pipeline {
    std::vector<Stage> stages;
    std::size_t next = 0;
    std::string readFrom;  // the temporary file the next stage reads
    std::string reading;   // the one the running stage reads, removed after it
    int saved0 = -1, saved1 = -1;
  };
  enum class Await : std::uint8_t { kStart, kNothing, kChild };
  enum class Kind : std::uint8_t { kNone, kCom, kExe, kBat };

  // --- Lines --------------------------------------------------------------
  bool nextLine(Line& line);
  bool readBatchLine(Batch& batch, std::string& line);
  // The prompt, and a line typed at it (or read from standard input); false
  // at the end of the input.
  bool promptedLine(Line& line);
  // Runs a line; `shown`: it was shown with the prompt (the commands a FOR
  // makes of it are shown too).
  void runLine(std::string_view text, bool shown);
  void startPipeline(std::string_view text);
  // Runs the stages from the next one on until one is a program: true when
  // r is then set up for its EXEC.
  bool advancePipeline(Registers& r);
  bool redirectStage(const Stage& stage, bool last, std::string& writeTo);
  void restoreStage();
  void endPipeline();
  // Runs one command of a stage; true when r is set up for an EXEC.
  bool runCommand(std::string_view text, Registers& r);
  void childEnded(Registers& r);
  bool breakAsked();
  bool askTerminate();
  void endBatches();
  void exitProcess(Registers& r);
  std::string prompt() const;

  // --- Programs -----------------------------------------------------------
  Kind findProgram(const std::string& word, std::string& fullName) const;
  bool fileExists(const std::string& name) const;
  void setUpExec(const std::string& program, std::string_view tail, Registers& r);
  bool startBatch(const std::string& file, const std::string& typed, std::string_view tail,
                  bool call);

  // --- Internal commands (internal_commands.cpp, file_commands.cpp) -------
  using Command = void (Interpreter::*)(std::string_view);
  static const std::map<std::string, Command>& Commands();
  bool internalCommand(const CommandWord& word);
  void remCommand(std::string_view rest);
  void echoCommand(std::string_view rest);
  void setCommand(std::string_view rest);
  void shiftCommand(std::string_view rest);
  void gotoCommand(std::string_view rest);
  void ifCommand(std::string_view rest, bool shown);
  void forCommand(std::string_view rest, bool shown);
  void pauseCommand(std::string_view rest);
  void exitCommand(std::string_view rest);
  void cdCommand(std::string_view rest);
  void mdCommand(std::string_view rest);
  void rdCommand(std::string_view rest);
  void delCommand(std::string_view rest);
  void renCommand(std::string_view rest);
  void copyCommand(std::string_view rest);
  void typeCommand(std::string_view rest);
  void dirCommand(std::string_view rest);
  void clsCommand(std::string_view rest);
  void verCommand(std::string_view rest);
  void volCommand(std::string_view rest);
  void pathCommand(std::string_view rest);
  void promptCommand(std::string_view rest);
  void dateCommand(std::string_view rest);
  void timeCommand(std::string_view rest);
  void breakCommand(std::string_view rest);
  void verifyCommand(std::string_view rest);
  bool changeDrive(const std::string& word);
  // DIR's listing of one directory; false when it showed no entry.
  struct DirOptions;
  struct DirTotals;
  void listDirectory(const std::string& pattern, const DirOptions& options, DirTotals& totals);
  void dirLine(const std::string& line, const DirOptions& options, DirTotals& totals);
  // Writes the sources (each read to its Ctrl+Z when ascii) into target,
  // after target's own bytes when append.
  bool copyJoined(const std::vector<std::string>& sources, const std::vector<bool>& ascii,
                  const std::string& target, bool targetAscii, bool append);
  std::string readStandardInput();

  // --- Variables ----------------------------------------------------------
  std::string variable(const std::string& name) const;
  void setVariable(const std::string& name, const std::string& value);

  // --- DOS calls on the command processor's own handles --------------------
  std::uint32_t at(std::uint16_t offset) const;
  Registers kernelCall(Registers r);
  void putName(std::string_view name);
  int duplicate(int handle);
  bool forceDuplicate(int from, int to);
  void closeHandle(int handle);
  // A DOS call on the name in the buffer that gives a handle: 0 and the
  // handle, or DOS's error code.
  std::uint16_t handleCall(std::uint16_t ax, std::uint16_t cx, int& handle);
  std::uint16_t openHandle(const std::string& name, std::uint8_t mode, int& handle);
  std::uint16_t createHandle(const std::string& name, int& handle);
  std::uint16_t createTemp(std::string& name, int& handle);
  void removeTemp(const std::string& name);
  void write(int handle, std::string_view text);
  void put(std::string_view text) { write(1, text); }
  void say(std::string_view line) { write(1, std::string(line) + "\r\n"); }
  void complain(std::string_view line) { write(2, std::string(line) + "\r\n"); }
  // A key from standard input (DOS's 08h), or 0 after the end of input.
  std::uint8_t readKey();
  bool readInputLine(std::string& line);
  bool outputIsConsole();

  Machine m_;
  Memory& memory_;
  std::uint16_t psp_;
  std::vector<std::string> environment_;
  std::deque<Line> pending_;
  std::vector<Batch> batches_;
  std::unique_ptr<Pipeline> pipeline_;
  std::vector<TempFile> temps_;
  Await await_ = Await::kStart;
  std::uint16_t envSegment_ = 0;  // the environment block given to the running child
  Registers turnRegisters_;       // the stub's, for DOS calls that note the caller's stack
  bool echo_ = true;
  bool verify_ = false;
  bool finished_ = false;
  bool interactive_ = false;  // no /C: lines come from the prompt
  bool exitRequested_ = false;
  bool broken_ = false;       // Ctrl+C met while the command processor wrote
  bool childBroken_ = false;  // the last program ended by Ctrl+C
  bool clearScreen_ = false;  // CLS asked for the BIOS's scroll
  std::uint8_t errorLevel_ = 0;
};

}  // namespace dospc::command
