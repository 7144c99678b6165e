#include "project/file/sequences/sequence_encoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/rational_encoding.h"
#include "project/file/records/record_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 4> kKindNames{"timeline", "easy", "image_sequence",
                                                     "transcript_cut"};
// Rates whose terms lie beyond this keep every tick product of a frame within 128 bits and every
// frame at least a tick long in practice; real frame rates and pixel aspects are far below it.
constexpr std::int64_t kMaxRateTerm = std::int64_t{1} << 31;

bool IsGiven(const Json& value) {
  return value.Kind() != JsonKind::kNull;
}

std::int32_t ClampedInt32(const Json& value, std::int64_t fallback, std::int64_t low,
                          std::int64_t high) {
  return static_cast<std::int32_t>(std::clamp(value.IntOr(fallback), low, high));
}

bool ReadRate(const Json& value, crl::Rational* out) {
  crl::Rational rate;
  if (!ReadRational(value, &rate) || rate.num < 1 || rate.num > kMaxRateTerm ||
      rate.den > kMaxRateTerm)
    return false;
  *out = rate;
  return true;
}

std::int32_t Divisor(const Json& value) {
  const std::int64_t divisor = value.IntOr(0);
  return divisor == 1 || divisor == 2 || divisor == 4 || divisor == 8 || divisor == 16
             ? static_cast<std::int32_t>(divisor)
             : 0;
}

bool IsTranscriptTrackOf(const Sequence::Data& data, std::uint64_t id) {
  for (const Track& track : data.transcriptTracks) {
    if (track->id == id) return true;
  }
  return false;
}

// Title tracks of older documents join the video tracks when they hold anything; one named "T"
// and a number takes the name of the video track it becomes.
void FoldTitleTracks(std::vector<Track> titles, std::vector<Track>& video) {
  for (Track& track : titles) {
    if (track->clips->empty() && track->transitions->empty()) continue;
    const std::u16string& name = track->name;
    const bool numbered = name.size() > 1 && name[0] == u'T' &&
                          std::all_of(name.begin() + 1, name.end(),
                                      [](char16_t c) { return c >= u'0' && c <= u'9'; });
    if (numbered) {
      const std::string number = std::to_string(video.size() + 1);
      track.Detach().name = u"V" + std::u16string(number.begin(), number.end());
    }
    video.push_back(std::move(track));
  }
}

bool ReadMarkers(const Json& value, Sequence& sequence, Project& project, std::string* message) {
  if (!IsGiven(value)) return true;
  if (value.Kind() != JsonKind::kArray)
    return FailWith(message, "Sequence markers must be an array.");
  std::vector<Marker>& markers = sequence.MutableMarkers();
  for (const Json& element : value.ArrayItems()) {
    Marker marker;
    if (!ReadMarker(element, &marker, message)) return false;
    markers.push_back(std::move(marker));
  }
  for (const Marker& marker : markers) {
    if (marker.id != 0) project.AdoptId(marker.id);
  }
  for (Marker& marker : markers) {
    if (marker.id == 0) marker.id = project.NextId();
  }
  return true;
}

bool ReadTranscriptGroups(const Json& value, Sequence& sequence, Project& project,
                          std::string* message) {
  if (!IsGiven(value)) return true;
  if (value.Kind() != JsonKind::kArray)
    return FailWith(message, "Sequence transcript groups must be an array.");
  std::vector<TranscriptGroup>& groups = sequence.MutableTranscriptGroups();
  for (const Json& element : value.ArrayItems()) {
    if (element.Kind() != JsonKind::kObject)
      return FailWith(message, "A transcript group must be an object.");
    TranscriptGroup group;
    group.id = static_cast<std::uint64_t>(element.Member("id").IntOr(0));
    group.name = element.Member("name").WideStringOr(std::u16string());
    group.start = element.Member("start").IntOr(0);
    group.end = element.Member("end").IntOr(0);
    group.color = static_cast<std::int32_t>(element.Member("color").IntOr(0));
    group.collapsed = element.Member("collapsed").BoolOr(false);
    if (group.start >= 0 && group.start < group.end) groups.push_back(std::move(group));
  }
  for (const TranscriptGroup& group : groups) {
    if (group.id != 0) project.AdoptId(group.id);
  }
  for (TranscriptGroup& group : groups) {
    if (group.id == 0) group.id = project.NextId();
  }
  return true;
}

