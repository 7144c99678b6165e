#pragma once

#include <cstdint>
#include <string>

#include "ui/core/element.h"
#include "ui/views/scopes/scope_measurement.h"

namespace crl::ui {

// The shared frame of the colour panel's scopes: a dark rounded box that shows the scope's data
// when ready, else its message, reading or unavailable text.
class ScopeView : public Element {
 public:
  static constexpr int32_t kMessage = 0;
  static constexpr int32_t kReading = 1;
  static constexpr int32_t kReady = 2;
  static constexpr int32_t kUnavailable = 3;

  ScopeView();
  ~ScopeView() override;

  void SetState(int32_t state);
  int32_t State() const { return state_; }
  std::u16string message = u"Nothing to measure yet";

  // Where the scope draws: the bounds (the vectorscope: the largest centred square).
  virtual Rect ScopeRect() const { return bounds; }
  virtual std::u16string ReadingText() const { return u"Reading the frame..."; }
  virtual std::u16string UnavailableText() const { return u"Scope unavailable"; }

 protected:
  // Paints the frame; in the ready state answers the rectangle the data goes in, else paints the
  // state's text and answers nothing.
  bool PaintFrame(Renderer& renderer, Rect& content);
  void SetReadyWhen(bool usable);

 private:
  int32_t state_ = kMessage;
};

class HistogramView : public ScopeView {
 public:
  // Unavailable while no level holds two pixels.
  void SetData(const HistogramData& data);
  void SetLumaOnly(bool lumaOnly);
  const HistogramData& Data() const { return data_; }
  std::u16string ReadingText() const override { return u"Reading the histogram..."; }
  std::u16string UnavailableText() const override { return u"Histogram unavailable"; }
  void OnPaint(Renderer& renderer) override;

 private:
  HistogramData data_;
  bool lumaOnly_ = false;
};

class VectorscopeView : public ScopeView {
 public:
  void SetData(const VectorscopeData& data);
  const VectorscopeData& Data() const { return data_; }
  Rect ScopeRect() const override;
  std::u16string ReadingText() const override { return u"Reading the vectorscope..."; }
  std::u16string UnavailableText() const override { return u"Vectorscope unavailable"; }
  void OnPaint(Renderer& renderer) override;

 private:
  VectorscopeData data_;
};

class WaveformScopeView : public ScopeView {
 public:
  void SetData(const WaveformData& data);
  const WaveformData& Data() const { return data_; }
  std::u16string ReadingText() const override { return u"Reading the waveform..."; }
  std::u16string UnavailableText() const override { return u"Waveform unavailable"; }
  void OnPaint(Renderer& renderer) override;

 private:
  WaveformData data_;
};

}  // namespace crl::ui
