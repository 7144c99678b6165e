#include "project/commands/caption_clips/caption_clip_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/caption_styles/caption_style_presets.h"
#include "project/captions/caption_effect_params.h"
#include "project/commands/caption_clips/testing/caption_timeline.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::BareEffect;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::kFrame;
using testing::kSecond;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

// The shared caption timeline, with a font file, and where the commands report back.
struct CaptionClipProject : testing::CaptionTimeline {
  std::uint64_t fontMediaId = 0;
  std::shared_ptr<std::uint64_t> created = std::make_shared<std::uint64_t>(0);
  AppliedCaptionTargets applied = std::make_shared<std::vector<CaptionEffectTarget>>();

  CaptionClipProject() {
    MediaItem font;
    font.path = u"/fonts/Plex.ttf";
    font.fontFamilies = {u"Plex"};
    fontMediaId = project.AddMedia(font, 0).id;
    project.SetModified(false);
  }

  // A caption clip on V2 over frames 10..60 drawing the transcript clip.
  std::uint64_t AddCaption() { return CaptionTimeline::AddCaption(10, 50); }

  std::uint64_t AddStyle() {
    CaptionStyle style = MakeCaptionStylePreset(CaptionStylePreset{3});
    style.id = 0;
    const std::uint64_t id = project.AddCaptionStyle(style).id;
    project.SetModified(false);
    return id;
  }

  const Effect* EffectOf(std::uint64_t clipId, std::uint64_t effectId) const {
    const Clip* clip = FindClip(clipId);
    return clip == nullptr ? nullptr : clip->FindEffect(effectId);
  }
  const EffectParam* ParamOf(std::uint64_t clipId, std::uint64_t effectId,
                             std::u16string_view name) const {
    const Effect* effect = EffectOf(clipId, effectId);
    return effect == nullptr ? nullptr : effect->FindParam(name);
  }
  // What the Captions effects of the clip read: type and source track of each.
  std::vector<std::pair<std::int32_t, std::uint64_t>> Captions(std::uint64_t clipId) const {
    std::vector<std::pair<std::int32_t, std::uint64_t>> read;
    for (const Effect& effect : FindClip(clipId)->effects)
      read.emplace_back(static_cast<std::int32_t>(effect.type), CaptionSourceTrack(effect));
    return read;
  }
};

using Case = EditCase<CaptionClipProject>;
using Session = Case::Session;

CaptionClipPlacement OnTrack(std::uint64_t trackId) {
  return {trackId, false, 0, std::nullopt};
}

const auto kCaptionSpans = [](const auto& d) { return d.Spans(d.v2); };
// Whether the first clip of V2 is a caption clip linked to the transcript clip.
const auto kLinked = [](const auto& d) {
  const Clip& caption = d.ClipAt(d.v2, 0);
  return caption.kind == ClipKind::Caption &&
         caption.linkGroupId == d.FindClip(d.transcript)->linkGroupId && caption.linkGroupId != 0;
};