bool ReadSelection(const Json& value, Sequence& sequence, std::string* message) {
  if (!IsGiven(value)) return true;
  if (value.Kind() != JsonKind::kArray)
    return FailWith(message, "Sequence selection must be an array.");
  std::vector<std::uint64_t> selection;
  std::unordered_set<std::uint64_t> taken;
  for (const Json& element : value.ArrayItems()) {
    const auto id = static_cast<std::uint64_t>(element.IntOr(0));
    if (id != 0 && sequence.FindClip(id) != nullptr && taken.insert(id).second)
      selection.push_back(id);
  }
  sequence.Detach().selection = std::move(selection);
  return true;
}

}  // namespace

TranscriptRules ReadReadingRules(const Json& value) {
  const TranscriptRules defaults;
  TranscriptRules rules;
  rules.charsPerLine = ClampedInt32(value.Member("charsPerLine"), defaults.charsPerLine, 1,
                                    std::numeric_limits<std::int32_t>::max());
  rules.maxLines = ClampedInt32(value.Member("maxLines"), defaults.maxLines, 1,
                                std::numeric_limits<std::int32_t>::max());
  rules.minDuration =
      std::max<std::int64_t>(value.Member("minDuration").IntOr(defaults.minDuration), 1);
  rules.maxDuration =
      std::max(value.Member("maxDuration").IntOr(defaults.maxDuration), rules.minDuration);
  rules.minGap = std::max<std::int64_t>(value.Member("minGap").IntOr(defaults.minGap), 0);
  rules.charsPerSecond = value.Member("charsPerSecond").DoubleOr(defaults.charsPerSecond);
  if (!std::isfinite(rules.charsPerSecond) || !(rules.charsPerSecond > 0.0)) {
    rules.charsPerSecond = defaults.charsPerSecond;
  }
  return rules;
}

Json WriteReadingRules(const TranscriptRules& rules) {
  const TranscriptRules defaults;
  Json object = Json::MakeObject();
  if (rules.charsPerLine != defaults.charsPerLine)
    object.Set("charsPerLine", static_cast<std::int64_t>(rules.charsPerLine));
  if (rules.maxLines != defaults.maxLines)
    object.Set("maxLines", static_cast<std::int64_t>(rules.maxLines));
  if (rules.minDuration != defaults.minDuration) object.Set("minDuration", rules.minDuration);
  if (rules.maxDuration != defaults.maxDuration) object.Set("maxDuration", rules.maxDuration);
  if (rules.minGap != defaults.minGap) object.Set("minGap", rules.minGap);
  if (rules.charsPerSecond != defaults.charsPerSecond)
    object.Set("charsPerSecond", rules.charsPerSecond);
  return object;
}

void MarkNestedAudioOnTrack(Sequence& sequence, const Project& project) {
  struct AudioUse {
    std::uint64_t source;
    std::uint64_t link;
    std::int64_t start;
    std::int64_t end;
  };
  std::vector<AudioUse> uses;
  for (const Track& track : sequence->audioTracks) {
    for (const ClipHandle& clip : *track->clips) {
      if (clip->kind == ClipKind::Audio && project.FindSequence(clip->sourceId) != nullptr) {
        uses.push_back({clip->sourceId, clip->linkGroupId, clip->timelineStart,
                        ClipEnd(*clip)});
      }
    }
  }
  if (uses.empty()) return;
  // Found first and marked afterwards: marking detaches the track and its clip list.
  std::vector<std::pair<std::size_t, std::size_t>> marked;
  const std::vector<Track>& video = sequence->videoTracks;
  for (std::size_t t = 0; t < video.size(); ++t) {
    const ClipList& clips = *video[t]->clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const Clip& clip = *clips[i];
      if (clip.kind != ClipKind::Nested || clip.nestedAudioOnTrack) continue;
      const std::int64_t end = ClipEnd(clip);
      const bool played = std::any_of(uses.begin(), uses.end(), [&](const AudioUse& use) {
        return use.source == clip.sourceId && ((use.link != 0 && use.link == clip.linkGroupId) ||
                                               (use.start < end && clip.timelineStart < use.end));
      });
      if (played) marked.emplace_back(t, i);
    }
  }
  for (const auto& [t, i] : marked)
    sequence.MutableTracksOfKind(TrackKind::Video)[t].MutableClipAt(i).nestedAudioOnTrack = true;
}

