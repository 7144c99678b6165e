// The package shaders of the Smart Transitions: what each draws from its pictures and the 64
// bytes of constants its program fills. Every picture is premultiplied linear light; the output
// is too. Each shader shows the outgoing picture at progress 0 and the incoming one at 1, with its
// own motion, mask or texture in between.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "gpu/software/clamp.h"
#include "gpu/transitions/transition_programs.h"
#include "gpu/transitions/transition_shaders.h"

namespace rhv::gfx {
namespace {

namespace soft = crl::gpu::soft;
using soft::Float4;

constexpr float kPi = std::numbers::pi_v<float>;

using crl::gpu::soft::Clamp01;

float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
Float4 Mix(const Float4& a, const Float4& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
Float4 Scale(const Float4& c, float s) {
  return {c.r * s, c.g * s, c.b * s, c.a * s};
}
Float4 Add(const Float4& a, const Float4& b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
Float4 Over(const Float4& top, const Float4& below) {
  return Add(top, Scale(below, 1.0f - top.a));
}
float Smooth(float e0, float e1, float x) {
  if (e0 == e1) return x < e0 ? 0.0f : 1.0f;
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}
float Luma(const Float4& c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}
// Rises from 0 and falls back to 0 over the span: the strength of a transition's artefacts.
// Exactly 0 at both ends, where sin of the rounded pi would leave a trace.
float Swell(float p) {
  return p <= 0.0f || p >= 1.0f ? 0.0f : std::sin(kPi * p);
}
float Hash(float x, float y, float seed) {
  std::uint32_t h =
      static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(x))) * 0x8DA6B343u ^
      static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(y))) * 0xD8163841u ^
      static_cast<std::uint32_t>(seed * 16777215.0f) * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}
float Noise(float x, float y, float seed) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const float tx = (x - fx) * (x - fx) * (3.0f - 2.0f * (x - fx));
  const float ty = (y - fy) * (y - fy) * (3.0f - 2.0f * (y - fy));
  return Lerp(Lerp(Hash(fx, fy, seed), Hash(fx + 1, fy, seed), tx),
              Lerp(Hash(fx, fy + 1, seed), Hash(fx + 1, fy + 1, seed), tx), ty);
}

// What a package shader reads: its constants and pictures.
struct Frame {
  const TransitionConstants* k = nullptr;
  const soft::ShaderResourceView* views[4] = {};
  const soft::SamplerState* sampler = nullptr;
  float p = 0.0f;
  float w = 1.0f;
  float h = 1.0f;

  float P0(int i) const { return k->params0[i]; }
  float P1(int i) const { return k->params1[i]; }
  Float4 Picture(int slot, float u, float v) const {
    const soft::ShaderResourceView* view = views[slot];
    if (view == nullptr) return {};
    return soft::Sample(*view, sampler, u, v);
  }
  Float4 A(float u, float v) const { return Picture(0, u, v); }
  Float4 B(float u, float v) const { return Picture(1, u, v); }
  // The pictures at other times; the pictures of now stand in when they were not asked for.
  Float4 A2(float u, float v) const { return views[2] != nullptr ? Picture(2, u, v) : A(u, v); }
  Float4 B2(float u, float v) const { return views[3] != nullptr ? Picture(3, u, v) : B(u, v); }
  Float4 Cross(float u, float v, float t) const { return Mix(A(u, v), B(u, v), Clamp01(t)); }
  // Transparent outside the picture.
  Float4 AInside(float u, float v) const {
    return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f ? A(u, v) : Float4{};
  }
  Float4 BInside(float u, float v) const {
    return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f ? B(u, v) : Float4{};
  }
  float Aspect() const { return k->aspect > 0.0f ? k->aspect : 1.0f; }
};

using Shader = Float4 (*)(const Frame& f, float u, float v);

// --- the packages --------------------------------------------------------------------------

Float4 Dissolve(const Frame& f, float u, float v) {
  const float hold = Clamp01(f.P0(3));
  float t = Clamp01((f.p - hold * 0.5f) / std::max(1.0f - hold, 1e-3f));
  const int curve = static_cast<int>(f.P0(0) + 0.5f);
  if (curve == 1) t = Smooth(0.0f, 1.0f, t);
  Float4 c = f.Cross(u, v, t);
  if (curve == 2) c = Scale(c, 1.0f + 0.15f * Swell(f.p) * f.k->intensity);
  const float dip = Clamp01(f.P0(1)) * Swell(f.p);
  const Float4 dipColor = f.P0(2) >= 0.5f ? Float4{1, 1, 1, 1} : Float4{0, 0, 0, 1};
  return Mix(c, dipColor, dip);
}

Float4 Wipe(const Frame& f, float u, float v) {
  const float x = (u - 0.5f) * f.Aspect();
  const float y = v - 0.5f;
  const float a = f.P0(1);
  float field;
  switch (static_cast<int>(f.P0(0) + 0.5f)) {
    case 1:
      field = std::abs(x * std::cos(a) + y * std::sin(a)) / (0.5f * f.Aspect()) * 0.5f + 0.5f;
      field = 1.0f - std::abs(field - 0.5f) * 2.0f;
      break;
    case 2:
      field = std::hypot(x, y) / std::hypot(0.5f * f.Aspect(), 0.5f);
      break;
    case 3:
      field = std::fmod(std::atan2(y, x) - a + 5.0f * kPi, 2.0f * kPi) / (2.0f * kPi);
      break;
    default:
      field = (x * std::cos(a) + y * std::sin(a)) /
                  (std::abs(std::cos(a)) * 0.5f * f.Aspect() + std::abs(std::sin(a)) * 0.5f) *
                  0.5f +
              0.5f;
      break;
  }
  const float soft = std::max(f.P0(2), 1e-3f);
  const float edge = f.p * (1.0f + soft);
  const float t = 1.0f - Smooth(edge - soft, edge, Clamp01(field));
  Float4 c = f.Cross(u, v, f.p >= 1.0f ? 1.0f : f.p <= 0.0f ? 0.0f : t);
  const float border = f.P0(3);
  if (border > 0.0f && f.p > 0.0f && f.p < 1.0f) {
    const float band = 1.0f - Smooth(0.0f, border, std::abs(Clamp01(field) - (edge - soft * 0.5f)));
    const float white = f.P1(0);
    c = Mix(c, Float4{white, white, white, 1.0f}, band);
  }
  return c;
}

Float4 ChromaBloom(const Frame& f, float u, float v) {
  const float s = Swell(f.p) * f.P0(0) * 0.05f;
  const float spin = f.P0(1) * f.p;
  const float t = Smooth(0.5f - f.P0(2) * 0.5f, 0.5f + f.P0(2) * 0.5f + 1e-3f, f.p);
  Float4 out;
  const float offsets[3] = {0.0f, 2.0944f, 4.1888f};
  const Float4 base = f.Cross(u, v, t);
  for (int c = 0; c < 3; ++c) {
    const float du = std::cos(spin + offsets[c]) * s;
    const float dv = std::sin(spin + offsets[c]) * s;
    const Float4 shifted = f.Cross(u + du, v + dv, t);
    (c == 0 ? out.r : c == 1 ? out.g : out.b) = c == 0 ? shifted.r : c == 1 ? shifted.g : shifted.b;
  }
  out.a = base.a;
  return out;
}

