#include "automation/link/link_names.h"

#include <unistd.h>

#include <cstdio>

#include "platform/runtime/runtime_folder.h"

namespace crl::link {
std::string Hex16(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t UserIdHash() {
  return Fnv1a64(std::to_string(static_cast<unsigned long>(getuid())));
}

std::string LinkSocketFileName(std::string_view sessionNonce) {
  return "crl-link-" + Hex16(UserIdHash()) + "-" + Hex16(Fnv1a64(sessionNonce));
}

std::string MakePipeName(std::string_view sessionNonce) {
  const std::filesystem::path folder = platform::RuntimeFolder();
  if (folder.empty()) return {};
  return (folder / LinkSocketFileName(sessionNonce)).string();
}

}  // namespace crl::link
