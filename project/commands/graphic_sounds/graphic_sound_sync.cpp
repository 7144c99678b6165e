#include "project/commands/graphic_sounds/graphic_sound_sync.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/time/rational.h"
#include "platform/time/tick_math.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/sounds/graphic_sound_media.h"
#include "project/commands/sounds/graphic_sounds.h"
#include "project/titles/title_text_units.h"

namespace rhv::project::command_detail {
namespace {

// Typed lines are read once typing is over: no typing lasts longer than a minute.
constexpr std::int64_t kTypedTick = 60 * crl::kTicksPerSecond;
constexpr double kShortestTypingSeconds = 0.05;
constexpr double kLongestTypingSeconds = 60.0;

const GraphicParameterValue* BoundValue(const GraphicDefinition& definition,
                                        const GraphicInstance& instance,
                                        const std::string& parameterId) {
  for (const GraphicParameterOverride& override : instance.overrides) {
    if (override.parameterId == parameterId) return &override.value;
  }
  const GraphicParameter* parameter = FindGraphicParameter(definition, parameterId);
  return parameter != nullptr ? &parameter->defaultValue : nullptr;
}

struct TypedLine {
  std::u16string text;
  double seconds = 0;
};

// The lines of the package that type themselves on, with the instance's values bound into
// them: the words typed and how long the typing takes. Nothing when the definition or the
// instance does not hold together, or a binding finds no node or value.
std::optional<std::vector<TypedLine>> TypedLines(const GraphicDefinition& definition,
                                                 const GraphicInstance& instance) {
  if (!definition.Validate() || !definition.ValidateInstance(instance)) return std::nullopt;
  std::vector<GraphicNode> nodes = definition.nodes;
  for (const GraphicBinding& binding : definition.bindings) {
    const auto node = std::find_if(nodes.begin(), nodes.end(),
                                   [&](const GraphicNode& n) { return n.id == binding.nodeId; });
    const GraphicParameterValue* value = BoundValue(definition, instance, binding.parameterId);
    if (node == nodes.end() || value == nullptr) return std::nullopt;
    if (value->type == GraphicParameterKind::Text && binding.property == "text") {
      node->text = value->text;
    } else if (value->type == GraphicParameterKind::Toggle &&
               binding.property == "text.typewriter") {
      node->typewriter = value->toggle;
    } else if (value->type == GraphicParameterKind::Number &&
               binding.property == "text.typewriter-duration") {
      node->typewriterDuration =
          Curve(value->number.ValueAt(kTypedTick) * binding.scale + binding.offset);
    }
  }
  std::vector<TypedLine> lines;
  for (GraphicNode& node : nodes) {
    if (node.name != u"line" || !node.typewriter) continue;
    double seconds = node.typewriterDuration.ValueAt(0);
    if (!std::isfinite(seconds) || seconds < kShortestTypingSeconds) {
      seconds = kShortestTypingSeconds;
    }
    // Fully typed by then, so the line shows all its words; the suffix that follows the typed
    // words is not typed and makes no key sounds.
    lines.push_back({std::move(node.text), std::min(seconds, kLongestTypingSeconds)});
  }
  return lines;
}

Track* FreeAudioTrack(Sequence& sequence, const Clip& clip) {
  for (Track& track : sequence.MutableTracksOfKind(TrackKind::Audio)) {
    if (!track->locked && track.IsRangeFree(clip.timelineStart, clip.timelineDuration, 0)) {
      return &track;
    }
  }
  return nullptr;
}

}  // namespace

const GraphicParameter* FindGraphicParameter(const GraphicDefinition& definition,
                                             std::string_view id) {
  for (const GraphicParameter& parameter : definition.parameters) {
    if (parameter.id == id) return &parameter;
  }
  return nullptr;
}

std::string GraphicCueSoundId(const GraphicDefinition& definition, const GraphicInstance& instance,
                              const GraphicSoundCue& cue) {
  if (cue.parameterId.empty()) return cue.soundId;
  for (const GraphicParameterOverride& override : instance.overrides) {
    if (override.parameterId == cue.parameterId &&
        override.value.type == GraphicParameterKind::Sound) {
      return override.value.sound;
    }
  }
  const GraphicParameter* parameter = FindGraphicParameter(definition, cue.parameterId);
  return parameter != nullptr && parameter->type == GraphicParameterKind::Sound
             ? parameter->defaultValue.sound
             : std::string();
}

bool IsSoundParameter(const GraphicDefinition& definition, const GraphicParameter& parameter) {
  if (parameter.type == GraphicParameterKind::Sound) return true;
  return definition.presetId == kWriterCardPreset &&
         (parameter.id == "line" || parameter.id == "type-duration" ||
          parameter.id == "typewriter");
}

bool HostedSoundOnLockedTrack(const Sequence& sequence, std::uint64_t graphicClipId) {
  for (const Track& track : sequence->audioTracks) {
    if (!track->locked) continue;
    for (const ClipHandle& clip : *track->clips) {
      if (clip->graphicHostId == graphicClipId) return true;
    }
  }
  return false;
}

void RemoveHostedSounds(Sequence& sequence, std::uint64_t graphicClipId) {
  for (Track& track : sequence.MutableTracksOfKind(TrackKind::Audio)) {
    std::vector<std::uint64_t> hosted;
    for (const ClipHandle& clip : *track->clips) {
      if (clip->graphicHostId == graphicClipId) hosted.push_back(clip->id);
    }
    for (const std::uint64_t id : hosted)
      track.RemoveClip(id);
  }
}

std::vector<GraphicSoundCue> GraphicSoundCues(const GraphicDefinition& definition,
                                              const GraphicInstance& instance) {
  if (definition.presetId != kWriterCardPreset || definition.sounds.empty()) {
    return definition.sounds;
  }
  const std::optional<std::vector<TypedLine>> lines = TypedLines(definition, instance);
  std::vector<GraphicSoundCue> cues;
  if (!lines) return cues;
  for (const TypedLine& line : *lines) {
    const std::size_t count = SplitTitleUnits(line.text, TitleUnit::Character).size();
    const double typing = std::round(line.seconds * static_cast<double>(crl::kTicksPerSecond));
    for (std::size_t e = 0; e < count; ++e) {
      // Thinned evenly: key e sounds only when it starts a new share of the most keys allowed.
      if (count > kMaxTypingCues && e > 0 &&
          e * kMaxTypingCues / count == (e - 1) * kMaxTypingCues / count) {
        continue;
      }
      GraphicSoundCue cue = definition.sounds.front();
      cue.id = "key-" + std::to_string(e + 1);
      cue.eventTime =
          static_cast<std::int64_t>(static_cast<double>(e) * typing / static_cast<double>(count)) +
          1;
      cues.push_back(std::move(cue));
    }
  }
  return cues;
}

void SyncGraphicSounds(Project& project, Sequence& sequence, std::uint64_t graphicClipId) {
  const Clip* found = sequence.FindClip(graphicClipId);
  if (found == nullptr) return;
  const GraphicDefinition* stored = project.FindGraphicDefinition(found->graphic.definitionId);
  if (stored == nullptr) return;
  // Copies: adding a sound's media item may move what the project holds.
  const GraphicDefinition definition = *stored;
  const Clip graphic = *found;
  RemoveHostedSounds(sequence, graphicClipId);

  const bool typed = definition.presetId == kWriterCardPreset;
  const crl::Rational rate = sequence->settings.frameRate;
  const std::int64_t end = graphic.timelineStart + graphic.timelineDuration;
  std::uint64_t linkGroupId = graphic.linkGroupId;
  std::optional<std::int64_t> lastKeyTick;
  std::size_t tracksAdded = 0;
  bool placed = false;
  for (const GraphicSoundCue& cue : GraphicSoundCues(definition, graphic.graphic)) {
    const std::string soundId = GraphicCueSoundId(definition, graphic.graphic, cue);
    const GraphicSound* sound = soundId.empty() ? nullptr : FindRegisteredGraphicSound(soundId);
    if (sound == nullptr) continue;
    const std::optional<std::int64_t> source =
        commands::CheckedSub(cue.eventTime, graphic.graphic.syncOffset);
    if (!source || *source < graphic.sourceIn || *source >= graphic.sourceOut) continue;
    std::int64_t tick = graphic.TimelineTimeOfSource(*source);
    if (typed) {
      tick = commands::CeilToFrame(tick, rate).value_or(tick);
      // Keys closer together than a frame would sound as one anyway.
      if (lastKeyTick == tick) continue;
    }
    if (tick < graphic.timelineStart || tick >= end) continue;
    Clip clip;
    if (!commands::MakeGraphicSoundClip(project, *sound, tick, clip)) continue;
    clip.id = project.NextId();
    clip.graphicHostId = graphicClipId;
    clip.graphicCueId = cue.id;
    clip.audio.gainDb = Curve(cue.gainDb);
    Track* track = FreeAudioTrack(sequence, clip);
    if (track == nullptr) {
      if (tracksAdded == kMaxAddedSoundTracks) continue;
      track = commands::AppendTrack(project, sequence, TrackKind::Audio);
      if (track == nullptr) continue;
      ++tracksAdded;
    }
    if (linkGroupId == 0) {
      linkGroupId = project.NextId();
      sequence.MutableClip(graphicClipId)->linkGroupId = linkGroupId;
    }
    clip.linkGroupId = linkGroupId;
    if (track->InsertClip(std::move(clip))) {
      placed = true;
      if (typed) lastKeyTick = tick;
    }
  }
  sequence.MutableClip(graphicClipId)->graphicAudioOnTrack = placed;
}

}  // namespace rhv::project::command_detail