Float4 Melt(const Frame& f, float u, float v) {
  const float drip = f.P0(0) * (1.0f + f.P0(1) * (Noise(u * 24.0f, 0.5f, f.k->seed) - 0.5f));
  const float front = f.p * (1.0f + drip);
  const float smear = f.P0(2) * 0.1f * Swell(f.p);
  const float reveal = Smooth(front - 0.08f, front, v + 1e-6f);
  const Float4 a = f.A(u, v - front * 0.5f - smear);
  return f.p >= 1.0f ? f.B(u, v) : Mix(f.B(u, v), a, reveal * (1.0f - f.p * f.p * f.p));
}

Float4 KaleidoscopeFold(const Frame& f, float u, float v) {
  const float segments = std::max(2.0f, f.P0(0));
  const float strength = Swell(f.p);
  const float cx = 0.5f + (u - 0.5f) * (1.0f - f.P0(2) * strength * 0.5f);
  const float x = (cx - 0.5f) * f.Aspect();
  const float y = v - 0.5f;
  float a = std::atan2(y, x) + f.P0(1) * strength;
  const float sector = 2.0f * kPi / segments;
  a = std::fmod(std::fmod(a, sector) + sector, sector);
  if (a > sector * 0.5f) a = sector - a;
  const float r = std::hypot(x, y);
  const float fu = Lerp(u, 0.5f + r * std::cos(a) / f.Aspect(), strength);
  const float fv = Lerp(v, 0.5f + r * std::sin(a), strength);
  return f.Cross(fu, fv, Smooth(0.3f, 0.7f, f.p));
}

Float4 HeatPass(const Frame& f, float u, float v) {
  const float d = f.P0(2);
  const float along = (u - 0.5f) * std::cos(d) + (v - 0.5f) * std::sin(d) + 0.5f;
  const float front = f.p * 1.4f - 0.2f;
  const float near = std::exp(-std::pow((along - front) / std::max(f.P0(1) * 0.4f, 0.02f), 2.0f));
  // The shimmer reaches ahead of the front: it fades in and out with the span so that the
  // pictures at the ends stay still.
  const float wobble = std::sin(v * 60.0f + f.p * 20.0f) * f.P0(0) * 0.02f * near * Swell(f.p);
  const float t = f.p >= 1.0f   ? 1.0f
                  : f.p <= 0.0f ? 0.0f
                                : Smooth(front + 0.05f, front - 0.05f, along);
  return f.Cross(u + wobble, v, t);
}

Float4 ColorBridge(const Frame& f, float u, float v) {
  Float4 shared;
  for (int i = 0; i < 4; ++i) {
    const float su = 0.25f + 0.5f * static_cast<float>(i % 2);
    const float sv = 0.25f + 0.5f * static_cast<float>(i / 2);
    shared = Add(shared, Scale(Add(f.A2(su, sv), f.B2(su, sv)), 0.125f));
  }
  const float grey = Luma(shared);
  const float saturation = f.P0(1);
  shared = {grey + (shared.r - grey) * saturation, grey + (shared.g - grey) * saturation,
            grey + (shared.b - grey) * saturation, 1.0f};
  const float hold = Clamp01(f.P0(0)) * 0.5f;
  const float out = Clamp01(f.p / std::max(0.5f - hold * 0.5f, 1e-3f));
  const float in = Clamp01((f.p - 0.5f - hold * 0.5f) / std::max(0.5f - hold * 0.5f, 1e-3f));
  return f.p < 0.5f ? Mix(f.A(u, v), shared, out) : Mix(shared, f.B(u, v), in);
}

Float4 LumaDissolve(const Frame& f, float u, float v) {
  const Float4 a = f.A(u, v);
  float l = Clamp01(Luma(a));
  if (f.P0(0) >= 0.5f) l = 1.0f - l;
  const float soft = std::max(f.P0(1), 0.01f);
  const float edge = f.p * (1.0f + soft);
  return Mix(a, f.B(u, v), Smooth(l, l + soft, edge));
}

Float4 ChannelChange(const Frame& f, float u, float v) {
  const float cut = f.P0(3) > 0.0f ? f.P0(3) : 0.5f;
  const float noise = Swell(f.p) * f.k->intensity;
  const float roll = f.P0(1) * noise * 0.3f;
  const float tear = f.P0(2) * noise * 0.05f * std::sin(v * 40.0f + f.p * 30.0f);
  const float curve = 1.0f + f.P1(2) * 0.1f * noise * ((u - 0.5f) * (u - 0.5f));
  const float su = (u - 0.5f) * curve + 0.5f + tear;
  const float sv = std::fmod(v + roll + 1.0f, 1.0f);
  Float4 c = f.p < cut ? f.A(su, sv) : f.B(su, sv);
  const float size = std::max(f.P1(0), 1.0f);
  const float snow = Hash(u * f.w / size, v * f.h / size, f.p);
  c = Mix(c, Float4{snow, snow, snow, 1.0f}, Clamp01(f.P0(0) * noise));
  const float scan = 1.0f - f.P1(1) * 0.4f * noise * (0.5f + 0.5f * std::cos(v * f.h * kPi));
  const float bleed = f.P1(3) * noise * 0.004f;
  const Float4 shifted = f.p < cut ? f.A(su + bleed, sv) : f.B(su + bleed, sv);
  return {shifted.r * scan, c.g * scan, c.b * scan, c.a};
}

Float4 CrtCollapse(const Frame& f, float u, float v) {
  const bool first = f.p < 0.5f;
  const float phase = first ? f.p * 2.0f : (1.0f - f.p) * 2.0f;
  const float squeeze = 1.0f - Clamp01(phase * f.P0(0)) * 0.995f;
  const float sv = (v - 0.5f) / squeeze + 0.5f;
  const float sx = (u - 0.5f) / (1.0f - Clamp01(phase - 0.8f) * 4.0f * 0.9f) + 0.5f;
  Float4 c = first ? f.AInside(sx, sv) : f.BInside(sx, sv);
  const float line = std::exp(-std::pow((v - 0.5f) / std::max(squeeze * 0.5f, 0.002f), 2.0f));
  const float glow = (f.P0(1) * line + f.P0(2) * 0.2f) * phase;
  c = Add(Scale(c, 1.0f + f.P0(3) * phase * 0.3f), Float4{glow, glow, glow, Clamp01(glow)});
  c.a = Clamp01(c.a);
  return c;
}

Float4 UhfDialSpin(const Frame& f, float u, float v) {
  const float spin = Swell(f.p);
  const float station = std::floor(f.p * std::max(f.P0(0), 1.0f) * 3.0f);
  const float jitter = (Hash(station, 1.0f, f.k->seed) - 0.5f) * f.P0(3) * 0.2f * spin;
  const Float4 main = f.Cross(u + jitter, v, Smooth(0.45f, 0.55f, f.p));
  const Float4 ghost = f.Cross(u + jitter + 0.03f, v, Smooth(0.45f, 0.55f, f.p));
  Float4 c = Mix(main, ghost, f.P0(1) * 0.4f * spin);
  const float snow = Hash(u * f.w, v * f.h, f.p + station);
  return Mix(c, Float4{snow, snow, snow, 1.0f}, f.P0(2) * spin * 0.6f);
}

