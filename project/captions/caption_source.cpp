#include "project/captions/caption_source.h"

#include <string_view>

#include "platform/language/translate.h"
#include "platform/time/saturating_ticks.h"
#include "project/captions/caption_effect_params.h"

namespace rhv::project {
namespace {

bool TranscriptHasWords(const Transcript& transcript) {
  return !transcript.words.empty();
}

const EffectParam* SourceParam(const Effect& effect) {
  if (effect.type != kCaptionsEffectType) return nullptr;
  return effect.FindParam(u"Source Track");
}

std::optional<TranscriptRules> RulesForTrack(const Sequence& sequence, const Track* track,
                                             std::uint64_t captionsClipId, std::uint64_t effectId,
                                             std::int64_t tick) {
  if (track == nullptr || (*track)->kind != TrackKind::Transcript) return std::nullopt;
  const Clip* captionsClip = sequence.FindClip(captionsClipId);
  if (captionsClip == nullptr) return std::nullopt;
  const Effect* effect = captionsClip->FindEffect(effectId);
  if (effect == nullptr) return std::nullopt;
  const EffectParam* source = SourceParam(*effect);
  if (source == nullptr || source->reference != (*track)->id) return std::nullopt;
  if (source->referenceScope != 0 && source->referenceScope != sequence->id) return std::nullopt;
  const std::int64_t clipTick = crl::ticks::SaturatingSub(tick, captionsClip->timelineStart);
  return CaptionStyleFromEffect(*effect, clipTick).rules;
}

}  // namespace

CaptionSourceStatus::CaptionSourceStatus(const Sequence& sequence, const Effect& effect,
                                         std::int64_t tick) {
  const EffectParam* source = SourceParam(effect);
  if (source == nullptr || source->reference == 0) return;
  if (source->referenceScope != 0 && source->referenceScope != sequence->id) {
    code = CaptionSourceCode::OtherSequence;
    return;
  }
  const Track* found = sequence.FindTrack(source->reference);
  track = found;
  if (found == nullptr || (*found)->kind != TrackKind::Transcript) {
    code = CaptionSourceCode::MissingTrack;
    return;
  }
  if (!(*found)->enabled) {
    code = CaptionSourceCode::TrackDisabled;
    return;
  }
  const Clip* under = found->ClipAtTime(tick);
  if (under != nullptr && under->kind == ClipKind::Transcript) clip = under;
  if ((*found)->clips->empty()) {
    code = CaptionSourceCode::NoWords;
  } else if (clip == nullptr) {
    code = CaptionSourceCode::NoCaptionAtPlayhead;
  } else if (!clip->enabled) {
    code = CaptionSourceCode::ClipDisabled;
  } else if (!TranscriptHasWords(clip->transcript)) {
    code = CaptionSourceCode::NoWords;
  } else {
    code = CaptionSourceCode::Ready;
  }
}

std::u16string CaptionSourceStatusText(CaptionSourceCode code) {
  std::u16string_view text;
  switch (code) {
    case CaptionSourceCode::Ready:
      text = u"The captions follow this transcript track.";
      break;
    case CaptionSourceCode::MissingTrack:
      text = u"Missing transcript track. Choose a replacement source.";
      break;
    case CaptionSourceCode::OtherSequence:
      text = u"The transcript belongs to another sequence. Choose a source in this sequence.";
      break;
    case CaptionSourceCode::TrackDisabled:
      text = u"The source transcript track is disabled.";
      break;
    case CaptionSourceCode::NoWords:
      text = u"This transcript track has no words yet.";
      break;
    case CaptionSourceCode::NoCaptionAtPlayhead:
      text = u"No caption at the playhead.";
      break;
    case CaptionSourceCode::ClipDisabled:
      text = u"The source transcript clip is disabled.";
      break;
    case CaptionSourceCode::NoSource:
    default:
      text = u"Choose a Transcript track.";
      break;
  }
  return crl::platform::Translate(text);
}

std::optional<TranscriptRules> CaptionRulesForTrack(const Sequence& sequence,
                                                    std::uint64_t captionsClipId,
                                                    std::uint64_t effectId,
                                                    std::uint64_t transcriptTrackId,
                                                    std::int64_t tick) {
  return RulesForTrack(sequence, sequence.FindTrack(transcriptTrackId), captionsClipId, effectId,
                       tick);
}

std::optional<TranscriptRules> CaptionRulesForTranscriptClip(const Sequence& sequence,
                                                             std::uint64_t captionsClipId,
                                                             std::uint64_t effectId,
                                                             std::uint64_t transcriptClipId,
                                                             std::int64_t tick) {
  return RulesForTrack(sequence, sequence.FindTrackOfClip(transcriptClipId), captionsClipId,
                       effectId, tick);
}

}  // namespace rhv::project
