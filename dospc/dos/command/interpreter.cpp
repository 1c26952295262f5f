// The command processor's turns, lines, batch files, pipes and programs.
#include "dospc/dos/command/interpreter.hpp"

#include <algorithm>

#include "dospc/dos/command/command_image.hpp"
#include "dospc/dos/loader.hpp"
#include "platform/host/cleanup.hpp"

namespace dospc::command {

namespace {

// The memory a batch file holds while it runs, as DOS's batch segment: a
// CALL that nests without end runs out of it as under DOS.
constexpr std::uint16_t kBatchParagraphs = 0x20;
// DOS's largest environment.
constexpr std::size_t kLargestEnvironment = 32 * 1024;
// A line longer than this in a file (a binary file named .BAT) is read on
// to its end, and only this much of it kept.
constexpr std::size_t kKeptOfLine = 1024;
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kCtrlZ = 0x1A;

std::string ExecErrorText(std::uint16_t code) {
  switch (code) {
    case 5:
      return "Access denied";
    case 8:
      return "Program too big to fit in memory";
    case 11:
      return "Error in EXE file";
    default:
      return "Bad command or file name";
  }
}

}  // namespace

Interpreter::Interpreter(const Machine& machine, std::uint16_t psp, std::string line)
    : m_(machine), memory_(machine.pc.memory()), psp_(psp) {
  environment_ =
      EnvironmentVariables(memory_, memory_.read16(Memory::linear(psp, psp::kEnvironment)));
  if (line.empty()) {
    // The tail: "/C line" runs the line; the rest of a tail is switches
    // this command processor takes as given.
    std::uint32_t tail = Memory::linear(psp, psp::kTail);
    std::string text;
    std::uint8_t length = std::min<std::uint8_t>(memory_.read8(tail), psp::kLongestTail);
    for (std::uint32_t i = 0; i < length; ++i)
      text += static_cast<char>(memory_.read8(tail + 1 + i));
    std::string upper = UpperAscii(text);
    std::size_t c = upper.find("/C");
    if (c != std::string::npos) {
      line = text.substr(c + 2);
    } else {
      // No line to run: a prompt, as an editor's "DOS shell" gets, until EXIT.
      interactive_ = true;
    }
  }
  if (!SkipBlanks(line).empty()) pending_.push_back(Line{std::string(SkipBlanks(line))});
}

Interpreter::~Interpreter() {
  cleanup();
}

void Interpreter::cleanup() {
  for (TempFile& temp : temps_) {
    // A leftover of a run that is over: nothing needs it any more.
    dos::BestEffort(m_.dos.erase(temp.name));
  }
  temps_.clear();
}

// --- Turns -----------------------------------------------------------------------

void Interpreter::turn(Registers& r) {
  turnRegisters_ = r;
  if (await_ == Await::kStart) {
    // The program keeps only its own block; children get the rest.
    await_ = Await::kNothing;
    r.ax = 0x4A00;
    r.es = psp_;
    r.bx = layout::kParagraphs;
    return;
  }
  if (await_ == Await::kChild) {
    await_ = Await::kNothing;
    childEnded(r);
  }
  if (pipeline_ && advancePipeline(r)) return;
  if (!clearScreen_ && !exitRequested_) {
    if (breakAsked()) {
      r.ax = 0x1900;
      return;
    }
    Line line;
    if (!nextLine(line)) {
      exitProcess(r);
      return;
    }
    if (line.echoed) put("\r\n" + prompt() + line.text + "\r\n");
    runLine(line.text, line.echoed);
    if (pipeline_ && advancePipeline(r)) return;
  }
  if (exitRequested_) {
    exitProcess(r);
    return;
  }
  if (clearScreen_) {
    // To the stub's INT 10h calls, without the far call's frame.
    clearScreen_ = false;
    std::uint8_t columns = memory_.read8(0x44A);
    std::uint8_t rows = static_cast<std::uint8_t>(memory_.read8(0x484) + 1);
    r.sp = static_cast<std::uint16_t>(r.sp + 6);
    r.cs = psp_;
    r.ip = layout::kClear;
    r.ax = 0x0600;
    r.bx = 0x0700;
    r.cx = 0;
    r.dx = static_cast<std::uint16_t>((rows - 1) << 8 | (columns - 1));
    return;
  }
  // Nothing for DOS to do: a call that changes nothing, and the CPU's turn.
  r.ax = 0x1900;
}

void Interpreter::exitProcess(Registers& r) {
  if (pipeline_) endPipeline();
  endBatches();
  cleanup();
  finished_ = true;
  r.ax = static_cast<std::uint16_t>(0x4C00 | errorLevel_);
}

void Interpreter::childEnded(Registers& r) {
  if (envSegment_ != 0) {
    // The child's environment was copied when it was loaded.
    dos::BestEffort(
        m_.processes.blocks().release(envSegment_));  // the block is the command processor's own
    envSegment_ = 0;
  }
  if (r.carry()) {
    complain(ExecErrorText(r.ax));
    endPipeline();
    return;
  }
  Registers code = r;
  code.ax = 0x4D00;
  m_.processes.int21(code);
  errorLevel_ = code.al();
  childBroken_ = code.ah() == static_cast<std::uint8_t>(Termination::kBreak);
  restoreStage();
  if (childBroken_) {
    childBroken_ = false;
    endPipeline();
    if ((!batches_.empty() || !pending_.empty()) && askTerminate()) endBatches();
  }
}

bool Interpreter::breakAsked() {
  bool seen = m_.console.takeBreak();
  if (seen) put("^C\r\n");
  seen = seen || broken_;
  broken_ = false;
  if (!seen || (batches_.empty() && pending_.empty())) return false;
  if (!askTerminate()) return false;
  endBatches();
  return true;
}

bool Interpreter::askTerminate() {
  write(2, "Terminate batch job (Y/N)? ");
  // Other keys are not taken; an input that ends or breaks again ends the job.
  for (int tries = 0; tries < 64; ++tries) {
    std::uint8_t key = readKey();
    broken_ = false;
    if (key == 'Y' || key == 'y' || key == kCtrlC || key == 0 || key == kCtrlZ) {
      write(2, key == 'y' ? "y\r\n" : "Y\r\n");
      return true;
    }
    if (key == 'N' || key == 'n') {
      write(2, std::string(1, static_cast<char>(key)) + "\r\n");
      return false;
    }
  }
  return true;
}

void Interpreter::endBatches() {
  for (Batch& batch : batches_) {
    if (batch.segment != 0)
      dos::BestEffort(m_.processes.blocks().release(
          batch.segment));  // the block is the command processor's own
  }
  batches_.clear();
  pending_.clear();
}

std::string Interpreter::prompt() const {
  std::string spec = variable("PROMPT");
  if (spec.empty()) spec = "$N$G";
  std::string out;
  LocalTime now = m_.dos.now();
  auto two = [](int v) {
    return std::string(1, static_cast<char>('0' + v / 10 % 10)) + static_cast<char>('0' + v % 10);
  };
  for (std::size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] != '$' || i + 1 >= spec.size()) {
      if (spec[i] != '$') out += spec[i];
      continue;
    }
    switch (std::toupper(static_cast<unsigned char>(spec[++i]))) {
      case 'P':
        out += m_.dos.currentDirectory();
        break;
      case 'N':
        out += static_cast<char>('A' + m_.dos.currentDrive());
        break;
      case 'G':
        out += '>';
        break;
      case 'L':
        out += '<';
        break;
      case 'B':
        out += '|';
        break;
      case 'Q':
        out += '=';
        break;
      case '$':
        out += '$';
        break;
      case '_':
        out += "\r\n";
        break;
      case 'E':
        out += '\x1b';
        break;
      case 'H':
        out += '\b';
        break;
      case 'V':
        out += "MS-DOS Version 5.00";
        break;
      case 'T':
        out += std::to_string(now.hour) + ":" + two(now.minute) + ":" + two(now.second) + "." +
               two(now.hundredths);
        break;
      case 'D':
        out += two(now.month) + "-" + two(now.day) + "-" + std::to_string(now.year);
        break;
      default:
        break;
    }
  }
  return out;
}

