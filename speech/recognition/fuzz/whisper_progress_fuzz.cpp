// Feeds fuzz bytes to the progress reader in chunks whose sizes the bytes choose. Reports must
// only ever rise, stay within 0..1 in whole percents, and the reader must keep little of the
// output however long a line runs.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "speech/recognition/whisper_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rhv::media::whisper::ProgressReader reader;
  float last = -1.0f;
  const auto report = [&last](float value) {
    if (!(value >= 0.0f && value <= 1.0f) || value <= last) std::abort();
    const float percent = value * 100.0f;
    if (std::fabs(percent - std::round(percent)) > 1e-3f) std::abort();
    last = value;
  };
  std::size_t at = 0;
  while (at < size) {
    const std::size_t chunk = 1 + data[at] % 97;
    const std::size_t take = chunk < size - at ? chunk : size - at;
    rhv::media::whisper::ReadProgress(
        reader, std::string_view(reinterpret_cast<const char*>(data) + at, take), report);
    if (reader.buffer.size() - reader.offset > 4096 + 97 || reader.buffer.size() > 16384 + 8192 + 4096 + 97)
      std::abort();
    at += take;
  }
  return 0;
}
