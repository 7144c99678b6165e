#include "project/tracks/track.h"

#include <algorithm>
#include <utility>

#include "project/animation/copy_on_write.h"

namespace rhv::project {

ClipListChange CompareClipLists(const ClipList& before, const ClipList& after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  ClipListChange change;
  while (change.prefix < shorter && before[change.prefix] == after[change.prefix]) {
    ++change.prefix;
  }
  while (change.prefix + change.suffix < shorter &&
         before[before.size() - 1 - change.suffix] == after[after.size() - 1 - change.suffix]) {
    ++change.suffix;
  }
  return change;
}

Track::Track(std::uint64_t id, TrackKind kind, std::u16string name)
    : data_(std::make_shared<Data>()) {
  data_->id = id;
  data_->kind = kind;
  data_->name = std::move(name);
}

Track::Data& Track::Detach() {
  return DetachShared(data_);
}

ClipList& Track::DetachClips() {
  return DetachShared(Detach().clips);
}

TransitionList& Track::DetachTransitions() {
  return DetachShared(Detach().transitions);
}

Clip& Track::MutableClipAt(std::size_t index) {
  return DetachShared(DetachClips()[index]);
}

void Track::RebuildClipIndex() {
  const ClipList& clips = *data_->clips;
  auto index = std::make_shared<ClipIndexMap>();
  index->reserve(clips.size());
  for (std::size_t i = 0; i < clips.size(); ++i) {
    (*index)[clips[i]->id] = static_cast<std::int32_t>(i);
  }
  Detach().clipIndex = std::move(index);
}

void Track::AppendClip(Clip clip) {
  ClipList& clips = DetachClips();
  DetachShared(data_->clipIndex)[clip.id] = static_cast<std::int32_t>(clips.size());
  clips.push_back(std::make_shared<Clip>(std::move(clip)));
}

void Track::SortClips() {
  ClipList& clips = DetachClips();
  std::stable_sort(clips.begin(), clips.end(), [](const ClipHandle& a, const ClipHandle& b) {
    return a->timelineStart < b->timelineStart;
  });
  RebuildClipIndex();
}

}  // namespace rhv::project
