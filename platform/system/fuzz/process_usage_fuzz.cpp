// Reads fuzz bytes as /proc/self/status and as /proc/meminfo. A text without the figure a
// reader needs leaves the status as it was; a figure put in front of the text is the one read,
// in bytes, and leaves the other figures as the text alone gave them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/process_usage.h"
#include "platform/system/system_status.h"

namespace {

using crl::platform::MemoryStatus;

void Require(bool property) {
  if (!property) __builtin_trap();
}

MemoryStatus Marked() {
  MemoryStatus status;
  status.workingSetBytes = 11;
  status.privateBytes = 12;
  status.peakWorkingSetBytes = 13;
  status.totalPhysicalBytes = 14;
  status.availablePhysicalBytes = 15;
  return status;
}

bool SameFigures(const MemoryStatus& a, const MemoryStatus& b) {
  return a.workingSetBytes == b.workingSetBytes && a.privateBytes == b.privateBytes &&
         a.peakWorkingSetBytes == b.peakWorkingSetBytes &&
         a.totalPhysicalBytes == b.totalPhysicalBytes &&
         a.availablePhysicalBytes == b.availablePhysicalBytes;
}

void CheckProcess(std::string_view text) {
  MemoryStatus status = Marked();
  const bool read = crl::platform::ParseProcessMemory(text, status);
  // The machine's figures are never the process reader's business.
  Require(status.totalPhysicalBytes == 14 && status.availablePhysicalBytes == 15);
  if (!read) Require(SameFigures(status, Marked()));

  MemoryStatus withResident = Marked();
  Require(crl::platform::ParseProcessMemory("VmRSS:\t   3 kB\n" + std::string(text), withResident));
  Require(withResident.workingSetBytes == 3072);
  if (read) Require(withResident.privateBytes == status.privateBytes);
}

void CheckMachine(std::string_view text) {
  MemoryStatus status = Marked();
  const bool read = crl::platform::ParseMachineMemory(text, status);
  Require(status.workingSetBytes == 11 && status.privateBytes == 12 &&
          status.peakWorkingSetBytes == 13);
  if (!read) Require(SameFigures(status, Marked()));

  MemoryStatus withTotal = Marked();
  Require(crl::platform::ParseMachineMemory("MemTotal:  5 kB\n" + std::string(text), withTotal));
  Require(withTotal.totalPhysicalBytes == 5120);
  if (read) Require(withTotal.availablePhysicalBytes == status.availablePhysicalBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckProcess(text);
  CheckMachine(text);
  return 0;
}
