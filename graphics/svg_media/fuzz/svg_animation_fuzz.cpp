// Any text either opens as an animation whose frames draw at several times, or is refused with a
// sentence and no tracks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/svg_media/svg_animation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rhv::media::SvgAnimation animation;
  const bool opened =
      animation.Open(std::string(reinterpret_cast<const char*>(data), size), 16, 16);
  if (opened != animation.Error().empty()) std::abort();
  if (!opened) {
    if (animation.End() != 0) std::abort();
    return 0;
  }
  for (const std::int64_t ticks : {std::int64_t{0}, animation.End() / 2, animation.End(),
                                   animation.End() + 1}) {
    const rhv::media::RasterFrame frame = animation.SerializeAt(ticks);
    if (!frame.Usable() && frame.error.empty()) std::abort();
  }
  return 0;
}
