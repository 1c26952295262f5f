#include "dospc/bios/bios_on_pc.hpp"

namespace dospc {

void InstallBios(Pc& pc, Bios& bios, PcBiosCpu& cpu) {
  bios.attach(cpu);
  pc.setService(0x08, [&bios](Registers& r) { bios.int08(r); });
  pc.setService(0x09, [&bios](Registers& r) { bios.int09(r); });
  pc.setService(0x10, [&bios](Registers& r) { bios.int10(r); });
  pc.setService(0x11, [&bios](Registers& r) { bios.int11(r); });
  pc.setService(0x12, [&bios](Registers& r) { bios.int12(r); });
  pc.setRetryService(0x16, [&bios](Registers& r) { return bios.int16(r); });
  pc.setService(0x1A, [&bios](Registers& r) { bios.int1A(r); });
  // Ctrl+Break and the user timer tick: vectors that lead nowhere until a
  // program hooks them.
  pc.setService(0x1B, [](Registers&) {});
  pc.setService(0x1C, [](Registers&) {});
  pc.setService(0x28, [&bios](Registers&) { bios.pollIdle(); });
  pc.setService(0x33, [&bios](Registers& r) { bios.int33(r); });
  // The multiplex interrupt: no resident program answers (AL stays 0 for
  // every installation check); a program that gives up its time slice sleeps.
  pc.setService(0x2F, [&bios](Registers& r) {
    if (r.ax == 0x1680) {
      bios.idle();
      r.setAl(0);
    }
  });
  pc.setPorts(
      [&bios](std::uint16_t port, std::uint8_t& value) { return bios.portIn(port, value); },
      [&bios](std::uint16_t port, std::uint8_t value) { return bios.portOut(port, value); });
  pc.betweenSlices = [&bios] { bios.service(); };
  pc.onHalt = [&bios] { bios.idle(); };
}

}  // namespace dospc
