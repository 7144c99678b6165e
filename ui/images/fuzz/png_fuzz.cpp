#include <cstddef>
#include <cstdint>

#include "ui/images/image_codec.h"

// Any bytes: no crash, no hang, and never more memory than the budget allows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const crl::ui::DecodedImage image = crl::ui::DecodePng(data, size, uint64_t{1} << 22);
  if (!image.Empty() && image.pixels.size() != uint64_t{image.width} * image.height * 4) {
    __builtin_trap();
  }
  return 0;
}
