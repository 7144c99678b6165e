#include "project/captions/caption_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "project/captions/caption_effect_params.h"
#include "project/captions/tests/caption_test_support.h"
#include "project/clips/testing/clip_builders.h"

namespace rhv::project {
namespace {

using testing::FrameClip;
using testing::kFrame;
using testing::MakeCaptionsEffect;
using testing::ParamNamed;

constexpr std::uint64_t kSequenceId = 1000;
constexpr std::uint64_t kEffectId = 50;

Effect CaptionsFrom(std::uint64_t trackId, std::uint64_t scope = 0) {
  TranscriptRules rules;
  rules.charsPerLine = 30;
  Effect effect = MakeCaptionsEffect(CaptionEffectParameters(CaptionStyle{}, rules), kEffectId);
  EffectParam& source = ParamNamed(effect, u"Source Track");
  source.reference = trackId;
  source.referenceScope = scope;
  return effect;
}

//   V1 (1): 10 [0, 10)  captions effect 50 from T1        11 [10, 20) captions from T1, keyed
//   T1 (3): 20 [0, 4) without words  21 [6, 8) disabled  24 [10, 14) with words
//   T2 (5): empty
//   T3 (6): 22 [0, 4), the track disabled
//   T4 (7): 23 [0, 4), a title clip on a transcript track
Sequence MakeSequence() {
  Sequence sequence;
  sequence.Detach().id = kSequenceId;
  Clip c10 = FrameClip(10, ClipKind::Video, 0, 10);
  c10.effects.push_back(CaptionsFrom(3));
  Clip c11 = FrameClip(11, ClipKind::Video, 10, 10);
  Effect keyed = CaptionsFrom(3);
  Curve& chars = ParamNamed(keyed, u"Characters Per Line").value;
  chars.SetKeyValue(0, 30, Interpolation::Hold);
  chars.SetKeyValue(2 * kFrame, 50, Interpolation::Hold);
  c11.effects.push_back(keyed);
  Track& v1 = sequence.AddVideoTrack(1, u"V1");
  EXPECT_TRUE(v1.InsertClip(c10));
  EXPECT_TRUE(v1.InsertClip(c11));
  Track& t1 = sequence.AddTranscriptTrack(3, u"T1");
  EXPECT_TRUE(t1.InsertClip(FrameClip(20, ClipKind::Transcript, 0, 4)));
  Clip c21 = FrameClip(21, ClipKind::Transcript, 6, 2);
  c21.enabled = false;
  EXPECT_TRUE(t1.InsertClip(c21));
  Clip c24 = FrameClip(24, ClipKind::Transcript, 10, 4);
  c24.transcript.words = {{0, kFrame, u"Hello"}};
  EXPECT_TRUE(t1.InsertClip(c24));
  sequence.AddTranscriptTrack(5, u"T2");
  Track& t3 = sequence.AddTranscriptTrack(6, u"T3");
  EXPECT_TRUE(t3.InsertClip(FrameClip(22, ClipKind::Transcript, 0, 4)));
  t3.Detach().enabled = false;
  EXPECT_TRUE(
      sequence.AddTranscriptTrack(7, u"T4").InsertClip(FrameClip(23, ClipKind::Title, 0, 4)));
  return sequence;
}

TEST(CaptionSourceStatusTest, Cases) {
  const Sequence sequence = MakeSequence();
  const struct {
    const char* name;
    Effect effect;
    std::int64_t frame;
    CaptionSourceCode code;
    std::uint64_t track;  // 0: none
    std::uint64_t clip;   // 0: none
  } cases[] = {
      {"no source chosen", CaptionsFrom(0), 1, CaptionSourceCode::NoSource, 0, 0},
      {"not a captions effect",
       [] {
         Effect e = CaptionsFrom(3);
         e.type = EffectType{3};
         return e;
       }(),
       1, CaptionSourceCode::NoSource, 0, 0},
      {"no source parameter",
       [] {
         Effect e = CaptionsFrom(3);
         e.params.erase(e.params.begin());
         return e;
       }(),
       1, CaptionSourceCode::NoSource, 0, 0},
      {"track of another sequence", CaptionsFrom(3, 2000), 1, CaptionSourceCode::OtherSequence, 0,
       0},
      {"deleted track", CaptionsFrom(77), 1, CaptionSourceCode::MissingTrack, 0, 0},
      {"a video track", CaptionsFrom(1), 1, CaptionSourceCode::MissingTrack, 1, 0},
      {"disabled track", CaptionsFrom(6), 1, CaptionSourceCode::TrackDisabled, 6, 0},
      {"empty track", CaptionsFrom(5), 1, CaptionSourceCode::NoWords, 5, 0},
      {"gap in the track", CaptionsFrom(3), 5, CaptionSourceCode::NoCaptionAtPlayhead, 3, 0},
      {"after the last clip", CaptionsFrom(3), 40, CaptionSourceCode::NoCaptionAtPlayhead, 3, 0},
      {"disabled clip", CaptionsFrom(3), 7, CaptionSourceCode::ClipDisabled, 3, 21},
      {"a clip that is no transcript", CaptionsFrom(7), 1, CaptionSourceCode::NoCaptionAtPlayhead,
       7, 0},
      {"transcript with words", CaptionsFrom(3), 11, CaptionSourceCode::Ready, 3, 24},
      {"transcript without words", CaptionsFrom(3), 1, CaptionSourceCode::NoWords, 3, 20},
      {"scope of this sequence", CaptionsFrom(3, kSequenceId), 1, CaptionSourceCode::NoWords, 3,
       20},
  };
  for (const auto& c : cases) {
    const CaptionSourceStatus status(sequence, c.effect, c.frame * kFrame);
    EXPECT_EQ(status.code, c.code) << c.name;
    EXPECT_EQ(status.track ? (*status.track)->id : 0, c.track) << c.name;
    EXPECT_EQ(status.clip ? status.clip->id : 0, c.clip) << c.name;
  }
}

TEST(CaptionSourceStatusTest, ADefaultStatusHasNoSource) {
  const CaptionSourceStatus status;
  EXPECT_EQ(status.code, CaptionSourceCode::NoSource);
  EXPECT_EQ(status.track, nullptr);
  EXPECT_EQ(status.clip, nullptr);
}

TEST(CaptionSourceStatusTest, Texts) {
  const struct {
    CaptionSourceCode code;
    const char16_t* text;
  } cases[] = {
      {CaptionSourceCode::Ready, u"The captions follow this transcript track."},
      {CaptionSourceCode::NoSource, u"Choose a Transcript track."},
      {CaptionSourceCode::MissingTrack, u"Missing transcript track. Choose a replacement source."},
      {CaptionSourceCode::OtherSequence,
       u"The transcript belongs to another sequence. Choose a source in this sequence."},
      {CaptionSourceCode::TrackDisabled, u"The source transcript track is disabled."},
      {CaptionSourceCode::NoWords, u"This transcript track has no words yet."},
      {CaptionSourceCode::NoCaptionAtPlayhead, u"No caption at the playhead."},
      {CaptionSourceCode::ClipDisabled, u"The source transcript clip is disabled."},
      {static_cast<CaptionSourceCode>(99), u"Choose a Transcript track."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CaptionSourceStatusText(c.code), c.text) << static_cast<int>(c.code);
  }
}

enum class Lookup { Track, TranscriptClip };

TEST(CaptionRulesTest, Cases) {
  Sequence sequence = MakeSequence();
  Clip* c10 = sequence.MutableClip(10);
  c10->effects.push_back(CaptionsFrom(3, 2000));
  c10->effects.back().id = 51;
  c10->effects.push_back(CaptionsFrom(3, kSequenceId));
  c10->effects.back().id = 52;
  c10->effects.push_back(CaptionsFrom(3));
  c10->effects.back().id = 53;
  c10->effects.back().type = EffectType{3};
  const struct {
    const char* name;
    Lookup lookup;
    std::uint64_t captionsClip;
    std::uint64_t effect;
    std::uint64_t target;  // track or transcript clip
    std::int64_t frame;
    std::optional<std::int32_t> charsPerLine;  // none: no rules
  } cases[] = {
      {"its own track", Lookup::Track, 10, kEffectId, 3, 1, 30},
      {"another transcript track", Lookup::Track, 10, kEffectId, 5, 1, std::nullopt},
      {"a video track", Lookup::Track, 10, kEffectId, 1, 1, std::nullopt},
      {"a track that does not exist", Lookup::Track, 10, kEffectId, 77, 1, std::nullopt},
      {"no such captions clip", Lookup::Track, 99, kEffectId, 3, 1, std::nullopt},
      {"no such effect", Lookup::Track, 10, 98, 3, 1, std::nullopt},
      {"scope of another sequence", Lookup::Track, 10, 51, 3, 1, std::nullopt},
      {"scope of this sequence", Lookup::Track, 10, 52, 3, 1, 30},
      {"not a captions effect", Lookup::Track, 10, 53, 3, 1, std::nullopt},
      {"read at the clip's own time, before the key", Lookup::Track, 11, kEffectId, 3, 11, 30},
      {"read at the clip's own time, after the key", Lookup::Track, 11, kEffectId, 3, 12, 50},
      {"a transcript clip of its track", Lookup::TranscriptClip, 10, kEffectId, 21, 1, 30},
      {"a transcript clip of another track", Lookup::TranscriptClip, 10, kEffectId, 22, 1,
       std::nullopt},
      {"a clip no track holds", Lookup::TranscriptClip, 10, kEffectId, 999, 1, std::nullopt},
      {"a clip of a video track", Lookup::TranscriptClip, 10, kEffectId, 10, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<TranscriptRules> rules =
        c.lookup == Lookup::Track
            ? CaptionRulesForTrack(sequence, c.captionsClip, c.effect, c.target, c.frame * kFrame)
            : CaptionRulesForTranscriptClip(sequence, c.captionsClip, c.effect, c.target,
                                            c.frame * kFrame);
    ASSERT_EQ(rules.has_value(), c.charsPerLine.has_value()) << c.name;
    if (rules) {
      EXPECT_EQ(rules->charsPerLine, *c.charsPerLine) << c.name;
      EXPECT_EQ(rules->maxLines, 2) << c.name;
    }
  }
}

}  // namespace
}  // namespace rhv::project