Float4 VerticalRoll(const Frame& f, float u, float v) {
  const float settle = Clamp01(f.P0(3));
  const float t = Smooth(0.0f, 1.0f - settle * 0.3f, f.p);
  const float y = v + t;
  Float4 c = y < 1.0f ? f.A(u, y) : f.B(u, y - 1.0f);
  const float bar = std::abs(std::fmod(y, 1.0f) - 0.0f) < f.P0(1) * 0.1f * Swell(f.p) ? 1.0f : 0.0f;
  const float noise = Hash(u * f.w, v * f.h, f.p) * f.P0(2);
  c = Mix(c, Float4{noise * 0.2f, noise * 0.2f, noise * 0.2f, 1.0f}, bar);
  (void)f.P0(0);
  return c;
}

Float4 SignalDropout(const Frame& f, float u, float v) {
  const float s = Swell(f.p);
  const float block = std::max(1.0f, f.P0(1) * 48.0f * s);
  const float bu = (std::floor(u * f.w / block) + 0.5f) * block / f.w;
  const float bv = (std::floor(v * f.h / block) + 0.5f) * block / f.h;
  const float snap = f.P0(3);
  const float t = Smooth(0.5f - (1.0f - snap) * 0.5f, 0.5f + (1.0f - snap) * 0.5f + 1e-3f, f.p);
  Float4 c = f.Cross(bu, bv, t);
  const float decay = 1.0f - f.P0(0) * s * 0.5f;
  c = {c.r * decay, c.g * decay, c.b * decay, c.a};
  const float snow = Hash(u * f.w, v * f.h, f.p);
  return Mix(c, Float4{snow, snow, snow, 1.0f}, f.P0(2) * s * 0.3f * Hash(bu * 9, bv * 9, f.p));
}

Float4 DegaussSwap(const Frame& f, float u, float v) {
  const float s = Swell(f.p);
  const float r = std::hypot(u - 0.5f, v - 0.5f);
  const float wobble = std::sin(r * 40.0f * (1.0f + f.P0(3)) - f.p * 30.0f) * f.P0(0) * 0.02f * s;
  const float fringe = f.P0(1) * 0.01f * s;
  const float t = Smooth(0.3f, 0.7f, f.p);
  const Float4 red = f.Cross(u + wobble + fringe, v + wobble, t);
  const Float4 mid = f.Cross(u + wobble, v + wobble, t);
  const Float4 blue = f.Cross(u + wobble - fringe, v + wobble, t);
  const float bloom = 1.0f + f.P0(2) * 0.3f * s;
  return {red.r * bloom, mid.g * bloom, blue.b * bloom, mid.a};
}

Float4 SlideCarousel(const Frame& f, float u, float v) {
  const float bounce = f.P0(2) * 0.08f * std::sin(f.p * kPi * 3.0f) * (1.0f - f.p);
  const float t = Smooth(0.0f, 1.0f, f.p) + bounce;
  const float x = u + t;
  Float4 c = x < 1.0f ? f.A(x, v) : f.B(x - 1.0f, v);
  const float lamp = 1.0f - f.P0(0) * 0.4f * Swell(f.p);
  const float gate = 1.0f - f.P1(0) * 0.5f * Smooth(0.35f, 0.5f, std::abs(u - 0.5f)) * Swell(f.p);
  const float dust =
      Hash(u * f.w * 0.5f, v * f.h * 0.5f, f.p) > 1.0f - f.P0(1) * 0.01f * Swell(f.p) ? 0.3f : 1.0f;
  (void)f.P0(3);
  const float k = lamp * gate * dust;
  return {c.r * k, c.g * k, c.b * k, c.a};
}

Float4 LensRevolver(const Frame& f, float u, float v) {
  const float clicks = std::max(1.0f, std::round(f.P0(2)));
  const float stepped = std::floor(f.p * clicks + 0.5f) / clicks;
  const float angle = Lerp(f.p, stepped, 0.5f) * kPi * 0.5f * Swell(f.p);
  const float x = (u - 0.5f) * f.Aspect();
  const float y = v - 0.5f;
  const float r2 = x * x + y * y;
  const float k = 1.0f + f.P0(0) * r2 * Swell(f.p);
  const float ru = 0.5f + (x * std::cos(angle) - y * std::sin(angle)) * k / f.Aspect();
  const float rv = 0.5f + (x * std::sin(angle) + y * std::cos(angle)) * k;
  const float ca = f.P0(1) * 0.01f * Swell(f.p);
  const float t = Smooth(0.4f, 0.6f, f.p);
  const Float4 mid = f.Cross(ru, rv, t);
  return {f.Cross(ru + ca, rv, t).r, mid.g, f.Cross(ru - ca, rv, t).b, mid.a};
}

Float4 GateFlare(const Frame& f, float u, float v) {
  const float entry = f.P0(2);
  const float along = (u - 0.5f) * std::cos(entry) + (v - 0.5f) * std::sin(entry);
  const float front = (f.p - 0.5f) * 1.6f;
  const float flare = std::exp(-std::pow((along - front) * 4.0f, 2.0f)) * f.P0(0) * Swell(f.p);
  const float weave = std::sin(f.p * 40.0f) * f.P0(3) * 0.004f * Swell(f.p);
  const Float4 c = f.Cross(u, v + weave, Smooth(0.4f, 0.6f, f.p));
  const float warm = f.P0(1);
  const float grain = (Hash(u * f.w, v * f.h, f.p) - 0.5f) * f.P1(0) * 0.1f * Swell(f.p);
  return {c.r + flare * (1.0f + warm * 0.3f) + grain, c.g + flare + grain,
          c.b + flare * (1.0f - warm * 0.3f) + grain, Clamp01(c.a + flare)};
}

Float4 ImageCircle(const Frame& f, float u, float v) {
  const float r = std::hypot((u - 0.5f) * f.Aspect(), v - 0.5f);
  const float radius = f.p * std::hypot(0.5f * f.Aspect(), 0.5f) * 1.1f;
  const float soft = 0.02f + f.P0(2) * 0.1f;
  const float t = f.p >= 1.0f ? 1.0f : 1.0f - Smooth(radius - soft, radius, r);
  const float ca = f.P0(0) * 0.01f * Swell(f.p) * r;
  const float d = 1.0f + f.P0(1) * 0.1f * Swell(f.p) * r;
  const float su = 0.5f + (u - 0.5f) * d;
  const float sv = 0.5f + (v - 0.5f) * d;
  const Float4 mid = f.Cross(su, sv, t);
  const float glare = f.P1(0) * 0.3f * Swell(f.p) * std::exp(-std::pow((r - radius) * 20.0f, 2.0f));
  (void)f.P0(3);
  return {f.Cross(su + ca, sv, t).r + glare, mid.g + glare, f.Cross(su - ca, sv, t).b + glare,
          mid.a};
}

