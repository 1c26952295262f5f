// The command processor's commands on files: DIR, COPY, DEL, REN and TYPE.
// Everything goes through the DOS layer; what they show goes to handle 1.
#include <algorithm>
#include <cstdio>

#include "dospc/dos/command/command_image.hpp"
#include "dospc/dos/command/interpreter.hpp"

namespace dospc::command {

namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint32_t kChunk = 0x8000;
// Free space as DOS's largest disks report it.
constexpr std::int64_t kLargestFree = 0xFFFFll * 32768;

std::string Trimmed(std::string_view text) {
  while (!text.empty() && IsSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// The directory part of a name, with its backslash or colon.
std::string DirectoryOf(const std::string& name) {
  std::size_t slash = name.find_last_of("\\:");
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

std::string BaseOf(const std::string& name) {
  std::size_t slash = name.find_last_of("\\:");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Whether a found name is one DOS can show (8.3, no blanks).
bool FitsDos(const std::string& name) {
  if (name == "." || name == "..") return true;
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && ext.size() <= 3 &&
         ext.find('.') == std::string::npos && name.find(' ') == std::string::npos;
}

// A name made from a source name and a pattern with "?" and "*", as REN and
// COPY apply one: "?" keeps the source's character, "*" the rest of the part.
std::string ApplyPattern(const std::string& source, const std::string& pattern) {
  auto split = [](const std::string& n) {
    std::size_t dot = n.find('.');
    return std::pair{n.substr(0, dot),
                     dot == std::string::npos ? std::string() : n.substr(dot + 1)};
  };
  auto [sourceBase, sourceExt] = split(source);
  auto [patternBase, patternExt] = split(pattern);
  auto part = [](const std::string& from, const std::string& with) {
    std::string out;
    for (std::size_t i = 0; i < with.size(); ++i) {
      if (with[i] == '*') {
        if (i < from.size()) out += from.substr(i);
        break;
      }
      if (with[i] == '?') {
        if (i < from.size()) out += from[i];
      } else {
        out += with[i];
      }
    }
    return out;
  };
  std::string base = part(sourceBase, patternBase);
  std::string ext = part(sourceExt, patternExt);
  return ext.empty() ? base : base + "." + ext;
}

std::string Number(std::uint64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

// --- DEL, REN, TYPE ----------------------------------------------------------

void Interpreter::delCommand(std::string_view rest) {
  std::vector<std::string> names;
  for (const std::string& w : Words(rest)) {
    if (w.front() != '/') names.push_back(w);
  }
  if (names.empty()) {
    complain("Required parameter missing");
    return;
  }
  std::string pattern = names.front();
  std::uint8_t attributes = 0;
  if (dos::Ok(m_.dos.getAttributes(pattern, attributes)) &&
      (attributes & dos::attr::kDirectory) != 0) {
    pattern += "\\*.*";
  }
  std::string base = BaseOf(pattern);
  if (base == "*.*" || base == "????????.???" || base == "*") {
    put("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
    std::string answer;
    if (!readInputLine(answer) || UpperAscii(Trimmed(answer)) != "Y") return;
  }
  std::vector<std::string> found;
  dos::FindData data;
  for (dos::Error e = m_.dos.findFirst(pattern, 0, data); dos::Ok(e); e = m_.dos.findNext(data)) {
    if (FitsDos(data.name)) found.push_back(DirectoryOf(pattern) + data.name);
  }
  if (found.empty()) {
    say("File not found");
    return;
  }
  for (const std::string& name : found) {
    if (!dos::Ok(m_.dos.erase(name))) say("Access denied");
  }
}

void Interpreter::renCommand(std::string_view rest) {
  std::vector<std::string> words = Words(rest);
  if (words.size() < 2) {
    complain("Required parameter missing");
    return;
  }
  if (!DirectoryOf(words[1]).empty()) {
    complain("Invalid parameter");
    return;
  }
  std::vector<std::string> found;
  dos::FindData data;
  for (dos::Error e = m_.dos.findFirst(words[0], 0, data); dos::Ok(e); e = m_.dos.findNext(data)) {
    if (FitsDos(data.name)) found.push_back(data.name);
  }
  bool failed = found.empty();
  std::string directory = DirectoryOf(words[0]);
  for (const std::string& name : found) {
    std::string target = directory + ApplyPattern(name, UpperAscii(words[1]));
    std::uint8_t attributes = 0;
    if (dos::Ok(m_.dos.getAttributes(target, attributes)) ||
        !dos::Ok(m_.dos.rename(directory + name, target))) {
      failed = true;
    }
  }
  if (failed) complain("Duplicate file name or file not found");
}

void Interpreter::typeCommand(std::string_view rest) {
  std::vector<std::string> words = Words(rest);
  if (words.empty()) {
    complain("Required parameter missing");
    return;
  }
  if (HasWildcards(words[0])) {
    say("Invalid filename or file not found");
    return;
  }
  dos::Handle handle = -1;
  dos::Error e = m_.dos.open(words[0], dos::OpenMode::kRead, handle);
  if (!dos::Ok(e)) {
    say(e == dos::Error::kAccessDenied ? "Access denied"
                                       : "File not found - " + UpperAscii(words[0]));
    return;
  }
  std::string chunk(kChunk, '\0');
  for (;;) {
    std::uint32_t done = 0;
    if (!dos::Ok(m_.dos.read(handle, chunk.data(), kChunk, done)) || done == 0) break;
    std::string_view bytes(chunk.data(), done);
    std::size_t end = bytes.find(static_cast<char>(kCtrlZ));
    put(bytes.substr(0, end));
    if (end != std::string_view::npos || broken_) break;
  }
  // Only read: nothing is lost when the close fails.
  dos::BestEffort(m_.dos.close(handle));
}

// --- COPY ------------------------------------------------------------------------

void Interpreter::copyCommand(std::string_view rest) {
  struct Source {
    std::string name;
    bool ascii;
  };
  std::vector<Source> sources;
  std::string target;
  bool targetAscii = false, targetGiven = false, joined = false, ascii = false,
       explicitMode = false;
  bool plus = false;
  // Words, "+" between sources, and /A or /B for the name before and after.
  std::string text(rest);
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    if (IsSeparator(c) || c == '+' || c == '/') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
      if (c == '+') tokens.emplace_back("+");
      if (c == '/') token = "/";
      continue;
    }
    token += c;
  }
  if (!token.empty()) tokens.push_back(token);
  for (const std::string& t : tokens) {
    std::string upper = UpperAscii(t);
    if (upper == "/A" || upper == "/B") {
      ascii = upper == "/A";
      explicitMode = true;
      if (targetGiven) {
        targetAscii = ascii;
      } else if (!sources.empty()) {
        sources.back().ascii = ascii;
      }
      continue;
    }
    if (t.front() == '/') continue;  // /V and the like change nothing here
    if (t == "+") {
      plus = true;
      joined = true;
      continue;
    }
    if (sources.empty() || plus) {
      sources.push_back(Source{t, ascii});
      plus = false;
    } else if (!targetGiven) {
      target = t;
      targetGiven = true;
      targetAscii = ascii;
    } else {
      complain("Too many parameters");
      return;
    }
  }
  if (sources.empty()) {
    complain("Required parameter missing");
    return;
  }
  bool wild = HasWildcards(sources.front().name);
  // Joining files reads and writes text unless told otherwise.
  if (joined && !explicitMode) {
    for (Source& s : sources) s.ascii = true;
    targetAscii = true;
  }
  std::uint8_t attributes = 0;
  bool targetIsDirectory = !targetGiven ||
                           (dos::Ok(m_.dos.getAttributes(target, attributes)) &&
                            (attributes & dos::attr::kDirectory) != 0) ||
                           target.back() == '\\' || target.back() == ':';
  std::string directory = targetGiven ? target : "";
  if (targetGiven && targetIsDirectory && directory.back() != '\\' && directory.back() != ':') {
    directory += '\\';
  }
  int copied = 0;
  auto found = [&](const Source& s, std::vector<std::string>& names) {
    std::string upper = UpperAscii(s.name);
    if (upper == "CON" || upper == "NUL" || upper == "AUX") {
      names.push_back(upper);
      return;
    }
    dos::FindData data;
    for (dos::Error e = m_.dos.findFirst(s.name, 0, data); dos::Ok(e); e = m_.dos.findNext(data)) {
      if (FitsDos(data.name)) names.push_back(DirectoryOf(s.name) + data.name);
    }
  };
  if (joined || (wild && targetGiven && !targetIsDirectory && !HasWildcards(target))) {
    // Every source into one target: the first source's own when none is named.
    std::vector<std::string> names;
    std::vector<bool> modes;
    for (const Source& s : sources) {
      std::vector<std::string> some;
      found(s, some);
      for (const std::string& n : some) {
        names.push_back(n);
        modes.push_back(s.ascii);
      }
    }
    if (names.empty()) {
      say("File not found - " + UpperAscii(sources.front().name));
      say(Number(0, 9) + " file(s) copied");
      return;
    }
    std::string into = targetGiven
                           ? (targetIsDirectory ? directory + BaseOf(names.front()) : target)
                           : names.front();
    for (const std::string& n : names) {
      if (wild || names.size() > 1) say(UpperAscii(n));
    }
    std::vector<std::string> from = names;
    bool append = !targetGiven || m_.dos.fullPath(into) == m_.dos.fullPath(names.front());
    if (append) {
      from.erase(from.begin());
      modes.erase(modes.begin());
    }
    if (copyJoined(from, modes, into, targetAscii, append)) copied = 1;
    say(Number(static_cast<std::uint64_t>(copied), 9) + " file(s) copied");
    return;
  }
  std::vector<std::string> names;
  found(sources.front(), names);
  if (names.empty()) {
    say("File not found - " + UpperAscii(sources.front().name));
    say(Number(0, 9) + " file(s) copied");
    return;
  }
  for (const std::string& n : names) {
    std::string base = BaseOf(n);
    std::string into = targetIsDirectory ? directory + base
                       : HasWildcards(target)
                           ? DirectoryOf(target) + ApplyPattern(base, UpperAscii(BaseOf(target)))
                           : target;
    if (wild) say(UpperAscii(n));
    if (m_.dos.fullPath(into) == m_.dos.fullPath(n)) {
      say("File cannot be copied onto itself");
      continue;
    }
    if (copyJoined({n}, {sources.front().ascii}, into, targetAscii, false)) ++copied;
    if (broken_) break;
  }
  say(Number(static_cast<std::uint64_t>(copied), 9) + " file(s) copied");
}

bool Interpreter::copyJoined(const std::vector<std::string>& sources,
                             const std::vector<bool>& ascii, const std::string& target,
                             bool targetAscii, bool append) {
  std::string targetFull = m_.dos.fullPath(target);
  dos::Handle out = -1;
  dos::Error e = dos::Error::kOk;
  if (append) {
    // After the target's own bytes, up to its Ctrl+Z when it is text.
    e = m_.dos.open(target, dos::OpenMode::kReadWrite, out);
    std::uint32_t end = 0, position = 0;
    std::string chunk(kChunk, '\0');
    bool found = false;
    while (dos::Ok(e) && !found) {
      std::uint32_t done = 0;
      e = m_.dos.read(out, chunk.data(), kChunk, done);
      if (!dos::Ok(e) || done == 0) break;
      std::size_t z = std::string_view(chunk.data(), done).find(static_cast<char>(kCtrlZ));
      found = z != std::string_view::npos;
      end += found ? static_cast<std::uint32_t>(z) : done;
    }
    if (dos::Ok(e))
      e = m_.dos.seek(out, static_cast<std::int32_t>(end), dos::SeekFrom::kStart, position);
    if (dos::Ok(e)) e = m_.dos.truncateHere(out);
  } else {
    e = m_.dos.create(target, 0, out);
  }
  if (!dos::Ok(e)) {
    if (out >= 0) dos::BestEffort(m_.dos.close(out));  // nothing was written
    say(e == dos::Error::kAccessDenied ? "Access denied" : "File creation error");
    return false;
  }
  std::uint16_t date = 0, time = 0;
  bool keepTime = sources.size() == 1 && !append;
  auto send = [&](std::string_view bytes) {
    std::uint32_t done = 0;
    if (dos::Ok(e))
      e = m_.dos.write(out, bytes.data(), static_cast<std::uint32_t>(bytes.size()), done);
    if (dos::Ok(e) && done != bytes.size()) e = dos::Error::kDiskFull;
  };
  for (std::size_t i = 0; i < sources.size() && dos::Ok(e); ++i) {
    std::string upper = UpperAscii(sources[i]);
    if (upper == "CON") {
      send(readStandardInput());
      keepTime = false;
      continue;
    }
    if (upper == "NUL") continue;
    if (m_.dos.fullPath(sources[i]) == targetFull) {
      say("Content of destination lost before copy");
      continue;
    }
    dos::Handle in = -1;
    if (!dos::Ok(m_.dos.open(sources[i], dos::OpenMode::kRead, in))) {
      say("File not found - " + upper);
      continue;
    }
    if (keepTime && !dos::Ok(m_.dos.fileTime(in, date, time))) keepTime = false;
    std::string chunk(kChunk, '\0');
    for (;;) {
      std::uint32_t done = 0;
      if (!dos::Ok(m_.dos.read(in, chunk.data(), kChunk, done)) || done == 0) break;
      std::string_view bytes(chunk.data(), done);
      std::size_t z = ascii[i] ? bytes.find(static_cast<char>(kCtrlZ)) : std::string_view::npos;
      send(bytes.substr(0, z));
      if (z != std::string_view::npos || !dos::Ok(e)) break;
    }
    dos::BestEffort(m_.dos.close(in));  // only read
  }
  if (targetAscii) send(std::string(1, static_cast<char>(kCtrlZ)));
  if (dos::Ok(e) && keepTime) e = m_.dos.setFileTime(out, date, time);
  dos::Error closed = m_.dos.close(out);
  if (!dos::Ok(e) || !dos::Ok(closed)) {
    say(e == dos::Error::kDiskFull ? "Insufficient disk space" : "File creation error");
    // A new target the write could not finish is no copy.
    if (!append) dos::BestEffort(m_.dos.erase(target));
    return false;
  }
  return true;
}

std::string Interpreter::readStandardInput() {
  std::string bytes;
  for (;;) {
    Registers r;
    r.ax = 0x3F00;
    r.bx = 0;
    r.cx = layout::kBufferSize;
    r.dx = layout::kBuffer;
    r = kernelCall(r);
    if (r.carry() || r.ax == 0 || broken_) break;
    std::string part(r.ax, '\0');
    memory_.readBlock(at(layout::kBuffer), part.data(), r.ax);
    std::size_t end = part.find(static_cast<char>(kCtrlZ));
    bytes += part.substr(0, end);
    if (end != std::string::npos) break;
  }
  return bytes;
}

// --- DIR ---------------------------------------------------------------------------

struct Interpreter::DirOptions {
  bool wide = false, bare = false, pause = false, sub = false, lower = false;
  std::uint8_t mask = dos::attr::kDirectory;  // what the search admits
  std::uint8_t must = 0, mustNot = 0;         // attributes /A: asks for or against
};

struct Interpreter::DirTotals {
  std::uint64_t files = 0, bytes = 0;
  int lines = 0;
};

void Interpreter::dirLine(const std::string& line, const DirOptions& options, DirTotals& totals) {
  say(line);
  if (!options.pause || ++totals.lines < 23) return;
  totals.lines = 0;
  put("Press any key to continue . . .");
  (void)readKey();
  put("\r\n");
}

void Interpreter::dirCommand(std::string_view rest) {
  DirOptions options;
  std::string pattern;
  std::string text = variable("DIRCMD") + " " + std::string(rest);
  for (const std::string& w : Words(text)) {
    std::string upper = UpperAscii(w);
    if (upper.front() != '/') {
      if (pattern.empty()) pattern = w;
      continue;
    }
    char option = upper.size() > 1 ? upper[1] : ' ';
    if (option == 'W') options.wide = true;
    if (option == 'B') options.bare = true;
    if (option == 'P') options.pause = true;
    if (option == 'S') options.sub = true;
    if (option == 'L') options.lower = true;
    if (option == 'A') {
      options.mask = dos::attr::kDirectory | dos::attr::kHidden | dos::attr::kSystem;
      bool negate = false;
      for (char c : upper.substr(2)) {
        std::uint8_t bit = c == 'D'   ? dos::attr::kDirectory
                           : c == 'H' ? dos::attr::kHidden
                           : c == 'S' ? dos::attr::kSystem
                           : c == 'R' ? dos::attr::kReadOnly
                           : c == 'A' ? dos::attr::kArchive
                                      : 0;
        if (c == '-') negate = true;
        if (bit == 0) continue;
        (negate ? options.mustNot : options.must) |= bit;
        negate = false;
      }
    }
  }
  if (pattern.empty()) pattern = "*.*";
  std::uint8_t attributes = 0;
  char last = pattern.back();
  if (last == '\\' || last == ':') {
    pattern += "*.*";
  } else if (dos::Ok(m_.dos.getAttributes(pattern, attributes)) &&
             (attributes & dos::attr::kDirectory) != 0) {
    pattern += "\\*.*";
  } else if (BaseOf(pattern).find('.') == std::string::npos) {
    pattern += ".*";
  }
  std::string full = m_.dos.fullPath(pattern);
  if (full.empty()) {
    complain(kNoSuchDrive);
    return;
  }
  DirTotals totals;
  if (!options.bare) {
    dirLine("", options, totals);
    dirLine(std::string(" Volume in drive ") + full[0] + " has no label", options, totals);
    // Each directory's header comes with its listing.
  }
  std::uint64_t before = totals.files;
  listDirectory(full, options, totals);
  if (options.bare) return;
  if (totals.files == before && !options.sub) {
    dirLine("File not found", options, totals);
    return;
  }
  if (options.sub) {
    if (totals.files == 0) {
      dirLine("File not found", options, totals);
      return;
    }
    dirLine("Total files listed:", options, totals);
    dirLine(Number(totals.files, 9) + " file(s) " + Number(totals.bytes, 10) + " bytes", options,
            totals);
  }
  std::int64_t free = m_.dos.freeSpace(static_cast<std::uint8_t>(full[0] - 'A'));
  dirLine(Number(static_cast<std::uint64_t>(std::clamp<std::int64_t>(free, 0, kLargestFree)), 28) +
              " bytes free",
          options, totals);
}

void Interpreter::listDirectory(const std::string& pattern, const DirOptions& options,
                                DirTotals& totals) {
  std::string directory = DirectoryOf(pattern);
  std::string shown = directory.size() > 3 ? directory.substr(0, directory.size() - 1) : directory;
  struct Entry {
    std::string name;
    dos::FindData data;
  };
  std::vector<Entry> entries;
  dos::FindData data;
  for (dos::Error e = m_.dos.findFirst(pattern, options.mask, data); dos::Ok(e);
       e = m_.dos.findNext(data)) {
    if (!FitsDos(data.name)) continue;
    if ((data.attributes & options.must) != options.must) continue;
    if ((data.attributes & options.mustNot) != 0) continue;
    if (options.bare && (data.name == "." || data.name == "..")) continue;
    entries.push_back(Entry{data.name, data});
  }
  auto cased = [&](std::string name) {
    if (options.lower) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
  };
  std::uint64_t files = 0, bytes = 0;
  if (!options.bare && (!entries.empty() || !options.sub)) {
    dirLine(" Directory of " + shown, options, totals);
    dirLine("", options, totals);
  }
  std::string row;
  int inRow = 0;
  for (const Entry& entry : entries) {
    const dos::FindData& d = entry.data;
    bool isDirectory = (d.attributes & dos::attr::kDirectory) != 0;
    ++files;
    if (!isDirectory) bytes += d.size;
    if (options.bare) {
      dirLine(cased(options.sub ? directory + entry.name : entry.name), options, totals);
      continue;
    }
    if (options.wide) {
      std::string cell = isDirectory ? "[" + entry.name + "]" : entry.name;
      cell.resize(std::max<std::size_t>(cell.size(), 16), ' ');
      row += cased(cell);
      if (++inRow == 5) {
        dirLine(row.substr(0, row.find_last_not_of(' ') + 1), options, totals);
        row.clear();
        inRow = 0;
      }
      continue;
    }
    std::size_t dot = entry.name.find('.');
    bool dots = entry.name == "." || entry.name == "..";
    std::string base = dots ? entry.name : entry.name.substr(0, dot);
    std::string ext = dots || dot == std::string::npos ? "" : entry.name.substr(dot + 1);
    base.resize(8, ' ');
    ext.resize(3, ' ');
    int hour = d.time >> 11, minute = (d.time >> 5) & 0x3F;
    char line[80];
    std::snprintf(line, sizeof line, "%s %s%s %02d-%02d-%02d  %2d:%02d%c", base.c_str(),
                  ext.c_str(), isDirectory ? " <DIR>    " : Number(d.size, 10).c_str(),
                  (d.date >> 5) & 0x0F, d.date & 0x1F, (1980 + (d.date >> 9)) % 100,
                  hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? 'a' : 'p');
    dirLine(cased(line), options, totals);
  }
  if (!row.empty()) dirLine(row.substr(0, row.find_last_not_of(' ') + 1), options, totals);
  totals.files += files;
  totals.bytes += bytes;
  if (!options.bare && (files > 0 || !options.sub)) {
    if (files > 0) {
      dirLine(Number(files, 9) + " file(s) " + Number(bytes, 10) + " bytes", options, totals);
    }
    if (options.sub && files > 0) dirLine("", options, totals);
  }
  if (!options.sub) return;
  // Then each subdirectory, found by its own search.
  std::string base = BaseOf(pattern);
  std::vector<std::string> subdirectories;
  for (dos::Error e =
           m_.dos.findFirst(directory + "*.*", options.mask | dos::attr::kDirectory, data);
       dos::Ok(e); e = m_.dos.findNext(data)) {
    if ((data.attributes & dos::attr::kDirectory) == 0 || data.name == "." || data.name == "..")
      continue;
    if (FitsDos(data.name)) subdirectories.push_back(data.name);
  }
  for (const std::string& sub : subdirectories) {
    // A directory deeper than a DOS path reaches (a host link back up) ends there.
    if (broken_ || directory.size() + sub.size() + 1 > kLongestLine) return;
    listDirectory(directory + sub + "\\" + base, options, totals);
  }
}

}  // namespace dospc::command
