// Bitmaps from other programs: no crash, no read past the data, and every accepted bitmap is
// accepted again in its file form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/clipboard/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace crl::platform;
  const std::span<const std::uint8_t> bytes(data, size);
  const std::vector<std::uint8_t> file = DibToBmpFile(bytes);
  if (!file.empty()) {
    if (file.size() != size + 14) std::abort();
    if (CheckedBmpFile(file) != file) std::abort();
  }
  const std::vector<std::uint8_t> checked = CheckedBmpFile(bytes);
  if (!checked.empty() && checked.size() != size) std::abort();
  return 0;
}
