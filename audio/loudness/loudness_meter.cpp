#include "audio/loudness/loudness_meter.h"

#include <algorithm>
#include <cmath>

#include "platform/time/tick_math.h"

namespace rhv::media {
namespace {

constexpr int64_t kTicksPerSecond = 254016000000;

double LoudnessOf(double meanSquare) {
  if (!(meanSquare > 0.0) || !std::isfinite(meanSquare)) return -160.0;
  return std::max(10.0 * std::log10(meanSquare) - 0.691, -160.0);
}

double PeakDb(double peak) {
  if (!(peak > 0.0)) return -160.0;
  return std::max(20.0 * std::log10(peak), -160.0);
}

// BS.1770 channel weights by the speaker layouts of the device layer: the surround channels
// count 1.41, the low-frequency channel not at all, the others 1.
std::vector<double> ChannelWeights(int32_t channels) {
  std::vector<double> weights(static_cast<size_t>(std::max(channels, 0)), 1.0);
  const auto set = [&](int index, double weight) {
    if (index < channels) weights[static_cast<size_t>(index)] = weight;
  };
  switch (channels) {
    case 3:
      set(2, 0.0);
      break;  // FL FR LFE
    case 4:
      set(2, 1.41);
      set(3, 1.41);
      break;  // FL FR BL BR
    case 5:
      set(3, 1.41);
      set(4, 1.41);
      break;  // FL FR FC BL BR
    case 6:
      set(3, 0.0);
      set(4, 1.41);
      set(5, 1.41);
      break;  // FL FR FC LFE BL BR
    case 7:
      set(3, 0.0);
      set(4, 1.41);
      set(5, 1.41);
      set(6, 1.41);
      break;  // ... BC SL SR
    case 8:
      set(3, 0.0);
      for (int i = 4; i < 8; ++i)
        set(i, 1.41);
      break;  // ... BL BR SL SR
    default:
      break;
  }
  return weights;
}

}  // namespace

KWeightingFilter::KWeightingFilter(int32_t sampleRate) {
  const double fs = sampleRate == 0 ? 48000.0 : static_cast<double>(sampleRate);
  {
    const double k = std::tan(5284.078578647628 / fs);
    const double q = 0.7071752369554196;
    const double vh = std::pow(10.0, 0.19999219269866736);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    shelf.b0 = (vh + vb * k / q + k * k) / a0;
    shelf.b1 = 2.0 * (k * k - vh) / a0;
    shelf.b2 = (vh - vb * k / q + k * k) / a0;
    shelf.a1 = 2.0 * (k * k - 1.0) / a0;
    shelf.a2 = (1.0 - k / q + k * k) / a0;
  }
  {
    const double k = std::tan(119.8061151453059 / fs);
    const double q = 0.5003270373238773;
    const double a0 = 1.0 + k / q + k * k;
    // The standard's numerator is 1, −2, 1 as it stands: dividing it by a0 as well would turn
    // the whole measurement down by about 0.04 dB.
    highPass.b0 = 1.0;
    highPass.b1 = -2.0;
    highPass.b2 = 1.0;
    highPass.a1 = 2.0 * (k * k - 1.0) / a0;
    highPass.a2 = (1.0 - k / q + k * k) / a0;
  }
}

TruePeakMeter::TruePeakMeter(int32_t channels)
    : history_(static_cast<size_t>(std::max(channels, 0)), std::array<float, 32>{}),
      position_(static_cast<size_t>(std::max(channels, 0)), 0) {
  for (int p = 0; p < 4; ++p) {
    double sum = 0.0;
    for (int j = 0; j < 16; ++j) {
      const double t = j - 7 + p * 0.25;
      double h = 0.0;
      if (std::fabs(t) < 8.0) {
        const double sinc = std::fabs(t) < 1e-12 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
        h = sinc * (1.0 + std::cos(M_PI * t / 8.0)) / 2.0;
      }
      taps_[p][j] = h;
      sum += h;
    }
    if (std::fabs(sum) > 1e-12) {
      for (double& tap : taps_[p])
        tap /= sum;
    }
  }
}

void TruePeakMeter::Push(int32_t channel, float sample) {
  if (channel < 0 || static_cast<size_t>(channel) >= history_.size()) return;
  std::array<float, 32>& history = history_[static_cast<size_t>(channel)];
  int& position = position_[static_cast<size_t>(channel)];
  position = (position + 15) % 16;
  history[static_cast<size_t>(position)] = sample;
  history[static_cast<size_t>(position) + 16] = sample;
  const float* newest = history.data() + position;
  for (const auto& phase : taps_) {
    double sum = 0.0;
    for (int j = 0; j < 16; ++j)
      sum += phase[j] * newest[j];
    peak_ = std::max(peak_, std::fabs(sum));
  }
}

LoudnessMeter::LoudnessMeter(int32_t sampleRate, int32_t channels)
    : sample_rate_(sampleRate),
      channels_(channels),
      sub_block_frames_(
          static_cast<uint64_t>(std::max<int64_t>(1, std::llround(sampleRate * 0.1)))),
      filters_(static_cast<size_t>(std::max(channels, 0)), KWeightingFilter(sampleRate)),
      weights_(ChannelWeights(channels)),
      true_peak_(channels) {}

void LoudnessMeter::AddFrames(const float* frames, uint64_t frameCount) {
  if (frames == nullptr || channels_ <= 0) return;
  const size_t width = static_cast<size_t>(channels_);
  for (uint64_t f = 0; f < frameCount; ++f) {
    const float* frame = frames + f * width;
    double sum = 0.0;
    for (size_t c = 0; c < width; ++c) {
      const float x = frame[c];
      if (!std::isfinite(x)) continue;
      sample_peak_ = std::max(sample_peak_, static_cast<double>(std::fabs(x)));
      true_peak_.Push(static_cast<int32_t>(c), x);
      const double y = filters_[c].Process(x);
      sum += weights_[c] * y * y;
    }
    sub_block_sum_ += sum;
    ++sub_block_count_;
    ++total_frames_;
    if (sub_block_count_ == sub_block_frames_) {
      sub_blocks_.push_back(sub_block_sum_ / static_cast<double>(sub_block_count_));
      sub_block_sum_ = 0.0;
      sub_block_count_ = 0;
    }
  }
}

void LoudnessMeter::Finish(ClipLoudnessMeasurement& m) {
  if (sub_block_count_ > 0) {
    sub_blocks_.push_back(sub_block_sum_ / static_cast<double>(sub_block_count_));
    sub_block_sum_ = 0.0;
    sub_block_count_ = 0;
  }
  for (int32_t c = 0; c < channels_; ++c) {
    for (int i = 0; i < 16; ++i)
      true_peak_.Push(c, 0.0f);
  }
  m.channels = channels_;
  m.sampleRate = sample_rate_;
  m.measuredFrames = total_frames_;
  if (total_frames_ == 0) return;

  const size_t n = sub_blocks_.size();
  std::vector<double> blocks;
  if (n > 3) {
    for (size_t i = 0; i + 4 <= n; ++i) {
      blocks.push_back(
          (sub_blocks_[i] + sub_blocks_[i + 1] + sub_blocks_[i + 2] + sub_blocks_[i + 3]) / 4.0);
    }
  } else if (n > 0) {
    double sum = 0.0;
    for (double v : sub_blocks_)
      sum += v;
    blocks.push_back(sum / static_cast<double>(n));
  }
  std::vector<double> kept;
  for (double v : blocks) {
    if (LoudnessOf(v) >= -70.0) kept.push_back(v);
  }
  if (!kept.empty()) {
    double mean = 0.0;
    for (double v : kept)
      mean += v;
    mean /= static_cast<double>(kept.size());
    const double threshold = std::max(LoudnessOf(mean) - 10.0, -70.0);
    double gated = 0.0;
    size_t count = 0;
    for (double v : kept) {
      if (LoudnessOf(v) >= threshold) {
        gated += v;
        ++count;
      }
    }
    m.integratedLufs =
        count == 0 ? -160.0f : static_cast<float>(LoudnessOf(gated / static_cast<double>(count)));
  }
  const auto loudest = [&](size_t window) -> float {
    if (n == 0) return -160.0f;
    const size_t length = std::min(window, n);
    double sum = 0.0;
    for (size_t i = 0; i < length; ++i)
      sum += sub_blocks_[i];
    double best = sum;
    for (size_t i = length; i < n; ++i) {
      sum += sub_blocks_[i] - sub_blocks_[i - length];
      best = std::max(best, sum);
    }
    return static_cast<float>(LoudnessOf(best / static_cast<double>(length)));
  };
  m.momentaryMaxLufs = loudest(4);
  m.shortTermMaxLufs = loudest(30);
  m.truePeakDbtp = static_cast<float>(PeakDb(true_peak_.Peak()));
  m.samplePeakDb = static_cast<float>(PeakDb(sample_peak_));
}

ClipLoudnessMeasurement MeasureClipLoudness(const project::Clip& clip,
                                            const project::MediaItem& item,
                                            const std::atomic<bool>* cancel,
                                            const std::function<void(double)>& progress,
                                            const OpenClipDecoder& open) {
  ClipLoudnessMeasurement m;
  const auto canceled = [cancel] { return cancel != nullptr && cancel->load(); };
  if (canceled()) {
    m.canceled = true;
    return m;
  }
  if (clip.kind != project::ClipKind::Audio) {
    m.error = "Only an audio clip can be measured.";
    return m;
  }
  if (item.audioStreams < 1) {
    m.error = "This clip's media has no audio to measure.";
    return m;
  }
  if (item.offline) {
    m.error = "The media is offline. Link it before measuring.";
    return m;
  }
  if (clip.sourceIn >= clip.sourceOut) {
    m.error = "This clip has no length to measure.";
    return m;
  }
  const int32_t rate = item.sampleRate >= 1 ? item.sampleRate : 48000;
  int32_t channels = 1;
  switch (item.interpretation.audioChannels) {
    case project::AudioChannelMapping::Source:
      channels = std::clamp(item.channelCount, 1, 2);
      break;
    case project::AudioChannelMapping::Stereo:
      channels = 2;
      break;
    default:
      channels = 1;
      break;
  }
  const bool optimized =
      item.optimizedState == project::OptimizedMediaState{2} && !item.optimizedPath.empty();
  const std::u16string& path = optimized ? item.optimizedPath : item.path;
  std::string error;
  std::unique_ptr<rhv::engine::ClipAudioDecoder> decoder =
      open ? open(path, clip.streamIndex, rate, channels, nullptr, canceled, error) : nullptr;
  if (decoder == nullptr) {
    if (canceled()) {
      m.canceled = true;
    } else {
      m.error = error.empty() ? "The media could not be opened for measuring." : error;
    }
    return m;
  }
  if (!decoder->Seek(clip.sourceIn)) {
    m.error = decoder->LastError().empty() ? "The clip's start could not be reached in the media."
                                           : decoder->LastError();
    return m;
  }
  const int64_t total =
      std::max<int64_t>(crl::MulDiv128(clip.sourceOut - clip.sourceIn, rate, kTicksPerSecond), 0);
  LoudnessMeter meter(rate, channels);
  const project::Curve& gain = clip.audio.gainDb;
  const bool keyed = !gain.keys.empty();
  double factor = std::pow(10.0, gain.constant / 20.0);
  double last_db = gain.constant;
  std::vector<float> block(4096 * static_cast<size_t>(channels));
  int64_t done = 0;
  double reported = 0.0;
  while (done < total) {
    if (canceled()) {
      ClipLoudnessMeasurement stopped;
      stopped.canceled = true;
      return stopped;
    }
    const int64_t want = std::min<int64_t>(4096, total - done);
    const size_t got = decoder->Read(block.data(), static_cast<size_t>(want));
    if (got == 0) break;
    for (size_t f = 0; f < got; ++f) {
      if (keyed) {
        const int64_t source =
            clip.sourceIn + crl::MulDiv128(done + static_cast<int64_t>(f), kTicksPerSecond, rate);
        const double db = gain.ValueAt(clip.TimelineTimeOfSource(source) - clip.timelineStart);
        if (db != last_db) {
          last_db = db;
          factor = std::pow(10.0, db / 20.0);
        }
      }
      if (factor != 1.0) {
        for (int32_t c = 0; c < channels; ++c) {
          block[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] *=
              static_cast<float>(factor);
        }
      }
    }
    meter.AddFrames(block.data(), got);
    done += static_cast<int64_t>(got);
    const double seconds = static_cast<double>(done) / rate;
    if (progress && seconds >= 2.0 && seconds >= reported + 2.0) {
      reported = seconds;
      progress(seconds);
    }
  }
  if (canceled()) {
    ClipLoudnessMeasurement stopped;
    stopped.canceled = true;
    return stopped;
  }
  meter.Finish(m);
  if (m.measuredFrames == 0 || m.channels == 0 || m.sampleRate == 0) {
    ClipLoudnessMeasurement empty;
    empty.error = "The clip's range produced no audio.";
    return empty;
  }
  return m;
}

}  // namespace rhv::media
