#include "media/analyses/features/audio_feature_builder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "media/audio/audio_decoder.h"
#include "media/audio/media_item_audio.h"
#include "platform/files/atomic_publish.h"
#include "platform/files/posix_file.h"

namespace rhv::media {

namespace fs = std::filesystem;

namespace {

constexpr char kVadMagic[4] = {'D', 'A', 'V', 'F'};
constexpr std::uint32_t kVadVersion = 1;
constexpr std::uint32_t kVadSampleRate = 16000;
constexpr int kFeatureRate = 48000;
constexpr std::uint64_t kFeatureBlockFrames = 4096;

std::uint64_t VadFieldAt(const unsigned char* bytes, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

void PutVadField(std::string& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

std::optional<crl::audio::FeatureTrack> AudioFeatureBuilder::Build(
    const std::u16string& path, std::int32_t streamIndex, std::int32_t channels,
    const Progress& progress, const std::atomic<bool>* cancel, std::string* error,
    const std::atomic<bool>* pause, crl::audio::VadTrack* vad) {
  auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  auto say = [error](const std::string& text) {
    if (error != nullptr) *error = text;
  };
  channels = std::clamp(channels, 1, 2);
  AudioDecoder decoder = AudioDecoder::Create();
  if (!decoder.Open(path, streamIndex, kFeatureRate, channels, nullptr, cancelled)) {
    say(decoder.LastError());
    return std::nullopt;
  }
  crl::audio::FeatureTrackBuilder features(kFeatureRate, static_cast<std::uint32_t>(channels));
  if (features.Finish(false).sampleRate == 0) {
    say("That audio cannot be analyzed.");
    return std::nullopt;
  }
  crl::audio::VadTrackBuilder speech;
  std::vector<float> buffer(kFeatureBlockFrames * static_cast<std::size_t>(channels));
  std::uint64_t samplesSeen = 0;
  double nextMark = 2.0;
  for (;;) {
    if (cancelled()) return std::nullopt;
    if (pause != nullptr && pause->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::uint64_t got = decoder.Read(buffer.data(), kFeatureBlockFrames);
    if (got == 0) {
      if (decoder.IsCancelled() || !decoder.LastError().empty()) return std::nullopt;
      break;
    }
    features.PushSamples(buffer.data(), got);
    if (vad != nullptr) {
      speech.PushSamples(buffer.data(), got, static_cast<std::uint32_t>(channels), kFeatureRate);
    }
    samplesSeen += got;
    const double seconds = static_cast<double>(samplesSeen) / kFeatureRate;
    if (progress && seconds >= nextMark) {
      progress(seconds);
      nextMark = seconds + 2.0;
    }
  }
  crl::audio::FeatureTrack track = features.Finish(true);
  if (track.peak.empty()) {
    say("The stream produced no audio.");
    return std::nullopt;
  }
  if (vad != nullptr) *vad = speech.Finish(true);
  return track;
}

std::optional<crl::audio::FeatureTrack> AudioFeatureBuilder::BuildForMedia(
    const rhv::project::MediaItem& item, std::int32_t streamIndex, const Progress& progress,
    const std::atomic<bool>* cancel, std::string* error, const std::atomic<bool>* pause,
    crl::audio::VadTrack* vad) {
  const bool optimized = item.optimizedState == rhv::project::OptimizedMediaState::Ready &&
                         !item.optimizedPath.empty();
  return Build(optimized ? item.optimizedPath : item.path, streamIndex,
               item.channelCount < 2 ? 1 : 2, progress, cancel, error, pause, vad);
}

bool AudioFeatureBuilder::WriteVadToDisk(const fs::path& path, const crl::audio::VadTrack& track) {
  if (track.sampleRate != kVadSampleRate) return false;
  if (track.sampleCount != 0 && track.frames.empty() && !track.complete) return false;
  // A longer track would be written but never read back.
  if (track.frames.size() > kVadMaxFrames) return false;
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return false;
  }
  std::string header(kVadMagic, sizeof kVadMagic);
  PutVadField(header, kVadVersion, 4);
  PutVadField(header, kVadSampleRate, 4);
  PutVadField(header, track.complete ? 1 : 0, 4);
  PutVadField(header, track.sampleCount, 8);
  PutVadField(header, track.frames.size(), 8);
  return crl::platform::WriteFileAtomically(path, [&](const fs::path& temporary) {
    crl::platform::UniqueFd fd = crl::platform::CreateFileReplacingName(temporary);
    if (!fd.valid()) return false;
    const std::string_view frames(reinterpret_cast<const char*>(track.frames.data()),
                                  track.frames.size());
    return crl::platform::WriteAll(fd.get(), header) && crl::platform::WriteAll(fd.get(), frames) &&
           fd.Close();
  });
}

std::optional<crl::audio::VadTrack> ReadVadFile(const fs::path& path) {
  const crl::platform::UniqueFd fd = crl::platform::OpenRegularFile(path, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  unsigned char header[kVadHeaderBytes];
  const std::optional<std::size_t> got =
      crl::platform::ReadUpTo(fd.get(), reinterpret_cast<char*>(header), sizeof header);
  if (!got || *got != sizeof header) return std::nullopt;
  const std::uint64_t complete = VadFieldAt(header + 12, 4);
  const std::uint64_t count = VadFieldAt(header + 24, 8);
  if (std::memcmp(header, kVadMagic, 4) != 0 || VadFieldAt(header + 4, 4) != kVadVersion ||
      VadFieldAt(header + 8, 4) != kVadSampleRate || complete > 1 || count > kVadMaxFrames) {
    return std::nullopt;
  }
  struct stat facts {};
  if (::fstat(fd.get(), &facts) != 0 ||
      static_cast<std::uint64_t>(facts.st_size) < kVadHeaderBytes + count) {
    return std::nullopt;
  }
  crl::audio::VadTrack track;
  track.sampleRate = kVadSampleRate;
  track.complete = complete == 1;
  track.sampleCount = VadFieldAt(header + 16, 8);
  track.frames.resize(count);
  const std::optional<std::size_t> read =
      crl::platform::ReadUpTo(fd.get(), reinterpret_cast<char*>(track.frames.data()), count);
  if (!read || *read != count) return std::nullopt;
  if (track.sampleCount != 0 && count == 0 && !track.complete) return std::nullopt;
  return track;
}

std::u16string FeatureCachePath(std::u16string_view folder, const rhv::project::MediaItem& item,
                                std::int32_t streamIndex) {
  return AudioCacheFileName(folder, item, streamIndex, ".faf");
}

std::u16string VadCachePath(std::u16string_view folder, const rhv::project::MediaItem& item,
                            std::int32_t streamIndex) {
  return AudioCacheFileName(folder, item, streamIndex, ".vad");
}

}  // namespace rhv::media
