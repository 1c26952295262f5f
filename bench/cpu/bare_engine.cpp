// The engine alone, as the floor the PC is measured against: Unicorn in
// 16-bit mode over 1 MB, a .COM program loaded at 1000:0100 behind a
// minimal PSP, and one hook, on interrupts. INT 21h answers only what a
// small C program needs (write, exit, version, memory resize); every other
// interrupt returns at once. No time slices, no timer, no screen.
// --block-hook adds an empty hook at the start of every block: the least a
// PC pays to stop the engine at a block's start, where it stops cleanly.
//
//   bare_engine [--block-hook] PROGRAM.COM [TAIL]
#include <unicorn/unicorn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kMemory = 1u << 20;
constexpr std::uint16_t kSegment = 0x1000;
std::vector<std::uint8_t> memory(kMemory);

std::uint16_t Reg(uc_engine* uc, int id) {
  std::uint64_t v = 0;
  uc_reg_read(uc, id, &v);
  return static_cast<std::uint16_t>(v);
}

void SetReg(uc_engine* uc, int id, std::uint16_t value) {
  std::uint64_t v = value;
  uc_reg_write(uc, id, &v);
}

int exitCode = 0;

void OnInterrupt(uc_engine* uc, std::uint32_t n, void*) {
  if (n != 0x21 && n != 0x20) return;
  std::uint16_t ax = Reg(uc, UC_X86_REG_AX);
  std::uint8_t ah = n == 0x20 ? 0x4C : static_cast<std::uint8_t>(ax >> 8);
  std::uint32_t ds = Reg(uc, UC_X86_REG_DS) * 16u;
  switch (ah) {
    case 0x02:
      std::putchar(Reg(uc, UC_X86_REG_DX) & 0xFF);
      break;
    case 0x09:
      for (std::uint32_t at = ds + Reg(uc, UC_X86_REG_DX); memory[at] != '$'; ++at)
        std::putchar(memory[at]);
      break;
    case 0x40: {
      std::uint16_t count = Reg(uc, UC_X86_REG_CX);
      std::fwrite(&memory[ds + Reg(uc, UC_X86_REG_DX)], 1, count, stdout);
      SetReg(uc, UC_X86_REG_AX, count);
      break;
    }
    case 0x30:
      SetReg(uc, UC_X86_REG_AX, 0x0005);
      break;
    case 0x4C:
      exitCode = ax & 0xFF;
      uc_emu_stop(uc);
      break;
    default:
      break;
  }
}

}  // namespace

void OnBlock(uc_engine*, std::uint64_t, std::uint32_t, void*) {}

int main(int argc, char** argv) {
  bool blockHook = argc > 1 && std::strcmp(argv[1], "--block-hook") == 0;
  if (blockHook) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_engine [--block-hook] PROGRAM.COM [TAIL]\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) return 2;
  std::uint32_t base = kSegment * 16u;
  std::size_t size = std::fread(&memory[base + 0x100], 1, 0xFE00, f);
  std::fclose(f);
  if (size == 0) return 2;
  // The PSP: INT 20h at 0, the top of memory at 2, the command tail at 80h.
  memory[base] = 0xCD;
  memory[base + 1] = 0x20;
  memory[base + 2] = 0x00;
  memory[base + 3] = 0xA0;
  const char* tail = argc > 2 ? argv[2] : "";
  std::size_t length = std::strlen(tail);
  memory[base + 0x80] = static_cast<std::uint8_t>(length + 1);
  memory[base + 0x81] = ' ';
  std::memcpy(&memory[base + 0x82], tail, length);
  memory[base + 0x82 + length] = 0x0D;

  uc_engine* uc = nullptr;
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) return 2;
  uc_mem_map_ptr(uc, 0, kMemory, UC_PROT_ALL, memory.data());
  uc_hook hook;
  uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), nullptr, 1, 0);
  if (blockHook) {
    uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnBlock), nullptr, 1, 0);
  }
  for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
    SetReg(uc, id, kSegment);
  SetReg(uc, UC_X86_REG_SP, 0xFFFE);
  uc_err error = uc_emu_start(uc, base + 0x100, 0xFFFFFFFF, 0, 0);
  std::fflush(stdout);
  uc_close(uc);
  if (error != UC_ERR_OK) {
    std::fprintf(stderr, "bare_engine: %s\n", uc_strerror(error));
    return 2;
  }
  return exitCode;
}
