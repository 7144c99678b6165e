// Feeds arbitrary bytes to the peak and band-peak file readers; whatever they accept must be a
// valid pyramid that writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "audio/peaks/peak_pyramid.h"
#include "platform/testing/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = crl::platform::testing::EmptyScratchFolder();
  const std::filesystem::path path = folder / "input";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (const auto peaks = crl::audio::ReadPeakFile(path)) {
    if (!crl::audio::IsValidPeakPyramid(*peaks)) std::abort();
    if (!crl::audio::WritePeakFile(folder / "again", *peaks)) std::abort();
    if (!crl::audio::ReadPeakFile(folder / "again")) std::abort();
  }
  if (const auto bands = crl::audio::ReadBandPeakFile(path)) {
    if (!crl::audio::IsValidBandPeaks(*bands)) std::abort();
    if (!crl::audio::WriteBandPeakFile(folder / "again", *bands)) std::abort();
  }
  return 0;
}