Json WriteSequence(const Sequence& sequence) {
  const Sequence::Data& data = *sequence;
  const SequenceSettings& settings = data.settings;
  Json object = Json::MakeObject();
  object.Set("id", data.id);
  object.Set("name", Json(settings.name));
  object.Set("kind", std::string(NameOfValue(kKindNames, data.kind, 0)));
  object.Set("frameRate", WriteRational(settings.frameRate));
  object.Set("pixelAspect", WriteRational(settings.pixelAspect));
  object.Set("width", static_cast<std::int64_t>(settings.width));
  object.Set("height", static_cast<std::int64_t>(settings.height));
  object.Set("sampleRate", static_cast<std::int64_t>(settings.sampleRate));
  object.Set("channelCount", static_cast<std::int64_t>(settings.channelCount));
  object.Set("blendSpace", settings.blendSpace == BlendSpace::Gamma ? "gamma" : "linear");
  if (settings.previewDivisor > 0)
    object.Set("previewDivisor", static_cast<std::int64_t>(settings.previewDivisor));
  if (settings.pausedDivisor > 0)
    object.Set("pausedDivisor", static_cast<std::int64_t>(settings.pausedDivisor));
  object.Set("playhead", data.playhead);
  object.Set("inPoint", data.inPoint);
  object.Set("outPoint", data.outPoint);
  object.Set("workAreaIn", data.workAreaIn);
  object.Set("workAreaOut", data.workAreaOut);
  object.Set("videoTracks", WriteTrackList(data.videoTracks));
  object.Set("audioTracks", WriteTrackList(data.audioTracks));
  if (!data.transcriptTracks.empty())
    object.Set("transcriptTracks", WriteTrackList(data.transcriptTracks));
  Json active = Json::MakeObject();
  active.Set("video", data.activeTracks.video);
  active.Set("audio", data.activeTracks.audio);
  if (data.activeTracks.transcript != 0) active.Set("transcript", data.activeTracks.transcript);
  object.Set("activeTracks", std::move(active));
  if (!data.transcriptLocale.empty()) object.Set("transcriptLocale", Json(data.transcriptLocale));
  if (data.captions != SequenceCaptions()) {
    Json captions = Json::MakeObject();
    captions.Set("enabled", data.captions.enabled);
    if (data.captions.sourceTrack != 0) captions.Set("sourceTrack", data.captions.sourceTrack);
    if (data.captions.style != 0) captions.Set("style", data.captions.style);
    object.Set("captions", std::move(captions));
  }
  if (data.readingRules.has_value())
    object.Set("readingRules", WriteReadingRules(*data.readingRules));
  Json markers = Json::MakeArray();
  for (const Marker& marker : *data.markers)
    markers.Append(WriteMarker(marker));
  object.Set("markers", std::move(markers));
  if (!data.transcriptGroups->empty()) {
    Json groups = Json::MakeArray();
    for (const TranscriptGroup& group : *data.transcriptGroups) {
      Json entry = Json::MakeObject();
      entry.Set("id", group.id);
      entry.Set("name", Json(group.name));
      entry.Set("start", group.start);
      entry.Set("end", group.end);
      if (group.color != 0) entry.Set("color", static_cast<std::int64_t>(group.color));
      if (group.collapsed) entry.Set("collapsed", true);
      groups.Append(std::move(entry));
    }
    object.Set("transcriptGroups", std::move(groups));
  }
  Json selection = Json::MakeArray();
  for (const std::uint64_t id : data.selection)
    selection.Append(id);
  object.Set("selection", std::move(selection));
  return object;
}

