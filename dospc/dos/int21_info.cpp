// Date and time (2Ah-2Dh), verify (2Eh, 54h), country (38h), extended error
// (59h), code page (66h).
#include <cstring>

#include "dospc/dos/dos_kernel.hpp"

namespace dospc {

namespace {

constexpr std::uint16_t kCodePage = 437;
constexpr std::uint16_t kCountryUsa = 1;

// The country information of DOS 3 and later, as 38h fills it.
struct CountryInfo {
  std::uint8_t dateFormat[2];  // 0: month day year
  char currency[5];
  char thousands[2];
  char decimal[2];
  char dateSeparator[2];
  char timeSeparator[2];
  std::uint8_t currencyFormat;
  std::uint8_t decimals;
  std::uint8_t timeFormat;  // 0: 12-hour clock
  std::uint8_t caseMap[4];  // far address of the case-map routine
  char listSeparator[2];
  std::uint8_t reserved[10];
};
static_assert(sizeof(CountryInfo) == 34);

struct ErrorClass {
  std::uint16_t code;
  std::uint8_t errorClass, action, locus;
};

// Class, suggested action and locus of each error, as 59h reports them.
constexpr ErrorClass kErrorClasses[] = {
    {1, 7, 4, 1},   {2, 8, 3, 2},   {3, 8, 3, 2},  {4, 1, 4, 1},   {5, 3, 3, 2},   {6, 7, 4, 1},
    {8, 1, 4, 5},   {12, 7, 4, 1},  {15, 8, 3, 2}, {16, 3, 3, 2},  {17, 13, 3, 2}, {18, 8, 3, 2},
    {29, 11, 4, 2}, {30, 11, 4, 2}, {39, 1, 4, 2}, {80, 12, 3, 2},
};

bool ValidDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = month == 2 && !leap ? 28 : kDays[month - 1];
  return day <= days;
}

}  // namespace

void DosKernel::getDate2A(Registers& r) {
  LocalTime now = dos_.now();
  r.cx = static_cast<std::uint16_t>(now.year);
  r.setDh(static_cast<std::uint8_t>(now.month));
  r.setDl(static_cast<std::uint8_t>(now.day));
  r.setAl(static_cast<std::uint8_t>(now.weekday));
}

// Setting the date or time: checked, and the host's clock kept.
void DosKernel::setDate2B(Registers& r) {
  r.setAl(ValidDate(r.cx, r.dh(), r.dl()) ? 0x00 : 0xFF);
}

void DosKernel::getTime2C(Registers& r) {
  LocalTime now = dos_.now();
  r.setCh(static_cast<std::uint8_t>(now.hour));
  r.setCl(static_cast<std::uint8_t>(now.minute));
  r.setDh(static_cast<std::uint8_t>(now.second));
  r.setDl(static_cast<std::uint8_t>(now.hundredths));
}

void DosKernel::setTime2D(Registers& r) {
  r.setAl(r.ch() < 24 && r.cl() < 60 && r.dh() < 60 && r.dl() < 100 ? 0x00 : 0xFF);
}

// Verify after write: every write is checked by the host already.
void DosKernel::setVerify2E(Registers&) {}

void DosKernel::getVerify54(Registers& r) {
  r.setAl(0);
}

void DosKernel::country38(Registers& r) {
  if (r.dx == 0xFFFF) {  // setting a country: only the one there is
    if (r.al() == 0 || r.al() == kCountryUsa || (r.al() == 0xFF && r.bx == kCountryUsa)) {
      succeed(r);
    } else {
      fail(r, dos::Error::kFileNotFound);
    }
    return;
  }
  if (r.al() != 0 && r.al() != kCountryUsa && !(r.al() == 0xFF && r.bx == kCountryUsa)) {
    fail(r, dos::Error::kFileNotFound);
    return;
  }
  CountryInfo info{};
  std::memcpy(info.currency, "$", 1);
  info.thousands[0] = ',';
  info.decimal[0] = '.';
  info.dateSeparator[0] = '-';
  info.timeSeparator[0] = ':';
  info.decimals = 2;
  info.caseMap[0] = static_cast<std::uint8_t>(process_.caseMapOffset);
  info.caseMap[1] = static_cast<std::uint8_t>(process_.caseMapOffset >> 8);
  info.caseMap[2] = static_cast<std::uint8_t>(process_.caseMapSegment);
  info.caseMap[3] = static_cast<std::uint8_t>(process_.caseMapSegment >> 8);
  info.listSeparator[0] = ',';
  memory_.writeBlock(Memory::linear(r.ds, r.dx), &info, sizeof info);
  r.ax = kCountryUsa;
  r.bx = kCountryUsa;
  succeed(r);
}

void DosKernel::extendedError59(Registers& r) {
  auto code = static_cast<std::uint16_t>(lastError_);
  ErrorClass found{code, 13, 4, 1};  // unknown: abort
  for (const ErrorClass& c : kErrorClasses) {
    if (c.code == code) found = c;
  }
  r.ax = code;
  r.setBh(found.errorClass);
  r.setBl(found.action);
  r.setCh(found.locus);
}

// Code page: 437 is the only one.
void DosKernel::codePage66(Registers& r) {
  if (r.al() == 0x01) {
    r.bx = kCodePage;
    r.dx = kCodePage;
    succeed(r);
  } else if (r.al() == 0x02 && r.bx == kCodePage) {
    succeed(r);
  } else {
    fail(r, r.al() == 0x02 ? dos::Error::kFileNotFound : dos::Error::kInvalidFunction);
  }
}

}  // namespace dospc
