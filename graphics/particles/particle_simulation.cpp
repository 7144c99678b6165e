#include "graphics/particles/particle_simulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace rhv::project {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = kPi / 180.0;
constexpr double kTiny = 0.000001;

double Fract(double v) {
  return v - std::floor(v);
}

struct Vec {
  double x = 0.0;
  double y = 0.0;
};

Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, double k) {
  return {a.x * k, a.y * k};
}
double Length(Vec v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}

// What one call computes once for all slots, in frame units (the frame 1 high, k wide).
struct Frame {
  double k;
  Vec emitter;
  double hw;
  double hh;
  double ce;
  double se;
  Vec acceleration;
  double turbulence;
  double noiseScale;
  double noiseDrift;
  double orbit;
  double opacity;
  double fadeIn;
  double fadeOut;
};

Frame FrameOf(const ParticleSettings& s, double time, double width, double height) {
  Frame f{};
  f.k = width / height;
  f.emitter = {s.emitterX / 100.0 * f.k, s.emitterY / 100.0};
  f.hw = s.emitterWidth / 200.0 * f.k;
  f.hh = s.emitterHeight / 200.0;
  const double thetaE = s.emitterAngle * kDegrees;
  f.ce = std::cos(thetaE);
  f.se = std::sin(thetaE);
  const double thetaG = s.gravityAngle * kDegrees;
  f.acceleration = {std::cos(thetaG) * s.gravity / 100.0 + s.windX / 100.0,
                    -std::sin(thetaG) * s.gravity / 100.0 - s.windY / 100.0};
  f.turbulence = s.turbulence / 100.0;
  f.noiseScale = s.turbulenceScale / 100.0;
  f.noiseDrift = s.turbulenceSpeed / 100.0 * time;
  f.orbit = s.orbit * kDegrees;
  f.opacity = s.opacity / 100.0;
  f.fadeIn = s.fadeIn / 100.0;
  f.fadeOut = s.fadeOut / 100.0;
  return f;
}

// The age fraction and life cycle of a slot at the time; false when the slot shows nothing.
bool Age(const ParticleSettings& s, double time, std::int32_t i, double life, double& fraction,
         double& cycle) {
  switch (s.emitMode) {
    case 1: {
      const double r = time / life;
      if (r >= 1.0) return false;
      cycle = 0.0;
      fraction = r;
      return true;
    }
    case 2: {
      const double period = std::max(s.life, 0.01);
      cycle = std::floor(time / period);
      const double elapsed = (time / period - cycle) * period;
      if (elapsed >= life) return false;
      fraction = elapsed / life;
      return true;
    }
    default: {
      const double r = time / life + ParticleHash(i, s.seed, 3);
      cycle = std::floor(r);
      fraction = r - cycle;
      return true;
    }
  }
}

Vec SpawnOffset(std::int32_t emitter, const std::array<double, 10>& r, double hw, double hh,
                double& beta) {
  beta = 2.0 * kPi * r[1];
  switch (emitter) {
    case 0:
      return {};
    case 1:
      return {(2.0 * r[1] - 1.0) * hw, 0.0};
    case 2:
      return {(2.0 * r[1] - 1.0) * hw, (2.0 * r[2] - 1.0) * hh};
    case 3: {
      const double rho = std::sqrt(r[2]);
      return {std::cos(beta) * rho * hw, std::sin(beta) * rho * hh};
    }
    default:
      return {std::cos(beta) * hw, std::sin(beta) * hh};
  }
}

std::array<double, 3> HueRotated(double red, double green, double blue, double degrees) {
  const double c = std::cos(degrees * kDegrees);
  const double s = std::sin(degrees * kDegrees);
  const double r = (0.299 + 0.701 * c + 0.168 * s) * red + (0.587 - 0.587 * c + 0.330 * s) * green +
                   (0.114 - 0.114 * c - 0.497 * s) * blue;
  const double g = (0.299 - 0.299 * c - 0.328 * s) * red + (0.587 + 0.413 * c + 0.035 * s) * green +
                   (0.114 - 0.114 * c + 0.292 * s) * blue;
  const double b = (0.299 - 0.300 * c + 1.250 * s) * red + (0.587 - 0.588 * c - 1.050 * s) * green +
                   (0.114 + 0.886 * c - 0.203 * s) * blue;
  return {std::clamp(r, 0.0, 1.0), std::clamp(g, 0.0, 1.0), std::clamp(b, 0.0, 1.0)};
}

