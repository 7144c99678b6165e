#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "project/clips/sample_codec.h"

// Feeds any bytes to both sample decoders; whatever they accept must encode again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<rhv::project::TrackedTargetSample> tracked;
  if (rhv::project::DecodeTrackedSamples(text, tracked)) {
    (void)rhv::project::EncodeTrackedSamples(tracked);
  }
  std::vector<rhv::project::StabilizationSample> stabilization;
  if (rhv::project::DecodeStabilizationSamples(text, stabilization)) {
    (void)rhv::project::EncodeStabilizationSamples(stabilization);
  }
  return 0;
}
