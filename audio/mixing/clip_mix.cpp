#include "audio/mixing/clip_mix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/time/tick_math.h"
#include "project/records/transition_timing.h"

namespace rhv::engine {
namespace {

constexpr int64_t kTicksPerSecond = 254016000000;
constexpr float kHalfPi = 1.5707964f;

// Frame positions to ticks, exactly as MulDiv128 rounds them; every usual rate divides the tick
// rate, so the per-frame conversion is then one multiplication instead of a 128-bit division.
class FrameTicks {
 public:
  explicit FrameTicks(int32_t sampleRate)
      : rate_(sampleRate),
        exact_(sampleRate > 0 && kTicksPerSecond % sampleRate == 0 ? kTicksPerSecond / sampleRate
                                                                   : 0),
        limit_(exact_ != 0 ? INT64_MAX / exact_ : 0) {}
  int64_t operator()(int64_t frame) const {
    if (rate_ <= 0) return 0;
    if (exact_ != 0 && frame < limit_ && frame > -limit_) return frame * exact_;
    return crl::MulDiv128(frame, kTicksPerSecond, rate_);
  }

 private:
  int32_t rate_;
  int64_t exact_;
  int64_t limit_;  // frames beyond it would overflow the multiplication
};

// 10^(dB ÷ 20), worked out again only when the value changes.
class GainOfDb {
 public:
  double operator()(double db) {
    if (db != last_db_) {
      last_db_ = db;
      last_gain_ = std::pow(10.0, db / 20.0);
    }
    return last_gain_;
  }

 private:
  double last_db_ = 0.0;
  double last_gain_ = 1.0;
};

double DbToGain(double db) {
  return std::pow(10.0, db / 20.0);
}

// Whether the clip's fades leave every tick of [from, to] at exactly 1, so a block there needs
// no fade per frame.
bool FadesAreUnity(const project::Clip& clip, int64_t fadeIn, int64_t fadeOut, int64_t from,
                   int64_t to) {
  const int64_t duration = clip.timelineDuration;
  const __int128 first = std::max<int64_t>(std::min(from, duration), 0);
  const __int128 last = std::max<int64_t>(std::min(to, duration), 0);
  const bool in_done = fadeIn <= 0 || first + clip.fadeInOffset >= fadeIn;
  const bool out_ahead =
      fadeOut <= 0 || static_cast<__int128>(clip.fadeOutBeyond) + duration - last >= fadeOut;
  return in_done && out_ahead;
}

// Whether the curve is a straight line of the tick over [from, to]: no key strictly between
// them, and the two ends in one linear or constant stretch.
bool StraightBetween(const project::Curve& curve, int64_t from, int64_t to) {
  const project::CurveKey* begin = curve.keys.begin();
  const project::CurveKey* end = curve.keys.end();
  const auto after = [](int64_t t, const project::CurveKey& k) { return t < k.time; };
  const auto before = [](const project::CurveKey& k, int64_t t) { return k.time < t; };
  const project::CurveKey* next = std::upper_bound(begin, end, from, after);
  if (std::lower_bound(begin, end, to, before) > next) return false;
  // Before the first key and after the last one the curve holds.
  if (next == begin || next == end) return true;
  const project::CurveKey& left = next[-1];
  if (left.interpolation == project::Interpolation::Linear) return true;
  // A hold keeps its value only up to the next key, where it jumps.
  return project::IsHoldInterpolation(left.interpolation) && to < next->time;
}

// The keyed gain of successive frames as linear factors. Where the dB curve is a straight line
// over the whole block, 10^(dB ÷ 20) is a geometric series: one power per block and one
// multiplication per frame (the drift over a block stays near 1e-13, far below the float it is
// applied as) instead of a curve evaluation and a power per frame.
class KeyedGain {
 public:
  KeyedGain(const project::Curve& curve, int64_t firstTick, int64_t lastTick, uint64_t frames)
      : curve_(curve) {
    if (frames < 2 ||
        !StraightBetween(curve, std::min(firstTick, lastTick), std::max(firstTick, lastTick))) {
      return;
    }
    const double first_db = curve.ValueAt(firstTick);
    const double last_db = curve.ValueAt(lastTick);
    if (!std::isfinite(first_db) || !std::isfinite(last_db)) return;
    ramp_ = true;
    next_ = DbToGain(first_db);
    ratio_ = DbToGain((last_db - first_db) / static_cast<double>(frames - 1));
  }

