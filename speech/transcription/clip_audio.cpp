#include "speech/transcription/clip_audio.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "media/audio/audio_decoder.h"
#include "media/audio/media_item_audio.h"
#include "media/audio/native_audio_file_writer.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"
#include "platform/time/tick_math.h"

namespace rhv::media {
namespace {

constexpr std::uint64_t kBlockFrames = 4096;
constexpr int kRecognizableRate = 16000;

bool Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

const std::u16string& AudioSourceOf(const rhv::project::MediaItem& media) {
  const bool optimized = media.optimizedState == rhv::project::OptimizedMediaState::Ready &&
                         !media.optimizedPath.empty();
  return optimized ? media.optimizedPath : media.path;
}

}  // namespace

bool ExceedsWavSizeLimit(std::int64_t ticks, std::int64_t sampleRate, std::int64_t channels) {
  if (ticks <= 0 || sampleRate <= 0 || channels <= 0) return false;
  const double bytes = static_cast<double>(ticks) / static_cast<double>(crl::kTicksPerSecond) *
                       static_cast<double>(sampleRate) * static_cast<double>(channels) * 4.0;
  return bytes > 4294963199.0;
}

bool WriteRecognizableAudio(const rhv::project::MediaItem& media, std::int32_t streamIndex,
                            std::int64_t sourceIn, std::int64_t sourceOut,
                            const std::filesystem::path& target, const std::atomic<bool>& cancel,
                            std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec || target.parent_path().empty()) {
    return Fail(error, "The transcription work folder could not be created.");
  }
  if (AudioSourceOf(media).empty()) return Fail(error, "The source media path is empty.");
  AudioDecoder decoder = AudioDecoder::Create();
  // A decoder stopped by the cancel has nothing to say; the cancel is what happened.
  if (!OpenMediaItemAudio(decoder, media, streamIndex, kRecognizableRate, 1, nullptr,
                          [&cancel] { return cancel.load(); })) {
    if (cancel) return Fail(error, "Transcription canceled.");
    return Fail(error, decoder.LastError().empty() ? "The clip audio could not be decoded."
                                                    : decoder.LastError());
  }
  if (!decoder.Seek(sourceIn)) {
    if (cancel) return Fail(error, "Transcription canceled.");
    return Fail(error, decoder.LastError().empty() ? "The clip audio range could not be opened."
                                                    : decoder.LastError());
  }
  NativeAudioFileWriter writer = NativeAudioFileWriter::Create();
  if (!writer.Open(target.u16string(), {0, 0, kRecognizableRate, 1, 16})) {
    return Fail(error, writer.LastError());
  }
  const double seconds =
      static_cast<double>(sourceOut - sourceIn) / static_cast<double>(crl::kTicksPerSecond);
  const double wantedFrames = std::max(0.0, seconds * kRecognizableRate);
  const auto wanted = static_cast<std::uint64_t>(std::min(wantedFrames, 9.0e18));
  std::vector<float> block(kBlockFrames);
  std::uint64_t read = 0;
  while (read < wanted) {
    if (cancel) {
      writer.Abort();
      return Fail(error, "Transcription canceled.");
    }
    const std::uint64_t got = decoder.Read(block.data(), std::min(kBlockFrames, wanted - read));
    if (got == 0) break;
    if (!writer.WriteFrames(block.data(), got)) {
      writer.Abort();
      return Fail(error, writer.LastError());
    }
    read += got;
  }
  if (!writer.Commit()) {
    writer.Abort();
    return Fail(error, writer.LastError());
  }
  if (writer.FramesWritten() == 0) {
    std::filesystem::remove(target, ec);
    return Fail(error, "The selected clip range contains no decoded audio.");
  }
  return true;
}

AudioExtractWriteResult WriteAudioExtract(const rhv::project::MediaItem& media,
                                          std::int32_t streamIndex, std::int64_t start,
                                          std::int64_t end, const std::filesystem::path& target,
                                          const std::atomic<bool>& cancel) {
  return WriteAudioExtractImpl(media, streamIndex, start, end, target, cancel, true);
}

AudioExtractWriteResult WriteAudioExtractImpl(const rhv::project::MediaItem& media,
                                              std::int32_t streamIndex, std::int64_t start,
                                              std::int64_t end, const std::filesystem::path& target,
                                              const std::atomic<bool>& cancel, bool stage) {
  AudioExtractWriteResult result;
  if (start >= end) {
    result.error = u"The extract range is empty.";
    return result;
  }
  int rate = media.sampleRate < 1 ? 48000 : std::max(media.sampleRate, 8000);
  const int channels = media.channelCount < 1 ? 2 : media.channelCount;
  if (ExceedsWavSizeLimit(end - start, rate, channels)) {
    result.error = u"This audio is longer than a WAV file can hold. Edit a clip's range instead, or "
                   u"trim the source first.";
    return result;
  }
  constexpr char16_t kCanceled[] = u"Extract canceled. The clip still uses the original media.";
  AudioDecoder decoder = AudioDecoder::Create();
  if (!OpenMediaItemAudio(decoder, media, streamIndex, rate, channels, nullptr,
                          [&cancel] { return cancel.load(); })) {
    result.error = cancel ? kCanceled : crl::platform::WidenText(decoder.LastError());
    return result;
  }
  if (!decoder.Seek(start)) {
    result.error = cancel ? kCanceled : crl::platform::WidenText(decoder.LastError());
    return result;
  }
  NativeAudioFileWriter writer = NativeAudioFileWriter::Create();
  if (!writer.Open(target.u16string(),
                   {0, 1, static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels), 32})) {
    result.error = crl::platform::WidenText(writer.LastError());
    return result;
  }
  const auto total = static_cast<std::uint64_t>(std::max<std::int64_t>(
      0, crl::MulDiv128(end - start, rate, crl::kTicksPerSecond)));
  std::vector<float> block(kBlockFrames * static_cast<std::size_t>(channels));
  std::uint64_t written = 0;
  const auto canceled = [&] {
    writer.Abort();
    result.error = kCanceled;
    return result;
  };
  while (written < total) {
    if (cancel) return canceled();
    const std::uint64_t got = decoder.Read(block.data(), std::min(kBlockFrames, total - written));
    if (got == 0) break;
    if (!writer.WriteFrames(block.data(), got)) {
      result.error = u"Could not extract audio: " + crl::platform::WidenText(writer.LastError());
      writer.Abort();
      return result;
    }
    written += got;
  }
  if (cancel) return canceled();
  std::u16string staged;
  const bool finished = stage ? writer.Finish(&staged) : writer.Commit();
  if (!finished) {
    result.error = u"Could not extract audio: " + crl::platform::WidenText(writer.LastError());
    writer.Abort();
    return result;
  }
  if (stage) result.stagedPath = staged;
  result.framesWritten = static_cast<std::int64_t>(writer.FramesWritten());
  if (static_cast<std::uint64_t>(result.framesWritten) < total) {
    result.error = decoder.LastError().empty()
                       ? u"The extract is shorter than the requested range."
                       : u"Could not extract audio: " + crl::platform::WidenText(decoder.LastError());
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace rhv::media
