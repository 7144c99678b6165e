#include "project/commands/clips/media_placements.h"

#include <algorithm>
#include <limits>
#include <string>

#include "catalog/effects/make_effect.h"
#include "catalog/music_visualization/visualization_params.h"
#include "catalog/music_visualization/visualization_presets.h"

namespace rhv::project::commands {
namespace {


// How often an animated image plays its range: once without a loop count, for ever (0) for a
// count of 0, else the count plus the first play, between 2 and 1000.
std::int64_t RepeatCount(const MediaItem& media) {
  if (!media.animatedImage) return 0;
  const std::int64_t loops = media.animatedImageLoopCount;
  if (loops < 0) return 1;
  if (loops == 0) return 0;
  return std::clamp<std::int64_t>(loops + 1, 2, 1000);
}

std::int64_t SaturatingMultiply(std::int64_t length, std::int64_t times) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  return length > kMax / times ? kMax : length * times;
}

std::u16string Digits(int value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

}  // namespace

std::int64_t DefaultClipDuration(const MediaItem& media, std::int64_t in, std::int64_t out) {
  if (in >= out) return 0;
  // Saturates instead of wrapping for ranges that span most of the tick range.
  const std::int64_t length = out > 0 && in < out - std::numeric_limits<std::int64_t>::max()
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : out - in;
  if (!media.animatedImage) {
    return media.stillImage && out <= media.duration ? kDefaultClipLength : length;
  }
  const std::int64_t repeats = RepeatCount(media);
  return repeats == 0 ? kDefaultClipLength : SaturatingMultiply(length, repeats);
}

std::u16string FormatStreamLabel(int streamKind, int streamIndex, int streamCount) {
  std::u16string label = streamKind == 0 ? u"Video" : u"Audio";
  if (streamCount > 1) label += u" " + Digits(streamIndex + 1);
  return label;
}

Clip MakeClipForMedia(const MediaItem& media, ClipKind kind, std::int32_t streamIndex,
                      std::int64_t in, std::int64_t out, std::int64_t start,
                      const std::u16string& streamLabel) {
  const std::int64_t duration = DefaultClipDuration(media, in, out);
  Clip clip;
  clip.kind = kind;
  clip.sourceId = media.id;
  clip.streamIndex = streamIndex;
  clip.sourceIn = in;
  clip.sourceOut =
      (media.stillImage || media.animatedImage) && kind != ClipKind::Audio ? in + duration : out;
  clip.timelineStart = std::max<std::int64_t>(start, 0);
  clip.timelineDuration = duration;
  clip.name = streamLabel.empty() ? media.name : media.name + u" - " + streamLabel;
  if (kind == ClipKind::Video) {
    clip.motion.scaleMode = ScaleMode::AspectFit;
    if (media.animatedImage) {
      clip.animatedImage.cycleStart = in;
      clip.animatedImage.cycleDuration = out - in;
      clip.animatedImage.playCount = static_cast<std::int32_t>(RepeatCount(media));
    }
  }
  return clip;
}

std::vector<ClipPlacement> BuildClipPlacements(
    const MediaItem& media, std::int64_t in, std::int64_t out, std::int64_t start,
    std::uint64_t videoTrackId, std::uint64_t audioTrackId, bool videoOnNewTrack,
    bool audioOnNewTrack, std::optional<int> visualizationStyle, int streamIndex, int streamKind,
    bool allAudioStreams) {
  std::vector<ClipPlacement> placements;
  if (in >= out || DefaultClipDuration(media, in, out) <= 0) return placements;
  const int audioStreams = media.audioStreams;
  int preferred = media.interpretation.audioStreamIndex;
  if (preferred < 0 || preferred >= audioStreams) preferred = 0;
  const bool particular = streamIndex >= 0 && !allAudioStreams;
  const bool videoOnly = particular && streamKind == 0;
  const bool audioOnly = particular && streamKind == 1;
  const bool videoDestination = videoTrackId != 0 || videoOnNewTrack;
  const bool audioDestination = audioTrackId != 0 || audioOnNewTrack;
  // A stream the caller picked is named in the clip's name where there was a choice.
  const auto label = [&](int kind, int index, int count) {
    return (particular || allAudioStreams) && count > 1 ? FormatStreamLabel(kind, index, count)
                                                        : std::u16string();
  };

  if (!audioOnly && videoDestination && media.videoStreams >= 1) {
    const int v = videoOnly ? streamIndex : 0;
    if (v >= 0 && v < std::max(media.videoStreams, 1)) {
      placements.push_back({videoTrackId,
                            MakeClipForMedia(media, ClipKind::Video, v, in, out, start,
                                             videoOnly ? label(0, v, media.videoStreams) : u""),
                            videoOnNewTrack});
    }
  } else if (!particular && visualizationStyle && audioStreams > 0 && media.videoStreams <= 0 &&
             videoDestination) {
    Clip clip = MakeClipForMedia(media, ClipKind::Visualization, 0, in, out, start, u"");
    clip.blankColor = crl::Color{0.0f, 0.0f, 0.0f, 0.0f};
    clip.motion.scaleMode = ScaleMode::None;
    // The visualization's parameters come from its own catalogue, which this edit may be the
    // first to need.
    RegisterMusicVisualizationDefaults();
    Effect visualization = MakeEffect(kMusicVisualizationEffectType, 0);
    if (EffectParam* style = visualization.FindParam(u"Style"); style != nullptr) {
      style->value = Curve(static_cast<double>(*visualizationStyle));
    }
    SetVisualizationStyle(visualization, *visualizationStyle);
    clip.effects.push_back(std::move(visualization));
    placements.push_back({videoTrackId, std::move(clip), videoOnNewTrack});
  }

  if (videoOnly || (!audioDestination && !allAudioStreams) || audioStreams < 1) return placements;
  if (allAudioStreams) {
    for (int i = 0; i < audioStreams; ++i) {
      placements.push_back(
          {i == 0 ? audioTrackId : 0,
           MakeClipForMedia(media, ClipKind::Audio, i, in, out, start, label(1, i, audioStreams)),
           i == 0 ? audioOnNewTrack : true});
    }
    return placements;
  }
  const int a = audioOnly ? streamIndex : preferred;
  if (a >= 0 && a < audioStreams) {
    placements.push_back({audioTrackId,
                          MakeClipForMedia(media, ClipKind::Audio, a, in, out, start,
                                           audioOnly ? label(1, a, audioStreams) : u""),
                          audioOnNewTrack});
  }
  return placements;
}

}  // namespace rhv::project::commands