  // The factor at this frame's tick; frames come in order, one call each.
  double Next(int64_t tick) {
    if (!ramp_) return per_frame_(curve_.ValueAt(tick));
    const double gain = next_;
    next_ *= ratio_;
    return gain;
  }

 private:
  const project::Curve& curve_;
  bool ramp_ = false;
  double next_ = 1.0;
  double ratio_ = 1.0;
  GainOfDb per_frame_;
};

template <bool kGainKeyed, bool kPanKeyed>
void MixLoop(const ClipMixRequest& r, const project::Curve& gain, const project::Curve& pan,
             bool overrideFades) {
  const project::Clip& clip = *r.clip;
  const LiveClipOverride* live = r.liveOverride;
  const size_t channels = static_cast<size_t>(r.channels);
  const bool panned = r.channels >= 2;
  const int64_t relative = r.timelineFrame - r.clipStartFrame;
  const bool crossfades = r.transitions != nullptr && r.transitions->count > 0;
  const FrameTicks ticks(r.sampleRate);
  const int64_t last_offset = static_cast<int64_t>(r.frameCount - 1) * r.frameStep;
  const int64_t first_tick = ticks(relative);
  const int64_t last_tick = ticks(relative + last_offset);
  KeyedGain keyed_gain(gain, first_tick, last_tick, r.frameCount);
  const bool unity_fades =
      FadesAreUnity(clip, overrideFades ? live->fadeIn : clip.fadeIn,
                    overrideFades ? live->fadeOut : clip.fadeOut, std::min(first_tick, last_tick),
                    std::max(first_tick, last_tick));

  // The nesting clip's dragged gain over its stored gain.
  const bool container = live != nullptr && r.containerId != 0 && r.containerBaseGain != nullptr &&
                         live->gain != nullptr;
  const bool container_keyed =
      container && (!live->gain->keys.empty() || !r.containerBaseGain->keys.empty());
  double container_ratio = 1.0;
  if (container && !container_keyed) {
    container_ratio = DbToGain(live->gain->constant - r.containerBaseGain->constant);
  }
  const double gain_constant = kGainKeyed ? 0.0 : DbToGain(gain.constant);
  std::pair<float, float> pan_constant{1.0f, 1.0f};
  if (!kPanKeyed && panned) pan_constant = EqualPowerPanGains(pan.constant);

  for (uint64_t i = 0; i < r.frameCount; ++i) {
    const int64_t offset = static_cast<int64_t>(i) * r.frameStep;
    const int64_t t_rel = ticks(relative + offset);
    const int64_t t_abs = ticks(r.timelineFrame + offset);
    double f = unity_fades     ? 1.0
               : overrideFades ? FadeGainWithLengths(clip, live->fadeIn, live->fadeOut, t_rel)
                               : clip.FadeGainAt(t_rel);
    if (crossfades) f *= CrossfadeGain(*r.transitions, clip.id, t_abs);
    f *= kGainKeyed ? keyed_gain.Next(t_rel) : gain_constant;
    if (container_keyed) {
      const int64_t local = t_abs - r.containerTimeOffset;
      f *= DbToGain(live->gain->ValueAt(local) - r.containerBaseGain->ValueAt(local));
    } else {
      f *= container_ratio;
    }
    std::pair<float, float> sides = pan_constant;
    if (kPanKeyed && panned) sides = EqualPowerPanGains(pan.ValueAt(t_rel));
    const float* in = r.source + i * channels;
    float* out = r.destination + i * channels;
    for (size_t j = 0; j < channels; ++j) {
      double g = j < clip.audio.channelLevels.size() ? clip.audio.channelLevels[j] * f : f;
      if (panned && j == 0) g *= sides.first;
      if (panned && j == 1) g *= sides.second;
      out[j] += static_cast<float>(g) * in[j];
    }
  }
}

}  // namespace

float FadeGainWithLengths(const project::Clip& clip, int64_t fadeIn, int64_t fadeOut,
                          int64_t clipTick) {
  const int64_t duration = clip.timelineDuration;
  const int64_t t = std::max<int64_t>(std::min(clipTick, duration), 0);
  double gain_in = 1.0;
  const __int128 ramp_in = static_cast<__int128>(clip.fadeInOffset) + t;
  if (fadeIn > 0 && ramp_in < fadeIn) {
    gain_in = static_cast<double>(std::max<__int128>(ramp_in, 0)) / static_cast<double>(fadeIn);
  }
  double gain_out = 1.0;
  const __int128 ramp_out = static_cast<__int128>(clip.fadeOutBeyond) + duration - t;
  if (fadeOut > 0 && ramp_out < fadeOut) {
    gain_out = static_cast<double>(std::max<__int128>(ramp_out, 0)) / static_cast<double>(fadeOut);
  }
  return static_cast<float>(gain_in * gain_out);
}

std::pair<float, float> EqualPowerPanGains(double pan) {
  const double x = std::clamp(pan / 100.0, -1.0, 1.0);
  const double theta = (x + 1.0) * M_PI / 4.0;
  return {static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))};
}

