#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "export/encoders/embedded_caption_text.h"
#include "export/encoding/export_encoder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {

namespace {

// Ticks to a whole number of `unit`ths of a second, rounded to nearest.
std::int64_t CaptionTicksTo(std::int64_t ticks, std::int64_t unit) {
  const __int128 scaled =
      static_cast<__int128>(ticks) * unit + kExportTicksPerSecond / 2;
  const __int128 value = scaled / kExportTicksPerSecond;
  return value > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(value);
}

}  // namespace

bool ExportEncoder::OpenCaptionTrack() {
  const AVCodec* codec =
      avcodec_find_encoder(config_.captionMode == 1 ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_SUBRIP);
  if (codec == nullptr) return Fail("The embedded caption encoder is unavailable.");
  captions_ = avcodec_alloc_context3(codec);
  if (captions_ == nullptr) return Fail("Could not allocate the embedded caption encoder.");
  captions_->time_base = {1, 1000};
  captions_->width = config_.width;
  captions_->height = config_.height;
  auto* header = static_cast<std::uint8_t*>(av_mallocz(kEmbeddedCaptionHeaderBuffer));
  if (header == nullptr) return Fail("Could not allocate the embedded caption style header.");
  const std::string_view style = EmbeddedCaptionStyleHeader();
  std::memcpy(header, style.data(), style.size());
  captions_->subtitle_header = header;
  captions_->subtitle_header_size = static_cast<int>(style.size());
  AVDictionary* options = nullptr;
  if (config_.captionMode == 1) {
    av_dict_set(&options, "width", std::to_string(config_.width).c_str(), 0);
    av_dict_set(&options, "height", std::to_string(config_.height).c_str(), 0);
  }
  if ((output_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    captions_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  int result = avcodec_open2(captions_, codec, &options);
  av_dict_free(&options);
  if (result < 0) return Fail("Could not open the embedded caption encoder", result);
  captionStream_ = avformat_new_stream(output_, nullptr);
  if (captionStream_ == nullptr) return Fail("Could not create the embedded caption stream.");
  captionStream_->time_base = {1, 1000};
  captionStream_->disposition = AV_DISPOSITION_DEFAULT;
  result = avcodec_parameters_from_context(captionStream_->codecpar, captions_);
  if (result < 0) return Fail("Could not configure the embedded caption stream", result);
  return true;
}

bool ExportEncoder::EmitCaptionsUntil(std::int64_t ticks, bool all) {
  while (nextCue_ < config_.captionCues.size() &&
         (all || config_.captionCues[nextCue_].start <= ticks)) {
    if (!EmitCaptionCue(config_.captionCues[nextCue_])) return false;
    ++nextCue_;
  }
  return true;
}

bool ExportEncoder::EmitCaptionCue(const ExportCaptionCue& cue) {
  if (captions_ == nullptr || captionStream_ == nullptr || cue.start >= cue.end ||
      cue.text.empty()) {
    return Fail("The embedded caption cue is invalid.");
  }
  const std::string text = crl::platform::NarrowText(cue.text);
  if (text.empty() || text.size() > 61440) {
    return Fail("An embedded caption cue is empty or larger than 60 KiB.");
  }
  const std::int64_t durationMs =
      std::max<std::int64_t>(CaptionTicksTo(cue.end - cue.start, 1000), 1);
  AVSubtitle subtitle{};
  subtitle.pts = CaptionTicksTo(cue.start, 1000000);
  subtitle.start_display_time = 0;
  subtitle.end_display_time = durationMs > UINT32_MAX ? UINT32_MAX
                                                      : static_cast<std::uint32_t>(durationMs);
  subtitle.rects = static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*)));
  if (subtitle.rects == nullptr) return Fail("Could not allocate an embedded caption.");
  subtitle.num_rects = 1;
  subtitle.rects[0] = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  if (subtitle.rects[0] == nullptr) {
    avsubtitle_free(&subtitle);
    return Fail("Could not allocate an embedded caption rectangle.");
  }
  subtitle.rects[0]->type = SUBTITLE_ASS;
  const std::string event =
      std::to_string(nextCue_) + ",0,Default,,0,0,0,," + EscapeAssText(text);
  subtitle.rects[0]->ass = av_strdup(event.c_str());
  if (subtitle.rects[0]->ass == nullptr) {
    avsubtitle_free(&subtitle);
    return Fail("Could not allocate embedded caption text.");
  }
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(4 * text.size() + 1024, 65536), 0);
  const int size = avcodec_encode_subtitle(captions_, buffer.data(),
                                           static_cast<int>(buffer.size()), &subtitle);
  avsubtitle_free(&subtitle);
  if (size < 0) return Fail("Could not encode an embedded caption", size);
  if (size == 0) return true;
  AVPacket* packet = av_packet_alloc();
  int result = packet != nullptr ? av_new_packet(packet, size) : AVERROR(ENOMEM);
  if (result < 0) {
    av_packet_free(&packet);
    return Fail("Could not allocate an embedded caption packet", result);
  }
  std::memcpy(packet->data, buffer.data(), static_cast<std::size_t>(size));
  const AVRational milliseconds{1, 1000};
  packet->pts = packet->dts =
      av_rescale_q(CaptionTicksTo(cue.start, 1000), milliseconds, captionStream_->time_base);
  packet->duration =
      std::max<std::int64_t>(av_rescale_q(durationMs, milliseconds, captionStream_->time_base), 1);
  packet->stream_index = captionStream_->index;
  packet->flags |= AV_PKT_FLAG_KEY;
  result = av_interleaved_write_frame(output_, packet);
  av_packet_free(&packet);
  return result >= 0 || Fail("Could not mux an embedded caption", result);
}

}  // namespace rhv::media