// --- Lines -------------------------------------------------------------------------

bool Interpreter::nextLine(Line& line) {
  if (!pending_.empty()) {
    line = pending_.front();
    pending_.pop_front();
    return true;
  }
  while (!batches_.empty()) {
    std::string raw;
    if (!readBatchLine(batches_.back(), raw)) {
      if (batches_.back().segment != 0) {
        dos::BestEffort(m_.processes.blocks().release(
            batches_.back().segment));  // the block is the command processor's own
      }
      batches_.pop_back();
      continue;
    }
    std::string_view start = SkipSeparators(raw);
    if (start.empty() || start.front() == ':') continue;  // labels are neither shown nor run
    line.text = ExpandBatchLine(raw, batches_.back().parameters,
                                [this](const std::string& name) { return variable(name); });
    std::string_view shown = SkipBlanks(line.text);
    line.echoed = echo_ && !shown.empty() && shown.front() != '@';
    line.forLine = false;
    return true;
  }
  return interactive_ && promptedLine(line);
}

bool Interpreter::promptedLine(Line& line) {
  line = Line{};
  put("\r\n" + prompt());
  Registers info;
  info.ax = 0x4400;
  info.bx = 0;
  info = kernelCall(info);
  if (!info.carry() && (info.dx & 0x81) == 0x81) {
    // Typed at the console; Ctrl+C gives up the line and prompts again.
    if (!readInputLine(line.text)) line.text.clear();
    broken_ = false;
    return true;
  }
  // Lines from a file or pipe, to its end.
  for (;;) {
    Registers r;
    r.ax = 0x3F00;
    r.bx = 0;
    r.cx = 1;
    r.dx = layout::kBuffer;
    r = kernelCall(r);
    if (r.carry() || r.ax == 0) return !line.text.empty();
    char c = static_cast<char>(memory_.read8(at(layout::kBuffer)));
    if (c == '\n' || static_cast<std::uint8_t>(c) == kCtrlZ) return true;
    if (c != '\r' && line.text.size() < kLongestLine) line.text += c;
  }
}