ClipTransitionPair CollectClipTransitions(const std::vector<project::Transition>& transitions,
                                          uint64_t clipId, int64_t fromTick, int64_t toTick) {
  ClipTransitionPair pair;
  for (const project::Transition& transition : transitions) {
    if (pair.count == 2) break;
    if (transition.outgoingClipId != clipId && transition.incomingClipId != clipId) continue;
    const int64_t start = project::TransitionStart(transition);
    if (start < toTick && start + transition.duration > fromTick) {
      pair.transitions[pair.count++] = &transition;
    }
  }
  return pair;
}

float CrossfadeGain(const ClipTransitionPair& pair, uint64_t clipId, int64_t tick) {
  float gain = 1.0f;
  for (int k = 0; k < pair.count && k < 2; ++k) {
    const project::Transition* transition = pair.transitions[k];
    if (transition == nullptr) continue;
    const float p = static_cast<float>(project::TransitionProgressAt(*transition, tick));
    const bool outgoing = transition->outgoingClipId == clipId;
    if (transition->type == project::kConstantPowerTransition) {
      gain *= outgoing ? std::cos(p * kHalfPi) : std::sin(p * kHalfPi);
    } else if (transition->type == project::kConstantGainTransition) {
      gain *= outgoing ? 1.0f - p : p;
    }
  }
  return gain;
}

void MixClipIntoBus(const ClipMixRequest& request) {
  if (request.clip == nullptr || request.source == nullptr || request.destination == nullptr ||
      request.frameCount == 0 || request.channels <= 0) {
    return;
  }
  const project::Clip& clip = *request.clip;
  const project::Curve* gain = &clip.audio.gainDb;
  const project::Curve* pan = &clip.audio.pan;
  const LiveClipOverride* live = request.liveOverride;
  const bool own_override = live != nullptr && request.containerId == 0;
  if (own_override) {
    if (live->gain != nullptr) gain = live->gain;
    if (live->pan != nullptr) pan = live->pan;
  }
  const bool gain_keyed = !gain->keys.empty();
  const bool pan_keyed = !pan->keys.empty();
  if (gain_keyed && pan_keyed) {
    MixLoop<true, true>(request, *gain, *pan, own_override);
  } else if (gain_keyed) {
    MixLoop<true, false>(request, *gain, *pan, own_override);
  } else if (pan_keyed) {
    MixLoop<false, true>(request, *gain, *pan, own_override);
  } else {
    MixLoop<false, false>(request, *gain, *pan, own_override);
  }
}

}  // namespace rhv::engine
