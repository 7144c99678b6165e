#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_transcription_fixture.h"
#include "catalog/music_visualization/visualization_params.h"
#include "project/captions/caption_effect_params.h"

namespace rhv::app {
namespace {

using project::testing::Frames;
using testing::TranscriptionFixture;

project::Effect CaptionsReading(std::uint64_t id, std::uint64_t trackId) {
  project::Effect effect;
  effect.id = id;
  effect.type = project::kCaptionsEffectType;
  project::EffectParam source;
  source.name = u"Source Track";
  source.kind = project::EffectParamKind::Reference;
  source.reference = trackId;
  effect.params.push_back(source);
  return effect;
}

// The video clip of the fixture as a caption host over the audio clips.
struct CaptionFixture : TranscriptionFixture {
  std::uint64_t host = 0;
  CaptionFixture() {
    host = document.clipId;
    // The host spans every audio clip, so built caption targets pair it with each of them.
    project::Project copy = context.Project();
    project::Clip* clip = copy.MutableSequence(document.sequenceId)->MutableClip(host);
    clip->timelineDuration = Frames(150);
    clip->sourceOut = clip->sourceIn + Frames(150);
    copy.SetModified(false);
    context.ReplaceProject(copy);
  }
  project::Clip& Mutable(std::uint64_t id) {
    return *context.MutableProject().MutableSequence(document.sequenceId)->MutableClip(id);
  }
  std::vector<project::commands::TranscriptionCaptionTarget> Targets() const {
    return {{clips[0], host, nullptr}};
  }
  // A run of every clip that ends with the first canceled: what came back waits as prepared.
  void PrepareWith(std::vector<project::commands::TranscriptionCaptionTarget> targets,
                   EditorContext::TranscriptionCallback callback = {},
                   std::shared_ptr<TranscriptionDraftOwner> owner = {}) {
    ASSERT_EQ(context.StartTranscription(clips, u"", false, std::move(targets), std::move(callback),
                                         std::move(owner))
                  .code,
              0);
    context.CancelTranscription();
    Finish({Result(clips[0]), Result(clips[1]), Result(clips[2], true)});
    ASSERT_TRUE(context.Prepared().has_value());
  }
  std::size_t HostCaptions() const {
    const project::Clip* clip = Seq().FindClip(host);
    return static_cast<std::size_t>(std::count_if(
        clip->effects.begin(), clip->effects.end(),
        [](const project::Effect& e) { return e.type == project::kCaptionsEffectType; }));
  }
};

TEST(EditorCaptionTargetTest, SelectingACaptionsEffectRecordsWhereCueTimingWorks) {
  CaptionFixture f;
  f.Mutable(f.host).effects = {CaptionsReading(501, 77)};
  project::Effect other;
  other.id = 502;
  f.Mutable(f.host).effects.push_back(other);
  f.context.SetPlayhead(Frames(20));
  int selections = 0;
  const EditorContext::Subscription heard =
      f.context.Subscribe(EditorEvent::SelectionChanged, [&] { ++selections; });

  struct Case {
    const char* name;
    std::uint64_t clip;
    std::uint64_t effect;
  };
  for (const Case& c : {Case{"no such clip", 999, 501}, Case{"no such effect", f.host, 999},
                        Case{"not a Captions effect", f.host, 502}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(f.context.SelectCaptionEffect(c.clip, c.effect));
  }
  EXPECT_FALSE(f.context.CaptionTarget().has_value());
  EXPECT_EQ(f.context.CaptionTargetRevision(), 0u);
  EXPECT_EQ(selections, 0);

  ASSERT_TRUE(f.context.SelectCaptionEffect(f.host, 501));
  const CaptionEditTarget& target = *f.context.CaptionTarget();
  EXPECT_EQ(target.clipId, f.host);
  EXPECT_EQ(target.effectId, 501u);
  EXPECT_EQ(target.sequenceId, f.document.sequenceId);
  EXPECT_EQ(target.sourceTrackId, 77u);
  EXPECT_EQ(target.generation, f.context.ProjectGeneration());
  EXPECT_EQ(target.offset, Frames(20));
  EXPECT_EQ(f.context.CaptionTargetRevision(), 1u);
  EXPECT_EQ(selections, 1);

  f.context.ClearCaptionTarget();
  f.context.ClearCaptionTarget();
  EXPECT_FALSE(f.context.CaptionTarget().has_value());
  EXPECT_EQ(f.context.CaptionTargetRevision(), 2u) << "only a real clear counts";
}

// A host full of generated effects takes the run only when it already shows that transcript.
TEST(EditorCaptionTargetTest, AFullHostPassesOnlyWhenItReadsTheSourceTranscript) {
  CaptionFixture f;
  ASSERT_EQ(f.context.StartTranscription({f.clips[0]}, u"", false).code, 0);
  f.Finish({f.Result(f.clips[0])});
  ASSERT_EQ(f.context.LastTranscription().transcriptClipIds.size(), 1u) << std::string(f.context.Status().begin(), f.context.Status().end());
  const std::uint64_t transcriptTrack =
      (*f.Seq().FindTrackOfClip(f.context.LastTranscription().transcriptClipIds[0]))->id;

  project::Effect visualization;
  visualization.type = project::kMusicVisualizationEffectType;
  struct Case {
    const char* name;
    std::vector<project::Effect> effects;
    std::int32_t code;
  };
  const Case cases[] = {
      {"three generated effects leave room", {CaptionsReading(1, 5), CaptionsReading(2, 6), visualization}, 0},
      {"four that read other tracks",
       {CaptionsReading(1, 5), CaptionsReading(2, 6), CaptionsReading(3, 7), visualization}, 3},
      {"four, one reading the source's transcript",
       {CaptionsReading(1, 5), CaptionsReading(2, transcriptTrack), CaptionsReading(3, 7), visualization},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Mutable(f.host).effects = c.effects;
    const TranscriptionStart start =
        f.context.StartTranscription({f.clips[0]}, u"", false, f.Targets());
    EXPECT_EQ(start.code, c.code);
    if (c.code != 0) {
      EXPECT_EQ(start.message, u"The target clip has no room for another generated effect.");
    }
    f.context.CancelTranscription();
    f.Finish({});
  }
}

TEST(EditorCaptionTargetTest, ABindingHoldsWhileItsClipsAndFilesStayTheSame) {
  CaptionFixture f;
  f.PrepareWith(f.Targets());
  struct Case {
    const char* name;
    std::function<void(CaptionFixture&)> change;
    bool shallow;
    bool deep;
  };
  const auto media = [](CaptionFixture& t) -> project::MediaItem& {
    return *t.context.MutableProject().MutableMedia(t.soundId);
  };
  const Case cases[] = {
      {"nothing changed", [](auto&) {}, true, true},
      {"the same speed written as another fraction",
       [](auto& t) { t.Mutable(t.clips[0]).speed.rate = {2, 2}; }, true, true},
      {"a source trimmed", [](auto& t) { t.Mutable(t.clips[1]).sourceIn += Frames(1); }, true, false},
      {"another audio stream", [](auto& t) { t.Mutable(t.clips[0]).streamIndex = 1; }, true, false},
      {"reversed", [](auto& t) { t.Mutable(t.clips[0]).speed.reverse = true; }, true, false},
      {"the media relinked", [&](auto& t) { media(t).path = u"/footage/other.wav"; }, true, false},
      {"an optimized copy became ready",
       [&](auto& t) {
         media(t).optimizedPath = u"/cache/voice.wav";
         media(t).optimizedState = project::OptimizedMediaState::Ready;
       },
       true, false},
      {"the file rewritten", [&](auto& t) { media(t).sourceWriteStamp = 42; }, true, false},
      {"the host's effect changed",
       [](auto& t) { t.Mutable(t.host).effects.push_back(CaptionsReading(9, 9)); }, true, false},
      {"the host's track locked",
       [](auto& t) {
         t.context.MutableProject().MutableSequence(t.document.sequenceId)
             ->MutableTrack(t.document.videoTrackId)->Detach().locked = true;
       },
       true, false},
      {"the audio clip gone",
       [](auto& t) {
         t.context.MutableProject().MutableSequence(t.document.sequenceId)
             ->MutableTrack(t.document.audioTrackId)->RemoveClip(t.clips[2]);
       },
       true, false},
      {"another project", [](auto& t) { t.context.ReplaceProject(t.document.project); }, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptionFixture t;
    t.PrepareWith(t.Targets());
    const auto binding = t.context.BindTranscriptionTargets(t.clips);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->sources.size(), 3u);
    ASSERT_EQ(binding->targets.size(), 1u) << "the prepared run's host";
    c.change(t);
    EXPECT_EQ(t.context.ValidateTranscriptionTarget(binding, false), c.shallow);
    EXPECT_EQ(t.context.ValidateTranscriptionTarget(binding, true), c.deep);
  }

  EXPECT_EQ(f.context.BindTranscriptionTargets({}), nullptr);
  EXPECT_EQ(f.context.BindTranscriptionTargets({f.clips[0], f.host}), nullptr)
      << "a video clip among audio clips binds nothing";
  EXPECT_FALSE(f.context.ValidateTranscriptionTarget(nullptr, false));
}

TEST(EditorCaptionTargetTest, RetriesAreCheckedWhenTaken) {
  CaptionFixture f;
  std::vector<std::uint64_t> ids;
  bool several = false;
  EXPECT_FALSE(f.context.RetryTranscription()) << "no run yet";
  EXPECT_FALSE(f.context.TakeTranscriptionRetry(ids, several));

  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  EXPECT_FALSE(f.context.RetryTranscription()) << "a run goes on";
  f.Finish({f.Result(f.clips[0]), f.Result(f.clips[1]), f.Result(f.clips[2])});

  ASSERT_TRUE(f.context.RetryTranscription());
  ASSERT_TRUE(f.context.TakeTranscriptionRetry(ids, several));
  EXPECT_EQ(ids, f.clips);
  EXPECT_TRUE(several);
  EXPECT_FALSE(f.context.TakeTranscriptionRetry(ids, several)) << "taken once";

  ASSERT_TRUE(f.context.RetryTranscription());
  f.Mutable(f.clips[1]).sourceOut -= Frames(2);
  ids.clear();
  EXPECT_FALSE(f.context.TakeTranscriptionRetry(ids, several));
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(f.context.Status(), u"The project, sequence, or source audio changed. Select the "
                                u"clips and generate captions again.");

  // From a clip menu: no checks until taken; one clip.
  f.context.RetryTranscriptionForClips({f.clips[0]}, false);
  ASSERT_TRUE(f.context.TakeTranscriptionRetry(ids, several));
  EXPECT_EQ(ids, std::vector<std::uint64_t>{f.clips[0]});
  EXPECT_FALSE(several);
  f.context.RetryTranscriptionForClips({}, false);
  EXPECT_FALSE(f.context.TakeTranscriptionRetry(ids, several)) << "an empty list binds nothing";

  // A caption draft waiting for the prepared result retries from its own dialog.
  CaptionFixture d;
  d.PrepareWith({}, [](const auto&) { return std::u16string(); });
  EXPECT_FALSE(d.context.RetryTranscription());
  EXPECT_EQ(d.context.Status(), u"Retry transcription from the open Captions dialog.");
}

TEST(EditorCaptionTargetTest, ClosingADraftStopsItsRunAndDropsItsResult) {
  auto owner = std::make_shared<TranscriptionDraftOwner>();
  int handed = 0;
  const EditorContext::TranscriptionCallback receive = [&](const auto&) {
    ++handed;
    return std::u16string();
  };
  {
    SCOPED_TRACE("the running draft");
    CaptionFixture f;
    ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false, {}, receive, owner).code, 0);
    f.context.CloseTranscriptionDraft(owner, true);
    EXPECT_FALSE(owner->open);
    EXPECT_EQ(f.script->cancels, 1);
    f.Finish({f.Result(f.clips[0]), f.Result(f.clips[1]), f.Result(f.clips[2])});
    EXPECT_EQ(handed, 0);
    EXPECT_FALSE(f.context.Prepared().has_value());
    EXPECT_EQ(f.context.History().Count(), 0u);
  }
  {
    SCOPED_TRACE("the prepared draft");
    owner->open = true;
    CaptionFixture f;
    f.PrepareWith({}, receive, owner);
    f.context.CloseTranscriptionDraft(std::make_shared<TranscriptionDraftOwner>(), true);
    EXPECT_TRUE(f.context.Prepared().has_value()) << "another draft's close leaves it";
    f.context.CloseTranscriptionDraft(owner, false);
    EXPECT_TRUE(owner->open);
    EXPECT_FALSE(f.context.Prepared().has_value());
    EXPECT_EQ(f.script->cancels, 1) << "only the run's own cancel";
  }
}

TEST(EditorCaptionTargetTest, ApplyingThePreparedResultWithAndWithoutCaptions) {
  {
    SCOPED_TRACE("the prepared targets, still intact");
    CaptionFixture f;
    f.PrepareWith(f.Targets());
    ASSERT_TRUE(f.context.ApplyTranscriptionResult(true, {}));
    EXPECT_EQ(f.context.Status(), u"Transcript and Captions applied.");
    EXPECT_EQ(f.HostCaptions(), 1u);
    EXPECT_EQ(f.TranscriptClips(), 2u);
    EXPECT_EQ(f.context.LastTranscription().transcriptClipIds.size(), 2u);
    EXPECT_EQ(f.context.History().Count(), 1u);
    EXPECT_FALSE(f.context.Prepared().has_value());
  }
  {
    SCOPED_TRACE("a prepared target changed");
    CaptionFixture f;
    f.PrepareWith(f.Targets());
    f.Mutable(f.host).timelineStart += Frames(1);
    EXPECT_FALSE(f.context.ApplyTranscriptionResult(true, {}));
    EXPECT_EQ(f.context.Status(),
              u"Select the video clips to receive Captions, then apply the prepared result.");
    EXPECT_TRUE(f.context.Prepared().has_value()) << "kept for another try";
    ASSERT_TRUE(f.context.ApplyTranscriptionResult(true, {f.host})) << "new hosts given";
    EXPECT_EQ(f.HostCaptions(), 1u);
  }
  {
    SCOPED_TRACE("no targets anywhere");
    CaptionFixture f;
    f.PrepareWith({});
    EXPECT_FALSE(f.context.ApplyTranscriptionResult(true, {}));
    EXPECT_EQ(f.context.Status(), u"Choose video clips for Captions.");
    ASSERT_TRUE(f.context.ApplyTranscriptionResult(false, {}));
    EXPECT_EQ(f.context.Status(), u"Transcript kept without caption effects.");
    EXPECT_EQ(f.HostCaptions(), 0u);
  }
  {
    SCOPED_TRACE("a run with failures keeps its captions back");
    CaptionFixture f;
    ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false, f.Targets()).code, 0);
    media::TranscriptionResult failed = f.Result(f.clips[2]);
    failed.error = "engine stopped";
    f.Finish({f.Result(f.clips[0]), f.Result(f.clips[1]), failed});
    ASSERT_TRUE(f.context.Prepared().has_value());
    EXPECT_FALSE(f.context.ApplyTranscriptionResult(true, {}));
    EXPECT_EQ(f.context.Status(), u"Some audio could not be recognized. Retry transcription or "
                                  u"keep the successful transcripts only.");
    ASSERT_TRUE(f.context.ApplyTranscriptionResult(false, {}));
    EXPECT_EQ(f.HostCaptions(), 0u);
    EXPECT_EQ(f.context.LastTranscription().failed, 1) << "the failure stays on record";
  }
  {
    SCOPED_TRACE("a caption draft takes the words");
    CaptionFixture f;
    std::size_t received = 0;
    f.PrepareWith({}, [&](const auto& results) {
      received = results.size();
      return std::u16string();
    });
    EXPECT_FALSE(f.context.ApplyTranscriptionResult(true, {f.host}));
    EXPECT_EQ(f.context.Status(), u"Review the transcript in Captions, then apply the caption draft.");
    ASSERT_TRUE(f.context.ApplyTranscriptionResult(false, {}));
    EXPECT_EQ(received, 2u);
    EXPECT_EQ(f.context.LastTranscription().handedToDraft, 2);
    EXPECT_EQ(f.context.History().Count(), 0u) << "the project is left to the draft";
  }
}