bool Interpreter::readBatchLine(Batch& batch, std::string& line) {
  line.clear();
  dos::Handle handle = -1;
  if (!dos::Ok(m_.dos.open(batch.file, dos::OpenMode::kRead, handle))) {
    complain("Batch file missing");
    return false;
  }
  std::uint32_t position = 0;
  bool ok = dos::Ok(m_.dos.seek(handle, static_cast<std::int32_t>(batch.position),
                                dos::SeekFrom::kStart, position));
  bool found = false, ended = !ok;
  std::uint32_t consumed = 0;
  char buffer[512];
  while (!found && !ended) {
    std::uint32_t done = 0;
    if (!dos::Ok(m_.dos.read(handle, buffer, sizeof buffer, done)) || done == 0) {
      ended = true;
      break;
    }
    for (std::uint32_t i = 0; i < done; ++i) {
      char c = buffer[i];
      if (static_cast<std::uint8_t>(c) == kCtrlZ) {
        ended = true;
        break;
      }
      ++consumed;
      if (c == '\n') {
        found = true;
        break;
      }
      if (line.size() < kKeptOfLine) line += c;
    }
  }
  // Only read: nothing is lost when the close fails.
  dos::BestEffort(m_.dos.close(handle));
  if (ended && !found) {
    // Past a Ctrl+Z nothing more is read.
    batch.position = ok ? 0x7FFFFFFF : batch.position;
    if (line.empty()) return false;
  } else {
    batch.position += consumed;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kLongestLine) line.resize(kLongestLine);
  return true;
}

void Interpreter::runLine(std::string_view text, bool shown) {
  text = SkipSeparators(text);
  if (!text.empty() && text.front() == '@') {
    text = SkipSeparators(text.substr(1));
    shown = false;
  }
  if (text.empty() || text.front() == ':') return;
  CommandWord word = SplitCommand(text);
  if (word.name == "REM") return;
  if (word.name == "IF") {
    ifCommand(word.rest, shown);
    return;
  }
  if (word.name == "FOR") {
    forCommand(word.rest, shown);
    return;
  }
  startPipeline(text);
}

