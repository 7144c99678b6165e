// Any bytes either give the initial animation's text or one refusal sentence, and every member of
// an archive that indexes reads or is refused without reading outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "graphics/lottie/dot_lottie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input, so that any read past it is caught.
  const std::string archive(reinterpret_cast<const char*>(data), size);
  std::string json;
  std::string error;
  if (!rhv::media::ReadDotLottie(archive, &json, &error) && error.empty()) std::abort();
  rhv::media::DotLottieIndex index;
  if (rhv::media::IndexDotLottie(archive, &index, &error)) {
    for (const auto& [name, member] : index) {
      std::string bytes;
      error.clear();
      if (!rhv::media::ReadDotLottieMember(index, archive, name, &bytes, &error) &&
          error.empty()) {
        std::abort();
      }
    }
  }
  return 0;
}