TEST(EditorCaptionTargetTest, TheCueUnderTheChosenEffect) {
  CaptionFixture f;
  ASSERT_EQ(f.context.StartTranscription({f.clips[0]}, u"", false).code, 0);
  f.Finish({f.Result(f.clips[0])});
  ASSERT_EQ(f.context.LastTranscription().transcriptClipIds.size(), 1u);
  const std::uint64_t transcript = f.context.LastTranscription().transcriptClipIds[0];
  const std::uint64_t track = (*f.Seq().FindTrackOfClip(transcript))->id;
  f.Mutable(f.host).effects = {CaptionsReading(501, track)};
  f.Mutable(f.host).name = u"Host";
  f.context.SetPlayhead(Frames(5));
  EXPECT_FALSE(f.context.ResolveTranscriptCue(transcript).has_value()) << "no effect chosen";
  ASSERT_TRUE(f.context.SelectCaptionEffect(f.host, 501));

  const std::optional<TranscriptCueMatch> match = f.context.ResolveTranscriptCue(transcript);
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->cue.text, u"hello");
  EXPECT_EQ(match->label, u"Host (00:00:00:05)");
  EXPECT_FALSE(f.context.ResolveTranscriptCue(f.clips[0]).has_value()) << "not on the source track";

  f.context.SetPlayhead(Frames(40));
  ASSERT_TRUE(f.context.SelectCaptionEffect(f.host, 501));
  EXPECT_FALSE(f.context.ResolveTranscriptCue(transcript).has_value()) << "no words there";
  f.context.SetPlayhead(Frames(5));
  ASSERT_TRUE(f.context.SelectCaptionEffect(f.host, 501));
  const project::Project same = f.context.Project();
  f.context.ReplaceProject(same);
  EXPECT_FALSE(f.context.ResolveTranscriptCue(transcript).has_value()) << "another project";
}

TEST(EditorCaptionTargetTest, RecognitionThatCannotRunSaysWhy) {
  CaptionFixture f;
  EXPECT_TRUE(f.context.IsSpeechRecognitionAvailable());
  EXPECT_EQ(f.context.SpeechRecognitionUnavailableReason(), u"");
  f.script->ready = false;
  EXPECT_FALSE(f.context.IsSpeechRecognitionAvailable());
  EXPECT_EQ(f.context.SpeechRecognitionUnavailableReason(), u"The speech engine is not installed.");
  const TranscriptionStart start = f.context.StartTranscription(f.clips, u"", false);
  EXPECT_EQ(start.code, 4);
  EXPECT_EQ(start.message, u"The speech engine is not installed.");
}

}  // namespace
}  // namespace rhv::app
