#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "graphics/svg_media/raster_frame.h"
#include "graphics/svg_media/smil_values.h"

namespace rhv::media {

// One animated attribute of one element.
struct SvgAnimationTrack {
  pugi::xml_node target;
  std::string attributeName;
  std::string baseValue;
  std::string unit;
  bool hasBaseValue = false;
  bool freeze = false;
  bool discrete = false;
  std::int64_t begin = 0;
  std::int64_t simpleDuration = 0;
  std::int64_t activeDuration = 0;
  std::vector<double> values;
  std::vector<double> keyTimes;
  std::vector<SmilKeySpline> keySplines;
};

// An SVG document with SMIL animation: a strict subset of `animate` and `set` elements on
// numeric attributes, evaluated at any time and rasterised. Anything outside the subset refuses
// the document with a sentence that names it, so the picture is then shown still. Used by one
// thread at a time.
class SvgAnimation {
 public:
  SvgAnimation();
  ~SvgAnimation();
  SvgAnimation(SvgAnimation&&) noexcept;
  SvgAnimation& operator=(SvgAnimation&&) noexcept;

  // Replaces whatever was open. A width or height of 0 or less means the picture's own size.
  bool Open(std::string text, std::int32_t width, std::int32_t height);
  bool OpenFile(std::u16string_view path, std::int32_t width, std::int32_t height);

  // The document at `ticks` on its own clock, rasterised at the raster size. Writes the animated
  // attributes into the document, so it is not a read-only operation.
  RasterFrame SerializeAt(std::int64_t ticks);
  // The normalised document text with the attribute values of `ticks` written in; empty when the
  // animation is not usable.
  std::string DocumentAt(std::int64_t ticks);

  // Empty while the animation is usable.
  const std::string& Error() const;
  // The latest end of any track, in ticks.
  std::int64_t End() const;

 private:
  struct State;

  bool Fail(std::string sentence);
  bool ParseAnimationElement(const pugi::xml_node& element);

  std::unique_ptr<State> state_;
};

// The eased progress of spline (x1, y1, x2, y2) at w, by 48 halvings of the curve parameter.
double EaseSvgKeySpline(const SmilKeySpline& spline, double w);

// The track's value at progress p (0 to 1) of its simple duration.
double SvgTrackValueAt(const SvgAnimationTrack& track, double p);

}  // namespace rhv::media
