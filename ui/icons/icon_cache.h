#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _RsvgHandle RsvgHandle;

namespace crl::ui {

// The (width, height) of an SVG's viewBox, or nothing when it has none that is usable.
std::optional<Size> ReadSvgViewBoxSize(std::string_view svg);

// An icon template made to draw in one colour: the root's fill defaults to the current colour,
// its width and height become the view box's, and every colour given as a fill or stroke becomes
// the current colour ("none" and references stay), so the icon keeps its structure and takes the
// colour it is drawn with.
std::string PrepareIconSvg(std::string_view svg, Size viewBox);

// SVG icons parsed once per template (the template text lives for the program; its address is
// the key) and recorded once per colour, four colours per icon; at most 512 icons, the least
// recently used going first. Used by every drawing path.
class IconCache {
 public:
  IconCache() = default;
  ~IconCache();
  IconCache(const IconCache&) = delete;
  IconCache& operator=(const IconCache&) = delete;

  // Draws the icon fitted and centred in `rect` (user units of `cr`), in the colour with its
  // alpha times `opacity`. False when the template cannot be parsed.
  bool Draw(cairo_t* cr, std::string_view svgTemplate, const Rect& rect, const Color& color,
            float opacity);
  void Clear();

  size_t DocumentCount() const { return documents_.size(); }
  uint64_t DocumentsParsed() const { return parsed_; }
  uint64_t Recordings() const { return recordings_; }

 private:
  struct Slot {
    float r = 0, g = 0, b = 0, opacity = 0;
    uint64_t tick = 0;
    cairo_surface_t* recording = nullptr;
    // The recording rasterised at the last device size it was drawn at (axis-aligned draws).
    cairo_surface_t* raster = nullptr;
    double rasterWidth = 0, rasterHeight = 0;
  };
  struct Document {
    RsvgHandle* handle = nullptr;
    Size viewBox{24, 24};
    uint64_t tick = 0;
    std::array<Slot, 4> slots;
  };
  void Release(Document& document);

  std::unordered_map<const char*, Document> documents_;
  uint64_t tick_ = 0;
  uint64_t parsed_ = 0;
  uint64_t recordings_ = 0;
};

}  // namespace crl::ui
