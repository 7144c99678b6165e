#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace crl::platform::test {

// The members of a stored (uncompressed) ZIP archive in central directory order: name and data.
// Empty for a file that is not such an archive.
inline std::vector<std::pair<std::string, std::string>> ZipContents(
    const std::filesystem::path& path) {
  const std::string bytes = testing::ReadFile(path);
  const auto u16 = [&](std::size_t at) -> uint32_t {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
  };
  const auto u32 = [&](std::size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
  std::vector<std::pair<std::string, std::string>> members;
  if (bytes.size() < 22 || u32(bytes.size() - 22) != 0x06054b50) return members;
  const std::size_t count = u16(bytes.size() - 22 + 10);
  std::size_t at = u32(bytes.size() - 22 + 16);
  for (std::size_t i = 0; i < count && at + 46 <= bytes.size(); ++i) {
    if (u32(at) != 0x02014b50) return {};
    const std::size_t size = u32(at + 20);
    const std::size_t nameLength = u16(at + 28);
    const std::size_t local = u32(at + 42);
    std::string name = bytes.substr(at + 46, nameLength);
    const std::size_t data = local + 30 + u16(local + 26) + u16(local + 28);
    members.emplace_back(std::move(name), bytes.substr(data, size));
    at += 46 + nameLength + u16(at + 30) + u16(at + 32);
  }
  return members;
}

inline std::vector<std::string> ZipNames(const std::filesystem::path& path) {
  std::vector<std::string> names;
  for (const auto& member : ZipContents(path))
    names.push_back(member.first);
  return names;
}

}  // namespace crl::platform::test
