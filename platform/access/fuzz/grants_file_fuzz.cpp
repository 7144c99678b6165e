// Reads arbitrary bytes as a folder grants file. Reading must never crash, every grant read has
// a path, and what was read must write out and read back to the same grants.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/access/grants_file.h"

namespace {

constexpr std::string_view kTag = "CRLFOLDERGRANTS";

void Check(std::string_view bytes) {
  using namespace crl::platform;
  const auto grants = ParseGrantsFile(bytes, kTag);
  if (!grants) return;
  for (const FolderGrant& grant : *grants) {
    if (grant.path.empty()) std::abort();
  }
  const auto again = ParseGrantsFile(FormatGrantsFile(kTag, *grants), kTag);
  if (!again || *again != *grants) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  // Most random bytes fail at the header; read them once more as grant lines.
  Check(std::string(kTag) + "\t1\n" + std::string(bytes));
  return 0;
}