Float4 FilterSlide(const Frame& f, float u, float v) {
  const float angle = f.P0(0);
  // The travel reaches the frame's edge along its longer axis, so the outgoing picture has left
  // whole at the end whatever the angle.
  const float reach = std::max(std::abs(std::cos(angle)), std::abs(std::sin(angle)));
  const float du = std::cos(angle) / reach;
  const float dv = std::sin(angle) / reach;
  const float t = Smooth(0.0f, 1.0f, f.p);
  const float bend = f.P1(0) * 0.05f * Swell(f.p) * std::sin(v * kPi);
  const float su = u + du * t + bend;
  const float sv = v + dv * t;
  const bool inA = su >= 0.0f && su <= 1.0f && sv >= 0.0f && sv <= 1.0f;
  Float4 c = inA ? f.A(su, sv) : f.B(su - du, sv - dv);
  const float edge = f.P0(3);
  const float streak = f.P0(2) * 0.2f * Swell(f.p);
  c = Mix(c, f.Cross(su - du * 0.05f, sv, t), Clamp01(f.P0(1) * Swell(f.p) * 0.5f));
  return {c.r + streak * edge * 0.2f, c.g + streak * edge * 0.2f, c.b + streak * edge * 0.2f, c.a};
}

Float4 AnamorphicPull(const Frame& f, float u, float v) {
  const float s = Swell(f.p);
  const float squeeze = 1.0f + f.P0(0) * 3.0f * s;
  const float su = 0.5f + (u - 0.5f) / squeeze;
  const float t = Smooth(0.5f - f.P0(2) * 0.3f, 0.5f + f.P0(2) * 0.3f + 1e-3f, f.p);
  const Float4 c = f.Cross(su, v, t);
  const float fringe = f.P0(3) * 0.01f * s;
  const float streak = f.P0(1) * 0.3f * s * Smooth(0.6f, 1.0f, Luma(c));
  return {f.Cross(su + fringe, v, t).r + streak * 0.3f, c.g + streak * 0.5f,
          f.Cross(su - fringe, v, t).b + streak, c.a};
}

Float4 CatchCut(const Frame& f, float u, float v) {
  const float smear = f.P0(1) * 0.002f * Swell(f.p);
  Float4 motion;
  for (int i = 0; i < 5; ++i) {
    const float o = (static_cast<float>(i) - 2.0f) * smear;
    motion = Add(motion, Scale(Mix(f.A2(u + o, v), f.A(u + o, v), 0.5f), 0.2f));
  }
  const float tighten = 1.0f + f.P0(0) * 0.01f * Swell(f.p);
  const float t = Smooth(0.35f, 0.45f, f.p);
  const Float4 in = f.B(0.5f + (u - 0.5f) / tighten, 0.5f + (v - 0.5f) / tighten);
  return Mix(f.p <= 0.0f ? f.A(u, v) : motion, in, f.p >= 1.0f ? 1.0f : t);
}

Float4 DualCanvas(const Frame& f, float u, float v) {
  const float t = Smooth(0.0f, 1.0f, f.p);
  const float split = 1.0f - t;
  const float border = f.P0(0) / std::max(f.w, 1.0f) * Swell(f.p);
  if (std::abs(u - split) < border) return {1.0f, 1.0f, 1.0f, 1.0f};
  return u < split ? f.A(u + t * 0.5f, v) : f.B(u - split * 0.5f, v);
}

Float4 ExposureSlam(const Frame& f, float u, float v) {
  const float s = Swell(f.p);
  const float punch = 1.0f + f.P0(1) * 0.005f * s;
  const float su = 0.5f + (u - 0.5f) / punch;
  const float sv = 0.5f + (v - 0.5f) / punch;
  const Float4 c = f.Cross(su, sv, Smooth(0.45f, 0.55f, f.p));
  const float flash = f.P0(0) * 0.01f * std::pow(s, 4.0f) * 4.0f;
  return {c.r + flash, c.g + flash, c.b + flash, c.a};
}

Float4 PanelSpread(const Frame& f, float u, float v) {
  const float panels = 4.0f;
  const float index = std::floor(u * panels);
  const float stagger = f.P0(1) * 0.01f;
  const float start = index / panels * stagger;
  const float t = Clamp01((f.p - start) / std::max(1.0f - stagger, 1e-3f));
  const float gutter = f.P0(0) / std::max(f.w, 1.0f) * Swell(f.p);
  const float local = u * panels - index;
  if (local < gutter * panels || local > 1.0f - gutter * panels) return {0, 0, 0, 1};
  const float shift = t;
  const float sv = v + shift;
  return sv < 1.0f ? f.A(u, sv) : f.B(u, sv - 1.0f);
}

Float4 FreezeBeat(const Frame& f, float u, float v) {
  const float s = Swell(f.p);
  const float punch = 1.0f + f.P0(0) * 0.01f * s;
  const float su = 0.5f + (u - 0.5f) / punch;
  const float sv = 0.5f + (v - 0.5f) / punch;
  const Float4 held = f.p <= 0.0f ? f.A(u, v) : f.A2(su, sv);
  return Mix(held, f.B(u, v), Smooth(0.45f, 0.55f, f.p));
}

Float4 CorridorFold(const Frame& f, float u, float v) {
  const float depth = f.P0(0) * 0.01f;
  const float zoomOut = 1.0f + depth * 3.0f * Smooth(0.0f, 0.6f, f.p);
  const float zoomIn = 1.0f + depth * 3.0f * (1.0f - Smooth(0.4f, 1.0f, f.p));
  const Float4 a = f.AInside(0.5f + (u - 0.5f) / zoomOut, 0.5f + (v - 0.5f) / zoomOut);
  const Float4 b = f.BInside(0.5f + (u - 0.5f) * zoomIn, 0.5f + (v - 0.5f) * zoomIn);
  return Mix(f.p <= 0.0f ? f.A(u, v) : a, f.p >= 1.0f ? f.B(u, v) : b, Smooth(0.3f, 0.7f, f.p));
}

Float4 ThresholdShift(const Frame& f, float u, float v) {
  const Float4 a = f.A(u, v);
  const Float4 b = f.B(u, v);
  const float edge = std::max(f.P0(0) * 0.01f, 0.01f);
  const float level = Clamp01(0.5f * (Luma(a) + Luma(b)));
  // The sweep starts one edge below black and ends at white: no level is crossed at the start.
  const float t = Smooth(level - edge, level, f.p * (1.0f + edge) - edge);
  return Mix(a, b, f.p >= 1.0f ? 1.0f : t);
}

Float4 BureauStamp(const Frame& f, float u, float v) {
  const float bleed = f.P0(0) * 0.01f;
  const float cell = 24.0f;
  const float mask = Noise(u * f.w / cell, v * f.h / cell, f.k->seed) * (1.0f - bleed) +
                     bleed * Hash(u * f.w, v * f.h, 0.3f);
  // The stamp's front starts below the lowest mask, so no cell is inked at the start.
  const float t = f.p >= 1.0f ? 1.0f : Smooth(mask - 0.05f, mask + 0.05f, f.p * 1.1f - 0.05f);
  const Float4 c = f.Cross(u, v, t);
  const float ink = (1.0f - std::abs(t - 0.5f) * 2.0f) * 0.6f;
  return {c.r * (1.0f - ink), c.g * (1.0f - ink), c.b * (1.0f - ink), c.a};
}

