// File lists from other programs: no crash, and every path read is one we can write back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard/uri_list.h"

namespace {

void CheckPaths(const std::vector<std::string>& paths) {
  using namespace crl::platform;
  for (const std::string& path : paths) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) std::abort();
  }
  if (LocalPathsFromUriList(UriListFromPaths(paths)) != paths) std::abort();
  if (LocalPathsFromGnomeCopiedFiles(GnomeCopiedFilesFromPaths(paths)) != paths) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace crl::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckPaths(LocalPathsFromUriList(text));
  CheckPaths(LocalPathsFromGnomeCopiedFiles(text));
  return 0;
}
