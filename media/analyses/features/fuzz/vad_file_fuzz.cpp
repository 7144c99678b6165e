// Feeds arbitrary bytes to the ".vad" reader; whatever it accepts must write and read back the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "media/analyses/features/audio_feature_builder.h"
#include "platform/testing/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = crl::platform::testing::EmptyScratchFolder();
  const std::filesystem::path path = folder / "input.vad";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (const auto track = rhv::media::ReadVadFile(path)) {
    if (track->sampleRate != 16000 || track->frames.size() > rhv::media::kVadMaxFrames) std::abort();
    if (!rhv::media::AudioFeatureBuilder::WriteVadToDisk(folder / "again.vad", *track)) std::abort();
    const auto again = rhv::media::ReadVadFile(folder / "again.vad");
    if (!again || again->frames != track->frames || again->sampleCount != track->sampleCount ||
        again->complete != track->complete) {
      std::abort();
    }
  }
  return 0;
}