Float4 StutterCut(const Frame& f, float u, float v) {
  const float steps = std::max(2.0f, f.P0(1));
  const float step = std::floor(f.p * steps);
  const float showB = Hash(step, 3.0f, f.k->seed) < f.p ? 1.0f : 0.0f;
  const float fracture = f.P0(0) * 0.01f * Swell(f.p);
  const float band = std::floor(v * 12.0f);
  const float offset = (Hash(band, step, f.k->seed) - 0.5f) * fracture * 0.2f;
  const float t = f.p <= 0.0f ? 0.0f : f.p >= 1.0f ? 1.0f : showB;
  return f.Cross(u + offset, v, t);
}

Float4 RewindBridge(const Frame& f, float u, float v) {
  const float ghost = f.P0(0) * 0.01f * Swell(f.p);
  const Float4 rewound =
      f.p <= 0.0f ? f.A(u, v) : Mix(f.A2(u, v), f.A(u, v), 0.5f - 0.5f * std::cos(f.p * kPi));
  const Float4 trail = f.A2(u + 0.01f, v);
  const Float4 out = Mix(rewound, trail, ghost * 0.5f);
  return Mix(out, Mix(f.B2(u, v), f.B(u, v), f.p), Smooth(0.5f, 1.0f, f.p));
}

Float4 FacetFracture(const Frame& f, float u, float v) {
  const float facets = std::max(3.0f, f.P0(1));
  const float x = u * facets * f.Aspect();
  const float y = v * facets;
  float best = 1e9f;
  float cellId = 0.0f;
  float dx = 0.0f;
  float dy = 0.0f;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const float cx = std::floor(x) + static_cast<float>(i);
      const float cy = std::floor(y) + static_cast<float>(j);
      const float px = cx + Hash(cx, cy, f.k->seed);
      const float py = cy + Hash(cy, cx, f.k->seed);
      const float d = (px - x) * (px - x) + (py - y) * (py - y);
      if (d < best) {
        best = d;
        cellId = Hash(cx, cy, 0.7f);
        dx = px - x;
        dy = py - y;
      }
    }
  }
  const float t = f.p >= 1.0f   ? 1.0f
                  : f.p <= 0.0f ? 0.0f
                                : Smooth(cellId * 0.8f, cellId * 0.8f + 0.2f, f.p);
  const float refraction = f.P0(0) * 0.002f * Swell(f.p);
  return f.Cross(u + dx * refraction, v + dy * refraction, t);
}

Float4 LightBurn(const Frame& f, float u, float v) {
  const Float4 a = f.A(u, v);
  const float soft = std::max(f.P0(0) * 0.01f, 0.01f);
  const float burnAt = 1.0f - Clamp01(Luma(a));
  const float t =
      f.p >= 1.0f ? 1.0f : Smooth(burnAt - soft, burnAt + soft, f.p * (1.0f + 2.0f * soft) - soft);
  const float bloom = f.P0(1) * 0.01f * Swell(f.p) * (1.0f - std::abs(t - 0.5f) * 2.0f);
  const Float4 c = Mix(a, f.B(u, v), t);
  return {c.r + bloom, c.g + bloom * 0.8f, c.b + bloom * 0.6f, c.a};
}

Float4 DoublePlate(const Frame& f, float u, float v) {
  const float s = Swell(f.p);
  const Float4 a = f.A(u - 0.01f * s, v);
  const Float4 b = f.B(u + 0.01f * s, v);
  const float red = f.P0(0) * 0.01f;
  const float t = Smooth(0.0f, 1.0f, f.p);
  Float4 c = Mix(a, b, t);
  c.r = Lerp(c.r, Lerp(a.r, b.r, t) * (1.0f + red * s), s);
  return c;
}

Float4 SpiralGate(const Frame& f, float u, float v) {
  const float x = (u - 0.5f) * f.Aspect();
  const float y = v - 0.5f;
  const float turns = 1.0f + f.P0(0) * 0.05f;
  const float angle = std::atan2(y, x) / (2.0f * kPi) + 0.5f;
  const float r = std::hypot(x, y) / std::hypot(0.5f * f.Aspect(), 0.5f);
  const float field = std::fmod(angle + r * turns, 1.0f) * 0.5f + r * 0.5f;
  const float t = f.p >= 1.0f   ? 1.0f
                  : f.p <= 0.0f ? 0.0f
                                : Smooth(field - 0.05f, field + 0.05f, f.p * 1.1f);
  return f.Cross(u, v, t);
}

Float4 StrandDraw(const Frame& f, float u, float v) {
  const float strands = 24.0f;
  const float strand = std::floor(v * strands);
  const float delay = Hash(strand, 5.0f, f.k->seed) * 0.5f;
  const float reach = Clamp01((f.p - delay) / 0.5f);
  const float t = f.p >= 1.0f ? 1.0f : (u < reach ? 1.0f : 0.0f);
  const Float4 c = f.Cross(u, v, t);
  const float light = f.P0(0) * 0.01f * std::exp(-std::pow((u - reach) * 40.0f, 2.0f)) * Swell(f.p);
  return {c.r + light, c.g + light, c.b + light, c.a};
}

Float4 ChapterSmash(const Frame& f, float u, float v) {
  const float hold = Clamp01(f.P0(0) * 0.01f);
  const float cut = 0.5f + hold * 0.4f;
  const float shake = (Hash(std::floor(f.p * 30.0f), 1.0f, f.k->seed) - 0.5f) * 0.03f * Swell(f.p);
  return f.p < cut ? f.A(u + shake, v) : f.B(u + shake, v + shake);
}

Float4 SafeCircle(const Frame& f, float u, float v) {
  const float soft = std::max(f.P0(0) * 0.005f, 0.005f);
  const float r =
      std::hypot((u - 0.5f) * f.Aspect(), v - 0.5f) / std::hypot(0.5f * f.Aspect(), 0.5f);
  // The edge runs from just inside the centre to just past the corners.
  const float edge = f.p * (1.0f + 2.0f * soft) - soft;
  const float t = 1.0f - Smooth(edge - soft, edge + soft, r);
  return f.Cross(u, v, t);
}

Float4 FogFront(const Frame& f, float u, float v) {
  const float density = f.P0(0) * 0.01f * Swell(f.p);
  const float fog = Noise(u * 6.0f + f.p * 2.0f, v * 4.0f, f.k->seed) * 0.5f + 0.5f;
  const Float4 c = f.Cross(u, v, Smooth(0.35f, 0.65f, f.p));
  return Mix(c, Float4{fog, fog, fog, 1.0f}, density * fog);
}

Float4 HorrorFlash(const Frame& f, float u, float v) {
  const float strobe = std::fmod(f.p * 8.0f, 1.0f) < 0.5f ? 1.0f : 0.0f;
  const float flash = f.P0(0) * 0.01f * Swell(f.p) * strobe;
  const Float4 start = f.A2(u, v);
  const Float4 c = Mix(f.p < 0.5f ? f.A(u, v) : f.B(u, v), start, flash * 0.5f);
  return {c.r + flash, c.g + flash * 0.9f, c.b + flash * 0.9f, c.a};
}