// One slot's sprite at the time; false when the slot shows nothing now.
bool SimulateSlot(const ParticleSettings& s, const Frame& f, double time, double height,
                  std::int32_t i, ParticleSprite& sprite) {
  const double life =
      std::max(0.01, (1.0 + (2.0 * ParticleHash(i, s.seed, 5) - 1.0) * s.lifeVariation) * s.life);
  double o = 0.0;
  double m = 0.0;
  if (!Age(s, time, i, life, o, m)) return false;
  const double age = life * o;
  std::array<double, 10> r{};
  const double q = 7.0 * i + 131.0 * m + s.seed;
  for (int k = 1; k <= 9; ++k)
    r[k] = ParticleHash(q, k, 19);

  double beta = 0.0;
  const Vec offset = SpawnOffset(s.emitter, r, f.hw, f.hh, beta);
  const double offsetLength = Length(offset);
  const double outwardAngle = 2.0 * kPi * r[3];
  const Vec outward = offsetLength > kTiny ? offset * (1.0 / offsetLength)
                                           : Vec{std::cos(outwardAngle), std::sin(outwardAngle)};
  const Vec p0 = {f.emitter.x + offset.x * f.ce - offset.y * f.se,
                  f.emitter.y + offset.x * f.se + offset.y * f.ce};

  const double gamma = (s.direction + (r[4] - 0.5) * s.spread) * kDegrees;
  Vec dir = {std::cos(gamma), -std::sin(gamma)};
  if (s.radial > 0.0) {
    const Vec w = {outward.x * f.ce - outward.y * f.se, outward.x * f.se + outward.y * f.ce};
    dir = dir + (w - dir) * s.radial;
    const double length = Length(dir);
    if (length > kTiny) dir = dir * (1.0 / length);
  }
  const double speed = (1.0 + (2.0 * r[5] - 1.0) * s.speedVariation) * s.speed / 100.0;
  const Vec v0 = dir * speed;

  Vec v;
  Vec displacement;
  if (s.drag > 0.0001) {
    const Vec terminal = f.acceleration * (1.0 / s.drag);
    const double decay = std::exp(-s.drag * age);
    v = (v0 - terminal) * decay + terminal;
    displacement = (v0 - terminal) * ((1.0 - decay) / s.drag) + terminal * age;
  } else {
    v = v0 + f.acceleration * age;
    displacement = v0 * age + f.acceleration * (0.5 * age * age);
  }
  Vec p = p0 + displacement;

  if (f.turbulence > 0.0) {
    const double nx = p0.x * f.noiseScale + f.noiseDrift;
    const double ny = p0.y * f.noiseScale;
    const double n1 = ParticleValueNoise(nx, ny, s.seed + 1.0);
    const double n2 = ParticleValueNoise(nx + 31.7, ny - 17.3, s.seed + 2.0);
    const Vec push = {(n1 - 0.5) * 2.0 * f.turbulence, (n2 - 0.5) * 2.0 * f.turbulence};
    v = v + push;
    p = p + push * o;
  }
  if (std::fabs(f.orbit) > kTiny) {
    const double turn = f.orbit * age;
    const double c = std::cos(turn);
    const double sn = std::sin(turn);
    const Vec d = p - f.emitter;
    p = {f.emitter.x + d.x * c - d.y * sn, f.emitter.y + d.x * sn + d.y * c};
  }

  const double size = std::max(0.0, (1.0 + (2.0 * r[6] - 1.0) * s.sizeVariation) * s.size / 100.0 *
                                        (1.0 + (s.grow / 100.0 - 1.0) * o));
  if (size <= 0.0) return false;

  const std::array<double, 4> color = s.color.ColorAt(s.color.ApplyExtend(o));
  double red = std::clamp(color[0], 0.0, 1.0);
  double green = std::clamp(color[1], 0.0, 1.0);
  double blue = std::clamp(color[2], 0.0, 1.0);
  if (s.colorVariation > 0.0) {
    const double hue = (r[7] - 0.5) * s.colorVariation * 3.6;
    if (std::fabs(hue) >= 0.0001) {
      const auto rotated = HueRotated(color[0], color[1], color[2], hue);
      red = rotated[0];
      green = rotated[1];
      blue = rotated[2];
    }
  }

  double alpha = color[3] * f.opacity;
  if (f.fadeIn > 0.0 && o < f.fadeIn) alpha *= o / f.fadeIn;
  if (f.fadeOut > 0.0 && o > 1.0 - f.fadeOut) alpha *= (1.0 - o) / f.fadeOut;
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha <= 0.002) return false;

  const double speedNow = Length(v);
  double base = s.rotation;
  if ((s.alignToMotion || s.stretch > 0.0) && speedNow > kTiny) {
    base += std::atan2(v.y, v.x) / kDegrees;
  }
  const double angle = (base + (r[8] - 0.5) * 360.0 * s.spinVariation +
                        (1.0 + (2.0 * r[9] - 1.0) * s.spinVariation) * s.spin * age) *
                       kDegrees;

  double halfLength = size * s.aspect / 100.0 * height / 2.0;
  if (s.stretch > 0.0) halfLength *= 1.0 + std::min(4.0 * speedNow, 6.0) * s.stretch / 100.0;
  sprite.x = static_cast<float>(p.x * height);
  sprite.y = static_cast<float>(p.y * height);
  sprite.halfLength = static_cast<float>(halfLength);
  sprite.halfHeight = static_cast<float>(size * height / 2.0);
  sprite.angle = static_cast<float>(angle);
  sprite.red = static_cast<float>(red);
  sprite.green = static_cast<float>(green);
  sprite.blue = static_cast<float>(blue);
  sprite.alpha = static_cast<float>(alpha);
  return true;
}

}  // namespace