const Case kAddCaptionClipCases[] = {
    {"covers the transcript clip on a free track, linked to it",
     [](auto& d) { return AddCaptionClip(d.sequenceId, d.transcript, OnTrack(d.v2), d.created); },
     Applies{[](const auto& d) { return std::pair{d.Spans(d.v2), kLinked(d)}; },
             std::pair{std::vector<Span>{FrameSpan(10, 50)}, true}},
     [](const auto& d) {
       EXPECT_EQ(*d.created, d.ClipAt(d.v2, 0).id);
       EXPECT_EQ(d.ClipAt(d.v2, 0).caption.transcriptClip, d.transcript);
       EXPECT_EQ(d.ClipAt(d.v2, 0).name, u"Captions");
     }},
    {"a sequence that ends inside a frame ends it on the next frame boundary",
     [](auto& d) {
       const std::uint64_t sound = d.Place(d.audioTrackId, ClipKind::Audio, 100, 10);
       d.Modify(sound, [](Clip& c) {
         c.sourceOut += kFrame / 2;
         c.UpdateTimelineDuration(testing::kFps25);
       });
       const std::uint64_t late = d.AddTranscript(80, 50);
       return AddCaptionClip(d.sequenceId, late, OnTrack(d.v2), nullptr);
     },
     Applies{kCaptionSpans, std::vector<Span>{FrameSpan(80, 31)}}},
    {"is cut at the end of the sequence's picture and sound",
     [](auto& d) {
       const std::uint64_t late = d.AddTranscript(80, 50);
       return AddCaptionClip(d.sequenceId, late, OnTrack(d.v2), nullptr);
     },
     Applies{kCaptionSpans, std::vector<Span>{FrameSpan(80, 20)}}},
    {"a transcript clip after the sequence's end",
     [](auto& d) {
       const std::uint64_t late = d.AddTranscript(100, 20);
       return AddCaptionClip(d.sequenceId, late, OnTrack(d.v2), nullptr);
     },
     Refuses{}},
    {"a sequence without picture or sound keeps the transcript's own end",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& c) { c.kind = ClipKind::Title; });
       EXPECT_TRUE(d.project.MutableSequence(d.sequenceId)->MutableTrack(d.videoTrackId)->RemoveClip(d.clipId));
       d.project.SetModified(false);
       return AddCaptionClip(d.sequenceId, d.transcript, OnTrack(d.v2), nullptr);
     },
     Applies{kCaptionSpans, std::vector<Span>{FrameSpan(10, 50)}}},
    {"a transcript on a locked track gets an unlinked caption clip",
     [](auto& d) {
       d.SetTrack(d.t1, [](Track::Data& t) { t.locked = true; });
       return AddCaptionClip(d.sequenceId, d.transcript, OnTrack(d.v2), nullptr);
     },
     Applies{[](const auto& d) {
               return std::pair{d.ClipAt(d.v2, 0).linkGroupId, d.FindClip(d.transcript)->linkGroupId};
             },
             std::pair{std::uint64_t{0}, std::uint64_t{0}}}},
    {"turns off the caption display that reads the same transcript track",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->Detach().captions = {true, d.t1, 0};
       d.project.SetModified(false);
       return AddCaptionClip(d.sequenceId, d.transcript, OnTrack(d.v2), nullptr);
     },
     Applies{[](const auto& d) { return std::pair{d.Spans(d.v2).size(), d.Seq()->captions.enabled}; },
             std::pair{std::size_t{1}, false}}},
    {"leaves on the caption display of another transcript track",
     [](auto& d) {
       const std::uint64_t t2 = d.AddTrack(TrackKind::Transcript);
       d.project.MutableSequence(d.sequenceId)->Detach().captions = {true, t2, 0};
       d.project.SetModified(false);
       return AddCaptionClip(d.sequenceId, d.transcript, OnTrack(d.v2), nullptr);
     },
     Applies{[](const auto& d) { return std::pair{d.Spans(d.v2).size(), d.Seq()->captions.enabled}; },
             std::pair{std::size_t{1}, true}}},
    {"on a new video track",
     [](auto& d) {
       return AddCaptionClip(d.sequenceId, d.transcript, {0, true, 0, std::nullopt}, nullptr);
     },
     Applies{[](const auto& d) { return std::pair{d.NameAt(TrackKind::Video, 2), d.SpansAt(TrackKind::Video, 2)}; },
             std::pair{std::u16string(u"V3"), std::vector<Span>{FrameSpan(10, 50)}}}},
    {"with a style of its own, added to the project",
     [](auto& d) {
       return AddCaptionClip(d.sequenceId, d.transcript,
                             {d.v2, false, 0, MakeCaptionStylePreset(CaptionStylePreset{3})},
                             nullptr);
     },
     Applies{[](const auto& d) {
               const CaptionStyle* style = d.project.FindCaptionStyle(d.ClipAt(d.v2, 0).caption.style);
               return style == nullptr ? std::u16string() : style->name;
             },
             std::u16string(CaptionStylePresetName(CaptionStylePreset{3}))}},
    {"onto a track where a clip lies in the range",
     [](auto& d) { return AddCaptionClip(d.sequenceId, d.transcript, OnTrack(d.videoTrackId), nullptr); },
     Refuses{}},
    {"onto a locked track",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return AddCaptionClip(d.sequenceId, d.transcript, OnTrack(d.v2), nullptr);
     },
     Refuses{}},
    {"onto a transcript track",
     [](auto& d) { return AddCaptionClip(d.sequenceId, d.transcript, OnTrack(d.t1), nullptr); },
     Refuses{}},
    {"with a style the project lacks",
     [](auto& d) {
       return AddCaptionClip(d.sequenceId, d.transcript, {d.v2, false, 9999, std::nullopt}, nullptr);
     },
     Refuses{}},
    {"for a clip that is no transcript",
     [](auto& d) { return AddCaptionClip(d.sequenceId, d.clipId, OnTrack(d.v2), nullptr); },
     Refuses{}},
    {"with no transcript clip id",
     [](auto& d) { return AddCaptionClip(d.sequenceId, 0, OnTrack(d.v2), nullptr); }, Refuses{}},
};

