#include "project/tracks/track.h"

#include <algorithm>
#include <utility>

namespace rhv::project {

Track::Track(std::uint64_t id, TrackKind kind, std::u16string name)
    : data_(std::make_shared<Data>()) {
  data_->id = id;
  data_->kind = kind;
  data_->name = std::move(name);
}

Track::Data& Track::Detach() {
  if (data_.use_count() != 1) data_ = std::make_shared<Data>(*data_);
  return *data_;
}

ClipList& Track::DetachClips() {
  Data& data = Detach();
  if (data.clips.use_count() != 1) data.clips = std::make_shared<ClipList>(*data.clips);
  // The list was made by the track as a mutable object and nobody else holds it.
  return const_cast<ClipList&>(*data.clips);
}

TransitionList& Track::DetachTransitions() {
  Data& data = Detach();
  if (data.transitions.use_count() != 1) {
    data.transitions = std::make_shared<TransitionList>(*data.transitions);
  }
  return const_cast<TransitionList&>(*data.transitions);
}

Clip& Track::MutableClipAt(std::size_t index) {
  ClipHandle& handle = DetachClips()[index];
  if (handle.use_count() != 1) handle = std::make_shared<Clip>(*handle);
  // Clip records are only ever made mutable by the track (make_shared<Clip>).
  return const_cast<Clip&>(*handle);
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
  Data& data = *data_;
  if (data.clipIndex.use_count() != 1) {
    data.clipIndex = std::make_shared<ClipIndexMap>(*data.clipIndex);
  }
  const_cast<ClipIndexMap&>(*data.clipIndex)[clip.id] = static_cast<std::int32_t>(clips.size());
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
