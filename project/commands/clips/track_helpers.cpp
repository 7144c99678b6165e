#include "project/commands/clips/track_helpers.h"

#include <string>
#include <utility>
#include <vector>

#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

std::u16string NumberText(std::size_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

Track* FindInGroup(std::vector<Track>& group, std::uint64_t trackId) {
  for (Track& track : group) {
    if (track->id == trackId) return &track;
  }
  return nullptr;
}

}  // namespace

Track* AppendTrack(Project& project, Sequence& sequence, TrackKind kind) {
  Track* added = nullptr;
  if (kind == TrackKind::Video || kind == TrackKind::Audio || kind == TrackKind::Transcript) {
    const std::size_t count = sequence.TracksOfKind(kind).size() + 1;
    const std::uint64_t id = project.NextId();
    switch (kind) {
      case TrackKind::Video:
        sequence.AddVideoTrack(id, u"V" + NumberText(count));
        break;
      case TrackKind::Audio:
        sequence.AddAudioTrack(id, u"A" + NumberText(count));
        break;
      default:
        sequence.AddTranscriptTrack(id, u"Transcript " + NumberText(count));
        break;
    }
    RepairActiveTrack(sequence);
    added = FindInGroup(sequence.MutableTracksOfKind(kind), id);
  } else {
    RepairActiveTrack(sequence);
  }
  return added;
}

Track* AddTrackAt(Project& project, Sequence& sequence, TrackKind kind, std::int32_t position) {
  const std::size_t before = sequence.TracksOfKind(kind).size();
  Track* added = AppendTrack(project, sequence, kind);
  if (added == nullptr) return nullptr;
  const std::uint64_t id = (*added)->id;
  if (position >= 0 && static_cast<std::size_t>(position) < before) {
    std::vector<Track>& group = sequence.MutableTracksOfKind(kind);
    Track moved = group.back();
    group.pop_back();
    group.insert(group.begin() + position, std::move(moved));
  }
  return FindInGroup(sequence.MutableTracksOfKind(kind), id);
}

Track* FindAudioTargetTrack(Project& project, Sequence& sequence, std::uint64_t preferredTrackId) {
  std::vector<Track>& audio = sequence.MutableTracksOfKind(TrackKind::Audio);
  if (preferredTrackId != 0) {
    Track* preferred = FindInGroup(audio, preferredTrackId);
    if (preferred != nullptr && !(*preferred)->locked) return preferred;
  }
  for (Track& track : audio) {
    if (!track->locked) return &track;
  }
  if (audio.empty()) return AppendTrack(project, sequence, TrackKind::Audio);
  return nullptr;
}

}  // namespace rhv::project::commands