TEST(CaptionClipCommandsTest, AddCaptionClip) {
  CheckEdits(kAddCaptionClipCases);
}

CaptionStyle Style(int preset) {
  return MakeCaptionStylePreset(static_cast<CaptionStylePreset>(preset));
}

std::unique_ptr<crl::Command<Project>> Apply(Session& d, std::vector<CaptionEffectTarget> targets,
                                             std::uint64_t source, int preset = 0) {
  return ApplyCaptionEffects(d.sequenceId, std::move(targets), source, Style(preset),
                             TranscriptRules{}, d.applied);
}

using Read = std::vector<std::pair<std::int32_t, std::uint64_t>>;
const auto kHostCaptions = [](const auto& d) { return d.Captions(d.clipId); };

const Case kApplyCaptionEffectsCases[] = {
    {"a new Captions effect reading the source track",
     [](auto& d) {
       return Apply(d, {{d.clipId, 0, false}}, d.t1);
     },
     Applies{[](const auto& d) {
               return kHostCaptions(d) == Read{{125, d.t1}};
             },
             true}},
    {"keeps the effects of other stages in order",
     [](auto& d) {
       d.Modify(d.clipId, [&](Clip& c) { c.effects.push_back(BareEffect(3, d.project.NextId())); });
       return Apply(d, {{d.clipId, 0, false}}, d.t1);
     },
     Applies{[](const auto& d) { return d.FindClip(d.clipId)->effects.size(); }, std::size_t{2}}},
    {"the same clip twice",
     [](auto& d) {
       return Apply(d, {{d.clipId, 0, false}, {d.clipId, 0, false}}, d.t1);
     },
     Refuses{}},
    {"an effect that is not a Captions effect",
     [](auto& d) {
       const std::uint64_t id = d.project.NextId();
       d.Modify(d.clipId, [id](Clip& c) { c.effects.push_back(BareEffect(3, id)); });
       return Apply(d, {{d.clipId, id, false}}, d.t1);
     },
     Refuses{}},
    {"a fifth Captions or Music Visualization effect",
     [](auto& d) {
       for (int i = 0; i < 2; ++i)
         d.AddCaptionsEffect(d.clipId);
       d.Modify(d.clipId, [&](Clip& c) {
         c.effects.push_back(BareEffect(40, d.project.NextId()));
         c.effects.push_back(BareEffect(40, d.project.NextId()));
       });
       return Apply(d, {{d.clipId, 0, false}}, d.t1);
     },
     Refuses{}},
    {"a good target and a bad one change neither",
     [](auto& d) {
       const std::uint64_t title = d.Place(d.v2, ClipKind::Title, 0, 10);
       return Apply(d, {{title, 0, false}, {d.transcript, 0, false}}, d.t1);
     },
     Refuses{}},
    {"a new effect that would keep a source it does not have",
     [](auto& d) {
       return Apply(d, {{d.clipId, 0, true}}, d.t1);
     },
     Refuses{}},
    {"a source that is no transcript track",
     [](auto& d) {
       return Apply(d, {{d.clipId, 0, false}}, d.v2);
     },
     Refuses{}},
    {"a host on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return Apply(d, {{d.clipId, 0, false}}, d.t1);
     },
     Refuses{}},
    {"every target keeping its source leaves the source track unread",
     [](auto& d) {
       const std::uint64_t effect = d.AddCaptionsEffect(d.clipId);
       return Apply(d, {{d.clipId, effect, true}}, 9999, 3);
     },
     Applies{[](const auto& d) {
               const Effect& e = d.FindClip(d.clipId)->effects.front();
               return CaptionStyleFromEffect(e, 0).style.look.fontFamily;
             },
             Style(3).look.fontFamily}},
    {"the same style, rules and source again",
     [](auto& d) {
       const std::uint64_t effect = d.AddCaptionsEffect(d.clipId);
       EXPECT_TRUE(Apply(d, {{d.clipId, effect, false}}, d.t1)->Apply(d.project));
       d.project.SetModified(false);
       d.applied->clear();
       return Apply(d, {{d.clipId, effect, false}}, d.t1);
     },
     ChangesNothing{},
     [](const auto& d) {
       ASSERT_EQ(d.applied->size(), 1U);
       EXPECT_EQ(d.applied->front().effectId, d.FindClip(d.clipId)->effects.front().id);
     }},
};

