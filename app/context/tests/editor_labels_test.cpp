#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/clips/testing/clip_builders.h"
#include "project/commands/attributes/clip_fades.h"
#include "project/commands/audio_edits/parameter_keys.h"
#include "project/commands/effects/effect_parameters.h"
#include "project/commands/effects/effect_stack.h"
#include "project/commands/parameters/clip_parameters.h"
#include "project/commands/volume/clip_volume.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

namespace commands = project::commands;
using project::EffectType;
using project::ParamId;

constexpr EffectType kGain{42};
constexpr EffectType kHighPass{43};
constexpr EffectType kLowPass{44};
constexpr EffectType kCompressor{45};

// The label classes are checked against the labels the commands really give, not against
// the class lists themselves.
TEST(EditorLabelClassesTest, RealCommandsLandInTheirClass) {
  enum Class { kNeither, kAudioEffect, kAudioLevel };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<crl::Command<project::Project>>()> make;
    Class expected;
  };
  const std::uint64_t s = 1;
  const std::uint64_t c = 2;
  const std::vector<Case> cases = {
      {"add gain", [&] { return commands::AddEffect(s, {c}, kGain); }, kAudioEffect},
      {"add high pass", [&] { return commands::AddEffect(s, {c}, kHighPass); }, kAudioEffect},
      {"add low pass", [&] { return commands::AddEffect(s, {c}, kLowPass); }, kAudioEffect},
      {"add compressor", [&] { return commands::AddEffect(s, {c}, kCompressor); }, kAudioEffect},
      {"gain parameter",
       [&] { return commands::SetEffectParameter(s, c, 3, u"Gain", 2.0, 0); }, kAudioEffect},
      {"cutoff parameter",
       [&] { return commands::SetEffectParameter(s, c, 3, u"Cutoff", 200.0, 0); }, kAudioEffect},
      {"makeup parameter",
       [&] { return commands::SetEffectParameter(s, c, 3, u"Makeup", 2.0, 0); }, kAudioEffect},
      {"delete effect", [&] { return commands::RemoveEffect(s, c, 3); }, kAudioEffect},
      {"disable effect", [&] { return commands::SetEffectEnabled(s, c, 3, false); }, kAudioEffect},
      {"volume", [&] { return commands::SetParameter(s, c, ParamId::Volume, 0.5, 0); },
       kAudioLevel},
      {"pan", [&] { return commands::SetParameter(s, c, ParamId::Pan, 0.5, 0); }, kAudioLevel},
      {"fade in", [&] { return commands::SetClipFade(s, c, true, 100); }, kAudioLevel},
      {"fade out", [&] { return commands::SetClipFade(s, c, false, 100); }, kAudioLevel},
      {"clip gain", [&] { return commands::SetClipGain(s, {c}, -6.0); }, kAudioLevel},
      {"clip gain nudge", [&] { return commands::AdjustClipGain(s, {c}, 1.0); }, kAudioLevel},
      {"normalize",
       [&] { return commands::NormalizeClipLoudness(s, {commands::ClipGainOffset{c, -3.0}}); },
       kAudioLevel},
      {"channel level", [&] { return commands::SetClipChannelLevel(s, {c}, 1, 0.5); },
       kAudioLevel},
      {"duck under",
       [&] {
         commands::DuckClip duck;
         duck.clipId = c;
         duck.keys = {project::CurveKey{0, -6.0}};
         return commands::DuckUnder(s, {duck});
       },
       kAudioLevel},
      {"opacity", [&] { return commands::SetParameter(s, c, ParamId::Opacity, 0.5, 0); },
       kNeither},
      {"scale", [&] { return commands::SetParameter(s, c, ParamId::Scale, 2.0, 0); }, kNeither},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const auto command = one.make();
    ASSERT_NE(command, nullptr);
    const std::u16string& label = command->Label();
    EXPECT_EQ(IsAudioEffectEditLabel(label), one.expected == kAudioEffect);
    EXPECT_EQ(IsAudioLevelEditLabel(label), one.expected == kAudioLevel);
  }
}

// An audio clip under the selection: applied audio edits reach the counters the playback side
// reads.
TEST(EditorLabelClassesTest, AppliedAudioEditsAdvanceTheirCounters) {
  project::testing::SmallProject document;
  project::Clip audio = project::testing::FrameClip(document.project.NextId(),
                                                    project::ClipKind::Audio, 0, 100,
                                                    document.mediaId);
  ASSERT_TRUE(document.project.MutableSequence(document.sequenceId)
                  ->MutableTrack(document.audioTrackId)
                  ->InsertClip(audio));
  EditorContext context{nullptr};
  context.ReplaceProject(document.project);
  context.SetSelection({audio.id});

  const std::uint64_t effects = context.Counters().audioEffects;
  ASSERT_EQ(context.ExecuteCommand(commands::AddEffect(document.sequenceId, {audio.id}, kHighPass)),
            crl::kCommandApplied);
  EXPECT_EQ(context.Counters().audioEffects, effects + 1);
  EXPECT_TRUE(context.LevelRefreshClipIds().empty());

  ASSERT_EQ(context.ExecuteCommand(commands::SetClipFade(document.sequenceId, audio.id, false,
                                                         project::testing::Frames(10))),
            crl::kCommandApplied);
  EXPECT_EQ(context.LevelRefreshClipIds(), std::vector<std::uint64_t>{audio.id});
  EXPECT_EQ(context.Counters().audioEffects, effects + 1);
}

}  // namespace
}  // namespace rhv::app
