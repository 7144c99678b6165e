#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "audio/peaks/peak_pyramid.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// Hears a copy of the pyramid so far (not complete) about every 51200 decoded samples.
using PeakProgress = std::function<void(const crl::audio::PeakPyramid& snapshot)>;

// The cache files of a stream's waveform in the peaks folder: ".fpk" plain peaks, ".fbp" the
// three-band peaks.
std::u16string PeakCachePath(std::u16string_view folder, const rhv::project::MediaItem& item,
                             std::int32_t streamIndex);

// The mono waveform of a stream at 48 kHz (blocks of 256, 4096 and 65536 samples), read from the
// file that serves the item's playback. Nothing on failure with `error` (may be null) saying why;
// nothing and no text when `cancel` was raised.
std::optional<crl::audio::PeakPyramid> BuildWaveformPeaks(const rhv::project::MediaItem& item,
                                                          std::int32_t streamIndex,
                                                          const PeakProgress& peaksProgress,
                                                          const std::atomic<bool>* cancel,
                                                          std::string* error);

struct WaveformPeaksAndBands {
  crl::audio::PeakPyramid peaks;  // one channel
  crl::audio::PeakPyramid bands;  // low (below 250 Hz), middle, high (above 4000 Hz)
};

// The same pass also split into three bands, each with its own pyramid.
std::optional<WaveformPeaksAndBands> BuildWaveformPeaksAndBands(
    const rhv::project::MediaItem& item, std::int32_t streamIndex,
    const PeakProgress& peaksProgress, const PeakProgress& bandsProgress,
    const std::atomic<bool>* cancel, std::string* error);

}  // namespace rhv::media