TEST(CaptionClipCommandsTest, ApplyCaptionEffects) {
  CheckEdits(kApplyCaptionEffectsCases);
}

TEST(CaptionClipCommandsTest, ApplyCaptionEffectsReportsTheEffectsItMade) {
  testing::WithHistory<CaptionClipProject> d;
  ASSERT_EQ(d.Execute(Apply(d, {{d.clipId, 0, false}}, d.t1)), crl::kCommandApplied);
  const Effect& made = d.FindClip(d.clipId)->effects.front();
  EXPECT_EQ(made.type, kCaptionsEffectType);
  EXPECT_EQ(*d.applied, (std::vector<CaptionEffectTarget>{{d.clipId, made.id, false}}));
  const EffectParam* source = made.FindParam(u"Source Track");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(std::tie(source->reference, source->referenceScope, source->text),
            std::tie(d.t1, d.sequenceId, d.TrackById(d.t1)->name));
}

const auto kCaptionOf = [](const auto& d) {
  const Clip& c = d.ClipAt(d.v2, 0);
  return std::pair{c.caption.transcriptClip, c.caption.style};
};

const Case kCaptionClipCases[] = {
    {"points the caption clip at another transcript clip, keeping its link",
     [](auto& d) {
       d.AddCaption();
       const std::uint64_t other = d.AddTranscript(70, 20);
       return SetCaptionClipSource(d.sequenceId, d.ClipAt(d.v2, 0).id, other);
     },
     Applies{[](const auto& d) { return d.ClipAt(d.v2, 0).caption.transcriptClip == d.transcript; },
             false}},
    {"a transcript on a locked track may be the source",
     [](auto& d) {
       const std::uint64_t caption = d.AddCaption();
       d.Modify(caption, [](Clip& c) { c.caption.transcriptClip = 0; });
       d.SetTrack(d.t1, [](Track::Data& t) { t.locked = true; });
       return SetCaptionClipSource(d.sequenceId, caption, d.transcript);
     },
     Applies{[](const auto& d) { return kCaptionOf(d).first == d.transcript; }, true}},
    {"the source it has",
     [](auto& d) { return SetCaptionClipSource(d.sequenceId, d.AddCaption(), d.transcript); },
     ChangesNothing{}},
    {"a source that is no transcript clip",
     [](auto& d) { return SetCaptionClipSource(d.sequenceId, d.AddCaption(), d.clipId); },
     Refuses{}},
    {"a caption clip on a locked track",
     [](auto& d) {
       const std::uint64_t caption = d.AddCaption();
       const std::uint64_t other = d.AddTranscript(70, 20);
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return SetCaptionClipSource(d.sequenceId, caption, other);
     },
     Refuses{}},
    {"a clip that is no caption clip",
     [](auto& d) { return SetCaptionClipSource(d.sequenceId, d.clipId, d.transcript); }, Refuses{}},
    {"a project style for the caption clip",
     [](auto& d) {
       const std::uint64_t style = d.AddStyle();
       return SetCaptionClipStyle(d.sequenceId, d.AddCaption(), style);
     },
     Applies{[](const auto& d) { return d.ClipAt(d.v2, 0).caption.style != 0; }, true}},
    {"the style it has",
     [](auto& d) { return SetCaptionClipStyle(d.sequenceId, d.AddCaption(), 0); },
     ChangesNothing{}},
    {"a style the project lacks",
     [](auto& d) { return SetCaptionClipStyle(d.sequenceId, d.AddCaption(), 9999); }, Refuses{}},
    {"a style for a clip that is no caption clip",
     [](auto& d) { return SetCaptionClipStyle(d.sequenceId, d.clipId, 0); }, Refuses{}},
};

