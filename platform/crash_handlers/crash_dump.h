#pragma once

#include <sys/types.h>
#include <ucontext.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace crl::platform {

// A crash dump is a compact file of our own, written next to the report (stem.dmp). Numbers are
// little-endian.
//
//   header   8 bytes "CRLDUMP" and a zero byte; u32 format version (1); u32 record count
//   record   u32 type; u32 zero; u64 byte length; the bytes; zero bytes up to a multiple of 8
//
// Records, each at most once, in this order:
//   1 thread     u64 thread id; i32 signal number (0: no signal); i32 signal code;
//                u64 address the fault was about (0: none); u64 instruction address
//   2 registers  the 23 general registers of x86-64 in the kernel's order (r8 ... cr2), u64 each;
//                missing when no context was captured
//   3 stack      u64 address of the first byte, then the crashed thread's stack from 128 bytes
//                below its stack pointer up, at most 64 KiB and never past the end of its mapping
//   4 frames     u64 count, then each captured program counter as u64, innermost first
//   5 maps       the text of /proc/self/maps at the time of the dump
struct CrashDumpInputs {
  std::uint64_t threadId = 0;
  int signal = 0;
  int signalCode = 0;
  std::uintptr_t faultAddress = 0;
  std::uintptr_t instructionAddress = 0;
  const ucontext_t* context = nullptr;  // may be null
  std::vector<std::uintptr_t> frames;
};

inline constexpr std::uint32_t kCrashDumpVersion = 1;
inline constexpr std::size_t kCrashDumpStackBytes = 64 * 1024;

// Writes the dump, replacing an earlier file; the file is readable by its owner only, since
// stack bytes may hold anything the program had in memory. A file that could not be written
// completely is deleted. True when the whole dump was written.
bool WriteCrashDump(const std::filesystem::path& path, const CrashDumpInputs& inputs);

}  // namespace crl::platform
