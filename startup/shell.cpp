#include "startup/shell.hpp"

#include <new>

namespace {
ShellRecords* PlaceRecords(Arena& heap, std::unique_ptr<ShellRecords>& spare) {
  void* memory = heap.allocate(sizeof(ShellRecords));
  if (memory != nullptr) return new (memory) ShellRecords();
  spare = std::make_unique<ShellRecords>();
  return spare.get();
}
}  // namespace

Shell::Shell(Machine& machineRef)
    : machine(machineRef),
      crt(machineRef.crt),
      dos(machineRef.dos),
      heap(machineRef.heap),
      records_(*PlaceRecords(machineRef.heap, spareRecords_)),
      configRecord(records_.configRecord),
      CurrentItem(records_.CurrentItem) {}