TEST(CaptionClipCommandsTest, CaptionClipSourceAndStyle) {
  CheckEdits(kCaptionClipCases);
}

// The Captions effect's source, font file, animation and texts. The host is the video clip and
// the effect the fixture's first one, added by each case.
const auto kSource = [](const auto& d) {
  const EffectParam* p =
      d.ParamOf(d.clipId, d.FindClip(d.clipId)->effects.front().id, u"Source Track");
  return std::tuple{p->reference, p->referenceScope, p->text};
};
using SourceRead = std::tuple<std::uint64_t, std::uint64_t, std::u16string>;
const auto kFirstParam = [](std::u16string name) {
  return [name](const auto& d) {
    return *d.ParamOf(d.clipId, d.FindClip(d.clipId)->effects.front().id, name);
  };
};
const auto kFontMedia = [](const auto& d) { return kFirstParam(u"Font Media")(d).reference; };
const auto kFont = [](const auto& d) { return kFirstParam(u"Font")(d).text; };
const auto kAnimation = [](const auto& d) {
  const auto& animation = kFirstParam(u"Animation")(d).animation;
  return animation == nullptr ? std::pair{false, -1}
                              : std::pair{animation->enabled, static_cast<int>(animation->preset)};
};

TitleAnimation Animated(TitleAnimationType preset) {
  TitleAnimation animation;
  animation.enabled = true;
  animation.preset = preset;
  return animation;
}

