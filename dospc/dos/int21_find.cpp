// The disk transfer area (1Ah, 2Fh) and find first and next (4Eh, 4Fh).
#include <cstring>

#include "dospc/dos/dos_kernel.hpp"

namespace dospc {

namespace {

void PutLittle(std::uint8_t* to, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetLittle(const std::uint8_t* from, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(from[i]) << (8 * i);
  return value;
}

}  // namespace

// The find record in the DTA. The first 21 bytes are DOS's own; here they
// hold the drive, the pattern as an FCB name, the attributes asked for and
// the serial number of the search the kernel keeps.
struct DosKernel::FindRecord {
  std::uint8_t drive;  // 1 = A
  char pattern[11];
  std::uint8_t mask;
  std::uint8_t serial[4];
  std::uint8_t reserved[4];
  std::uint8_t attributes;
  std::uint8_t time[2];
  std::uint8_t date[2];
  std::uint8_t size[4];
  char name[13];
};

void FcbForm(std::string_view name, char (&out)[11]) {
  std::memset(out, ' ', sizeof out);
  std::size_t dot = name == "." || name == ".." ? std::string_view::npos : name.rfind('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  std::memcpy(out, base.data(), std::min<std::size_t>(base.size(), 8));
  std::memcpy(out + 8, extension.data(), std::min<std::size_t>(extension.size(), 3));
}

std::string DosKernel::shownName(const dos::FindData& data) {
  // The one place where a host name meets the 8.3 view: in the DOS layer's
  // short view (zelmdos runs with it) longer names arrive as their aliases;
  // without it a name that does not fit is not shown.
  std::string_view name = data.name;
  if (name == "." || name == "..") return data.name;
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3 ||
      extension.find('.') != std::string_view::npos) {
    return {};
  }
  for (char c : name) {
    if (!dos::InShortName(c) && c != '.') return {};
  }
  return data.name;
}

std::uint32_t DosKernel::keepSearch(dos::FindData data) {
  std::uint32_t serial = nextSearch_++;
  if (nextSearch_ == 0) nextSearch_ = 1;
  searches_[serial] = std::move(data);
  searchOrder_.push_back(serial);
  while (searchOrder_.size() > kMaxSearches) {
    searches_.erase(searchOrder_.front());
    searchOrder_.pop_front();
  }
  return serial;
}

dos::FindData* DosKernel::search(std::uint32_t serial) {
  auto found = searches_.find(serial);
  return found == searches_.end() ? nullptr : &found->second;
}

dos::Error DosKernel::nextShown(dos::FindData& data, bool first, std::string_view pattern,
                                std::uint8_t mask) {
  dos::Error e = first ? dos_.findFirst(pattern, mask, data) : dos_.findNext(data);
  while (dos::Ok(e) && shownName(data).empty()) e = dos_.findNext(data);
  return e;
}

void DosKernel::setDta1A(Registers& r) {
  process_.dtaSegment = r.ds;
  process_.dtaOffset = r.dx;
}

void DosKernel::getDta2F(Registers& r) {
  r.es = process_.dtaSegment;
  r.bx = process_.dtaOffset;
}

void DosKernel::findFirst4E(Registers& r) {
  FindRecord record{};
  std::string pattern;
  if (dos::Error invalid = pathAt(r.ds, r.dx, pattern, true); !dos::Ok(invalid)) {
    fail(r, invalid);
    return;
  }
  // Volume labels only: the drives have none.
  std::uint8_t mask = r.cl();
  if (mask == 0x08) {
    fail(r, dos::Error::kNoMoreFiles);
    return;
  }
  dos::FindData fresh;
  dos::Error e = nextShown(fresh, true, pattern, mask);
  record.drive = static_cast<std::uint8_t>(driveOf(pattern) + 1);
  std::size_t slash = pattern.find_last_of("\\:");
  FcbForm(slash == std::string::npos ? pattern : pattern.substr(slash + 1), record.pattern);
  record.mask = mask;
  dos::FindData* data = nullptr;
  if (dos::Ok(e)) {
    PutLittle(record.serial, keepSearch(fresh), 4);
    data = search(GetLittle(record.serial, 4));
  }
  reportFound(r, record, data, e);
}

void DosKernel::findNext4F(Registers& r) {
  FindRecord record{};
  memory_.readBlock(Memory::linear(process_.dtaSegment, process_.dtaOffset), &record,
                    sizeof record);
  dos::FindData* data = search(GetLittle(record.serial, 4));
  dos::Error e = data == nullptr ? dos::Error::kNoMoreFiles : nextShown(*data, false, {}, 0);
  // Once the last entry is gone, the search goes too.
  if (!dos::Ok(e) && data != nullptr) searches_.erase(GetLittle(record.serial, 4));
  reportFound(r, record, data, e);
}

void DosKernel::reportFound(Registers& r, FindRecord& record, dos::FindData* data, dos::Error e) {
  static_assert(sizeof(FindRecord) == 43);
  if (!dos::Ok(e)) {
    fail(r, e == dos::Error::kFileNotFound ? dos::Error::kNoMoreFiles : e);
    return;
  }
  record.attributes = data->attributes;
  PutLittle(record.time, data->time, 2);
  PutLittle(record.date, data->date, 2);
  PutLittle(record.size, data->size, 4);
  std::memset(record.name, 0, sizeof record.name);
  std::string name = shownName(*data);
  std::memcpy(record.name, name.data(), std::min<std::size_t>(name.size(), 12));
  memory_.writeBlock(Memory::linear(process_.dtaSegment, process_.dtaOffset), &record,
                     sizeof record);
  succeed(r);
}

}  // namespace dospc