Float4 Timefall(const Frame& f, float u, float v) {
  const float column = std::floor(u * f.w / 3.0f);
  const float speed = 0.5f + Hash(column, 2.0f, f.k->seed);
  const float drop = std::fmod(v + f.p * speed * 3.0f, 1.0f);
  const float streak = Smooth(0.9f, 1.0f, drop) * f.P0(0) * 0.01f * Swell(f.p);
  const float reveal = Hash(column, 7.0f, f.k->seed) * 0.6f;
  const float t = f.p >= 1.0f ? 1.0f : Smooth(reveal, reveal + 0.4f, f.p);
  const Float4 c = f.Cross(u, v + streak * 0.02f, t);
  return {c.r + streak * 0.3f, c.g + streak * 0.3f, c.b + streak * 0.35f, c.a};
}

Float4 SnapshotHold(const Frame& f, float u, float v) {
  const float frame = f.P0(0) * 0.0005f * Swell(f.p);
  const float inset = 1.0f - frame * 2.0f;
  const float su = 0.5f + (u - 0.5f) / inset;
  const float sv = 0.5f + (v - 0.5f) / inset;
  const bool border = su < 0.0f || su > 1.0f || sv < 0.0f || sv > 1.0f;
  const Float4 held = border ? Float4{1, 1, 1, 1} : (f.p <= 0.0f ? f.A(u, v) : f.A2(su, sv));
  const float flash = std::exp(-std::pow((f.p - 0.1f) * 20.0f, 2.0f)) * Swell(f.p);
  const Float4 c = Mix(held, f.B(u, v), Smooth(0.6f, 0.8f, f.p));
  return {c.r + flash, c.g + flash, c.b + flash, c.a};
}

Float4 ConcreteIris(const Frame& f, float u, float v) {
  const float texture = f.P0(0) * 0.01f;
  const float a = std::atan2(v - 0.5f, (u - 0.5f) * f.Aspect());
  const float rough = (Noise(a * 4.0f, 0.0f, f.k->seed) - 0.5f) * texture * 0.2f;
  const float r =
      std::hypot((u - 0.5f) * f.Aspect(), v - 0.5f) / std::hypot(0.5f * f.Aspect(), 0.5f) + rough;
  // The rough edge dips below the centre and reaches past the corners: the iris opens from
  // beyond the one and closes beyond the other, so it is shut at the start.
  const float margin = std::abs(texture) * 0.1f + 0.02f;
  const float edge = f.p * (1.0f + 2.0f * margin) - margin;
  const float t = f.p >= 1.0f ? 1.0f : 1.0f - Smooth(edge - 0.02f, edge + 0.02f, r);
  return f.Cross(u, v, t);
}

Float4 TimeSkip(const Frame& f, float u, float v) {
  const float steps = std::clamp(f.P0(0), 3.0f, 12.0f);
  const float q = std::floor(steps * Clamp01(f.p)) / steps;
  const Float4 a = f.p <= 0.0f ? f.A(u, v) : f.A2(u, v);
  const Float4 b = f.p >= 1.0f ? f.B(u, v) : f.B2(u, v);
  return Mix(a, b, f.p >= 1.0f ? 1.0f : q);
}

// The kinetic packages: the outgoing picture leaves and the incoming one arrives along the
// direction (params0.x) with elasticity and softness; each package has its own kind of motion.
template <int Motion>
Float4 Kinetic(const Frame& f, float u, float v) {
  const float direction = f.P0(0);
  const float amount = f.P0(1);
  const float smooth = f.P1(0);
  const float elastic = f.P1(1);
  const float crossfade = f.P1(2);
  const float swell = f.P1(3);
  const float du = std::cos(direction);
  const float dv = -std::sin(direction);
  float au = u;
  float av = v;
  float bu = u;
  float bv = v;
  float aScale = 1.0f;
  float bScale = 1.0f;
  switch (Motion % 6) {
    case 0:  // push
      au = u - du * smooth * amount;
      av = v - dv * smooth * amount;
      bu = u + du * (1.0f - smooth - elastic * 0.2f) * amount;
      bv = v + dv * (1.0f - smooth - elastic * 0.2f) * amount;
      break;
    case 1:  // scale
      aScale = 1.0f + smooth * amount;
      bScale = 1.0f + (1.0f - smooth) * amount * 0.5f;
      break;
    case 2:  // arc
      au = u - du * smooth * amount * 0.5f;
      av = v - dv * smooth * amount * 0.5f + swell * 0.05f;
      break;
    case 3:  // stretch
      aScale = 1.0f + swell * amount * 0.3f;
      break;
    case 4:  // ripple
      au = u + std::sin(v * 30.0f + smooth * 10.0f) * swell * 0.02f * amount;
      bu = au;
      break;
    default:  // slices
      au = u + (std::fmod(std::floor(v * 8.0f), 2.0f) < 1.0f ? 1.0f : -1.0f) * smooth * amount * du;
      break;
  }
  const Float4 a = f.AInside(0.5f + (au - 0.5f) / aScale, 0.5f + (av - 0.5f) / aScale);
  const Float4 b = f.BInside(0.5f + (bu - 0.5f) / bScale, 0.5f + (bv - 0.5f) / bScale);
  if (f.p <= 0.0f) return f.A(u, v);
  if (f.p >= 1.0f) return f.B(u, v);
  return Mix(a, b, crossfade);
}

Float4 BuiltinKinetic(const Frame& f, float u, float v) {
  const int variant = static_cast<int>(f.P0(0) + 0.5f);
  const float eased = f.P1(0);
  const float amount = f.P0(1);
  const float du = std::cos(f.P0(2));
  const float dv = -std::sin(f.P0(2));
  const float blur = f.P0(3) * 0.02f * std::sin(kPi * Clamp01(eased));
  Float4 a;
  Float4 b;
  for (int i = -1; i <= 1; ++i) {
    const float o = static_cast<float>(i) * blur;
    switch (variant) {
      case 1:  // zoom
        a = Add(a, Scale(f.AInside(0.5f + (u - 0.5f) / (1.0f + eased * amount),
                                   0.5f + (v - 0.5f) / (1.0f + eased * amount)),
                         1.0f / 3.0f));
        b = Add(b, Scale(f.BInside(0.5f + (u - 0.5f) * (1.0f + (1.0f - eased) * amount),
                                   0.5f + (v - 0.5f) * (1.0f + (1.0f - eased) * amount)),
                         1.0f / 3.0f));
        break;
      case 2: {  // spin
        const float angle = eased * kPi * 0.5f * amount;
        const float x = (u - 0.5f) * f.Aspect();
        const float y = v - 0.5f;
        const float ru = 0.5f + (x * std::cos(angle) - y * std::sin(angle)) / f.Aspect();
        const float rv = 0.5f + x * std::sin(angle) + y * std::cos(angle);
        a = Add(a, Scale(f.AInside(ru + o, rv), 1.0f / 3.0f));
        b = Add(b, Scale(f.B(u + o, v), 1.0f / 3.0f));
        break;
      }
      default:  // slide, push and the rest move along the direction
        a = Add(a,
                Scale(f.AInside(u - du * eased * amount + o * du, v - dv * eased * amount + o * dv),
                      1.0f / 3.0f));
        b = Add(b, Scale(f.BInside(u + du * (1.0f - eased) * amount + o * du,
                                   v + dv * (1.0f - eased) * amount + o * dv),
                         1.0f / 3.0f));
        break;
    }
  }
  if (f.p <= 0.0f) return f.A(u, v);
  if (f.p >= 1.0f) return f.B(u, v);
  return variant == 1 || variant == 2 ? Mix(a, b, Clamp01(eased)) : Over(b, a);
}

