#include "catalog/gradients/ready_made_gradients.h"

#include <cstdint>

namespace rhv::project {
namespace {

Gradient TwoStopGradient(double r0, double g0, double b0, double r1, double g1, double b1,
                         double endAlpha) {
  Gradient gradient;
  gradient.colorStops = {MakeGradientColorStop(1, 0.0, r0, g0, b0),
                         MakeGradientColorStop(2, 100.0, r1, g1, b1)};
  gradient.opacityStops = {MakeGradientOpacityStop(3, 0.0, 100.0),
                           MakeGradientOpacityStop(4, 100.0, endAlpha)};
  return gradient;
}

}  // namespace

GradientColorStop MakeGradientColorStop(std::uint64_t id, double offset, double red, double green,
                                        double blue) {
  GradientColorStop stop;
  stop.id = id;
  stop.offset = Curve(offset);
  stop.red = Curve(red);
  stop.green = Curve(green);
  stop.blue = Curve(blue);
  stop.midpoint = Curve(50.0);
  return stop;
}

GradientOpacityStop MakeGradientOpacityStop(std::uint64_t id, double offset, double alpha) {
  GradientOpacityStop stop;
  stop.id = id;
  stop.offset = Curve(offset);
  stop.alpha = Curve(alpha);
  stop.midpoint = Curve(50.0);
  return stop;
}

Gradient MakeFadeGradient(double red, double green, double blue) {
  return TwoStopGradient(red, green, blue, red, green, blue, 0.0);
}

Gradient MakeBlackFadeGradient() {
  return MakeFadeGradient(0.0, 0.0, 0.0);
}

Gradient MakeSolidGradient(double red, double green, double blue) {
  return TwoStopGradient(red, green, blue, red, green, blue, 100.0);
}

Gradient MakeBlackToWhiteGradient() {
  Gradient gradient = TwoStopGradient(0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 100.0);
  gradient.space = GradientColorSpace::Srgb;
  return gradient;
}

}  // namespace rhv::project
