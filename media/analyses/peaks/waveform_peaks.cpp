#include "media/analyses/peaks/waveform_peaks.h"

#include <vector>

#include "audio/dsp/band_filter_bank.h"
#include "media/audio/audio_decoder.h"
#include "media/audio/media_item_audio.h"

namespace rhv::media {

namespace {

constexpr int kPeakRate = 48000;
constexpr std::uint64_t kPeakBlockFrames = 4096;
constexpr std::uint64_t kSnapshotSamples = 51200;
const std::vector<std::uint32_t> kPeakBlockSizes{256, 4096, 65536};

// One decoding pass feeding the plain pyramid and, when `bands` is given, the band pyramid.
bool RunPeakPass(const rhv::project::MediaItem& item, std::int32_t streamIndex,
                 const PeakProgress& peaksProgress, const PeakProgress& bandsProgress,
                 const std::atomic<bool>* cancel, std::string* error,
                 crl::audio::PeakPyramid& peaks, crl::audio::PeakPyramid* bands) {
  auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  AudioDecoder decoder = AudioDecoder::Create();
  if (!OpenMediaItemAudio(decoder, item, streamIndex, kPeakRate, 1, nullptr, cancelled)) {
    if (error != nullptr) *error = decoder.LastError();
    return false;
  }
  crl::audio::PeakPyramidBuilder plain(kPeakRate, 1, kPeakBlockSizes);
  crl::audio::PeakPyramidBuilder split(kPeakRate, 3, kPeakBlockSizes);
  BandFilterBank filters = BandFilterBank::Init(kPeakRate);
  std::vector<float> buffer(kPeakBlockFrames);
  std::vector<BandFilterBank::Triple> triples(bands != nullptr ? kPeakBlockFrames : 0);
  std::uint64_t seen = 0;
  std::uint64_t nextMark = kSnapshotSamples;
  for (;;) {
    if (cancelled()) return false;
    const std::uint64_t got = decoder.Read(buffer.data(), kPeakBlockFrames);
    if (got == 0) break;
    plain.Push(buffer.data(), got);
    if (bands != nullptr) {
      filters.Process(buffer.data(), got, triples.data());
      split.Push(triples.front().data(), got);
    }
    seen += got;
    if (seen >= nextMark) {
      if (peaksProgress) peaksProgress(plain.Finish(false));
      if (bands != nullptr && bandsProgress) bandsProgress(split.Finish(false));
      nextMark = seen + kSnapshotSamples;
    }
  }
  // A read cut short by a cancel is no failure and says nothing.
  if (decoder.IsCancelled()) return false;
  peaks = plain.Finish(true);
  if (bands != nullptr) *bands = split.Finish(true);
  if (peaks.Empty() || (bands != nullptr && bands->Empty())) {
    if (error != nullptr) *error = "The stream produced no audio.";
    return false;
  }
  return true;
}

}  // namespace

std::u16string PeakCachePath(std::u16string_view folder, const rhv::project::MediaItem& item,
                             std::int32_t streamIndex) {
  return AudioCacheFileName(folder, item, streamIndex, ".fpk");
}

std::optional<crl::audio::PeakPyramid> BuildWaveformPeaks(const rhv::project::MediaItem& item,
                                                          std::int32_t streamIndex,
                                                          const PeakProgress& peaksProgress,
                                                          const std::atomic<bool>* cancel,
                                                          std::string* error) {
  crl::audio::PeakPyramid peaks;
  if (!RunPeakPass(item, streamIndex, peaksProgress, {}, cancel, error, peaks, nullptr))
    return std::nullopt;
  return peaks;
}

std::optional<WaveformPeaksAndBands> BuildWaveformPeaksAndBands(
    const rhv::project::MediaItem& item, std::int32_t streamIndex,
    const PeakProgress& peaksProgress, const PeakProgress& bandsProgress,
    const std::atomic<bool>* cancel, std::string* error) {
  WaveformPeaksAndBands out;
  if (!RunPeakPass(item, streamIndex, peaksProgress, bandsProgress, cancel, error, out.peaks,
                   &out.bands)) {
    return std::nullopt;
  }
  return out;
}

}  // namespace rhv::media
