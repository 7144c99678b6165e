#include "project/commands/caption_conversions/caption_conversion_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "project/captions/caption_effect_params.h"
#include "project/commands/caption_clips/testing/caption_timeline.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::BareEffect;
using testing::CheckEdits;
using testing::EditCase;
using testing::FrameClip;
using testing::Frames;
using testing::FrameSpan;
using testing::kFps25;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

// The shared caption timeline with the video clip's file at the sequence's frame size, a caption
// clip on V2 over the transcript clip, and an empty V3.
struct ConversionProject : testing::CaptionTimeline {
  std::uint64_t v3 = 0;
  std::uint64_t caption = 0;
  std::shared_ptr<std::vector<std::uint64_t>> created =
      std::make_shared<std::vector<std::uint64_t>>();

  ConversionProject() {
    v3 = AddTrack(TrackKind::Video);
    caption = AddCaption(10, 50);
    Modify(clipId, [](Clip& c) { c.motion.Reset(1920, 1080); });
    MediaItem& media = *project.MutableMedia(mediaId);
    media.width = 1920;
    media.height = 1080;
    project.SetModified(false);
  }

  // The host's Captions effect reading T1 (or the given track), added last.
  std::uint64_t AddCaptionsEffect(std::uint64_t trackId = ~std::uint64_t{0}) {
    return CaptionTimeline::AddCaptionsEffect(clipId, trackId == ~std::uint64_t{0} ? t1 : trackId);
  }
  Effect& HostEffect(std::uint64_t effectId) {
    return *project.MutableSequence(sequenceId)->MutableClip(clipId)->FindEffect(effectId);
  }
  void RestyleHost(std::uint64_t effectId, const std::function<void(CaptionStyle&)>& change) {
    CaptionStyleAndRules look = CaptionStyleFromEffect(HostEffect(effectId), 0);
    change(look.style);
    ApplyCaptionStyle(HostEffect(effectId), look.style, look.rules);
    project.SetModified(false);
  }
};

// The first effect type of a processing stage that is not the captions effect.
EffectType FirstOfStage(bool placement) {
  for (std::int32_t v = 0; v < kEffectTypeCount; ++v) {
    const EffectType type = ToEffectType(static_cast<std::uint32_t>(v));
    if (type == kCaptionsEffectType || IsAudioEffect(type)) continue;
    if ((EffectTypeCategory(type) == EffectStage::Placement) == placement) return type;
  }
  return EffectType{};
}

CurveKey Key(double value) {
  CurveKey key;
  key.value = value;
  return key;
}

struct ReasonCase {
  std::string name;
  std::function<std::uint64_t(ConversionProject&)> setUp;  // answers the clip to check
  std::u16string reason;
};

