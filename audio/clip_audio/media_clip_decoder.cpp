#include "audio/clip_audio/media_clip_decoder.h"

#include <utility>

#include "media/audio/audio_decoder.h"

namespace rhv::engine {
namespace {

class MediaClipAudioDecoder final : public ClipAudioDecoder {
 public:
  explicit MediaClipAudioDecoder(media::AudioDecoder decoder) : decoder_(std::move(decoder)) {}

  bool Seek(int64_t sourceTick) override { return decoder_.Seek(sourceTick < 0 ? 0 : sourceTick); }
  size_t Read(float* destination, size_t frames) override {
    return static_cast<size_t>(decoder_.Read(destination, frames));
  }
  const std::string& LastError() const override { return decoder_.LastError(); }
  void SetCancelCheck(std::function<bool()> cancel) override {
    decoder_.SetCancelCallback(std::move(cancel));
  }
  bool WasCancelled() const override { return decoder_.IsCancelled(); }
  bool IsUsable() const override { return decoder_.IsOpen(); }

 private:
  media::AudioDecoder decoder_;
};

}  // namespace

OpenClipAudioDecoder MediaClipAudioDecoderOpener() {
  return [](const std::u16string& path, int32_t streamIndex, int32_t sampleRate, int32_t channels,
            media::SourceBytesProvider* resident, const std::function<bool()>& cancel,
            std::string& error) -> std::unique_ptr<ClipAudioDecoder> {
    media::AudioDecoder decoder = media::AudioDecoder::Create();
    if (!decoder.Open(path, streamIndex, sampleRate, channels, resident, cancel)) {
      // A stop asked for by the cancel check is not an error to show.
      error = decoder.IsCancelled() ? std::string() : decoder.LastError();
      return nullptr;
    }
    error.clear();
    return std::make_unique<MediaClipAudioDecoder>(std::move(decoder));
  };
}

}  // namespace rhv::engine