void Interpreter::startPipeline(std::string_view text) {
  auto pipeline = std::make_unique<Pipeline>();
  if (!SplitPipeline(text, pipeline->stages)) {
    complain("Syntax error");
    return;
  }
  pipeline_ = std::move(pipeline);
}

bool Interpreter::advancePipeline(Registers& r) {
  while (pipeline_ && pipeline_->next < pipeline_->stages.size()) {
    const Stage stage = pipeline_->stages[pipeline_->next];
    bool last = ++pipeline_->next == pipeline_->stages.size();
    if (!redirectStage(stage, last, pipeline_->readFrom)) {
      endPipeline();
      return false;
    }
    if (runCommand(stage.command, r)) {
      await_ = Await::kChild;
      return true;
    }
    restoreStage();
    if (broken_) break;
  }
  endPipeline();
  return false;
}

bool Interpreter::redirectStage(const Stage& stage, bool last, std::string& writeTo) {
  Pipeline& p = *pipeline_;
  std::string readFrom = writeTo;  // what the stage before wrote
  p.reading = readFrom;
  writeTo.clear();
  p.saved0 = duplicate(0);
  p.saved1 = duplicate(1);
  std::string input = stage.redirect.input.empty() ? readFrom : stage.redirect.input;
  if (!input.empty()) {
    int handle = -1;
    if (openHandle(input, 0x00, handle) != 0) {
      complain("File not found");
      return false;
    }
    forceDuplicate(handle, 0);
    closeHandle(handle);
  }
  if (!last) {
    int handle = -1;
    std::string temp;
    if (createTemp(temp, handle) != 0) {
      complain("Intermediate file error during pipe");
      return false;
    }
    writeTo = temp;
    forceDuplicate(handle, 1);
    closeHandle(handle);
  }
  if (!stage.redirect.output.empty()) {
    int handle = -1;
    std::uint16_t code = 0;
    if (stage.redirect.append && openHandle(stage.redirect.output, 0x01, handle) == 0) {
      Registers seek;
      seek.ax = 0x4202;
      seek.bx = static_cast<std::uint16_t>(handle);
      seek = kernelCall(seek);
    } else {
      code = createHandle(stage.redirect.output, handle);
    }
    if (code != 0) {
      complain(code == static_cast<std::uint16_t>(dos::Error::kPathNotFound) ? "Path not found"
               : code == static_cast<std::uint16_t>(dos::Error::kAccessDenied)
                   ? "Access denied"
                   : "File creation error");
      return false;
    }
    forceDuplicate(handle, 1);
    closeHandle(handle);
  }
  return true;
}

void Interpreter::restoreStage() {
  if (!pipeline_) return;
  Pipeline& p = *pipeline_;
  for (auto [saved, standard] : {std::pair{&p.saved0, 0}, std::pair{&p.saved1, 1}}) {
    if (*saved < 0) continue;
    forceDuplicate(*saved, standard);
    closeHandle(*saved);
    *saved = -1;
  }
  if (!p.reading.empty()) removeTemp(p.reading);
  p.reading.clear();
}

void Interpreter::endPipeline() {
  if (!pipeline_) return;
  restoreStage();
  if (!pipeline_->readFrom.empty()) removeTemp(pipeline_->readFrom);
  pipeline_.reset();
}

bool Interpreter::runCommand(std::string_view text, Registers& r) {
  CommandWord word = SplitCommand(text);
  if (word.name.empty()) return false;
  bool call = false;
  if (word.name == "CALL") {
    call = true;
    word = SplitCommand(word.rest);
    if (word.name.empty()) return false;
  }
  if (word.name.size() == 2 && word.name[1] == ':' && SkipBlanks(word.rest).empty()) {
    changeDrive(word.name);
    return false;
  }
  if (internalCommand(word)) return false;
  std::string program;
  switch (findProgram(word.typed, program)) {
    case Kind::kNone:
      complain("Bad command or file name");
      return false;
    case Kind::kBat:
      startBatch(program, word.typed, word.rest, call);
      return false;
    case Kind::kCom:
    case Kind::kExe:
      setUpExec(program, word.rest, r);
      return true;
  }
  return false;
}

