// Any bytes either import with a usable size or are refused with a sentence, and an imported
// picture rasterises at a small size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/svg_media/svg_import.h"
#include "graphics/svg_media/svg_raster_worker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const rhv::media::SvgImportInfo info = rhv::media::InspectSvgText(text);
  const bool imported = info.error.empty() && info.width > 0 && info.height > 0;
  if (!imported && info.error.empty()) std::abort();
  if (imported) {
    const rhv::media::RasterFrame frame = rhv::media::RasterizeSvgText(text, 32, 24);
    if (!frame.Usable() || frame.pixels->size() != 32u * 24 * 4) std::abort();
  }
  return 0;
}
