#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace crl::platform {

// One member of an archive, held in memory.
struct ZipEntry {
  // UTF-8, written unchanged; '/' separates folder names ("logs/earlier/run.txt").
  std::string name;
  std::vector<std::uint8_t> data;
};

// Writes a ZIP archive of stored (uncompressed) members, in the order given, all stamped with
// the local time at which the call began, and publishes it atomically at `path`: a reader never
// sees half an archive, and an earlier archive there is replaced only by a complete one.
// Entries are not checked: duplicate, empty or odd names are written as they are.
//
// `cancel` (may be empty) is polled between steps and before every 64 KiB of member data and
// every 1 MiB written; a true answer ends the call with false and leaves `path` as it was.
//
// True when the complete archive now stands at `path`. False also, before anything is
// touched, for what the plain ZIP form cannot hold: more than 65535 members, a name longer than
// 65535 bytes, or an archive of 4 GiB or more.
bool WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries,
              const std::function<bool()>& cancel);

}  // namespace crl::platform
