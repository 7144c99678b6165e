#include "media/analyses/scenes/scene_color_analysis.h"

#include <algorithm>
#include <vector>

#include "media/scene_colors/scene_colors.h"
#include "media/video/video_decoder.h"

namespace rhv::media {

std::optional<rhv::project::MediaSceneColors> AnalyzeSceneColors(
    const rhv::project::MediaItem& item, const std::atomic<bool>* cancel, std::string* error) {
  auto fail = [error](std::string text) -> std::optional<rhv::project::MediaSceneColors> {
    if (error != nullptr) *error = std::move(text);
    return std::nullopt;
  };
  if (item.videoStreams <= 0 || item.stillImage || item.path.empty() || item.duration <= 0)
    return fail("That clip has no picture to analyse.");
  rhv::project::MediaItem software = item;
  software.softwareDecodeOnly = true;
  VideoDecoder decoder = VideoDecoder::Create();
  if (!decoder.Open(software)) {
    return fail(decoder.LastError().empty() ? "The file could not be decoded for scene colors."
                                            : decoder.LastError());
  }
  const crl::Rational& interpreted = item.interpretation.frameRate;
  const crl::Rational rate =
      interpreted.num != 0 && interpreted.den != 0 ? interpreted : item.frameRate;
  const std::int64_t interval = SceneColorStep(rate.num, rate.den);
  // Each sample enters as a segment of length 1, so merged segments count their samples.
  std::vector<SceneColorSegment> samples;
  std::uint8_t lastRed = 0;
  std::uint8_t lastGreen = 0;
  std::uint8_t lastBlue = 0;
  for (std::int64_t t = 0; t < item.duration; t += interval) {
    if (cancel != nullptr && cancel->load()) return fail("Scene color analysis was canceled.");
    if (!decoder.Seek(t)) {
      AppendSceneColor(samples, lastRed, lastGreen, lastBlue, 1);
      continue;
    }
    const std::optional<VideoFrame> frame = decoder.ReadFrame();
    if (!frame) break;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    const BgraFrameCheck check = CheckBgraFrame(*frame);
    if (check.ok) {
      AverageFrameColor(frame->pixels->data(), frame->width, frame->height, check.stride, &red,
                        &green, &blue);
      lastRed = red;
      lastGreen = green;
      lastBlue = blue;
    }
    AppendSceneColor(samples, red, green, blue, 1);
  }
  rhv::project::MediaSceneColors colors;
  // Nothing decoded at all: black over every sample of the duration.
  if (samples.empty()) AppendSceneColor(samples, 0, 0, 0, (item.duration + interval - 1) / interval);
  for (const SceneColorSegment& segment : samples) {
    colors.runs.push_back(
        rhv::project::MediaSceneColorRun{segment.red, segment.green, segment.blue, segment.duration});
  }
  colors.sampleInterval = interval;
  colors.streamIndex = 0;
  return colors;
}

}  // namespace rhv::media
