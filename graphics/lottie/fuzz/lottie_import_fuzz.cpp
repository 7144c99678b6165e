// Any bytes import into a definition that passes the Graphic check, or give one refusal
// sentence; nothing in between.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/lottie/lottie_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const rhv::media::LottieImportResult result = rhv::media::ParseLottie(std::move(bytes), u"", "");
  const bool imported = rhv::media::LottieImportSucceeded(result);
  if (imported == !result.error.empty()) std::abort();
  if (imported) {
    rhv::project::GraphicDefinition definition = result.definition;
    definition.id = 1;
    if (!definition.Validate()) std::abort();
  }
  return 0;
}
