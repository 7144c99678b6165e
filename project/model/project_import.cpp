#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "project/model/imported_tracks.h"
#include "project/model/project.h"
#include "project/records/transition_timing.h"

namespace rhv::project {
namespace {

using IdMap = std::unordered_map<std::uint64_t, std::uint64_t>;

// A key the map lacks resolves to 0 (no reference), never to the old value, which would name
// something else in the target.
std::uint64_t Mapped(const IdMap& map, std::uint64_t id) {
  if (id == 0) return 0;
  const auto found = map.find(id);
  return found == map.end() ? 0 : found->second;
}

constexpr std::array<TrackKind, 3> kKindsInOrder = {TrackKind::Video, TrackKind::Audio,
                                                    TrackKind::Transcript};

struct SequenceImport {
  const Sequence* source = nullptr;
  std::uint64_t targetId = 0;
  IdMap tracks;  // old track id to new track id
  IdMap clips;   // old clip id to new clip id
};

class Importer {
 public:
  Importer(Project& target, const Project& imported) : target_(target), imported_(imported) {}

  bool Run(std::u16string_view binName, std::string* error) {
    if (imported_.media().empty() && imported_.sequences().empty()) {
      if (error != nullptr) *error = "The imported project has no media or sequences.";
      return false;
    }
    std::u16string name(binName);
    if (name.empty()) name = imported_->name;
    if (name.empty()) name = u"Import";
    bin_ = target_.AddBin(std::move(name), 0).id;
    ImportDefinitionsStylesAndMedia();
    for (const Sequence& sequence : imported_.sequences())
      CreateSequence(sequence);
    // Every sequence's tracks exist before any clip is copied, so that a reference from one
    // imported sequence into another resolves to the track it named.
    for (SequenceImport& sequence : sequences_)
      PairTracks(sequence);
    for (SequenceImport& sequence : sequences_)
      CopyContent(sequence);
    if (!target_.IsValid()) {
      if (error != nullptr) *error = "Importing the project produced an invalid document.";
      return false;
    }
    return true;
  }

 private:
  void ImportDefinitionsStylesAndMedia() {
    for (const GraphicDefinition& definition : imported_.graphicDefinitions()) {
      GraphicDefinition copy = definition;
      copy.id = 0;
      definitions_[definition.id] = target_.AddGraphicDefinition(std::move(copy)).id;
    }
    for (const CaptionStyle& style : imported_.captionStyles()) {
      CaptionStyle copy = style;
      copy.id = 0;
      styles_[style.id] = target_.AddCaptionStyle(std::move(copy)).id;
    }
    for (const auto& item : imported_.media()) {
      if (const MediaItem* existing = target_.FindMediaByPath(item->path)) {
        media_[item->id] = existing->id;
        continue;
      }
      MediaItem copy = *item;
      copy.id = 0;
      media_[item->id] = target_.AddMedia(std::move(copy), bin_).id;
    }
  }

  void CreateSequence(const Sequence& sequence) {
    const SequenceSettings& settings = sequence->settings;
    Sequence& created =
        target_.AddSequence(settings.name, settings.frameRate, settings.width, settings.height,
                            settings.sampleRate, sequence->kind, bin_);
    SequenceSettings& adopted = created.Detach().settings;
    adopted.channelCount = std::clamp(settings.channelCount, 1, 8);
    adopted.pixelAspect = settings.pixelAspect;
    adopted.blendSpace = settings.blendSpace;
    sequenceIds_[sequence->id] = created->id;
    sequences_.push_back({&sequence, created->id, {}, {}});
  }

  void PairTracks(SequenceImport& import) {
    Sequence& target = *target_.MutableSequence(import.targetId);
    for (const TrackKind kind : kKindsInOrder) {
      const std::vector<Track>& from = import.source->TracksOfKind(kind);
      while (target.TracksOfKind(kind).size() < from.size()) {
        const std::uint64_t id = target_.NextId();
        if (kind == TrackKind::Video) target.AddVideoTrack(id, u"Video");
        if (kind == TrackKind::Audio) target.AddAudioTrack(id, u"Audio");
        if (kind == TrackKind::Transcript) target.AddTranscriptTrack(id, u"Transcript");
      }
      MapImportedTracks(import.tracks, from, target.TracksOfKind(kind));
    }
  }