const Case kCaptionEffectCases[] = {
    {"the source becomes a transcript track of the sequence",
     [](auto& d) {
       return SetCaptionEffectSource(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId), d.t1);
     },
     Applies{[](const auto& d) {
               return kSource(d) == SourceRead{d.t1, d.sequenceId, u"Transcript 1"};
             },
             true}},
    {"track 0 clears the source, its sequence and its name",
     [](auto& d) {
       const std::uint64_t effect = d.AddCaptionsEffect(d.clipId);
       EXPECT_TRUE(SetCaptionEffectSource(d.sequenceId, d.clipId, effect, d.t1)->Apply(d.project));
       d.project.SetModified(false);
       return SetCaptionEffectSource(d.sequenceId, d.clipId, effect, 0);
     },
     Applies{kSource, SourceRead{0, 0, u""}}},
    {"no source over no source",
     [](auto& d) {
       return SetCaptionEffectSource(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId), 0);
     },
     ChangesNothing{}},
    {"a video track as the source",
     [](auto& d) {
       return SetCaptionEffectSource(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId), d.v2);
     },
     Refuses{}},
    {"a source for an effect that is no Captions effect",
     [](auto& d) {
       const std::uint64_t id = d.project.NextId();
       d.Modify(d.clipId, [id](Clip& c) { c.effects.push_back(BareEffect(3, id)); });
       return SetCaptionEffectSource(d.sequenceId, d.clipId, id, d.t1);
     },
     Refuses{}},
    {"a font file for the captions",
     [](auto& d) {
       return SetCaptionEffectFontMedia(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId),
                                        d.fontMediaId);
     },
     Applies{[](const auto& d) { return kFontMedia(d) == d.fontMediaId; }, true}},
    {"media that is no font file",
     [](auto& d) {
       return SetCaptionEffectFontMedia(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId),
                                        d.avMediaId);
     },
     Refuses{}},
    {"no font file over none",
     [](auto& d) {
       return SetCaptionEffectFontMedia(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId), 0);
     },
     ChangesNothing{}},
    {"an animation for the captions",
     [](auto& d) {
       return SetEffectAnimationValue(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId),
                                      Animated(TitleAnimationType{1}));
     },
     Applies{kAnimation, std::pair{true, 1}}},
    {"a Marquee is stored as no animation",
     [](auto& d) {
       const std::uint64_t effect = d.AddCaptionsEffect(d.clipId);
       EXPECT_TRUE(
           SetEffectAnimationValue(d.sequenceId, d.clipId, effect, Animated(TitleAnimationType{1}))
               ->Apply(d.project));
       d.project.SetModified(false);
       return SetEffectAnimationValue(d.sequenceId, d.clipId, effect,
                                      Animated(TitleAnimationType::Marquee));
     },
     Applies{kAnimation, std::pair{false, static_cast<int>(TitleAnimationType::Still)}}},
    {"an animation for an effect without one",
     [](auto& d) {
       const std::uint64_t id = d.project.NextId();
       d.Modify(d.clipId, [id](Clip& c) { c.effects.push_back(BareEffect(3, id)); });
       return SetEffectAnimationValue(d.sequenceId, d.clipId, id, TitleAnimation{});
     },
     Refuses{}},
    {"a font name",
     [](auto& d) {
       return SetEffectText(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId), u"Font",
                            u"Plex");
     },
     Applies{kFont, std::u16string(u"Plex")}},
    {"an empty font name",
     [](auto& d) {
       return SetEffectText(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId), u"Font", u"");
     },
     Refuses{}},
    {"the font name it has",
     [](auto& d) {
       const std::uint64_t effect = d.AddCaptionsEffect(d.clipId);
       return SetEffectText(d.sequenceId, d.clipId, effect, u"Font",
                            d.ParamOf(d.clipId, effect, u"Font")->text);
     },
     ChangesNothing{}},
    {"an empty text of any other effect's text parameter",
     [](auto& d) {
       const std::uint64_t id = d.project.NextId();
       d.Modify(d.clipId, [id](Clip& c) {
         Effect effect = BareEffect(3, id);
         EffectParam label;
         label.name = u"Label";
         label.kind = EffectParamKind::Text;
         label.text = u"Intro";
         effect.params.push_back(label);
         c.effects.push_back(effect);
       });
       return SetEffectText(d.sequenceId, d.clipId, id, u"Label", u"");
     },
     Applies{[](const auto& d) { return kFirstParam(u"Label")(d).text; }, std::u16string()}},
    {"a text for a number parameter",
     [](auto& d) {
       return SetEffectText(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId), u"Opacity",
                            u"x");
     },
     Refuses{}},
    {"a text of 1025 characters",
     [](auto& d) {
       return SetEffectText(d.sequenceId, d.clipId, d.AddCaptionsEffect(d.clipId), u"Font",
                            std::u16string(kMaxEffectTextLength + 1, u'x'));
     },
     Refuses{}},
};

TEST(CaptionClipCommandsTest, CaptionEffectSettings) {
  CheckEdits(kCaptionEffectCases);
}