TEST(CaptionConversionTest, LegacyCaptionReasonsComeInTheirOrder) {
  const ReasonCase cases[] = {
      {"a clip that is no caption clip", [](auto& d) { return d.clipId; },
       u"Select a legacy Caption clip."},
      {"a locked caption track",
       [](auto& d) {
         d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
         return d.caption;
       },
       u"Unlock the caption track before converting."},
      {"animated motion",
       [](auto& d) {
         d.Modify(d.caption, [](Clip& c) { c.motion.positionX.SetKey(Key(5)); });
         return d.caption;
       },
       u"This Caption clip has animated Motion. Keep it as a legacy clip to preserve its per-cue "
       u"timing."},
      {"a rotation of a whole turn",
       [](auto& d) {
         d.Modify(d.caption, [](Clip& c) { c.motion.rotation.constant = 360.0; });
         return d.caption;
       },
       u"This Caption clip is rotated. Keep it as a legacy clip to preserve its exact rendered "
       u"edges."},
      {"keyed opacity",
       [](auto& d) {
         d.Modify(d.caption, [](Clip& c) { c.opacity.opacity.SetKey(Key(50)); });
         return d.caption;
       },
       u"This Caption clip has animated opacity or crop. Keep it as a legacy clip to preserve its "
       u"per-cue timing."},
      {"an alpha mask",
       [](auto& d) {
         d.Modify(d.caption, [](Clip& c) { c.alphaMaskId = 77; });
         return d.caption;
       },
       u"This Caption clip has an alpha mask. Keep it as a legacy clip to preserve mask "
       u"ordering."},
      {"an effect",
       [](auto& d) {
         d.Modify(d.caption, [](Clip& c) { c.effects.push_back(BareEffect(3, 78)); });
         return d.caption;
       },
       u"This Caption clip has additional effects. Keep it as a legacy clip to preserve their "
       u"output."},
      {"a transition",
       [](auto& d) {
         d.Place(d.v2, ClipKind::Blank, 60, 20);
         d.AddTransition(d.v2, 60, 0, 4);
         return d.caption;
       },
       u"This Caption clip has a transition. Keep it as a legacy clip to preserve held caption "
       u"timing."},
      {"a transcript that is gone",
       [](auto& d) {
         d.Modify(d.caption, [](Clip& c) { c.caption.transcriptClip = 9999; });
         return d.caption;
       },
       u"Restore the Caption clip's transcript before converting."},
      {"a transcript clip on a video track",
       [](auto& d) {
         const std::uint64_t stray = d.project.NextId();
         d.project.MutableSequence(d.sequenceId)
             ->MutableTrack(d.v3)
             ->AppendClip(FrameClip(stray, ClipKind::Transcript, 10, 50, 0));
         d.Modify(d.caption, [stray](Clip& c) { c.caption.transcriptClip = stray; });
         return d.caption;
       },
       u"Restore the Caption clip's transcript before converting."},
      {"per-cue formatting",
       [](auto& d) {
         d.Modify(d.transcript, [](Clip& c) {
           TranscriptCueStyleOverride bold;
           bold.hasBold = true;
           bold.bold = true;
           c.transcript.cueStyleOverrides = {bold};
         });
         return d.caption;
       },
       u"This transcript has per-cue formatting. Keep the legacy Caption clip to preserve it."},
      {"another transcript clip under the caption clip",
       [](auto& d) {
         d.AddTranscript(60, 10);
         const std::uint64_t longer = d.AddCaption(60, 10);
         d.Modify(longer, [&](Clip& c) { c.caption.transcriptClip = d.transcript; });
         return longer;
       },
       u"Other transcript clips overlap this Caption clip's range. A track-bound effect would "
       u"change its words."},
      {"a style the effect cannot hold",
       [](auto& d) {
         CaptionStyle style;
         style.opacity = 150.0;
         const std::uint64_t id = d.project.AddCaptionStyle(style).id;
         d.Modify(d.caption, [id](Clip& c) { c.caption.style = id; });
         return d.caption;
       },
       u"This legacy style cannot be represented exactly by Captions effect parameters. Keep the "
       u"legacy clip."},
      {"a plain caption clip", [](auto& d) { return d.caption; }, u""},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionProject d;
    const std::uint64_t clip = c.setUp(d);
    EXPECT_EQ(CheckLegacyCaptionConversion(d.project, d.Seq(), clip), c.reason);
  }
}