Float4 BuiltinSpatial(const Frame& f, float u, float v) {
  const int variant = static_cast<int>(f.P0(0) + 0.5f);
  const float t = Smooth(0.0f, 1.0f, f.p);
  const float perspective = f.P0(1);
  const float shading = f.P0(2);
  const float travel = f.P0(3);
  const float cx = f.P1(1);
  const float cy = f.P1(2);
  if (f.p <= 0.0f) return f.A(u, v);
  if (f.p >= 1.0f) return f.B(u, v);
  switch (variant) {
    case 1: {  // flip about the vertical axis
      const float angle = t * kPi;
      const float c = std::cos(angle);
      const bool front = c > 0.0f;
      const float width = std::max(std::abs(c), 1e-3f);
      const float x = (u - cx) / width + cx;
      const float depth = 1.0f + perspective * 0.2f * std::sin(angle) * (v - cy);
      const Float4 side =
          front ? f.AInside(x, cy + (v - cy) * depth) : f.BInside(1.0f - x, cy + (v - cy) * depth);
      return Scale(side, 1.0f - shading * 0.4f * std::sin(angle));
    }
    case 2: {  // cube turn
      const float edge = 1.0f - t;
      if (u < edge) {
        const float x = 1.0f - (edge - u) / std::max(edge, 1e-3f);
        return Scale(f.A(Clamp01(x), v), 1.0f - shading * 0.3f * t);
      }
      const float x = (u - edge) / std::max(1.0f - edge, 1e-3f);
      return Scale(f.B(Clamp01(x), v), 1.0f - shading * 0.3f * (1.0f - t));
    }
    default: {  // fly through
      const float zoom = 1.0f + t * travel * 2.0f;
      const Float4 a = f.AInside(cx + (u - cx) / zoom, cy + (v - cy) / zoom);
      const float softness = std::max(f.P1(0), 0.05f);
      return Mix(a, f.B(u, v), Smooth(0.5f - softness * 0.5f, 0.5f + softness * 0.5f, t));
    }
  }
}

// Editorial families: softness, texture and glow (params0 x, y, z, raw percent values), the
// family's variant (params0.w), and embers with three own values in params1.
Float4 GlassFamily(const Frame& f, float u, float v) {
  const int variant = static_cast<int>(f.P0(3) + 0.5f);
  const float s = Swell(f.p);
  const float softness = std::max(f.P0(0) * 0.01f, 0.02f);
  const float glow = f.P0(2) * 0.01f * s * 0.3f;
  float field = u;
  if (variant == 1) field = Noise(u * 8.0f, v * 8.0f, f.k->seed);
  if (variant == 2) field = (u + v) * 0.5f;
  if (variant == 3) field = std::fmod(std::atan2(v - 0.5f, u - 0.5f) / (2.0f * kPi) + 1.0f, 1.0f);
  const float t = f.p >= 1.0f   ? 1.0f
                  : f.p <= 0.0f ? 0.0f
                                : Smooth(field - softness, field + softness,
                                         f.p * (1.0f + 2.0f * softness) - softness);
  const float refraction = f.P1(3) * 0.0002f * s;
  const Float4 c = f.Cross(u + refraction * (1.0f - t), v, t);
  return {c.r + glow, c.g + glow, c.b + glow, c.a};
}

Float4 BurnFamily(const Frame& f, float u, float v) {
  const int variant = static_cast<int>(f.P0(3) + 0.5f);
  const float direction = f.P1(1) * kPi / 180.0f;
  const float along = (u - 0.5f) * std::cos(direction) + (v - 0.5f) * std::sin(direction) + 0.5f;
  const float detail = f.P1(2) * 0.01f;
  const float edge = along + (Noise(u * 20.0f, v * 20.0f, f.k->seed) - 0.5f) * 0.3f * detail;
  const float front = f.p * 1.4f - 0.2f;
  const float t = f.p >= 1.0f ? 1.0f : f.p <= 0.0f ? 0.0f : Smooth(front, front - 0.05f, edge);
  const float rim = std::exp(-std::pow((edge - front) * 30.0f, 2.0f)) * Swell(f.p);
  const Float4 c = f.Cross(u, v, t);
  const float char0 = variant == 0 ? f.P1(3) * 0.005f : 0.0f;
  const float embers = f.P1(0) * 0.01f * rim * Hash(u * f.w, v * f.h, f.p);
  const float glow = f.P0(2) * 0.01f * rim;
  return {c.r * (1.0f - char0 * rim) + glow + embers,
          c.g * (1.0f - char0 * rim) + glow * 0.5f + embers * 0.5f,
          c.b * (1.0f - char0 * rim) + glow * 0.1f, c.a};
}

Float4 ArchiveFamily(const Frame& f, float u, float v) {
  const int variant = static_cast<int>(f.P0(3) + 0.5f);
  const float s = Swell(f.p);
  float su = u;
  float sv = v;
  switch (variant) {
    case 0: {  // blocks
      const float block = std::max(1.0f, f.P1(1) * 0.16f * s);
      su = (std::floor(u * f.w / block) + 0.5f) * block / f.w;
      sv = (std::floor(v * f.h / block) + 0.5f) * block / f.h;
      break;
    }
    case 1:  // tape slip
      su = u + (Hash(std::floor(v * 40.0f), std::floor(f.p * 20.0f), f.k->seed) - 0.5f) * f.P1(2) *
                   0.0005f * s;
      break;
    case 2:  // scanlines
      break;
    case 3:  // gate weave
      sv = v + std::sin(f.p * 50.0f) * f.P1(1) * 0.0002f * s;
      break;
    default:  // film advance
      sv = v + Smooth(0.3f, 0.7f, f.p) * f.P1(1) * 0.01f;
      sv = std::fmod(sv, 1.0f);
      break;
  }
  const float t = Smooth(0.4f, 0.6f, f.p);
  Float4 c = f.Cross(su, sv, f.p >= 1.0f ? 1.0f : f.p <= 0.0f ? 0.0f : t);
  if (variant == 2) {
    const float scan = 1.0f - f.P1(1) * 0.004f * s * (0.5f + 0.5f * std::cos(v * f.h * kPi));
    c = {c.r * scan, c.g * scan, c.b * scan, c.a};
  }
  const float texture = (Hash(u * f.w, v * f.h, f.p) - 0.5f) * f.P0(1) * 0.002f * s;
  return {c.r + texture, c.g + texture, c.b + texture, c.a};
}

// --- the table -----------------------------------------------------------------------------

