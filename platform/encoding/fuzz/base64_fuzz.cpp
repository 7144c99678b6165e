// Both decoders on arbitrary text: no crash, and whatever decodes re-encodes consistently.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/encoding/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace crl::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<std::uint8_t> strict;
  const bool strictOk = Base64Decode(text, strict);
  const auto lenient = Base64DecodeLenient(text);
  if (!strictOk && !strict.empty()) std::abort();
  // What the strict decoder accepts, the lenient one reads the same way.
  if (strictOk && (!lenient || *lenient != strict)) std::abort();

  if (lenient) {
    std::vector<std::uint8_t> again;
    if (!Base64Decode(Base64Encode(*lenient), again) || again != *lenient) std::abort();
  }
  // Any bytes at all survive a round trip.
  std::vector<std::uint8_t> raw;
  if (!Base64Decode(Base64Encode(data, size), raw) ||
      raw != std::vector<std::uint8_t>(data, data + size)) {
    std::abort();
  }
  return 0;
}