// --- Programs -----------------------------------------------------------------------

bool Interpreter::fileExists(const std::string& name) const {
  std::string full = m_.dos.fullPath(name);
  if (full.empty()) return false;
  if (IsComspec(full)) return true;
  std::uint8_t attributes = 0;
  return dos::Ok(m_.dos.getAttributes(full, attributes)) &&
         (attributes & (dos::attr::kDirectory | dos::attr::kVolume)) == 0;
}

Interpreter::Kind Interpreter::findProgram(const std::string& word, std::string& fullName) const {
  if (word.find_first_of("*?") != std::string::npos || word.size() > kLongestLine) {
    return Kind::kNone;
  }
  std::size_t slash = word.find_last_of("\\:");
  std::string base = slash == std::string::npos ? word : word.substr(slash + 1);
  std::string directory = slash == std::string::npos ? "" : word.substr(0, slash + 1);
  if (base.empty()) return Kind::kNone;
  std::vector<std::string> extensions = {".COM", ".EXE", ".BAT"};
  if (std::size_t dot = base.find('.'); dot != std::string::npos) {
    std::string extension = UpperAscii(base.substr(dot));
    if (extension != ".COM" && extension != ".EXE" && extension != ".BAT") return Kind::kNone;
    extensions = {""};
  }
  std::vector<std::string> directories = {directory};
  if (slash == std::string::npos) {
    std::string path = variable("PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find(';', start);
      std::string entry = path.substr(start, end == std::string::npos ? end : end - start);
      if (!entry.empty()) {
        if (entry.back() != '\\' && entry.back() != ':') entry += '\\';
        directories.push_back(entry);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  for (const std::string& dir : directories) {
    for (const std::string& extension : extensions) {
      std::string candidate = dir + base + extension;
      if (!fileExists(candidate)) continue;
      fullName = m_.dos.fullPath(candidate);
      std::string upper = UpperAscii(fullName);
      if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".BAT") == 0) return Kind::kBat;
      if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0) return Kind::kExe;
      return Kind::kCom;
    }
  }
  // The PC's own command processor is found by its name wherever PATH points.
  std::string upper = UpperAscii(base);
  if (slash == std::string::npos && (upper == "COMMAND" || upper == "COMMAND.COM")) {
    fullName = std::string(kComspec);
    return Kind::kCom;
  }
  return Kind::kNone;
}

void Interpreter::setUpExec(const std::string& program, std::string_view tail, Registers& r) {
  std::string name = program.substr(0, 127);
  memory_.writeBlock(at(layout::kName), name.c_str(), static_cast<std::uint32_t>(name.size() + 1));
  std::string text(tail.substr(0, psp::kLongestTail));
  memory_.write8(at(layout::kTail), static_cast<std::uint8_t>(text.size()));
  memory_.writeBlock(at(layout::kTail + 1), text.data(), static_cast<std::uint32_t>(text.size()));
  memory_.write8(at(static_cast<std::uint16_t>(layout::kTail + 1 + text.size())), '\r');
  // The first two words as FCBs, as DOS's command processor parses them.
  for (std::uint16_t fcb : {layout::kFcb1, layout::kFcb2}) {
    for (std::uint16_t i = 0; i < 0x25; ++i) memory_.write8(at(fcb + i), 0);
  }
  Registers parse;
  parse.ds = parse.es = psp_;
  parse.si = layout::kTail + 1;
  for (std::uint16_t fcb : {layout::kFcb1, layout::kFcb2}) {
    parse.di = fcb;
    parse.ax = 0x2901;
    parse = kernelCall(parse);
  }
  // The child's environment: the command processor's variables as SET left them.
  std::vector<std::uint8_t> block = EnvironmentBlock(environment_, "");
  std::uint16_t segment = 0, largest = 0;
  auto paragraphs = static_cast<std::uint16_t>((block.size() + 15) / 16);
  if (!block.empty() &&
      dos::Ok(m_.processes.blocks().allocate(paragraphs, psp_, segment, largest))) {
    memory_.writeBlock(Memory::linear(segment, 0), block.data(),
                       static_cast<std::uint32_t>(block.size()));
    envSegment_ = segment;
  }
  std::uint32_t parameters = at(layout::kParameters);
  memory_.write16(parameters, envSegment_);
  memory_.write16(parameters + 2, layout::kTail);
  memory_.write16(parameters + 4, psp_);
  memory_.write16(parameters + 6, layout::kFcb1);
  memory_.write16(parameters + 8, psp_);
  memory_.write16(parameters + 10, layout::kFcb2);
  memory_.write16(parameters + 12, psp_);
  r.ax = 0x4B00;
  r.ds = psp_;
  r.dx = layout::kName;
  r.es = psp_;
  r.bx = layout::kParameters;
}

