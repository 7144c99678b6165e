#include <array>
#include <memory>
#include <utility>

#include "project/file/clips/clip_encoding.h"
#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/records/record_encoding.h"
#include "project/file/sequences/sequence_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 4> kExpectedKindNames{"video", "audio", "title",
                                                             "transcript"};

TrackKind StoredKind(ExpectedTrackKind expected) {
  switch (expected) {
    case ExpectedTrackKind::Audio:
      return TrackKind::Audio;
    case ExpectedTrackKind::Transcript:
      return TrackKind::Transcript;
    default:
      return TrackKind::Video;
  }
}

std::string TrackKindName(TrackKind kind) {
  switch (kind) {
    case TrackKind::Audio:
      return "audio";
    case TrackKind::Transcript:
      return "transcript";
    default:
      return "video";
  }
}

}  // namespace

Json WriteTrack(const Track& track) {
  Json object = Json::MakeObject();
  object.Set("id", track->id);
  object.Set("kind", TrackKindName(track->kind));
  object.Set("name", Json(track->name));
  object.Set("enabled", track->enabled);
  object.Set("locked", track->locked);
  object.Set("syncLocked", track->syncLocked);
  object.Set("muted", track->muted);
  object.Set("soloed", track->soloed);
  object.Set("targeted", track->targeted);
  if (track->kind == TrackKind::Video && track->showSceneColors)
    object.Set("showSceneColors", true);
  object.Set("height", static_cast<double>(track->height));
  Json clips = Json::MakeArray();
  for (const ClipHandle& clip : *track->clips)
    clips.Append(WriteClip(*clip));
  object.Set("clips", std::move(clips));
  Json transitions = Json::MakeArray();
  for (const Transition& transition : *track->transitions)
    transitions.Append(WriteTransition(transition));
  object.Set("transitions", std::move(transitions));
  return object;
}

bool ReadTrack(const Json& value, ExpectedTrackKind expected, Track* out, Project* project,
               std::string* message, MaskDataBudget* budget) {
  if (out == nullptr || project == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a track object.");
  std::uint64_t id = 0;
  if (!ReadProjectId(value.Member("id"), "track", &id, message)) return false;
  ExpectedTrackKind kind = ExpectedTrackKind::Video;
  if (id == 0 ||
      !ParseName(value.Member("kind").StringOr(std::string()), kExpectedKindNames, &kind) ||
      kind != expected)
    return FailWith(message, "A track has an invalid id or kind.");
  Track track(id, StoredKind(expected), value.Member("name").WideStringOr(std::u16string()));
  Track::Data& data = track.Detach();
  data.enabled = value.Member("enabled").BoolOr(true);
  data.locked = value.Member("locked").BoolOr(false);
  data.syncLocked = value.Member("syncLocked").BoolOr(true);
  data.muted = value.Member("muted").BoolOr(false);
  data.soloed = value.Member("soloed").BoolOr(false);
  data.targeted = value.Member("targeted").BoolOr(false);
  data.showSceneColors = value.Member("showSceneColors").BoolOr(false);
  data.height = static_cast<float>(value.Member("height").DoubleOr(0.0));
  const Json& clips = value.Member("clips");
  if (clips.Kind() != JsonKind::kArray) return FailWith(message, "Track clips must be an array.");
  MaskDataBudget own;
  // The clips go straight into the list: sorting them builds the index by id once.
  ClipList& list = track.DetachClips();
  list.reserve(clips.Size());
  for (const Json& element : clips.ArrayItems()) {
    auto clip = std::make_shared<Clip>();
    if (!ReadClip(element, clip.get(), project, message, budget != nullptr ? budget : &own))
      return false;
    list.push_back(std::move(clip));
  }
  track.SortClips();
  const Json& transitions = value.Member("transitions");
  if (transitions.Kind() != JsonKind::kNull) {
    if (transitions.Kind() != JsonKind::kArray)
      return FailWith(message, "Track transitions must be an array.");
    TransitionList& list = track.DetachTransitions();
    for (const Json& element : transitions.ArrayItems()) {
      Transition transition;
      if (!ReadTransition(element, &transition, project, message)) return false;
      list.push_back(std::move(transition));
    }
  }
  project->AdoptId(id);
  *out = std::move(track);
  return true;
}

Json WriteTrackList(const std::vector<Track>& tracks) {
  Json array = Json::MakeArray();
  for (const Track& track : tracks)
    array.Append(WriteTrack(track));
  return array;
}

bool ReadTrackList(const Json& sequence, const char* key, ExpectedTrackKind expected,
                   std::vector<Track>* out, Project* project, std::string* message,
                   MaskDataBudget* budget) {
  const Json& list = sequence.Member(key);
  if (out == nullptr || list.Kind() != JsonKind::kArray)
    return FailWith(message, "Sequence tracks must be arrays.");
  std::vector<Track> tracks;
  tracks.reserve(list.Size());
  for (const Json& element : list.ArrayItems()) {
    Track track(0, StoredKind(expected), u"");
    if (!ReadTrack(element, expected, &track, project, message, budget)) return false;
    tracks.push_back(std::move(track));
  }
  *out = std::move(tracks);
  return true;
}

}  // namespace rhv::project
