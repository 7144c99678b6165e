// Feeds arbitrary bytes to the feature file reader; whatever it accepts must be a valid track
// that writes and reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "audio/features/feature_track.h"
#include "platform/testing/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = crl::platform::testing::EmptyScratchFolder();
  const std::filesystem::path path = folder / "input.faf";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (const auto track = crl::audio::ReadFeatureFile(path)) {
    if (!track->IsValid()) std::abort();
    if (!crl::audio::WriteFeatureFile(folder / "again.faf", *track)) std::abort();
    if (!crl::audio::ReadFeatureFile(folder / "again.faf")) std::abort();
  }
  return 0;
}