bool Interpreter::startBatch(const std::string& file, const std::string& typed,
                             std::string_view tail, bool call) {
  Batch batch;
  batch.file = file;
  batch.parameters.push_back(typed);
  std::string word;
  for (char c : tail) {
    if (IsSeparator(c)) {
      if (!word.empty()) batch.parameters.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) batch.parameters.push_back(word);
  if (!call && !batches_.empty()) {
    // A batch file started from another without CALL takes its place.
    batch.segment = batches_.back().segment;
    batches_.back() = batch;
    return true;
  }
  std::uint16_t largest = 0;
  if (!dos::Ok(m_.processes.blocks().allocate(kBatchParagraphs, psp_, batch.segment, largest))) {
    complain("Insufficient memory");
    endBatches();
    return false;
  }
  batches_.push_back(batch);
  return true;
}

// --- Variables ------------------------------------------------------------------------

std::string Interpreter::variable(const std::string& name) const {
  std::string prefix = UpperAscii(name) + "=";
  for (const std::string& v : environment_) {
    if (v.compare(0, prefix.size(), prefix) == 0) return v.substr(prefix.size());
  }
  return {};
}

void Interpreter::setVariable(const std::string& name, const std::string& value) {
  std::string upper = UpperAscii(name);
  std::string prefix = upper + "=";
  std::vector<std::string> next;
  std::size_t size = 0;
  for (const std::string& v : environment_) {
    if (v.compare(0, prefix.size(), prefix) == 0) continue;
    next.push_back(v);
    size += v.size() + 1;
  }
  if (!value.empty()) {
    if (size + prefix.size() + value.size() + 1 >= kLargestEnvironment) {
      complain("Out of environment space");
      return;
    }
    next.push_back(prefix + value);
  }
  environment_ = std::move(next);
}

// --- DOS calls ---------------------------------------------------------------------------

std::uint32_t Interpreter::at(std::uint16_t offset) const {
  return Memory::linear(psp_, offset);
}

Registers Interpreter::kernelCall(Registers r) {
  r.ds = r.ds == 0 ? psp_ : r.ds;
  m_.processes.kernel().call(r);
  // Ctrl+C met on the way: the call was not made; the command ends.
  if (m_.processes.kernel().takeBreakRequest()) broken_ = true;
  return r;
}

void Interpreter::putName(std::string_view name) {
  std::string text(name.substr(0, 127));
  memory_.writeBlock(at(layout::kBuffer), text.c_str(),
                     static_cast<std::uint32_t>(text.size() + 1));
}

int Interpreter::duplicate(int handle) {
  Registers r;
  r.ax = 0x4500;
  r.bx = static_cast<std::uint16_t>(handle);
  r = kernelCall(r);
  return r.carry() ? -1 : r.ax;
}

bool Interpreter::forceDuplicate(int from, int to) {
  Registers r;
  r.ax = 0x4600;
  r.bx = static_cast<std::uint16_t>(from);
  r.cx = static_cast<std::uint16_t>(to);
  return !kernelCall(r).carry();
}

void Interpreter::closeHandle(int handle) {
  Registers r;
  r.ax = 0x3E00;
  r.bx = static_cast<std::uint16_t>(handle);
  (void)kernelCall(r);
}

std::uint16_t Interpreter::handleCall(std::uint16_t ax, std::uint16_t cx, int& handle) {
  Registers r;
  r.ax = ax;
  r.cx = cx;
  r.dx = layout::kBuffer;
  r = kernelCall(r);
  if (r.carry()) return r.ax;
  handle = r.ax;
  return 0;
}

std::uint16_t Interpreter::openHandle(const std::string& name, std::uint8_t mode, int& handle) {
  putName(name);
  return handleCall(static_cast<std::uint16_t>(0x3D00 | mode), 0, handle);
}

std::uint16_t Interpreter::createHandle(const std::string& name, int& handle) {
  putName(name);
  return handleCall(0x3C00, 0, handle);
}

std::uint16_t Interpreter::createTemp(std::string& name, int& handle) {
  // In TEMP when it names a directory, else in the current one, as DOS puts them.
  std::string directory = variable("TEMP");
  std::uint8_t attributes = 0;
  if (directory.empty() || !dos::Ok(m_.dos.getAttributes(directory, attributes)) ||
      (attributes & dos::attr::kDirectory) == 0) {
    directory = m_.dos.currentDirectory();
  }
  if (directory.back() != '\\') directory += '\\';
  putName(directory);
  if (std::uint16_t error = handleCall(0x5A00, 0, handle)) return error;
  name.clear();
  for (std::uint16_t i = 0; i < 128; ++i) {
    char c = static_cast<char>(memory_.read8(at(static_cast<std::uint16_t>(layout::kBuffer + i))));
    if (c == '\0') break;
    name += c;
  }
  TempFile temp;
  temp.name = m_.dos.fullPath(name);
  if (std::optional<std::string> host = m_.dos.hostPath(temp.name)) {
    temp.guard = std::make_unique<cleanup::RemoveOnSignal>(*host);
  }
  temps_.push_back(std::move(temp));
  return 0;
}

void Interpreter::removeTemp(const std::string& name) {
  std::string full = m_.dos.fullPath(name);
  // The pipe's file has been read: if it cannot go, it is a leftover only.
  dos::BestEffort(m_.dos.erase(full));
  temps_.erase(std::remove_if(temps_.begin(), temps_.end(),
                              [&](const TempFile& t) { return t.name == full; }),
               temps_.end());
}

void Interpreter::write(int handle, std::string_view text) {
  while (!text.empty() && !broken_) {
    auto count =
        static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), layout::kBufferSize));
    memory_.writeBlock(at(layout::kBuffer), text.data(), count);
    Registers r;
    r.ax = 0x4000;
    r.bx = static_cast<std::uint16_t>(handle);
    r.cx = count;
    r.dx = layout::kBuffer;
    r = kernelCall(r);
    if (r.carry() || r.ax == 0) break;
    text.remove_prefix(std::min<std::size_t>(r.ax, text.size()));
  }
}

std::uint8_t Interpreter::readKey() {
  Registers r;
  r.ax = 0x0800;
  r = kernelCall(r);
  if (broken_) return kCtrlC;
  return r.al();
}

bool Interpreter::readInputLine(std::string& line) {
  std::uint32_t buffer = at(layout::kBuffer);
  memory_.write8(buffer, 128);
  memory_.write8(buffer + 1, 0);
  Registers r;
  r.ax = 0x0A00;
  r.dx = layout::kBuffer;
  r = kernelCall(r);
  if (broken_) return false;
  line.clear();
  std::uint8_t count = memory_.read8(buffer + 1);
  for (std::uint32_t i = 0; i < count; ++i)
    line += static_cast<char>(memory_.read8(buffer + 2 + i));
  put("\n");
  return true;
}

bool Interpreter::outputIsConsole() {
  Registers r;
  r.ax = 0x4400;
  r.bx = 1;
  r = kernelCall(r);
  return !r.carry() && (r.dx & 0x82) == 0x82;
}

}  // namespace dospc::command
