// The command processor's own commands, but for those on files
// (file_commands.cpp): batch control, the environment, directories and drives,
// the screen, the version, date and time.
#include <cstdio>

#include "dospc/dos/command/interpreter.hpp"

namespace dospc::command {

namespace {

std::string Trimmed(std::string_view text) {
  text = SkipSeparators(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// "mm-dd-yy" (or with "/" or "."), the year also in four digits.
bool ValidDate(std::string_view text) {
  int month = 0, day = 0, year = 0;
  char a = 0, b = 0;
  std::string s(text);
  if (std::sscanf(s.c_str(), "%d%c%d%c%d", &month, &a, &day, &b, &year) != 5) return false;
  auto separator = [](char c) { return c == '-' || c == '/' || c == '.'; };
  if (!separator(a) || !separator(b)) return false;
  if (year >= 80 && year <= 99) year += 1900;
  if (year >= 0 && year < 80) year += 2000;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
         day <= kDays[month - 1];
}

// "h[:mm[:ss[.hh]]]" with an optional a or p.
bool ValidTime(std::string_view text) {
  int values[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  int part = 0;
  bool digits = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      values[part] = values[part] * 10 + (c - '0');
      digits = true;
      if (values[part] > 99) return false;
    } else if ((c == ':' || c == '.') && digits && part < 3) {
      ++part;
      digits = false;
    } else {
      break;
    }
  }
  std::string rest = UpperAscii(SkipBlanks(text.substr(i)));
  bool meridian = rest == "A" || rest == "P" || rest == "AM" || rest == "PM";
  if (!rest.empty() && !meridian) return false;
  return values[0] <= (meridian ? 12 : 23) && values[1] <= 59 && values[2] <= 59;
}

}  // namespace

const std::map<std::string, Interpreter::Command>& Interpreter::Commands() {
  static const std::map<std::string, Command> commands = {
      {"ECHO", &Interpreter::echoCommand},   {"SET", &Interpreter::setCommand},
      {"SHIFT", &Interpreter::shiftCommand}, {"GOTO", &Interpreter::gotoCommand},
      {"PAUSE", &Interpreter::pauseCommand}, {"EXIT", &Interpreter::exitCommand},
      {"CD", &Interpreter::cdCommand},       {"CHDIR", &Interpreter::cdCommand},
      {"MD", &Interpreter::mdCommand},       {"MKDIR", &Interpreter::mdCommand},
      {"RD", &Interpreter::rdCommand},       {"RMDIR", &Interpreter::rdCommand},
      {"DEL", &Interpreter::delCommand},     {"ERASE", &Interpreter::delCommand},
      {"REN", &Interpreter::renCommand},     {"RENAME", &Interpreter::renCommand},
      {"COPY", &Interpreter::copyCommand},   {"TYPE", &Interpreter::typeCommand},
      {"DIR", &Interpreter::dirCommand},     {"CLS", &Interpreter::clsCommand},
      {"VER", &Interpreter::verCommand},     {"VOL", &Interpreter::volCommand},
      {"PATH", &Interpreter::pathCommand},   {"PROMPT", &Interpreter::promptCommand},
      {"DATE", &Interpreter::dateCommand},   {"TIME", &Interpreter::timeCommand},
      {"BREAK", &Interpreter::breakCommand}, {"VERIFY", &Interpreter::verifyCommand},
      {"REM", &Interpreter::remCommand},
  };
  return commands;
}

bool Interpreter::internalCommand(const CommandWord& word) {
  const auto& commands = Commands();
  if (auto found = commands.find(word.name); found != commands.end()) {
    (this->*found->second)(word.rest);
    return true;
  }
  // "CD..", "CD\DOS", "ECHO.": the command's name ends where a path begins.
  std::size_t end = word.name.find_first_of(".\\");
  if (end == std::string::npos || end == 0) return false;
  auto found = commands.find(word.name.substr(0, end));
  if (found == commands.end()) return false;
  (this->*found->second)(word.typed.substr(end) + word.rest);
  return true;
}

void Interpreter::remCommand(std::string_view) {}

void Interpreter::echoCommand(std::string_view rest) {
  if (!rest.empty() && rest.front() == '.') {
    say(rest.substr(1));
    return;
  }
  std::string word = UpperAscii(Trimmed(rest));
  if (word.empty()) {
    say(echo_ ? "ECHO is on" : "ECHO is off");
  } else if (word == "ON" || word == "OFF") {
    echo_ = word == "ON";
  } else {
    say(rest.substr(1));
  }
}

void Interpreter::setCommand(std::string_view rest) {
  std::string text = Trimmed(rest);
  if (text.empty()) {
    for (const std::string& v : environment_) say(v);
    return;
  }
  std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    complain("Syntax error");
    return;
  }
  setVariable(text.substr(0, equals), text.substr(equals + 1));
}

void Interpreter::shiftCommand(std::string_view) {
  if (!batches_.empty() && !batches_.back().parameters.empty()) {
    batches_.back().parameters.erase(batches_.back().parameters.begin());
  }
}

void Interpreter::gotoCommand(std::string_view rest) {
  if (batches_.empty()) return;
  std::string_view text = SkipSeparators(rest);
  if (!text.empty() && text.front() == ':') text.remove_prefix(1);
  std::string label = UpperAscii(SplitCommand(text).typed).substr(0, 8);
  Batch scan = batches_.back();
  scan.position = 0;
  std::string line;
  bool failed = false;
  while (readBatchLine(scan, line)) {
    std::string_view start = SkipSeparators(line);
    if (start.empty() || start.front() != ':') continue;
    std::string_view name = SkipSeparators(start.substr(1));
    if (UpperAscii(SplitCommand(name).typed).substr(0, 8) == label) {
      batches_.back().position = scan.position;
      return;
    }
    (void)failed;
  }
  complain("Label not found");
  if (batches_.back().segment != 0)
    dos::BestEffort(m_.processes.blocks().release(
        batches_.back().segment));  // the block is the command processor's own
  batches_.pop_back();
}

void Interpreter::ifCommand(std::string_view rest, bool shown) {
  std::string condition(SkipSeparators(rest));
  CommandWord word = SplitCommand(condition);
  bool negate = false;
  if (word.name == "NOT") {
    negate = true;
    condition = std::string(SkipSeparators(word.rest));
    word = SplitCommand(condition);
  }
  std::string_view text = condition;
  bool result = false;
  std::string_view command;
  std::string commandText;
  if (word.name == "ERRORLEVEL") {
    CommandWord number = SplitCommand(word.rest);
    if (number.name.empty() || number.name.find_first_not_of("0123456789") != std::string::npos) {
      complain("Syntax error");
      return;
    }
    result = errorLevel_ >= std::stoul(number.name.substr(0, 5));
    commandText = number.rest;
  } else if (word.name == "EXIST") {
    CommandWord name = SplitCommand(word.rest);
    if (name.typed.empty()) {
      complain("Syntax error");
      return;
    }
    dos::FindData data;
    result = dos::Ok(m_.dos.findFirst(name.typed, 0, data));
    std::string upper = UpperAscii(name.typed);
    if (!result && upper.size() >= 3 && upper.compare(upper.size() - 3, 3, "NUL") == 0) {
      // "IF EXIST DIR\NUL": the device is in every directory there is.
      std::string directory = upper.substr(0, upper.size() - 3);
      std::uint8_t attributes = 0;
      result =
          directory.empty() || directory.back() == ':' ||
          (directory.back() == '\\' &&
           (directory.size() == 1 || directory[directory.size() - 2] == ':' ||
            (dos::Ok(m_.dos.getAttributes(directory.substr(0, directory.size() - 1), attributes)) &&
             (attributes & dos::attr::kDirectory) != 0)));
    }
    commandText = name.rest;
  } else {
    std::size_t equals = text.find("==");
    if (equals == std::string_view::npos) {
      complain("Syntax error");
      return;
    }
    std::string left = Trimmed(text.substr(0, equals));
    std::string_view after = text.substr(equals + 2);
    std::size_t end = 0;
    while (end < after.size() && !IsBlank(after[end])) ++end;
    result = left == after.substr(0, end);
    commandText = std::string(after.substr(end));
  }
  command = SkipSeparators(commandText);
  if (command.empty()) {
    complain("Syntax error");
    return;
  }
  if (result != negate) runLine(command, shown);
}

void Interpreter::forCommand(std::string_view rest, bool shown) {
  std::string_view text = SkipBlanks(rest);
  if (text.size() < 2 || text.front() != '%') {
    complain("Syntax error");
    return;
  }
  std::string name(text.substr(0, 2));
  CommandWord in = SplitCommand(text.substr(2));
  std::string_view set = SkipBlanks(in.rest);
  std::size_t close = set.find(')');
  if (in.name != "IN" || set.empty() || set.front() != '(' || close == std::string_view::npos) {
    complain("Syntax error");
    return;
  }
  CommandWord doWord = SplitCommand(set.substr(close + 1));
  std::string_view command = SkipBlanks(doWord.rest);
  if (doWord.name != "DO" || command.empty()) {
    complain("Syntax error");
    return;
  }
  if (SplitCommand(command).name == "FOR") {
    complain("FOR cannot be nested");
    return;
  }
  std::vector<std::string> values;
  std::string item;
  std::string setText(set.substr(1, close - 1));
  setText += ' ';
  for (char c : setText) {
    if (!IsSeparator(c)) {
      item += c;
      continue;
    }
    if (item.empty()) continue;
    if (item.find_first_of("*?") == std::string::npos) {
      values.push_back(item);
    } else {
      // Each file the pattern finds, named with the pattern's own path.
      std::size_t slash = item.find_last_of("\\:");
      std::string prefix = slash == std::string::npos ? "" : item.substr(0, slash + 1);
      dos::FindData data;
      for (dos::Error e = m_.dos.findFirst(item, 0, data); dos::Ok(e); e = m_.dos.findNext(data)) {
        values.push_back(prefix + data.name);
      }
    }
    item.clear();
  }
  std::vector<Line> lines;
  for (const std::string& value : values) {
    std::string line;
    for (std::size_t i = 0; i < command.size(); ++i) {
      if (command.compare(i, name.size(), name) == 0) {
        line += value;
        i += name.size() - 1;
      } else {
        line += command[i];
      }
    }
    lines.push_back(Line{line, shown && echo_ && !batches_.empty(), true});
  }
  pending_.insert(pending_.begin(), lines.begin(), lines.end());
}

void Interpreter::pauseCommand(std::string_view) {
  put("Press any key to continue . . .");
  (void)readKey();
  put("\r\n");
}

void Interpreter::exitCommand(std::string_view) {
  exitRequested_ = true;
}

bool Interpreter::changeDrive(const std::string& word) {
  auto drive = static_cast<std::uint8_t>(word[0] - 'A');
  if (word[0] < 'A' || word[0] > 'Z' || !m_.dos.driveValid(drive) ||
      !m_.dos.setCurrentDrive(drive)) {
    complain(kNoSuchDrive);
    return false;
  }
  return true;
}

void Interpreter::cdCommand(std::string_view rest) {
  std::string path = Trimmed(rest);
  if (path.empty()) {
    say(m_.dos.currentDirectory());
    return;
  }
  std::string upper = UpperAscii(path);
  if (upper.size() == 2 && upper[1] == ':') {
    std::optional<std::string> current =
        m_.dos.currentDirectory(static_cast<std::uint8_t>(upper[0] - 'A'));
    if (upper[0] < 'A' || upper[0] > 'Z' || !current) {
      complain(kNoSuchDrive);
      return;
    }
    say(*current);
    return;
  }
  // CD on another drive changes that drive's directory, not the current drive.
  std::uint8_t drive = m_.dos.currentDrive();
  bool ok = dos::Ok(m_.dos.changeDirectory(path));
  if (m_.dos.currentDrive() != drive) (void)m_.dos.setCurrentDrive(drive);
  if (!ok) complain("Invalid directory");
}

void Interpreter::mdCommand(std::string_view rest) {
  std::string path = Trimmed(rest);
  if (path.empty()) {
    complain("Required parameter missing");
  } else if (!dos::Ok(m_.dos.makeDirectory(path))) {
    complain("Unable to create directory");
  }
}

void Interpreter::rdCommand(std::string_view rest) {
  std::string path = Trimmed(rest);
  if (path.empty()) {
    complain("Required parameter missing");
  } else if (!dos::Ok(m_.dos.removeDirectory(path))) {
    complain("Invalid path, not directory,\r\nor directory not empty");
  }
}

void Interpreter::clsCommand(std::string_view) {
  if (outputIsConsole()) {
    clearScreen_ = true;
  } else {
    put("\x1b[2J");
  }
}

void Interpreter::verCommand(std::string_view) {
  put("\r\nMS-DOS Version 5.00\r\n\r\n");
}

void Interpreter::volCommand(std::string_view rest) {
  std::string word = UpperAscii(Trimmed(rest));
  char drive = static_cast<char>('A' + m_.dos.currentDrive());
  if (!word.empty()) {
    if (word.size() != 2 || word[1] != ':' || word[0] < 'A' || word[0] > 'Z' ||
        !m_.dos.driveValid(static_cast<std::uint8_t>(word[0] - 'A'))) {
      complain(kNoSuchDrive);
      return;
    }
    drive = word[0];
  }
  put(std::string("\r\n Volume in drive ") + drive + " has no label\r\n");
}

void Interpreter::pathCommand(std::string_view rest) {
  std::string text(SkipBlanks(rest));
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  if (text.size() > 1 && (text.front() == '=' || text.front() == ',')) text.erase(0, 1);
  if (text.empty()) {
    std::string path = variable("PATH");
    say(path.empty() ? "No Path" : "PATH=" + path);
  } else if (text == ";") {
    setVariable("PATH", "");
  } else {
    setVariable("PATH", UpperAscii(text));
  }
}

void Interpreter::promptCommand(std::string_view rest) {
  setVariable("PROMPT", Trimmed(rest));
}

void Interpreter::dateCommand(std::string_view rest) {
  std::string given = Trimmed(rest);
  if (given.empty()) {
    LocalTime now = m_.dos.now();
    char text[40];
    std::snprintf(text, sizeof text, "Current date is %s %02d-%02d-%04d",
                  kWeekdays[now.weekday % 7], now.month % 100, now.day % 100, now.year % 10000);
    say(text);
  }
  // Taken and checked; the host's clock stays as it is.
  for (int tries = 0; tries < 16; ++tries) {
    if (given.empty()) {
      put("Enter new date (mm-dd-yy): ");
      if (!readInputLine(given) || Trimmed(given).empty()) return;
    }
    if (ValidDate(Trimmed(given))) return;
    say("Invalid date");
    given.clear();
  }
}

void Interpreter::timeCommand(std::string_view rest) {
  std::string given = Trimmed(rest);
  if (given.empty()) {
    LocalTime now = m_.dos.now();
    int hour = now.hour % 12 == 0 ? 12 : now.hour % 12;
    char text[40];
    std::snprintf(text, sizeof text, "Current time is %2d:%02d:%02d.%02d%c", hour, now.minute % 60,
                  now.second % 60, now.hundredths % 100, now.hour < 12 ? 'a' : 'p');
    say(text);
  }
  for (int tries = 0; tries < 16; ++tries) {
    if (given.empty()) {
      put("Enter new time: ");
      if (!readInputLine(given) || Trimmed(given).empty()) return;
    }
    if (ValidTime(Trimmed(given))) return;
    say("Invalid time");
    given.clear();
  }
}

void Interpreter::breakCommand(std::string_view rest) {
  std::string word = UpperAscii(Trimmed(rest));
  if (word.empty()) {
    Registers r = turnRegisters_;
    r.ax = 0x3300;
    m_.processes.int21(r);
    say(r.dl() != 0 ? "BREAK is on" : "BREAK is off");
  } else if (word == "ON" || word == "OFF") {
    Registers r = turnRegisters_;
    r.ax = 0x3301;
    r.dx = word == "ON" ? 1 : 0;
    m_.processes.int21(r);
  } else {
    complain("Must specify ON or OFF");
  }
}

void Interpreter::verifyCommand(std::string_view rest) {
  std::string word = UpperAscii(Trimmed(rest));
  if (word.empty()) {
    say(verify_ ? "VERIFY is on" : "VERIFY is off");
  } else if (word == "ON" || word == "OFF") {
    verify_ = word == "ON";
  } else {
    complain("Must specify ON or OFF");
  }
}

}  // namespace dospc::command