TEST(CaptionConversionTest, CaptionEffectReasonsComeInTheirOrder) {
  const ReasonCase cases[] = {
      {"an effect that is no Captions effect",
       [](auto& d) {
         d.Modify(d.clipId, [](Clip& c) { c.effects.push_back(BareEffect(3, 78)); });
         return std::uint64_t{78};
       },
       u"Select a Captions effect."},
      {"a locked host track",
       [](auto& d) {
         const std::uint64_t effect = d.AddCaptionsEffect();
         d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
         return effect;
       },
       u"Unlock the host track before converting."},
      {"a disabled effect",
       [](auto& d) {
         const std::uint64_t effect = d.AddCaptionsEffect();
         d.HostEffect(effect).enabled = false;
         return effect;
       },
       u"Enable the Captions effect before converting."},
      {"a masked effect",
       [](auto& d) {
         const std::uint64_t effect = d.AddCaptionsEffect();
         d.HostEffect(effect).maskId = 5;
         return effect;
       },
       u"This Captions effect has a mask. Keep it to preserve the masked text."},
      {"a placement effect on the host",
       [](auto& d) {
         d.Modify(d.clipId, [](Clip& c) { c.effects.push_back(BareEffect(0, 79)); });
         d.HostEffect(79).type = FirstOfStage(true);
         return d.AddCaptionsEffect();
       },
       u"This host has a placement effect. Independent titles cannot preserve that placement or "
       u"framing."},
      {"an effect after the captions",
       [](auto& d) {
         const std::uint64_t effect = d.AddCaptionsEffect();
         d.Modify(d.clipId, [](Clip& c) { c.effects.push_back(BareEffect(0, 79)); });
         d.HostEffect(79).type = FirstOfStage(false);
         return effect;
       },
       u"Captions must be last in the effect stack to preserve the independent titles' output."},
      {"a host at half opacity",
       [](auto& d) {
         const std::uint64_t effect = d.AddCaptionsEffect();
         d.Modify(d.clipId, [](Clip& c) { c.opacity.opacity.constant = 50.0; });
         return effect;
       },
       u"This host has geometry, compositing, masks, or fades that independent titles cannot "
       u"preserve."},
      {"a host that is a title",
       [](auto& d) {
         const std::uint64_t title = d.Place(d.v3, ClipKind::Title, 0, 10);
         d.Modify(title, [&](Clip& c) {
           c.motion.Reset(1920, 1080);
           c.effects.push_back(MakeEffect(kCaptionsEffectType, 80));
         });
         d.clipId = title;
         return std::uint64_t{80};
       },
       u"Convert captions on a Video or Blank clip."},
      {"video of another frame size",
       [](auto& d) {
         d.project.MutableMedia(d.mediaId)->width = 1280;
         return d.AddCaptionsEffect();
       },
       u"This video's source geometry cannot be preserved by independent titles."},
      {"a probed rotation",
       [](auto& d) {
         d.project.MutableMedia(d.mediaId)->rotationDegrees = 90;
         return d.AddCaptionsEffect();
       },
       u"This video's source geometry cannot be preserved by independent titles."},
      {"a probed rotation the interpretation overrides",
       [](auto& d) {
         MediaItem& media = *d.project.MutableMedia(d.mediaId);
         media.rotationDegrees = 90;
         media.interpretation.rotation = InterpretRotation::None;
         return d.AddCaptionsEffect();
       },
       u""},
      {"caption lines shorter than a frame",
       [](auto& d) {
         d.Modify(d.transcript, [](Clip& c) {
           c.transcript.words = {{1, 100, u"blink"}};
           c.transcript.breakTicks.clear();
         });
         const std::uint64_t effect = d.AddCaptionsEffect();
         CaptionStyleAndRules look = CaptionStyleFromEffect(d.HostEffect(effect), 0);
         look.rules.minDuration = 1;
         look.rules.minGap = 0;
         ApplyCaptionStyle(d.HostEffect(effect), look.style, look.rules);
         return effect;
       },
       u"No visible caption cues occur inside this clip's range."},
      {"a transition on the host",
       [](auto& d) {
         d.AddClip(d.videoTrackId, 100, 20);
         d.AddTransition(d.videoTrackId, 100, 0, 4);
         return d.AddCaptionsEffect();
       },
       u"This host has a transition. Keep Captions to preserve its visibility."},
      {"a keyed parameter",
       [](auto& d) {
         const std::uint64_t effect = d.AddCaptionsEffect();
         for (EffectParam& p : d.HostEffect(effect).params) {
           if (p.kind == EffectParamKind::Number) {
             p.value.SetKey(Key(p.value.constant));
             break;
           }
         }
         return effect;
       },
       u"This Captions effect has keyed parameters. Keep it to preserve the animation."},
      {"a Mix of 50",
       [](auto& d) {
         const std::uint64_t effect = d.AddCaptionsEffect();
         EffectParam mix;
         mix.name = u"Mix";
         mix.value = Curve(50.0);
         d.HostEffect(effect).params.push_back(mix);
         return effect;
       },
       u"This effect uses partial opacity. Keep Captions to preserve its composited text edges "
       u"exactly."},
      {"a word highlight",
       [](auto& d) {
         const std::uint64_t effect = d.AddCaptionsEffect();
         d.RestyleHost(effect, [](CaptionStyle& s) { s.highlight.enabled = true; });
         return effect;
       },
       u"This look uses word emphasis, moving text, or changing word windows. Keep Captions to "
       u"preserve its motion."},
      {"no source track", [](auto& d) { return d.AddCaptionsEffect(0); },
       u"Choose an enabled Transcript track before converting."},
      {"a disabled source track",
       [](auto& d) {
         d.SetTrack(d.t1, [](Track::Data& t) { t.enabled = false; });
         return d.AddCaptionsEffect();
       },
       u"Choose an enabled Transcript track before converting."},
      {"a transcript with no words",
       [](auto& d) {
         d.Modify(d.transcript, [](Clip& c) { c.transcript.words.clear(); });
         return d.AddCaptionsEffect();
       },
       u"No visible caption cues occur inside this clip's range."},
      {"a Mix above 100 counts as 100",
       [](auto& d) {
         const std::uint64_t effect = d.AddCaptionsEffect();
         EffectParam mix;
         mix.name = u"Mix";
         mix.value = Curve(150.0);
         d.HostEffect(effect).params.push_back(mix);
         return effect;
       },
       u""},
      {"a plain host", [](auto& d) { return d.AddCaptionsEffect(); }, u""},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionProject d;
    const std::uint64_t effect = c.setUp(d);
    EXPECT_EQ(CheckCaptionEffectToTitles(d.project, d.Seq(), d.clipId, effect, 0), c.reason);
  }
}

