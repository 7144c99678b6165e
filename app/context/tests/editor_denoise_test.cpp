#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_operation_session.h"
#include "project/commands/testing/edit_check.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "project/commands/edits.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::command_detail::EditResult;
using project::command_detail::SequenceEdit;

// Forty seconds of quiet pink noise at 48 kHz, stereo, made once for the binary.
const std::filesystem::path& DenoiseNoiseFile() {
  static const crl::platform::testing::TempFolder folder("rhv-context-denoise");
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = folder.path() / "noise.wav";
    EXPECT_TRUE(media::testing::RunFfmpeg(
        {"-f", "lavfi", "-i", "anoisesrc=color=pink:amplitude=0.05:sample_rate=48000:duration=40",
         "-ac", "2", file.string()}));
    return file;
  }();
  return path;
}

// A context on the timeline document with the noise file as a media item and three clips of it
// on A1: two of one second (frames 0 and 50) and one of thirty seconds (from frame 100).
struct DenoiseFixture {
  EditorContext context{nullptr};
  std::uint64_t sequenceId = 0;
  std::uint64_t audioTrackId = 0;
  std::uint64_t videoClip = 0;
  std::uint64_t noiseId = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint64_t longClip = 0;
  std::vector<std::u16string> statuses;
  EditorContext::Subscription statusWatch;

  DenoiseFixture() {
    project::testing::TimelineProject document;
    sequenceId = document.sequenceId;
    audioTrackId = document.audioTrackId;
    videoClip = document.clipId;
    project::MediaItem noise;
    noise.path = DenoiseNoiseFile().u16string();
    noise.name = u"noise";
    noise.duration = 40 * project::testing::kSecond;
    noise.audioStreams = 1;
    noise.channelCount = 2;
    noiseId = document.project.AddMedia(noise, 0).id;
    first = document.Place(audioTrackId, ClipKind::Audio, 0, 25, noiseId);
    second = document.Place(audioTrackId, ClipKind::Audio, 50, 25, noiseId);
    longClip = document.Place(audioTrackId, ClipKind::Audio, 100, 750, noiseId);
    context.ReplaceProject(document.project);
    statusWatch = context.Subscribe(EditorEvent::StatusChanged,
                                    [this] { statuses.push_back(context.Status()); });
  }

  const project::Clip& Clip(std::uint64_t id) const {
    return *context.Project().FindSequence(sequenceId)->FindClip(id);
  }
  bool HasDenoise(std::uint64_t id) const {
    for (const project::Effect& effect : Clip(id).effects) {
      if (effect.type == project::EffectType{71} && effect.enabled && effect.denoiseProfile) return true;
    }
    return false;
  }
  // Drains once per "frame" until the run has ended.
  void DrainToEnd() {
    EXPECT_TRUE(crl::platform::test_sync::Eventually([this] {
      context.DrainDenoiseResult();
      return !context.IsDenoiseRunning();
    }));
  }
  void ChangeDocument(std::function<void(project::Project&)> change) {
    change(context.MutableProject());
  }
};

