#include <cstddef>
#include <cstdint>
#include <string>

#include "media/vector/lottie_reader.h"
#include "media/vector/svg_reader.h"

// Document bytes through both readers: neither may crash, hang or allocate without bound.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)rhv::media::InspectSvgDocumentBytes(bytes);
  (void)rhv::media::InspectLottieDocumentBytes(bytes, u"fuzz.json");
  return 0;
}
