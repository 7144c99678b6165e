// Feeds arbitrary bytes to the ".cutout" reader; whatever it accepts must be a whole still that
// writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "media/analyses/cutout/cutout_still.h"
#include "platform/testing/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = crl::platform::testing::EmptyScratchFolder();
  const std::filesystem::path path = folder / "input.cutout";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (const auto still = rhv::media::ReadCutoutFile(path)) {
    if (still->width <= 0 || still->height <= 0 ||
        still->pixels->size() != static_cast<std::size_t>(still->width) * still->height * 4) {
      std::abort();
    }
    if (!rhv::media::WriteCutoutFile(folder / "again.cutout", *still)) std::abort();
    const auto again = rhv::media::ReadCutoutFile(folder / "again.cutout");
    if (!again || *again->pixels != *still->pixels) std::abort();
  }
  return 0;
}