// Title clips on V2 by name and span.
const auto kTitles = [](const auto& d) {
  std::vector<std::tuple<ClipKind, std::u16string, Span>> read;
  for (const ClipHandle& c : *d.TrackById(d.v2)->clips)
    read.emplace_back(c->kind, c->name, Span{c->timelineStart, c->timelineDuration});
  return read;
};
using TitlesRead = std::vector<std::tuple<ClipKind, std::u16string, Span>>;

const Case kConvertCases[] = {
    {"one title per caption line, in place of the caption clip",
     [](auto& d) { return ConvertCaptionClipToTitles(d.sequenceId, d.AddCaption()); },
     Applies{kTitles, TitlesRead{{ClipKind::Title, u"Hello there", FrameSpan(10, 25)},
                                 {ClipKind::Title, u"second line", FrameSpan(35, 25)}}}},
    {"only the lines within the caption clip",
     [](auto& d) {
       const std::uint64_t caption = d.AddCaption();
       EXPECT_TRUE(d.project.MutableSequence(d.sequenceId)
                       ->MutableTrack(d.v2)
                       ->TrimClipEnd(caption, Frames(30), testing::kFps25));
       d.project.SetModified(false);
       return ConvertCaptionClipToTitles(d.sequenceId, caption);
     },
     Applies{kTitles, TitlesRead{{ClipKind::Title, u"Hello there", FrameSpan(10, 20)}}}},
    {"turns off the caption display of the same transcript",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->Detach().captions = {true, 0, 0};
       d.project.SetModified(false);
       return ConvertCaptionClipToTitles(d.sequenceId, d.AddCaption());
     },
     Applies{[](const auto& d) { return d.Seq()->captions.enabled; }, false}},
    {"a caption clip whose transcript is gone",
     [](auto& d) {
       const std::uint64_t caption = d.AddCaption();
       d.Modify(caption, [](Clip& c) { c.caption.transcriptClip = 9999; });
       return ConvertCaptionClipToTitles(d.sequenceId, caption);
     },
     Refuses{}},
    {"a caption clip beside its transcript, not over it",
     [](auto& d) {
       const std::uint64_t caption = d.Place(d.v2, ClipKind::Caption, 70, 10);
       d.Modify(caption, [&](Clip& c) { c.caption.transcriptClip = d.transcript; });
       return ConvertCaptionClipToTitles(d.sequenceId, caption);
     },
     Refuses{}},
    {"a caption clip on a locked track",
     [](auto& d) {
       const std::uint64_t caption = d.AddCaption();
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return ConvertCaptionClipToTitles(d.sequenceId, caption);
     },
     Refuses{}},
    {"a clip that is no caption clip",
     [](auto& d) { return ConvertCaptionClipToTitles(d.sequenceId, d.clipId); }, Refuses{}},
};

TEST(CaptionClipCommandsTest, ConvertCaptionClipToTitles) {
  CheckEdits(kConvertCases);
}

TEST(CaptionClipCommandsTest, ArgumentsThatShowNothingCanBeDoneGiveNoCommand) {
  EXPECT_EQ(AddCaptionClip(0, 1, {}, nullptr), nullptr);
  EXPECT_EQ(AddCaptionClip(1, 0, {}, nullptr), nullptr);
  EXPECT_EQ(ApplyCaptionEffects(1, {}, 0, {}, {}, nullptr), nullptr);
  EXPECT_EQ(ApplyCaptionEffects(0, {{1, 0, false}}, 0, {}, {}, nullptr), nullptr);
  EXPECT_EQ(SetCaptionClipSource(1, 1, 0), nullptr);
  EXPECT_EQ(SetCaptionClipStyle(1, 0, 1), nullptr);
  EXPECT_EQ(ConvertCaptionClipToTitles(1, 0), nullptr);
  EXPECT_EQ(SetEffectText(1, 1, 1, u"Font", std::u16string(kMaxEffectTextLength + 1, u'x')),
            nullptr);
  EXPECT_NE(SetEffectText(1, 1, 1, u"Font", std::u16string(kMaxEffectTextLength, u'x')), nullptr);
  EXPECT_NE(SetCaptionEffectSource(0, 0, 0, 0), nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
