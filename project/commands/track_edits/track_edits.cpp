#include "project/commands/track_edits/track_edits.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

#include "project/commands/clips/track_helpers.h"
#include "project/commands/edits.h"

namespace rhv::project {

namespace command_detail {

TrackHeightEdit::TrackHeightEdit(std::uint64_t sequenceId, std::uint64_t trackId, float height)
    : MergeableSequenceEdit(
          u"Set Track Height", sequenceId,
          [trackId, height](Project&, Sequence& sequence) {
            if (!std::isfinite(height)) return EditResult::Refused;
            Track* track = sequence.MutableTrack(trackId);
            if (track == nullptr) return EditResult::Refused;
            if ((*track)->height == height) return EditResult::NothingToChange;
            track->Detach().height = height;
            return EditResult::Applied;
          },
          false),
      trackId_(trackId) {}

TrackHeightEdit::~TrackHeightEdit() = default;

bool TrackHeightEdit::SameTarget(const MergeableSequenceEdit& next) const {
  return typeid(next) == typeid(*this) &&
         static_cast<const TrackHeightEdit&>(next).trackId_ == trackId_;
}

}  // namespace command_detail

namespace commands {

using command_detail::EditResult;
using command_detail::SequenceEdit;

namespace {

std::unique_ptr<crl::Command<Project>> Edit(std::u16string label, std::uint64_t sequenceId,
                                            SequenceEdit::Mutator mutator, bool affectsPlayback) {
  return std::make_unique<SequenceEdit>(std::move(label), sequenceId, std::move(mutator),
                                        affectsPlayback);
}

std::u16string AddTrackLabel(TrackKind kind) {
  switch (kind) {
    case TrackKind::Video:
      return u"Add Video Track";
    case TrackKind::Transcript:
      return u"Add Transcript Track";
    default:
      return u"Add Audio Track";
  }
}

bool OnAudioSide(TrackKind kind) {
  return kind == TrackKind::Audio;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> AddTrack(std::uint64_t sequenceId, TrackKind kind) {
  return Edit(
      AddTrackLabel(kind), sequenceId,
      [kind](Project& project, Sequence& sequence) {
        return AppendTrack(project, sequence, kind) != nullptr ? EditResult::Applied
                                                               : EditResult::Refused;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> AddTrackPair(std::uint64_t sequenceId) {
  return Edit(
      u"Add A/V Track", sequenceId,
      [](Project& project, Sequence& sequence) {
        AppendTrack(project, sequence, TrackKind::Video);
        AppendTrack(project, sequence, TrackKind::Audio);
        return EditResult::Applied;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> RemoveTrack(std::uint64_t sequenceId,
                                                   std::uint64_t trackId) {
  return Edit(
      u"Delete Track", sequenceId,
      [trackId](Project&, Sequence& sequence) {
        const Track* track = sequence.FindTrack(trackId);
        if (track == nullptr || (*track)->locked) return EditResult::Refused;
        for (TrackKind kind : {TrackKind::Video, TrackKind::Transcript, TrackKind::Audio}) {
          const std::vector<Track>& group = sequence.TracksOfKind(kind);
          const auto found = std::find_if(group.begin(), group.end(),
                                          [trackId](const Track& t) { return t->id == trackId; });
          if (found == group.end()) continue;
          // A sequence always keeps one picture and one sound track to edit into.
          if (kind != TrackKind::Transcript && group.size() == 1) return EditResult::Refused;
          const auto position = found - group.begin();
          std::vector<Track>& mutableGroup = sequence.MutableTracksOfKind(kind);
          mutableGroup.erase(mutableGroup.begin() + position);
          if (sequence->captions.sourceTrack == trackId) sequence.Detach().captions.sourceTrack = 0;
          RepairActiveTrack(sequence);
          return EditResult::Applied;
        }
        return EditResult::Refused;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetActiveTrack(std::uint64_t sequenceId,
                                                      std::uint64_t trackId) {
  return Edit(
      u"Set Active Track", sequenceId,
      [trackId](Project&, Sequence& sequence) {
        const Track* track = sequence.FindTrack(trackId);
        if (track == nullptr || (*track)->locked) return EditResult::Refused;
        const TrackKind kind = (*track)->kind;
        SequenceActiveTracks active = sequence->activeTracks;
        std::uint64_t& slot = kind == TrackKind::Audio        ? active.audio
                              : kind == TrackKind::Transcript ? active.transcript
                                                              : active.video;
        if (slot == trackId) return EditResult::NothingToChange;
        slot = trackId;
        sequence.Detach().activeTracks = active;
        return EditResult::Applied;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> SetTrackHeight(std::uint64_t sequenceId,
                                                      std::uint64_t trackId, float height) {
  return std::make_unique<command_detail::TrackHeightEdit>(sequenceId, trackId, height);
}

std::unique_ptr<crl::Command<Project>> SetTrackShowSceneColors(std::uint64_t sequenceId,
                                                               std::uint64_t trackId, bool show) {
  return Edit(
      show ? u"Show Scene Colors" : u"Show Thumbnails", sequenceId,
      [trackId, show](Project&, Sequence& sequence) {
        Track* track = sequence.MutableTrack(trackId);
        if (track == nullptr || (*track)->kind != TrackKind::Video) return EditResult::Refused;
        if ((*track)->showSceneColors == show) return EditResult::NothingToChange;
        track->Detach().showSceneColors = show;
        return EditResult::Applied;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> SetTrackSyncLock(std::uint64_t sequenceId,
                                                        std::uint64_t trackId, bool syncLocked,
                                                        bool allOfKind) {
  return Edit(
      syncLocked ? u"Enable Sync Lock" : u"Disable Sync Lock", sequenceId,
      [trackId, syncLocked, allOfKind](Project&, Sequence& sequence) {
        const Track* named = sequence.FindTrack(trackId);
        if (named == nullptr) return EditResult::Refused;
        const bool audioSide = OnAudioSide((*named)->kind);
        bool changed = false;
        for (Track* track : sequence.MutableTracks()) {
          const bool wanted =
              allOfKind ? OnAudioSide((*track)->kind) == audioSide : (*track)->id == trackId;
          if (!wanted || (*track)->syncLocked == syncLocked) continue;
          track->Detach().syncLocked = syncLocked;
          changed = true;
        }
        return changed ? EditResult::Applied : EditResult::NothingToChange;
      },
      false);
}

}  // namespace commands
}  // namespace rhv::project
