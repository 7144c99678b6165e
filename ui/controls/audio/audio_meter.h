#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/element.h"

namespace crl::ui {

// Decibels of a linear amplitude within a range: -range for silence or a value that is not a
// number, else 20 log10(value) limited to [-range, 0].
float ToDecibels(float value, int32_t range);
// A linear amplitude lowered by `drop` decibels; 0 once it reaches the bottom of the range.
float DecayLevel(float value, float drop, int32_t range);

// Up to eight channel levels as bars on a decibel scale: instant rise, a fall of 36 dB a second,
// a peak that holds 1.5 s and then falls 12 dB a second, and clip marks that stay until reset.
// It describes its levels in words for assistive technology.
class AudioMeter : public Element {
 public:
  AudioMeter();

  void SetLevels(const float* values, size_t count);
  void SetChannelCount(uint32_t count);
  void Reset();
  // An empty name means "Audio levels" (and no translation of the description).
  void SetName(std::u16string text, bool localise);
  void SetLabel(std::u16string text, bool localise) { SetName(std::move(text), localise); }
  void SetShowScale(bool on);
  // Falls the levels and peaks by `seconds` of time; the owner calls it once a frame.
  void Tick(double seconds);
  std::u16string DescribeLevels() const;
  void UpdateAccessibleName();
  size_t ChannelCount() const { return levels.size(); }

  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  std::u16string name = u"Audio levels";
  bool localiseDescription = false;
  std::vector<float> levels;
  std::vector<float> peaks;
  std::vector<double> holds;
  std::vector<uint8_t> clipped;
  bool showScale = false;
  int32_t orientation = 0;  // 0 horizontal bars, 1 vertical bars
  int32_t range = 60;

 private:
  void Resize(size_t count);
};

}  // namespace crl::ui