  void CopyContent(SequenceImport& import) {
    const Sequence& source = *import.source;
    Sequence& target = *target_.MutableSequence(import.targetId);
    for (const TrackKind kind : kKindsInOrder) {
      const std::vector<Track>& from = source.TracksOfKind(kind);
      std::vector<Track>& to = target.MutableTracksOfKind(kind);
      for (std::size_t i = 0; i < from.size(); ++i) {
        to[i].Detach().name = from[i]->name;
        for (const ClipHandle& clip : *from[i]->clips)
          CopyClip(*clip, to[i], import);
      }
    }
    for (const TrackKind kind : kKindsInOrder) {
      const std::vector<Track>& from = source.TracksOfKind(kind);
      std::vector<Track>& to = target.MutableTracksOfKind(kind);
      for (std::size_t i = 0; i < from.size(); ++i) {
        FixClipReferences(to[i], import);
        CopyTransitions(from[i], to[i], import);
      }
    }
    std::vector<Marker>& markers = target.MutableMarkers();
    for (const Marker& marker : *source->markers) {
      Marker copy = marker;
      copy.id = target_.NextId();
      markers.push_back(std::move(copy));
    }
    SequenceCaptions captions = source->captions;
    captions.sourceTrack = Mapped(import.tracks, captions.sourceTrack);
    captions.style = Mapped(styles_, captions.style);
    target.Detach().captions = captions;
  }

  // The clip's source in the target, 0 when the import does not carry it. An audio clip may
  // play a sequence (the sound of a nested clip); its id then names an imported sequence.
  std::uint64_t MappedSource(const Clip& clip) const {
    switch (clip.kind) {
      case ClipKind::Nested:
        return Mapped(sequenceIds_, clip.sourceId);
      case ClipKind::Audio:
        if (imported_.FindSequence(clip.sourceId) != nullptr)
          return Mapped(sequenceIds_, clip.sourceId);
        return Mapped(media_, clip.sourceId);
      case ClipKind::Video:
      case ClipKind::Visualization:
        return Mapped(media_, clip.sourceId);
      default:
        return clip.sourceId;
    }
  }

  std::uint64_t MappedGroup(std::uint64_t id) {
    if (id == 0) return 0;
    const auto [entry, added] = groups_.try_emplace(id, 0);
    if (added) entry->second = target_.NextId();
    return entry->second;
  }

  // A reference parameter names a media item, a sequence, or a track of a sequence (its scope;
  // 0 for the clip's own). Each resolves through its map; what resolves to nothing is cleared.
  void MapReference(EffectParam& param, const SequenceImport& import) const {
    if (param.kind != EffectParamKind::Reference) return;
    const std::uint64_t reference = param.reference;
    const std::uint64_t scope = param.referenceScope;
    param.reference = 0;
    param.referenceScope = 0;
    if (reference == 0) return;
    if (imported_.FindMedia(reference) != nullptr) {
      param.reference = Mapped(media_, reference);
      return;
    }
    if (imported_.FindSequence(reference) != nullptr) {
      param.reference = Mapped(sequenceIds_, reference);
      return;
    }
    const std::uint64_t sequence = scope == 0 ? (*import.source)->id : scope;
    for (const SequenceImport& other : sequences_) {
      if ((*other.source)->id != sequence) continue;
      param.reference = Mapped(other.tracks, reference);
      if (param.reference != 0) param.referenceScope = other.targetId;
      return;
    }
  }

  void MapParameters(std::vector<EffectParam>& params, const SequenceImport& import) const {
    for (EffectParam& param : params)
      MapReference(param, import);
  }

