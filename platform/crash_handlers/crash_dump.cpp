#include "platform/crash_handlers/crash_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/files/posix_file.h"

namespace crl::platform {
namespace {

constexpr std::size_t kMaxMapsBytes = 4 * 1024 * 1024;
constexpr std::uintptr_t kRedZoneBytes = 128;

enum RecordType : std::uint32_t {
  kThreadRecord = 1,
  kRegistersRecord = 2,
  kStackRecord = 3,
  kFramesRecord = 4,
  kMapsRecord = 5,
};

template <typename T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // x86-64 is little-endian
  out.append(bytes, sizeof(T));
}

void PutRecord(std::string& out, std::uint32_t type, std::string_view bytes) {
  Put<std::uint32_t>(out, type);
  Put<std::uint32_t>(out, 0);
  Put<std::uint64_t>(out, bytes.size());
  out.append(bytes);
  out.append((8 - bytes.size() % 8) % 8, '\0');
}

// The end of the mapping that holds `address`, from the maps text.
std::optional<std::uintptr_t> MappingEnd(std::string_view maps, std::uintptr_t address) {
  std::size_t start = 0;
  while (start < maps.size()) {
    std::size_t end = maps.find('\n', start);
    if (end == std::string_view::npos) end = maps.size();
    const std::string line(maps.substr(start, end - start));
    unsigned long long low = 0;
    unsigned long long high = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &low, &high) == 2 && address >= low &&
        address < high)
      return static_cast<std::uintptr_t>(high);
    start = end + 1;
  }
  return std::nullopt;
}

// Reads another thread's stack without ever faulting: the kernel copies what is mapped.
std::string StackBytes(std::uintptr_t stackPointer, std::string_view maps) {
  const std::uintptr_t first = stackPointer > kRedZoneBytes ? stackPointer - kRedZoneBytes : 0;
  const std::optional<std::uintptr_t> mappingEnd = MappingEnd(maps, stackPointer);
  if (!mappingEnd) return {};
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uintptr_t>(*mappingEnd - first, kCrashDumpStackBytes));
  std::string bytes(count, '\0');
  iovec local{bytes.data(), count};
  iovec remote{reinterpret_cast<void*>(first), count};
  const ssize_t read = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  std::string record;
  Put<std::uint64_t>(record, first);
  return record + bytes;
}

}  // namespace

bool WriteCrashDump(const std::filesystem::path& path, const CrashDumpInputs& inputs) {
  const std::string maps = ReadRegularFile("/proc/self/maps", kMaxMapsBytes).value_or("");

  std::string thread;
  Put<std::uint64_t>(thread, inputs.threadId);
  Put<std::int32_t>(thread, inputs.signal);
  Put<std::int32_t>(thread, inputs.signalCode);
  Put<std::uint64_t>(thread, inputs.faultAddress);
  Put<std::uint64_t>(thread, inputs.instructionAddress);

  std::uint32_t records = 0;
  std::string body;
  PutRecord(body, kThreadRecord, thread);
  ++records;
  if (inputs.context != nullptr) {
    std::string registers;
    for (int i = 0; i < NGREG; ++i)
      Put<std::uint64_t>(registers,
                         static_cast<std::uint64_t>(inputs.context->uc_mcontext.gregs[i]));
    PutRecord(body, kRegistersRecord, registers);
    ++records;
    const auto stackPointer =
        static_cast<std::uintptr_t>(inputs.context->uc_mcontext.gregs[REG_RSP]);
    const std::string stack = StackBytes(stackPointer, maps);
    if (!stack.empty()) {
      PutRecord(body, kStackRecord, stack);
      ++records;
    }
  }
  std::string frames;
  Put<std::uint64_t>(frames, inputs.frames.size());
  for (const std::uintptr_t pc : inputs.frames)
    Put<std::uint64_t>(frames, pc);
  PutRecord(body, kFramesRecord, frames);
  ++records;
  PutRecord(body, kMapsRecord, maps);
  ++records;

  std::string file("CRLDUMP\0", 8);
  Put<std::uint32_t>(file, kCrashDumpVersion);
  Put<std::uint32_t>(file, records);
  file += body;

  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.valid()) return false;
  // An earlier file keeps its mode through O_TRUNC.
  const bool written = fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), file);
  if (fd.Close() && written) return true;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return false;
}

}  // namespace crl::platform