double ParticleHash(double x, double y, double z) {
  return Fract(std::sin(12.9898 * x + 78.233 * y + 37.719 * z) * 43758.5453);
}

double ParticleValueNoise(double x, double y, double z) {
  const double ix = std::floor(x);
  const double iy = std::floor(y);
  const double fx = x - ix;
  const double fy = y - iy;
  const double c00 = ParticleHash(ix, iy, z);
  const double c10 = ParticleHash(ix + 1.0, iy, z);
  const double c01 = ParticleHash(ix, iy + 1.0, z);
  const double c11 = ParticleHash(ix + 1.0, iy + 1.0, z);
  const double sx = fx * fx * (3.0 - 2.0 * fx);
  const double sy = fy * fy * (3.0 - 2.0 * fy);
  const double n0 = c00 + (c10 - c00) * sx;
  const double n1 = c01 + (c11 - c01) * sx;
  return n0 + (n1 - n0) * sy;
}

bool IsAdditiveParticleBlend(std::int32_t blendMode) {
  return blendMode == 2 || blendMode == 6 || blendMode == 12;
}

bool SimulateParticleSlot(const ParticleSettings& settings, std::int32_t slot, double time,
                          double width, double height, ParticleSprite& sprite) {
  if (slot < 0 || slot >= settings.count || !(width > 0.0) || !(height > 0.0) ||
      !std::isfinite(time) || time < 0.0) {
    return false;
  }
  return SimulateSlot(settings, FrameOf(settings, time, width, height), time, height, slot, sprite);
}

std::int32_t ParticleSettings::Simulate(double time, double width, double height,
                                        ParticleSprite* sprites, std::int32_t capacity) const {
  if (sprites == nullptr || capacity <= 0 || count <= 0 || !(width > 0.0) || !(height > 0.0) ||
      !std::isfinite(time) || time < 0.0) {
    return 0;
  }
  const Frame frame = FrameOf(*this, time, width, height);
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < count && written < capacity; ++i) {
    if (SimulateSlot(*this, frame, time, height, i, sprites[written])) ++written;
  }
  return written;
}

}  // namespace rhv::project