bool ReadSequence(const Json& value, Sequence* out, Project* project, std::string* message,
                  bool* legacyTitleTracks, MaskDataBudget* budget) {
  if (out == nullptr || project == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a sequence object.");
  std::uint64_t id = 0;
  if (!ReadProjectId(value.Member("id"), "sequence", &id, message)) return false;
  if (id == 0) return FailWith(message, "A sequence has an invalid id.");
  Sequence sequence;
  Sequence::Data& data = sequence.Detach();
  data.id = id;
  SequenceSettings& settings = data.settings;
  settings.name = value.Member("name").WideStringOr(u"Sequence");
  if (!ParseName(value.Member("kind").StringOr("timeline"), kKindNames, &data.kind) &&
      !value.Member("kind").StringOr("timeline").empty())
    return FailWith(message, "A sequence has an unsupported kind.");
  if (!ReadRate(value.Member("frameRate"), &settings.frameRate) ||
      !ReadRate(value.Member("pixelAspect"), &settings.pixelAspect))
    return FailWith(message, "A sequence has invalid rate data.");
  constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  settings.height = ClampedInt32(value.Member("height"), 1080, 1, kInt32Max);
  settings.width = ClampedInt32(value.Member("width"), 1920, 1, kInt32Max);
  settings.sampleRate = ClampedInt32(value.Member("sampleRate"), 48000, 8000, kInt32Max);
  settings.blendSpace = value.Member("blendSpace").StringOr("linear") == "gamma"
                            ? BlendSpace::Gamma
                            : BlendSpace::Linear;
  settings.channelCount = ClampedInt32(value.Member("channelCount"), 2, 1, 8);
  settings.previewDivisor = Divisor(value.Member("previewDivisor"));
  settings.pausedDivisor = Divisor(value.Member("pausedDivisor"));
  // The rate's terms are at most 2^31, so the frame arithmetic stays exact in 128 bits.
  data.playhead = std::max<std::int64_t>(
      crl::FrameStartTicks(crl::FrameIndexAt(value.Member("playhead").IntOr(0), settings.frameRate),
                           settings.frameRate),
      0);
  data.outPoint = value.Member("outPoint").IntOr(kUnsetTick);
  data.inPoint = value.Member("inPoint").IntOr(kUnsetTick);
  data.workAreaOut = value.Member("workAreaOut").IntOr(0);
  data.workAreaIn = std::max<std::int64_t>(value.Member("workAreaIn").IntOr(0), 0);
  data.workAreaOut = std::max(data.workAreaOut, data.workAreaIn);

  if (!ReadTrackList(value, "videoTracks", ExpectedTrackKind::Video, &data.videoTracks, project,
                     message, budget) ||
      !ReadTrackList(value, "audioTracks", ExpectedTrackKind::Audio, &data.audioTracks, project,
                     message, budget))
    return false;
  if (IsGiven(value.Member("titleTracks"))) {
    std::vector<Track> titles;
    if (!ReadTrackList(value, "titleTracks", ExpectedTrackKind::Title, &titles, project, message,
                       budget))
      return false;
    if (legacyTitleTracks != nullptr) *legacyTitleTracks = true;
    FoldTitleTracks(std::move(titles), data.videoTracks);
  }
  if (IsGiven(value.Member("transcriptTracks")) &&
      !ReadTrackList(value, "transcriptTracks", ExpectedTrackKind::Transcript,
                     &data.transcriptTracks, project, message, budget))
    return false;
  if (IsGiven(value.Member("transcriptLocale")))
    data.transcriptLocale = value.Member("transcriptLocale").WideStringOr(std::u16string());

  const Json& captions = value.Member("captions");
  if (IsGiven(captions)) {
    if (captions.Kind() != JsonKind::kObject)
      return FailWith(message, "Sequence captions must be an object.");
    data.captions.enabled = captions.Member("enabled").BoolOr(false);
    const auto source = static_cast<std::uint64_t>(captions.Member("sourceTrack").IntOr(0));
    data.captions.sourceTrack = IsTranscriptTrackOf(data, source) ? source : 0;
    const auto style = static_cast<std::uint64_t>(captions.Member("style").IntOr(0));
    data.captions.style = style != 0 && project->FindCaptionStyle(style) != nullptr ? style : 0;
  }
  const Json& rules = value.Member("readingRules");
  if (IsGiven(rules)) {
    if (rules.Kind() != JsonKind::kObject)
      return FailWith(message, "Sequence reading rules must be an object.");
    data.readingRules = ReadReadingRules(rules);
  }
  const Json& active = value.Member("activeTracks");
  if (IsGiven(active)) {
    if (active.Kind() != JsonKind::kObject)
      return FailWith(message, "Sequence active tracks must be an object.");
    data.activeTracks.video = static_cast<std::uint64_t>(active.Member("video").IntOr(0));
    data.activeTracks.transcript = static_cast<std::uint64_t>(active.Member("transcript").IntOr(0));
    data.activeTracks.audio = static_cast<std::uint64_t>(active.Member("audio").IntOr(0));
  }
  sequence.RepairActiveTrack();
  if (!ReadMarkers(value.Member("markers"), sequence, *project, message) ||
      !ReadTranscriptGroups(value.Member("transcriptGroups"), sequence, *project, message) ||
      !ReadSelection(value.Member("selection"), sequence, message))
    return false;
  project->AdoptId(id);
  MarkNestedAudioOnTrack(sequence, *project);
  *out = std::move(sequence);
  return true;
}

}  // namespace rhv::project
