#include <algorithm>
#include <map>
#include <utility>

#include "project/model/project.h"

namespace rhv::project {

namespace {

constexpr std::int32_t kMaxAudioSearchDepth = 8;

// SequenceHasAudio depends only on the sequence and the depth, so each pair is answered once;
// a file with many nested clips of the same sources cannot make the search explode.
class AudioSearch {
 public:
  explicit AudioSearch(const Project& project) : project_(project) {}

  bool HasAudio(std::uint64_t sequenceId, std::int32_t depth) {
    const auto key = std::make_pair(sequenceId, depth);
    const auto known = answers_.find(key);
    if (known != answers_.end()) return known->second;
    const bool answer = Search(sequenceId, depth);
    answers_[key] = answer;
    return answer;
  }

 private:
  bool Search(std::uint64_t sequenceId, std::int32_t depth) {
    const Sequence* sequence = project_.FindSequence(sequenceId);
    if (sequence == nullptr) return false;
    const std::vector<Track>& video = sequence->TracksOfKind(TrackKind::Video);
    for (const Track& track : video) {
      for (const Transition& transition : *track->transitions) {
        if (!transition.soundId.empty()) return true;
      }
    }
    for (const Track& track : sequence->TracksOfKind(TrackKind::Audio)) {
      for (const ClipHandle& clip : *track->clips) {
        // A graphic's own sound is heard through the graphic, not as the sequence's audio.
        if (clip->graphicHostId == 0) return true;
      }
    }
    if (depth >= kMaxAudioSearchDepth) return false;
    for (const Track& track : video) {
      for (const ClipHandle& clip : *track->clips) {
        if (clip->kind == ClipKind::Nested && clip->sourceId != sequenceId &&
            HasAudio(clip->sourceId, depth + 1)) {
          return true;
        }
      }
    }
    return false;
  }

  const Project& project_;
  std::map<std::pair<std::uint64_t, std::int32_t>, bool> answers_;
};

bool BothPartsSet(crl::Rational rate) {
  return rate.num != 0 && rate.den != 0;
}

std::int32_t ChannelsFor(const MediaItem& item) {
  switch (item.interpretation.audioChannels) {
    case AudioChannelMapping::Source: {
      const std::int32_t channels = std::clamp(item.channelCount, 0, 64);
      return channels == 0 ? 2 : std::min(channels, 8);
    }
    case AudioChannelMapping::Mono:
    case AudioChannelMapping::Left:
    case AudioChannelMapping::Right:
      return 1;
    default:
      return 2;
  }
}

}  // namespace

std::int64_t Project::ClipSourceDuration(const Clip& clip) const {
  if (const Sequence* sequence = FindSequence(clip.sourceId)) return sequence->Duration();
  const MediaItem* item = FindMedia(clip.sourceId);
  switch (clip.kind) {
    case ClipKind::Video:
      if (clip.animatedImage.cycleDuration > 0 || item == nullptr || item->stillImage) return 0;
      return item->videoDuration > 0 ? item->videoDuration : item->duration;
    case ClipKind::Audio:
    case ClipKind::Visualization:
      return item == nullptr ? 0 : item->duration;
    default:
      return 0;
  }
}

bool Project::SequenceHasAudio(std::uint64_t sequenceId, std::int32_t depth) const {
  return AudioSearch(*this).HasAudio(sequenceId, depth);
}

bool Project::SequenceHasVideoClips(std::uint64_t sequenceId) const {
  const Sequence* sequence = FindSequence(sequenceId);
  if (sequence == nullptr) return false;
  const std::vector<Track>& video = sequence->TracksOfKind(TrackKind::Video);
  return std::any_of(video.begin(), video.end(),
                     [](const Track& track) { return !track->clips->empty(); });
}

SequenceSettings Project::SequenceSettingsForMedia(const MediaItem& item) const {
  SequenceSettings settings;
  settings.name = item.name;
  const crl::Rational rate =
      BothPartsSet(item.interpretation.frameRate) ? item.interpretation.frameRate : item.frameRate;
  settings.frameRate = BothPartsSet(rate) ? rate : crl::Rational{25, 1};
  settings.width = item.width > 0 ? item.width : 1920;
  settings.height = item.height > 0 ? item.height : 1080;
  const crl::Rational aspect = BothPartsSet(item.interpretation.pixelAspect)
                                   ? item.interpretation.pixelAspect
                                   : item.pixelAspect;
  settings.pixelAspect = BothPartsSet(aspect) ? aspect : crl::Rational{1, 1};
  settings.sampleRate = item.sampleRate > 0 ? item.sampleRate : 48000;
  settings.channelCount = ChannelsFor(item);
  return settings;
}

}  // namespace rhv::project