  void CopyClip(const Clip& clip, Track& track, SequenceImport& import) {
    Clip copy = clip;
    copy.id = target_.NextId();
    copy.sourceId = MappedSource(clip);
    const bool sourced = clip.kind == ClipKind::Nested || clip.kind == ClipKind::Audio ||
                         clip.kind == ClipKind::Video || clip.kind == ClipKind::Visualization;
    if (sourced && copy.sourceId == 0) return;
    if (clip.kind == ClipKind::Graphic) {
      copy.graphic.definitionId = Mapped(definitions_, clip.graphic.definitionId);
      if (copy.graphic.definitionId == 0) return;
      for (GraphicParameterOverride& item : copy.graphic.overrides)
        item.value.mediaId = Mapped(media_, item.value.mediaId);
    }
    copy.title.fontMediaId = Mapped(media_, clip.title.fontMediaId);
    copy.caption.style = Mapped(styles_, clip.caption.style);
    copy.linkGroupId = MappedGroup(clip.linkGroupId);
    copy.groupId = MappedGroup(clip.groupId);

    IdMap masks;
    for (Mask& mask : copy.masks) {
      const std::uint64_t fresh = target_.NextId();
      if (mask.id != 0) masks[mask.id] = fresh;
      mask.id = fresh;
      for (MaskContour& contour : mask.contours) {
        contour.id = target_.NextId();
        for (MaskPoint& point : contour.points)
          point.id = target_.NextId();
      }
    }
    copy.alphaMaskId = Mapped(masks, clip.alphaMaskId);
    for (Effect& effect : copy.effects) {
      effect.id = target_.NextId();
      effect.maskId = Mapped(masks, effect.maskId);
      MapParameters(effect.params, import);
    }
    MapParameters(copy.backdrop.params, import);
    MapParameters(copy.particle.params, import);
    import.clips[clip.id] = copy.id;
    // A clip the track refuses (no length) is simply left out.
    if (!track.InsertClip(std::move(copy))) import.clips.erase(clip.id);
  }

  void FixClipReferences(Track& track, const SequenceImport& import) {
    std::vector<std::uint64_t> ids;
    for (const ClipHandle& clip : *track->clips)
      ids.push_back(clip->id);
    for (const std::uint64_t id : ids) {
      const Clip& clip = *track.FindClip(id);
      if (clip.caption.transcriptClip == 0 && clip.graphicHostId == 0) continue;
      Clip& changed = *track.MutableClip(id);
      changed.caption.transcriptClip = Mapped(import.clips, changed.caption.transcriptClip);
      changed.graphicHostId = Mapped(import.clips, changed.graphicHostId);
    }
  }

  void CopyTransitions(const Track& from, Track& to, const SequenceImport& import) {
    if (from->transitions->empty()) return;
    TransitionList& list = to.DetachTransitions();
    for (const Transition& transition : *from->transitions) {
      Transition copy = transition;
      copy.outgoingClipId = Mapped(import.clips, transition.outgoingClipId);
      copy.incomingClipId = Mapped(import.clips, transition.incomingClipId);
      // A transition that lost a clip it sat on has no cut left to sit at.
      const bool lostClip = (transition.outgoingClipId != 0 && copy.outgoingClipId == 0) ||
                            (transition.incomingClipId != 0 && copy.incomingClipId == 0) ||
                            (copy.outgoingClipId == 0 && copy.incomingClipId == 0);
      if (lostClip) continue;
      copy.id = target_.NextId();
      copy.soundMediaId = Mapped(media_, transition.soundMediaId);
      list.push_back(std::move(copy));
    }
    std::stable_sort(list.begin(), list.end(), [](const Transition& a, const Transition& b) {
      return TransitionStart(a) < TransitionStart(b);
    });
  }

  Project& target_;
  const Project& imported_;
  std::uint64_t bin_ = 0;
  IdMap definitions_;
  IdMap styles_;
  IdMap media_;
  IdMap sequenceIds_;
  IdMap groups_;  // link and group ids share one map across every sequence
  std::vector<SequenceImport> sequences_;
};

}  // namespace

bool Project::ImportProject(const Project& imported, std::u16string_view binName,
                            std::string* error) {
  return Importer(*this, imported).Run(binName, error);
}

}  // namespace rhv::project
