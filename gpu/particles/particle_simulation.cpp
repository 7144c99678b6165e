#include "gpu/particles/particle_simulation.h"

#include <algorithm>
#include <cmath>

namespace rhv::gfx {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;

// A repeatable value in [0, 1) for a particle, a generation of it and a draw.
double Random(std::uint64_t seed, std::int64_t index, std::int64_t generation, std::uint32_t draw) {
  std::uint64_t h = seed ^ (static_cast<std::uint64_t>(index) * 0x9E3779B97F4A7C15ull) ^
                    (static_cast<std::uint64_t>(generation) * 0xC2B2AE3D27D4EB4Full) ^
                    (static_cast<std::uint64_t>(draw) * 0x165667B19E3779F9ull);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

double Signed(double unit) {
  return unit * 2.0 - 1.0;
}

}  // namespace

bool SimulateParticle(const ParticleSystemSettings& s, std::int32_t index, double time,
                      double width, double height, ParticleState& state) {
  if (!std::isfinite(time) || time < 0.0 || index < 0 || index >= s.particles) return false;
  const auto seed = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(s.seed)));
  const double lifeBase = std::max(s.life, 0.01);
  const double life = lifeBase * std::max(0.05, 1.0 + Signed(Random(seed, index, -1, 0)) *
                                                          std::clamp(s.lifeVariation, 0.0, 1.0));
  double age;
  std::int64_t generation;
  if (s.emit > 0) {
    const double birth = static_cast<double>(index) / s.emit;
    const double period = std::max(static_cast<double>(s.particles) / s.emit, life);
    if (time < birth) return false;
    generation = static_cast<std::int64_t>(std::floor((time - birth) / period));
    age = time - birth - static_cast<double>(generation) * period;
  } else {
    generation = static_cast<std::int64_t>(std::floor(time / life));
    age = time - static_cast<double>(generation) * life;
  }
  if (age >= life) return false;
  const auto draw = [&](std::uint32_t n) { return Random(seed, index, generation, n); };

  // Birth place, in percent.
  double bx = 0.0;
  double by = 0.0;
  switch (s.emitter) {
    case 1: {
      const double angle = draw(1) * 2.0 * kPi;
      const double radius = std::sqrt(draw(2)) * 0.5;
      bx = std::cos(angle) * radius * s.emitterWidth;
      by = std::sin(angle) * radius * s.emitterHeight;
      break;
    }
    case 2:
      bx = (draw(1) - 0.5) * s.emitterWidth;
      break;
    case 3:
      break;
    default:
      bx = (draw(1) - 0.5) * s.emitterWidth;
      by = (draw(2) - 0.5) * s.emitterHeight;
      break;
  }
  const double ea = s.emitterAngle * kDegrees;
  const double x0 = s.emitterX + bx * std::cos(ea) - by * std::sin(ea);
  const double y0 = s.emitterY + bx * std::sin(ea) + by * std::cos(ea);

  // Launch velocity in percent per second (y grows downwards; 90 degrees points up).
  const double heading = (s.direction + Signed(draw(3)) * 0.5 * s.spread) * kDegrees;
  const double speed = s.speed * std::max(0.0, 1.0 + Signed(draw(4)) * s.speedVariation);
  double vx = std::cos(heading) * speed;
  double vy = -std::sin(heading) * speed;
  const double ox = x0 - s.emitterX;
  const double oy = y0 - s.emitterY;
  const double away = std::hypot(ox, oy);
  if (away > 1e-9) {
    vx += ox / away * s.radial;
    vy += oy / away * s.radial;
  }
  const double drag = std::max(s.drag, 0.0);
  const double travel = drag > 1e-9 ? (1.0 - std::exp(-drag * age)) / drag : age;
  const double ga = s.gravityAngle * kDegrees;
  const double gx = std::cos(ga) * s.gravity;
  const double gy = -std::sin(ga) * s.gravity;
  double x = x0 + vx * travel + 0.5 * gx * age * age + s.windX * age;
  double y = y0 + vy * travel + 0.5 * gy * age * age + s.windY * age;
  if (s.turbulence != 0.0) {
    const double scale = std::max(s.turbulenceScale, 0.01);
    const double phase = draw(5) * 2.0 * kPi + age * s.turbulenceSpeed;
    x += s.turbulence * std::sin(y / (10.0 * scale) + phase) * 0.5;
    y += s.turbulence * std::cos(x / (10.0 * scale) + phase * 1.3) * 0.5;
  }
  if (s.orbit != 0.0) {
    const double turn = s.orbit * age * kDegrees;
    const double dx = x - s.emitterX;
    const double dy = y - s.emitterY;
    x = s.emitterX + dx * std::cos(turn) - dy * std::sin(turn);
    y = s.emitterY + dx * std::sin(turn) + dy * std::cos(turn);
  }

  const double t = age / life;
  const double diameter = std::max(s.size, 0.0) / 100.0 * height *
                          std::max(0.0, 1.0 + Signed(draw(6)) * s.sizeVariation) *
                          (1.0 + std::max(s.grow, 0.0) * t);
  const double aspect = std::max(s.aspect, 1.0);
  double radiusX = diameter * 0.5 * aspect;
  const double radiusY = diameter * 0.5;
  double angle = (s.rotation + s.spin * (1.0 + Signed(draw(7)) * s.spinVariation) * age) * kDegrees;
  // The velocity now, for particles that point along their motion.
  const double nowVx = vx * std::exp(-drag * age) + gx * age + s.windX;
  const double nowVy = vy * std::exp(-drag * age) + gy * age + s.windY;
  if (s.alignToMotion && std::hypot(nowVx, nowVy) > 1e-9)
    angle = std::atan2(nowVy * height, nowVx * width);
  if (s.stretch > 0.0) radiusX *= 1.0 + std::max(s.stretch, 0.0) * std::hypot(nowVx, nowVy) / 100.0;

  const double fadeIn = std::max(s.fadeIn, 0.0) / 100.0;
  const double fadeOut = std::max(s.fadeOut, 0.0) / 100.0;
  double envelope = 1.0;
  if (fadeIn > 0.0 && t < fadeIn) envelope = std::min(envelope, t / fadeIn);
  if (fadeOut > 0.0 && 1.0 - t < fadeOut) envelope = std::min(envelope, (1.0 - t) / fadeOut);
  const double jitter = Signed(draw(8)) * std::clamp(s.colorVariation, 0.0, 1.0) * 0.5;

  state.particle.x = static_cast<float>(x / 100.0 * width);
  state.particle.y = static_cast<float>(y / 100.0 * height);
  state.particle.radiusX = static_cast<float>(radiusX);
  state.particle.radiusY = static_cast<float>(radiusY);
  state.particle.angle = static_cast<float>(angle);
  state.rampPosition = static_cast<float>(std::clamp(t + jitter, 0.0, 1.0));
  state.fade = static_cast<float>(std::clamp(s.opacity / 100.0, 0.0, 1.0) * envelope);
  return true;
}

std::int32_t SimulateParticles(const ParticleSystemSettings& settings, double time, double width,
                               double height, Particle* particles, std::int32_t capacity) {
  if (particles == nullptr || capacity <= 0 || settings.particles <= 0 || !(width > 0.0) ||
      !(height > 0.0) || !std::isfinite(time) || time < 0.0) {
    return 0;
  }
  const crl::color::PreparedGradientRamp ramp(settings.color);
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < settings.particles && written < capacity; ++i) {
    ParticleState state;
    if (!SimulateParticle(settings, i, time, width, height, state)) continue;
    const std::array<float, 4> color = settings.color.colorStops.empty()
                                           ? std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}
                                           : ramp.ColorAtF(ramp.ApplyExtend(state.rampPosition));
    Particle p = state.particle;
    p.red = color[0];
    p.green = color[1];
    p.blue = color[2];
    p.alpha = color[3] * state.fade;
    particles[written++] = p;
  }
  return written;
}

}  // namespace rhv::gfx
