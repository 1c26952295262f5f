#include "platform/machine/machine.hpp"

#include <utility>

Machine::Machine(Console& consoleRef, const MachineSettings& machineSettings, dos::Dos dosServices,
                 int adapter)
    : console(consoleRef),
      settings(machineSettings),
      crt(consoleRef),
      dos(std::move(dosServices)),
      runner(dos),
      heap(machineSettings.heapKb * 1024),
      ems(machineSettings.emsKb),
      xms(machineSettings.xmsKb),
      adapterDriver(adapter) {
  runner.emulator = machineSettings.dosEmulator;
  runner.beforeChild = [this] { console.suspend(); };
  runner.afterChild = [this] { console.resume(); };
}
