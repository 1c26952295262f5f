// Programs that no PC survives and files that are no programs: each ends the
// run with a one-line message and never touches the host. The MZ headers
// are built here byte by byte, one fault each.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dospc/run_program.hpp"
#include "support/temp_drive.hpp"

namespace {

// Defaults describe a sound two-paragraph header. Three of them double as marks for "work it out":
// `Mz` replaces lastPage 0, pages 1 and relocations 0 with values taken from the real sizes, and
// writes any other value as given, even a wrong one. A fault test therefore sets just the field it
// wants to spoil.
struct Header {
  std::uint16_t lastPage = 0, pages = 1, relocations = 0, headerParagraphs = 2;
  std::uint16_t minAlloc = 0, maxAlloc = 0xFFFF, ss = 0, sp = 0x100, ip = 0, cs = 0;
  std::uint16_t relocationOffset = 0x1C;
};

// An MZ file: the header, optional relocation entries, then code.
std::string Mz(const Header& h, const std::string& code,
               const std::vector<std::uint16_t>& relocations = {}) {
  // Must be at least one paragraph, since the signature is stored without a bounds check.
  std::vector<std::uint8_t> b(h.headerParagraphs * 16u, 0);
  auto put = [&](std::size_t at, std::uint16_t v) {
    // Words that do not fit in the header are dropped. With two paragraphs (32 bytes) and the
    // table at 0x1C there is room for one four-byte entry; a second would vanish yet still be
    // counted, so more entries need a larger headerParagraphs.
    if (at + 1 < b.size()) {
      b[at] = v & 0xFF;
      b[at + 1] = v >> 8;
    }
  };
  b[0] = 'M';
  b[1] = 'Z';
  std::uint32_t total = static_cast<std::uint32_t>(b.size() + code.size());
  // Bytes used in the last 512-byte page, then pages rounded up: 32 bytes of header and 5 of code
  // give 37 and 1. An exact multiple of 512 gives 0, which in MZ means a full last page.
  put(2, h.lastPage != 0 ? h.lastPage : static_cast<std::uint16_t>(total % 512));
  put(4, h.pages != 1 ? h.pages : static_cast<std::uint16_t>((total + 511) / 512));
  // The list is flat, offset then segment, so two words make one entry.
  put(6, h.relocations != 0 ? h.relocations : static_cast<std::uint16_t>(relocations.size() / 2));
  put(8, h.headerParagraphs);
  put(10, h.minAlloc);
  put(12, h.maxAlloc);
  put(14, h.ss);
  put(16, h.sp);
  put(20, h.ip);
  put(22, h.cs);
  put(24, h.relocationOffset);
  for (std::size_t i = 0; i < relocations.size(); ++i) put(0x1C + i * 2, relocations[i]);
  return std::string(b.begin(), b.end()) + code;
}

// mov ax, 4C2Ah / int 21h: ends with return code 42.
const std::string kExit42 = std::string("\xB8\x2A\x4C\xCD\x21", 5);

class PcFaults : public TempDrive {
 protected:
  dospc::RunResult run(const std::string& name, const std::string& bytes) {
    write(name, bytes);
    dospc::RunRequest request;
    request.program = "D:\\" + name;
    return dospc::RunProgram(*dos, request);
  }
};

// The word at 0 is stored as 0 and becomes the load segment only if the loader adds it there;
// otherwise the compare fails and jne skips the five bytes of kExit42 to end with 1. Entry is at
// ip 2 because the first two bytes are data.
TEST_F(PcFaults, AnMzProgramIsRelocatedAndStartsWhereItsHeaderSays) {
  // At 0: the segment word a relocation entry fixes up, then code at 2 that
  // compares it with CS (both are the load segment) and ends with 42 or 1.
  std::string code = std::string("\x00\x00", 2) +
                     std::string(
                         "\x2E\xA1\x00\x00"  // mov ax, [cs:0]
                         "\x8C\xCB"          // mov bx, cs
                         "\x39\xD8"          // cmp ax, bx
                         "\x75\x05",         // jne fail
                         10) +
                     kExit42 + std::string("\xB8\x01\x4C\xCD\x21", 5);
  Header h;
  h.ip = 2;
  dospc::RunResult out = run("RELOC.EXE", Mz(h, code, {0x0000, 0x0000}));
  ASSERT_TRUE(out.loaded) << out.message;
  EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
  EXPECT_EQ(out.exitCode, 42);
}

TEST_F(PcFaults, DamagedOrHostileHeadersAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  };
  // Patched after building, because setting headerParagraphs to 256 would make `Mz` grow the file
  // to match.
  std::string headerPastFile = Mz(Header{}, kExit42);
  headerPastFile[8] = 0x00;  // 256 paragraphs of header in a file of 37 bytes
  headerPastFile[9] = 0x01;
  Header tablePastFile;
  tablePastFile.relocations = 50;
  // Zero gets through to the file, as the value `Mz` replaces is 1.
  Header noImage;
  noImage.pages = 0;
  // 0xF000 paragraphs are 960 KB, beyond the 640 KB of conventional memory.
  Header hugeMinimum;
  hugeMinimum.minAlloc = 0xF000;
  // Relative to the load segment, so the entry lies 960 KB past a five-byte image.
  Header entryOutside;
  entryOutside.cs = 0xF000;
  Header lastPageTooBig;
  lastPageTooBig.lastPage = 600;
  const Case cases[] = {
      {"header cut short", "MZ\x01\x02", "header is cut short"},
      {"header past the file", headerPastFile, "a size the file does not have"},
      {"relocation table past the file", Mz(tablePastFile, kExit42), "relocation table"},
      {"no image size", Mz(noImage, kExit42), "no valid image size"},
      {"last page over 512", Mz(lastPageTooBig, kExit42), "no valid image size"},
      {"more memory than there is", Mz(hugeMinimum, kExit42), "not enough memory"},
      {"entry outside the program", Mz(entryOutside, kExit42), "its start lies outside it"},
      {"relocation outside the program", Mz(Header{}, kExit42, {0xFFF0, 0xF000}),
       "a relocation lies outside it"},
      {"an ELF file named .COM",
       std::string("\x7F"
                   "ELF\x02\x01\x01",
                   7),
       "no DOS program"},
      {"a .COM larger than 64 KB", std::string(0x10000, '\x90'), "larger than 64 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool exe = c.file.rfind("MZ", 0) == 0;
    dospc::RunResult out = run(exe ? "BAD.EXE" : "BAD.COM", c.file);
    EXPECT_FALSE(out.loaded);
    EXPECT_NE(out.message.find(c.message), std::string::npos) << out.message;
    EXPECT_EQ(out.message.find('\n'), std::string::npos);
  }
}

// Unlike refused files, these load and then fail while running, so loaded is true and the ending
// is kFault. The far jumps store offset before segment: A000:0000 is video memory, FFFF:0000 the
// restart address.
TEST_F(PcFaults, WhatNoPcSurvivesEndsTheRunWithAOneLineMessage) {
  struct Case {
    const char* what;
    std::string code;
    const char* message;
  };
  const Case cases[] = {
      {"invalid opcode", std::string("\x0F\xFF", 2), "invalid instruction at "},
      {"jump into video memory", std::string("\xEA\x00\x00\x00\xA0", 5),
       "jumped outside its memory"},
      {"jump to the restart address", std::string("\xEA\x00\x00\xFF\xFF", 5), "restarted the PC"},
      {"division by zero", std::string("\x31\xDB\xF7\xF3", 4), "divide overflow"},
      {"staying resident", std::string("\xBA\x10\x00\xB8\x00\x31\xCD\x21", 8), "stayed resident"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dospc::RunResult out = run("FAULT.COM", c.code);
    ASSERT_TRUE(out.loaded) << out.message;
    EXPECT_EQ(out.ending, dospc::PcEnding::kFault);
    EXPECT_NE(out.message.find(c.message), std::string::npos) << out.message;
  }
}

}  // namespace
