// A file of one kind of record: the record size comes from the type, so a file
// opened for item records cannot be read into a link record.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/dos/dos.hpp"

namespace dos {

template <typename Record>
class TypedRecordFile {
  // Its bytes are the file's bytes.
  static_assert(std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record>);

 public:
  explicit TypedRecordFile(Dos& dos) : file_(dos, sizeof(Record)) {}

  Error openExisting(std::string_view path) { return file_.openExisting(path); }
  Error openForReading(std::string_view path) { return file_.openForReading(path); }
  Error createNew(std::string_view path) { return file_.createNew(path); }
  Error records(std::uint32_t& count) { return file_.records(count); }
  Error read(std::uint32_t record, Record* into) { return file_.read(record, into); }
  Error write(std::uint32_t record, const Record* from) { return file_.write(record, from); }
  Error flush() { return file_.flush(); }
  Error close() { return file_.close(); }
  bool isOpen() const { return file_.isOpen(); }

 private:
  RecordFile file_;
};

}  // namespace dos
