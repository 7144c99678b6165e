#include "ui/controls/audio/audio_meter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/language/translate.h"
#include "ui/render/renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr size_t kMaxChannels = 8;
constexpr double kPeakHoldSeconds = 1.5;

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

float ToDecibels(float value, int32_t range) {
  const auto bottom = static_cast<float>(-range);
  if (!std::isfinite(value) || value <= 0) return bottom;
  return std::clamp(20 * std::log10(value), bottom, 0.0f);
}

float DecayLevel(float value, float drop, int32_t range) {
  if (!std::isfinite(value) || value <= 0) return 0;
  const auto bottom = static_cast<float>(-range);
  const float d = std::clamp(20 * std::log10(value), bottom, 0.0f);
  if (d <= bottom) return 0;
  return std::pow(10.0f, std::max(d - drop, bottom) / 20);
}

AudioMeter::AudioMeter() {
  clipChildren = true;
  UpdateAccessibleName();
}

void AudioMeter::Resize(size_t count) {
  levels.resize(count, 0.0f);
  peaks.resize(count, 0.0f);
  holds.resize(count, 0.0);
  clipped.resize(count, 0);
}

void AudioMeter::SetLevels(const float* values, size_t count) {
  count = values ? std::min(count, kMaxChannels) : 0;
  Resize(count);
  for (size_t i = 0; i < count; ++i) {
    float input = std::isfinite(values[i]) ? values[i] : 0.0f;
    if (input >= 1) clipped[i] = 1;
    input = std::clamp(input, 0.0f, 1.0f);
    levels[i] = std::max(levels[i], input);
    if (peaks[i] <= input) {
      peaks[i] = input;
      holds[i] = kPeakHoldSeconds;
    }
  }
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

void AudioMeter::SetChannelCount(uint32_t count) {
  const size_t n = std::min<size_t>(count, kMaxChannels);
  const bool silent = std::all_of(levels.begin(), levels.end(), [](float v) { return v == 0; }) &&
                      std::all_of(peaks.begin(), peaks.end(), [](float v) { return v == 0; }) &&
                      std::all_of(holds.begin(), holds.end(), [](double v) { return v == 0; });
  if (levels.size() == n && silent) return;
  levels.assign(n, 0.0f);
  peaks.assign(n, 0.0f);
  holds.assign(n, 0.0);
  clipped.assign(n, 0);
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

void AudioMeter::Reset() {
  levels.clear();
  peaks.clear();
  holds.clear();
  clipped.clear();
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

void AudioMeter::SetName(std::u16string text, bool localise) {
  if (text.empty()) {
    text = u"Audio levels";
    localise = false;
  }
  if (text == name && localise == localiseDescription) return;
  name = std::move(text);
  localiseDescription = localise;
  UpdateAccessibleName();
}

void AudioMeter::SetShowScale(bool on) {
  if (on == showScale) return;
  showScale = on;
  Invalidate(kDirtyPaint);
}

void AudioMeter::Tick(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return;
  bool changed = false;
  for (size_t i = 0; i < levels.size(); ++i) {
    const float level = DecayLevel(levels[i], static_cast<float>(36 * seconds), range);
    const double held = std::min(seconds, holds[i]);
    holds[i] -= held;
    float peak = peaks[i];
    const double rest = seconds - held;
    if (rest > 0) peak = DecayLevel(peak, static_cast<float>(12 * rest), range);
    peak = std::max(level, peak);
    changed |= level != levels[i] || peak != peaks[i];
    levels[i] = level;
    peaks[i] = peak;
  }
  if (!changed) return;
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

std::u16string AudioMeter::DescribeLevels() const {
  if (levels.empty()) return u"No signal";
  std::u16string text;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) text += u", ";
    if (levels.size() == 2) text += i == 0 ? u"Left " : u"Right ";
    else text += u"Channel " + Widen(std::to_string(i + 1)) + u" ";
    const auto db = static_cast<long>(std::lround(ToDecibels(levels[i], range)));
    text += Widen(std::to_string(db)) + u" dB";
    if (clipped[i]) text += u" clipped";
  }
  return text;
}

void AudioMeter::UpdateAccessibleName() {
  const std::u16string description =
      localiseDescription ? platform::Translate(DescribeLevels()) : DescribeLevels();
  SetAccessibleName(name + u": " + description);
  accessibleNameLiteral = localiseDescription;
}

Size AudioMeter::OnMeasure(const SizeConstraints& c) {
  const float scale = UiScale();
  Size want;
  if (orientation == 0) {
    want = {preferredSize.width > 0 ? preferredSize.width : 96,
            (preferredSize.height > 0 ? preferredSize.height : 18) * scale};
  } else {
    want = {(preferredSize.width > 0 ? preferredSize.width : 18) * scale,
            preferredSize.height > 0 ? preferredSize.height : 96};
  }
  return {std::max(c.minWidth, std::min(want.width, c.maxWidth)),
          std::max(c.minHeight, std::min(want.height, c.maxHeight))};
}

void AudioMeter::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  const Rect c = ContentRect();
  const bool horizontal = orientation == 0;
  const size_t lanes = std::max<size_t>(1, levels.size());
  const float along = horizontal ? c.width : c.height;
  const float across = horizontal ? c.height : c.width;
  const float gap = 2 * scale;
  const float thickness =
      std::max(1.0f, (across - gap * static_cast<float>(lanes - 1)) / static_cast<float>(lanes));
  const bool usable = IsEnabledInTree();
  const auto position = [this](float db) { return (db + static_cast<float>(range)) / static_cast<float>(range); };
  // A part of the lane from fraction a to b along the bar.
  const auto span = [&](const Rect& lane, float a, float b) {
    if (horizontal) return Rect{lane.x + a * along, lane.y, (b - a) * along, lane.height};
    return Rect{lane.x, lane.y + lane.height - b * along, lane.width, (b - a) * along};
  };
  for (size_t i = 0; i < lanes; ++i) {
    const float offset = static_cast<float>(i) * (thickness + gap);
    const Rect lane = horizontal ? Rect{c.x, c.y + offset, along, thickness}
                                 : Rect{c.x + offset, c.y, thickness, along};
    renderer.FillRoundedRect(lane, std::min(thickness / 2, 2 * scale),
                             usable ? s.dialogDivider : s.sliderTrack);
    if (showScale) {
      for (const float db : {-6.0f, -12.0f, -24.0f, -48.0f}) {
        if (db <= static_cast<float>(-range)) continue;
        const float p = position(db);
        if (horizontal) {
          const float x = lane.x + p * along;
          renderer.DrawLine({x, lane.y}, {x, lane.y + lane.height}, s.border, 1);
        } else {
          const float y = lane.y + lane.height - p * along;
          const float mark = std::min(0.4f * lane.width, 4 * scale);
          renderer.DrawLine({lane.x, y}, {lane.x + mark, y}, s.border, 1);
          renderer.DrawLine({lane.x + lane.width - mark, y}, {lane.x + lane.width, y}, s.border, 1);
        }
      }
    }
    const bool channel = i < levels.size();
    const float m = channel ? position(ToDecibels(levels[i], range)) : 0.0f;
    const float parts[3][2] = {{0, std::min(m, 0.75f)},
                               {0.75f, 0.75f + std::clamp(m - 0.75f, 0.0f, 0.15f)},
                               {0.9f, 0.9f + std::clamp(m - 0.9f, 0.0f, 0.1f)}};
    const Color colours[3] = {s.success, s.warning, s.error};
    for (int k = 0; k < 3; ++k) {
      if (parts[k][1] > parts[k][0]) renderer.FillRect(span(lane, parts[k][0], parts[k][1]), colours[k]);
    }
    if (channel && peaks[i] > 0) {
      const float p = position(ToDecibels(peaks[i], range));
      if (horizontal) {
        const float x = lane.x + p * along;
        renderer.DrawLine({x, lane.y}, {x, lane.y + lane.height}, s.text, 1);
      } else {
        const float y = lane.y + lane.height - p * along;
        renderer.DrawLine({lane.x, y}, {lane.x + lane.width, y}, s.text, 1);
      }
    }
    if (channel && clipped[i]) {
      const float length = std::min(std::max(thickness, 2.0f), along);
      renderer.FillRect(horizontal ? Rect{lane.x + along - length, lane.y, length, lane.height}
                                   : Rect{lane.x, lane.y, lane.width, length},
                        s.error);
    }
  }
}

}  // namespace crl::ui
