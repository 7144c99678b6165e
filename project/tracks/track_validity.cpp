#include <algorithm>
#include <limits>

#include "project/tracks/track.h"
#include "project/tracks/track_ticks.h"

namespace rhv::project {

using track_detail::Int128;

namespace {

bool FadesAreSound(const Clip& clip) {
  if (clip.fadeIn < 0 || clip.fadeOut < 0 || clip.fadeInOffset < 0 || clip.fadeOutBeyond < 0) {
    return false;
  }
  if (clip.fadeIn > 0 && clip.fadeOut > 0) {
    // The fade-out ramp starts no earlier than the fade-in ramp ends.
    const Int128 fadeOutStart = Int128{clip.timelineDuration} + clip.fadeOutBeyond - clip.fadeOut;
    const Int128 fadeInEnd = std::max<Int128>(Int128{clip.fadeIn} - clip.fadeInOffset, 0);
    if (fadeOutStart < fadeInEnd) return false;
  }
  return true;
}

}  // namespace

bool Track::IsValid(crl::Rational frameRate) const {
  return ClipsAreValid(frameRate, 0, data_->clips->size());
}

bool Track::ClipsAreValid(crl::Rational frameRate, std::size_t first, std::size_t last) const {
  if (frameRate.num < 1 || frameRate.den < 1) return false;
  const ClipList& clips = *data_->clips;
  const ClipIndexMap& index = *data_->clipIndex;
  last = std::min(last, clips.size());
  // The clip before the range is only the mark the first one must not start before.
  std::int64_t previousEnd = first == 0 || first > clips.size()
                                 ? std::numeric_limits<std::int64_t>::min()
                                 : ClipEnd(*clips[first - 1]);
  for (std::size_t i = first; i < last; ++i) {
    const Clip& clip = *clips[i];
    const auto found = index.find(clip.id);
    if (found == index.end() || found->second != static_cast<std::int32_t>(i)) return false;
    if (clip.timelineDuration < 1 || clip.timelineStart < 0) return false;
    if (clip.timelineStart > std::numeric_limits<std::int64_t>::max() - clip.timelineDuration) {
      return false;
    }
    if (clip.sourceIn >= clip.sourceOut) return false;
    if (!FadesAreSound(clip)) return false;
    if (clip.ComputeTimelineDuration(frameRate) != clip.timelineDuration) return false;
    if (clip.timelineStart < previousEnd) return false;
    previousEnd = clip.timelineStart + clip.timelineDuration;
  }
  return true;
}

}  // namespace rhv::project
