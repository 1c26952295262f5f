#include "platform/machine/machine.hpp"

#include <utility>

Machine::Machine(Console& consoleRef, const MachineSettings& machineSettings, dos::Dos dosServices,
                 int adapter)
    : console(consoleRef),
      settings(machineSettings),
      crt(consoleRef),
      dos(std::move(dosServices)),
      heap(machineSettings.heapKb * 1024),
      ems(machineSettings.emsKb),
      xms(machineSettings.xmsKb),
      adapterDriver(adapter) {
  dos.beforeChild = [this] { console.suspend(); };
  dos.afterChild = [this] { console.resume(); };
}