template <Shader S>
void Run(const soft::StageBindings& bindings, const soft::Span& span, Float4* out) {
  Frame f;
  f.k = bindings.Block<TransitionConstants>(0);
  if (f.k == nullptr) {
    std::fill(out, out + (span.x1 - span.x0), Float4{});
    return;
  }
  for (std::size_t i = 0; i < 4; ++i)
    f.views[i] = bindings.Texture(i);
  f.sampler = bindings.Sampler(0);
  f.p = Clamp01(f.k->progress);
  f.w = std::max(f.k->outputWidth, 1.0f);
  f.h = std::max(f.k->outputHeight, 1.0f);
  const float v = span.varyings[1];
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    Float4 c = S(f, span.Varying(0, x), v);
    c.a = Clamp01(c.a);
    c.r = std::max(c.r, 0.0f);
    c.g = std::max(c.g, 0.0f);
    c.b = std::max(c.b, 0.0f);
    out[x - span.x0] = c;
  }
}

struct Row {
  std::string_view id;
  soft::PixelKernel kernel;
  std::size_t byteSize;
};

#define RHV_ROW(id, shader, size)                              \
  Row {                                                        \
    id, soft::PixelKernel{"transition " id, Run<shader>}, size \
  }

const Row kRows[] = {
    RHV_ROW("glassSlide", GlassFamily, 41316),
    RHV_ROW("paperBurn", BurnFamily, 38804),
    RHV_ROW("filmBurn", BurnFamily, 38804),
    RHV_ROW("plasticBurn", BurnFamily, 38804),
    RHV_ROW("dvSplice", ArchiveFamily, 44212),
    RHV_ROW("tapeHandoff", ArchiveFamily, 44212),
    RHV_ROW("phosphorVeil", ArchiveFamily, 44212),
    RHV_ROW("archiveGate", ArchiveFamily, 44212),
    RHV_ROW("projectorAdvance", ArchiveFamily, 44212),
    RHV_ROW("glassDissolve", GlassFamily, 41316),
    RHV_ROW("silverBurn", GlassFamily, 41316),
    RHV_ROW("raySweep", GlassFamily, 41316),
    RHV_ROW("anamorphicPull", AnamorphicPull, 6240),
    RHV_ROW("builtinKinetic", BuiltinKinetic, 9872),
    RHV_ROW("builtinSpatial", BuiltinSpatial, 11204),
    RHV_ROW("bureauStamp", BureauStamp, 5716),
    RHV_ROW("catchCut", CatchCut, 5388),
    RHV_ROW("channelChange", ChannelChange, 8920),
    RHV_ROW("chapterSmash", ChapterSmash, 4404),
    RHV_ROW("chromaBloom", ChromaBloom, 6108),
    RHV_ROW("colorBridge", ColorBridge, 5904),
    RHV_ROW("concreteIris", ConcreteIris, 5132),
    RHV_ROW("contourFlow", Kinetic<14>, 7412),
    RHV_ROW("cornerLift", Kinetic<10>, 7412),
    RHV_ROW("corridorFold", CorridorFold, 5324),
    RHV_ROW("crtCollapse", CrtCollapse, 6636),
    RHV_ROW("degaussSwap", DegaussSwap, 6548),
    RHV_ROW("dissolve", Dissolve, 3860),
    RHV_ROW("doublePlate", DoublePlate, 4520),
    RHV_ROW("dualCanvas", DualCanvas, 4732),
    RHV_ROW("elasticArc", Kinetic<4>, 7412),
    RHV_ROW("exposureSlam", ExposureSlam, 4616),
    RHV_ROW("facetFracture", FacetFracture, 7904),
    RHV_ROW("filterSlide", FilterSlide, 6012),
    RHV_ROW("focusPull", Kinetic<12>, 7412),
    RHV_ROW("fogFront", FogFront, 5240),
    RHV_ROW("frameBloom", Kinetic<15>, 7412),
    RHV_ROW("freezeBeat", FreezeBeat, 4820),
    RHV_ROW("gateFlare", GateFlare, 6204),
    RHV_ROW("glideSweep", Kinetic<1>, 7412),
    RHV_ROW("heatPass", HeatPass, 5528),
    RHV_ROW("horrorFlash", HorrorFlash, 4908),
    RHV_ROW("imageCircle", ImageCircle, 6720),
    RHV_ROW("kaleidoscopeFold", KaleidoscopeFold, 6180),
    RHV_ROW("lensDrift", Kinetic<9>, 7412),
    RHV_ROW("lensRevolver", LensRevolver, 6880),
    RHV_ROW("lightBurn", LightBurn, 5012),
    RHV_ROW("lumaDissolve", LumaDissolve, 4148),
    RHV_ROW("melt", Melt, 5864),
    RHV_ROW("panelSpread", PanelSpread, 5608),
    RHV_ROW("prismSweep", Kinetic<16>, 7412),
    RHV_ROW("rewindBridge", RewindBridge, 5484),
    RHV_ROW("ribbonFlow", Kinetic<11>, 7412),
    RHV_ROW("rippleDrift", Kinetic<8>, 7412),
    RHV_ROW("safeCircle", SafeCircle, 4332),
    RHV_ROW("scaleRelay", Kinetic<2>, 7412),
    RHV_ROW("scaleRetreat", Kinetic<3>, 7412),
    RHV_ROW("signalDropout", SignalDropout, 6400),
    RHV_ROW("sliceCascade", Kinetic<17>, 7412),
    RHV_ROW("slideCarousel", SlideCarousel, 6464),
    RHV_ROW("snapshotHold", SnapshotHold, 5156),
    RHV_ROW("spiralGate", SpiralGate, 4972),
    RHV_ROW("springPush", Kinetic<0>, 7412),
    RHV_ROW("squeezeRelease", Kinetic<7>, 7412),
    RHV_ROW("strandDraw", StrandDraw, 5088),
    RHV_ROW("stretchFlow", Kinetic<6>, 7412),
    RHV_ROW("stutterCut", StutterCut, 5520),
    RHV_ROW("thresholdShift", ThresholdShift, 4460),
    RHV_ROW("tiltDissolve", Kinetic<5>, 7412),
    RHV_ROW("timefall", Timefall, 5776),
    RHV_ROW("timeSkip", TimeSkip, 4292),
    RHV_ROW("uhfDialSpin", UhfDialSpin, 6300),
    RHV_ROW("veilSweep", Kinetic<13>, 7412),
    RHV_ROW("verticalRoll", VerticalRoll, 5968),
    RHV_ROW("wipe", Wipe, 5196),
};
static_assert(std::size(kRows) == 75);

#undef RHV_ROW

}  // namespace

std::span<const CompiledTransitionShader> CompiledTransitionShaders() {
  static const std::vector<CompiledTransitionShader> table = [] {
    std::vector<CompiledTransitionShader> rows;
    rows.reserve(std::size(kRows));
    for (const Row& row : kRows)
      rows.push_back({row.id, 0, soft::ShaderBlob{&row.kernel, nullptr, row.byteSize}});
    return rows;
  }();
  return table;
}

const soft::ShaderBlob& TransitionFullScreenVertex() {
  static const soft::ShaderBlob blob = soft::FullScreenVertexBlob(736);
  return blob;
}

}  // namespace rhv::gfx