TEST(EditorDenoiseTest, StartRefusesWithItsSentence) {
  struct Case {
    const char* name;
    std::function<void(DenoiseFixture&)> prepare;
    std::function<std::vector<std::uint64_t>(const DenoiseFixture&)> clips;
    std::u16string text;
    bool otherSequence = false;
  };
  const std::u16string count = u"Select between 1 and 64 audio clips for De-noise.";
  const std::u16string unlocked = u"De-noise requires audio clips on unlocked tracks.";
  const std::u16string unavailable =
      u"The audio is unavailable. Relink the media and try De-noise again.";
  const auto each = [](std::uint64_t id, std::size_t n) {
    return [id, n](const DenoiseFixture&) { return std::vector<std::uint64_t>(n, id); };
  };
  const auto nothing = [](DenoiseFixture&) {};
  const auto media = [](std::function<void(project::MediaItem&)> change) {
    return [change](DenoiseFixture& f) {
      f.ChangeDocument([&](project::Project& p) {
        change(*p.MutableMedia(f.noiseId));
      });
    };
  };
  const std::vector<Case> cases = {
      {"no clips", nothing, [](const auto&) { return std::vector<std::uint64_t>(); }, count},
      {"65 clips", nothing,
       [](const DenoiseFixture& f) {
         std::vector<std::uint64_t> ids(64, f.first);
         ids.push_back(f.second);
         return ids;
       },
       count},
      {"no such sequence", nothing, [](const DenoiseFixture& f) { return std::vector{f.first}; },
       count, true},
      {"a clip that is gone", nothing, each(987654, 1), unlocked},
      {"a video clip", nothing, [](const DenoiseFixture& f) { return std::vector{f.first, f.videoClip}; },
       unlocked},
      {"a locked track",
       [](DenoiseFixture& f) {
         f.ChangeDocument([&](project::Project& p) {
           p.MutableSequence(f.sequenceId)->MutableTrack(f.audioTrackId)->Detach().locked = true;
         });
       },
       [](const DenoiseFixture& f) { return std::vector{f.first}; }, unlocked},
      {"offline media", media([](project::MediaItem& m) { m.offline = true; }),
       [](const DenoiseFixture& f) { return std::vector{f.first}; }, unavailable},
      {"media without sound", media([](project::MediaItem& m) { m.audioStreams = 0; }),
       [](const DenoiseFixture& f) { return std::vector{f.first}; }, unavailable},
      {"an empty source range",
       [](DenoiseFixture& f) {
         f.ChangeDocument([&](project::Project& p) {
           project::Clip* clip = p.MutableSequence(f.sequenceId)->MutableClip(f.second);
           clip->sourceOut = clip->sourceIn;
         });
       },
       [](const DenoiseFixture& f) { return std::vector{f.first, f.second}; }, unavailable},
      {"a run that goes on",
       [](DenoiseFixture& f) { ASSERT_TRUE(f.context.StartDenoise(f.sequenceId, {f.longClip})); },
       [](const DenoiseFixture& f) { return std::vector{f.first}; },
       u"De-noise is already running. Wait or cancel it first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DenoiseFixture f;
    c.prepare(f);
    const bool running = f.context.IsDenoiseRunning();
    const std::uint64_t history = f.context.History().Count();
    EXPECT_FALSE(f.context.StartDenoise(c.otherSequence ? 987654 : f.sequenceId, c.clips(f)));
    EXPECT_EQ(f.context.Status(), c.text);
    EXPECT_EQ(f.context.IsDenoiseRunning(), running);
    EXPECT_EQ(f.context.History().Count(), history);
  }
}

TEST(EditorDenoiseTest, AFinishedRunGivesEachClipItsProfileInOneEdit) {
  DenoiseFixture f;
  // 64 ids are accepted; the same clip listed again is analysed once.
  std::vector<std::uint64_t> ids(63, f.second);
  ids.insert(ids.begin(), f.first);
  ASSERT_TRUE(f.context.StartDenoise(f.sequenceId, ids));
  EXPECT_EQ(f.context.DenoiseRun().clipIds, (std::vector<std::uint64_t>{f.first, f.second}));
  EXPECT_EQ(f.context.Status(), u"Analyzing audio for De-noise...");
  EXPECT_FALSE(f.context.StatusLine().timed);
  // The run that was started is the one the progress and effect queries read.
  EXPECT_TRUE(f.context.DenoiseProgressForClip(f.second).has_value());
  EXPECT_FALSE(f.context.DenoiseProgressForClip(f.longClip).has_value());
  EXPECT_FALSE(f.context.ClipsHaveDenoise({f.first, f.second}));
  f.DrainToEnd();
  EXPECT_FALSE(f.context.DenoiseProgressForClip(f.first).has_value());
  EXPECT_TRUE(f.context.ClipsHaveDenoise({f.first, f.second}));
  EXPECT_FALSE(f.context.ClipsHaveDenoise({f.first, f.longClip}));

  EXPECT_EQ(f.context.Status(), u"De-noise applied. Adjust Denoise in the Inspector.");
  EXPECT_TRUE(f.context.DenoiseRun().applied);
  EXPECT_EQ(f.context.History().Count(), 1U);
  EXPECT_TRUE(f.HasDenoise(f.first));
  EXPECT_TRUE(f.HasDenoise(f.second));
  EXPECT_FALSE(f.HasDenoise(f.longClip));
  EXPECT_NE(f.Clip(f.first).effects.back().denoiseProfile, f.Clip(f.second).effects.back().denoiseProfile);
  EXPECT_TRUE(f.context.Undo());
  EXPECT_FALSE(f.HasDenoise(f.first));
  EXPECT_FALSE(f.HasDenoise(f.second));
}

// However the run ends early, the drain reports it and the clips stay as they were.
TEST(EditorDenoiseTest, ARunThatEndsEarlyWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(DenoiseFixture&)> during;
    std::u16string text;
    std::uint64_t history;
  };
  const std::u16string changed =
      u"The project changed during De-noise. Nothing was applied. Run De-noise again.";
  const std::vector<Case> cases = {
      {"canceled",
       [](DenoiseFixture& f) {
         f.context.CancelDenoise();
         EXPECT_EQ(f.context.Status(), u"Canceling De-noise...");
       },
       u"De-noise canceled. The clips are unchanged.", 0},
      {"an edit of another clip",
       [](DenoiseFixture& f) {
         ASSERT_EQ(f.context.ExecuteCommand(std::make_unique<SequenceEdit>(
                       u"Move", f.sequenceId,
                       [&f](project::Project&, project::Sequence& s) {
                         s.MutableClip(f.videoClip)->timelineStart += project::testing::Frames(1);
                         return EditResult::Applied;
                       },
                       true)),
                   crl::kCommandApplied);
       },
       changed, 1},
      {"another project",
       [](DenoiseFixture& f) { f.context.ReplaceProject(project::Project(f.context.Project())); },
       changed, 0},
      {"the track locked behind the history's back",
       [](DenoiseFixture& f) {
         f.ChangeDocument([&](project::Project& p) {
           p.MutableSequence(f.sequenceId)->MutableTrack(f.audioTrackId)->Detach().locked = true;
         });
       },
       u"De-noise could not be applied. Unlock the audio tracks and try again.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DenoiseFixture f;
    const bool quick = std::string(c.name).find("locked") != std::string::npos;
    ASSERT_TRUE(f.context.StartDenoise(f.sequenceId, {quick ? f.first : f.longClip}));
    c.during(f);
    f.DrainToEnd();
    EXPECT_EQ(f.context.Status(), c.text);
    EXPECT_EQ(f.context.DenoiseRun().statusText, c.text);
    EXPECT_FALSE(f.context.DenoiseRun().applied);
    EXPECT_EQ(f.context.History().Count(), c.history);
    EXPECT_FALSE(f.HasDenoise(f.first));
    EXPECT_FALSE(f.HasDenoise(f.longClip));
    // A new run may start at once, unless its track is locked.
    EXPECT_EQ(f.context.StartDenoise(f.sequenceId, {f.second}), !quick);
  }
}

// The toggle measures clips without an enabled Denoise effect, and again once bypassed.
TEST(EditorDenoiseTest, ToggleBypassesOrMeasures) {
  DenoiseFixture f;
  ASSERT_TRUE(f.context.ToggleDenoise({f.first})) << "no Denoise yet: measured";
  EXPECT_EQ(f.context.Status(), u"Analyzing audio for De-noise...");
  EXPECT_FALSE(f.context.ToggleDenoise({f.first}));
  EXPECT_EQ(f.context.Status(), u"De-noise is already running. Wait or cancel it in the status bar.");
  f.DrainToEnd();
  ASSERT_TRUE(f.HasDenoise(f.first));
  const auto profile = f.Clip(f.first).effects.back().denoiseProfile;

  ASSERT_TRUE(f.context.ToggleDenoise({f.first})) << "enabled: bypassed";
  EXPECT_EQ(f.context.Status(), u"De-noise bypassed. The effect settings are preserved.");
  EXPECT_FALSE(f.HasDenoise(f.first));
  EXPECT_EQ(f.Clip(f.first).effects.back().denoiseProfile, profile);
  EXPECT_EQ(f.context.History().Count(), 2U);
  EXPECT_FALSE(f.context.IsDenoiseRunning());

  ASSERT_TRUE(f.context.ToggleDenoise({f.first})) << "bypassed: measured again";
  EXPECT_TRUE(f.context.IsDenoiseRunning());
  f.context.CancelDenoise();
  f.DrainToEnd();
}

using DenoiseSession = testing::ContextSession<DenoiseFixture>;

// The clip carries a Denoise effect, switched on or off.
void GiveDenoise(DenoiseSession& f, std::uint64_t clipId) {
  project::Project& project = f.context.MutableProject();
  project::Effect effect;
  effect.id = project.NextId();
  effect.type = project::EffectType{71};
  project.MutableSequence(f.sequenceId)->MutableClip(clipId)->effects.push_back(effect);
  project.SetModified(false);
}

std::function<std::int32_t()> DenoiseToggle(DenoiseSession& f, std::vector<std::uint64_t> ids) {
  return [&f, ids = std::move(ids)] {
    return f.context.ToggleDenoise(ids) ? crl::kCommandApplied : crl::kCommandRefused;
  };
}

const project::testing::EditCase<DenoiseSession> kDenoiseToggles[] = {
    {"bypasses the enabled effects",
     [](auto& f) {
       GiveDenoise(f, f.first);
       GiveDenoise(f, f.second);
       return f.Run(DenoiseToggle(f, {f.first, f.second}));
     },
     project::testing::Applies{[](const auto& f) {
                                 return std::vector<bool>{f.Clip(f.first).effects.back().enabled,
                                                          f.Clip(f.second).effects.back().enabled};
                               },
                               std::vector<bool>{false, false}},
     [](const auto& f) {
       EXPECT_EQ(f.context.Status(), u"De-noise bypassed. The effect settings are preserved.");
       EXPECT_FALSE(f.context.IsDenoiseRunning());
     }},
    {"a locked track",
     [](auto& f) {
       GiveDenoise(f, f.first);
       f.context.MutableProject().MutableSequence(f.sequenceId)->MutableTrack(f.audioTrackId)
           ->Detach().locked = true;
       return f.Run(DenoiseToggle(f, {f.first}));
     },
     project::testing::Refuses{
         u"De-noise could not be changed. Unlock the audio tracks and try again."}},
    {"no audio clip", [](auto& f) { return f.Run(DenoiseToggle(f, {987654})); },
     project::testing::Refuses{u"Select a clip with audio first"}},
};

TEST(EditorDenoiseTest, ToggleEdits) {
  project::testing::CheckEdits(kDenoiseToggles);
}

}  // namespace
}  // namespace rhv::app