TEST(CaptionConversionTest, DestinationMustBeTheFreeTrackDirectlyAbove) {
  const std::u16string kNotAbove =
      u"Choose an unlocked video track immediately above the host, or create a new track.";
  const std::u16string kOverlap =
      u"The converted titles overlap existing content. Choose a free destination track.";
  ConversionProject d;
  const std::uint64_t effect = d.AddCaptionsEffect();
  EXPECT_EQ(CheckCaptionEffectToTitles(d.project, d.Seq(), d.clipId, effect, d.v3), kNotAbove);
  EXPECT_EQ(CheckCaptionEffectToTitles(d.project, d.Seq(), d.clipId, effect, d.t1), kNotAbove);
  EXPECT_EQ(CheckCaptionEffectToTitles(d.project, d.Seq(), d.clipId, effect, d.v2), kOverlap);
  EXPECT_TRUE(d.project.MutableSequence(d.sequenceId)->MutableTrack(d.v2)->RemoveClip(d.caption));
  EXPECT_EQ(CheckCaptionEffectToTitles(d.project, d.Seq(), d.clipId, effect, d.v2), u"");
  d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
  EXPECT_EQ(CheckCaptionEffectToTitles(d.project, d.Seq(), d.clipId, effect, d.v2), kNotAbove);
}

TEST(CaptionConversionTest, PlansTitlesUpToTheLimit) {
  for (const std::size_t lines : {kMaxConvertedTitles, kMaxConvertedTitles + 1}) {
    SCOPED_TRACE(lines);
    ConversionProject d;
    const auto frames = static_cast<std::int64_t>(lines);
    const std::uint64_t host = d.Place(d.v3, ClipKind::Blank, 0, frames);
    const std::uint64_t longTranscript = d.Place(d.t1, ClipKind::Transcript, 100, frames);
    d.Modify(longTranscript, [&](Clip& c) {
      for (std::int64_t i = 0; i < frames; ++i) {
        c.transcript.words.push_back(testing::FrameWord(i, i + 1, u"w"));
        c.transcript.breakTicks.push_back(Frames(i));
      }
    });
    d.Modify(host, [&](Clip& c) {
      c.timelineStart = Frames(100);
      c.motion.Reset(1920, 1080);
      Effect effect = MakeEffect(kCaptionsEffectType, 90);
      effect.FindParam(u"Source Track")->reference = d.t1;
      c.effects.push_back(effect);
    });
    const CaptionTitlesPlan plan = PlanCaptionEffectTitles(d.project, d.Seq(), host, 90, 0);
    if (lines == kMaxConvertedTitles) {
      EXPECT_EQ(plan.reason, u"");
      EXPECT_EQ(plan.titles.size(), kMaxConvertedTitles);
    } else {
      EXPECT_EQ(plan.reason, u"This conversion exceeds 4096 titles. Convert a shorter host range.");
    }
  }
}

using Case = EditCase<ConversionProject>;

const Case kConvertCases[] = {
    {"a legacy caption clip becomes a transparent blank clip with a Captions effect",
     [](auto& d) { return ConvertLegacyCaptionToEffect(d.sequenceId, d.caption); },
     Applies{[](const auto& d) {
               const Clip& c = *d.FindClip(d.caption);
               const std::uint64_t source =
                   c.effects.empty() ? 0 : CaptionSourceTrack(c.effects.front());
               return std::tuple{c.kind, c.blankColor.a, c.effects.size(), source == d.t1,
                                 Span{c.timelineStart, c.timelineDuration}};
             },
             std::tuple{ClipKind::Blank, 0.0f, std::size_t{1}, true, FrameSpan(10, 50)}}},
    {"a legacy caption clip with a reason to stay",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return ConvertLegacyCaptionToEffect(d.sequenceId, d.caption);
     },
     Refuses{}},
    {"captions become titles on a new track above the host, the effect switched off",
     [](auto& d) {
       return ConvertCaptionEffectToTitles(d.sequenceId, d.clipId, d.AddCaptionsEffect(), 0,
                                           d.created);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.NameAt(TrackKind::Video, 1), d.SpansAt(TrackKind::Video, 1),
                                 d.FindClip(d.clipId)->effects.front().enabled};
             },
             std::tuple{std::u16string(u"Caption Titles"),
                        std::vector<Span>{FrameSpan(10, 25), FrameSpan(35, 25)}, false}},
     [](const auto& d) {
       const std::vector<std::uint64_t> ids = d.ClipIds(d.TrackAt(TrackKind::Video, 1));
       EXPECT_EQ(*d.created, ids);
       EXPECT_EQ(d.FindClip(ids.front())->name, u"Hello there");
     }},
    {"captions become titles on the free track above",
     [](auto& d) {
       const std::uint64_t effect = d.AddCaptionsEffect();
       EXPECT_TRUE(
           d.project.MutableSequence(d.sequenceId)->MutableTrack(d.v2)->RemoveClip(d.caption));
       d.project.SetModified(false);
       return ConvertCaptionEffectToTitles(d.sequenceId, d.clipId, effect, d.v2, nullptr);
     },
     Applies{[](const auto& d) { return d.Spans(d.v2); },
             std::vector<Span>{FrameSpan(10, 25), FrameSpan(35, 25)}}},
    {"captions with a reason to stay",
     [](auto& d) {
       return ConvertCaptionEffectToTitles(d.sequenceId, d.clipId, d.AddCaptionsEffect(), d.v2,
                                           nullptr);
     },
     Refuses{}},
};

TEST(CaptionConversionTest, Conversions) {
  CheckEdits(kConvertCases);
}

TEST(CaptionConversionTest, NoLegacyConversionWithoutIds) {
  EXPECT_EQ(ConvertLegacyCaptionToEffect(0, 1), nullptr);
  EXPECT_EQ(ConvertLegacyCaptionToEffect(1, 0), nullptr);
  EXPECT_NE(ConvertCaptionEffectToTitles(0, 0, 0, 0, nullptr), nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
