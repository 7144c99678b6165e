#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_operation_session.h"
#include "audio/engine/audio_playback_engine.h"
#include "media/video/video_frame.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Applies;
using project::testing::Frames;
using project::testing::Refuses;
using testing::Operation;

// The timeline project opened with a picture file "a" (a.mov), "interview" (picture and sound),
// "voice" (sound only), an offline picture file, and a sequence "Other" whose stored selection
// names its one clip and a clip that is gone.
struct SequenceOpenFixture : testing::OperationSession {
  std::uint64_t sequenceId = 0;
  std::uint64_t other = 0;
  std::uint64_t otherClip = 0;
  std::uint64_t picture = 0;
  std::uint64_t interview = 0;
  std::uint64_t voice = 0;
  std::uint64_t offline = 0;
  std::shared_ptr<std::size_t> recognised = std::make_shared<std::size_t>(0);

  SequenceOpenFixture() {
    project::testing::TimelineProject d;
    project::Project& p = d.project;
    sequenceId = d.sequenceId;
    picture = d.mediaId;
    interview = d.avMediaId;
    p.MutableMedia(picture)->name = u"a";
    voice = Add(p, u"voice", 0, 1, false);
    offline = Add(p, u"lost", 1, 0, true);
    other = project::testing::AddPlainSequence(p, u"Other");
    otherClip = project::testing::AppendClip(p, other, project::testing::VideoTrackOf(p, other),
                                             project::ClipKind::Video, picture);
    p.MutableSequence(other)->Detach().selection = {otherClip, 987654};
    p.SetActiveSequenceId(sequenceId);
    Open(p);
  }
  static std::uint64_t Add(project::Project& p, std::u16string name, int video, int audio,
                           bool isOffline) {
    project::MediaItem item;
    item.path = u"/footage/" + name + u".wav";
    item.name = std::move(name);
    item.duration = Frames(100);
    item.videoStreams = video;
    item.audioStreams = audio;
    item.offline = isOffline;
    return p.AddMedia(item, 0).id;
  }
  void Recognition(bool ready) {
    context.SetTranscriptionService(
        std::make_unique<testing::ScriptedRecognition>(ready, recognised));
  }
  std::size_t SequenceCount() const { return context.Project().sequences().size(); }
};

static_assert(project::testing::EditSession<SequenceOpenFixture>);

std::size_t SequenceOpenCount(const SequenceOpenFixture& f) {
  return f.SequenceCount();
}

// The new sequence is the one shown, and the status names it.
auto OpenedWith(std::u16string status, std::size_t recognised) {
  return [=](const SequenceOpenFixture& f) {
    const project::Sequence& newest = f.context.Project().sequences().back();
    EXPECT_EQ(f.context.Project()->activeSequenceId, newest->id);
    EXPECT_EQ(f.Sentence(), status);
    EXPECT_EQ(*f.recognised, recognised);
  };
}

const project::testing::EditCase<SequenceOpenFixture> kSequenceOpens[] = {
    {"a sequence after a picture file, opened",
     [](auto& f) {
       return Operation(
           [&f](EditorContext& c) { return c.NewSequenceFromMedia(f.picture, 0) != 0; });
     },
     Applies{SequenceOpenCount, std::size_t{3}}, OpenedWith(u"a created from a", 0)},
    {"an offline file",
     [](auto& f) {
       return Operation(
           [&f](EditorContext& c) { return c.NewSequenceFromMedia(f.offline, 0) != 0; });
     },
     Refuses{u"New Sequence from a clip needs a picture file"}},
    {"a sound file",
     [](auto& f) {
       return Operation([&f](EditorContext& c) { return c.NewSequenceFromMedia(f.voice, 0) != 0; });
     },
     Refuses{u"New Sequence from a clip needs a picture file"}},
    {"a Transcript-Cut sequence is transcribed at once when recognition is ready",
     [](auto& f) {
       f.Recognition(true);
       return Operation(
           [&f](EditorContext& c) { return c.NewTranscriptCutSequence(f.interview, 0) != 0; });
     },
     Applies{SequenceOpenCount, std::size_t{3}}, OpenedWith(u"", 1)},
    {"a Transcript-Cut sequence waits for recognition that needs setup",
     [](auto& f) {
       f.Recognition(false);
       return Operation(
           [&f](EditorContext& c) { return c.NewTranscriptCutSequence(f.interview, 0) != 0; });
     },
     Applies{SequenceOpenCount, std::size_t{3}}, OpenedWith(u"", 0)},
    {"Transcript-Cut of a file without sound",
     [](auto& f) {
       return Operation(
           [&f](EditorContext& c) { return c.NewTranscriptCutSequence(f.picture, 0) != 0; });
     },
     Refuses{u"Transcript-Cut needs one video file that has sound"}},
};

TEST(EditorSequenceOpenTest, NewSequencesFromMedia) {
  project::testing::CheckEdits(kSequenceOpens);
}

TEST(EditorSequenceOpenTest, SwitchingLeavesTheOldSequencesViewBehind) {
  SequenceOpenFixture f;
  std::vector<std::string> events;
  std::vector<EditorContext::Subscription> subscriptions;
  for (auto [event, name] : {std::pair{EditorEvent::ProjectChanged, "document"},
                             std::pair{EditorEvent::SelectionChanged, "selection"},
                             std::pair{EditorEvent::ProgramViewerChanged, "program"},
                             std::pair{EditorEvent::MonitorHoverChanged, "hover"}}) {
    subscriptions.push_back(f.context.Subscribe(
        event, [&events, name = std::string(name)] { events.push_back(name); }));
  }
  f.context.SetActiveSequence(f.sequenceId);
  f.context.SetActiveSequence(987654);
  EXPECT_TRUE(events.empty()) << "already shown, or no such sequence";

  // A clip of this sequence sounds with live values, and more wait for a slot.
  engine::AudioPlaybackEngine engine;
  f.context.AttachAudioEngine(&engine);
  ASSERT_TRUE(
      f.context.PreviewAudioValues(f.otherClip, project::Curve(-6.0), project::Curve(0.0), 0, 0));
  f.context.PendingPreview().pending = true;
  f.context.SetTimelineScroll(Frames(300));
  f.context.SetProgramPicture(f.sequenceId, 0, std::make_shared<const media::VideoFrame>(), {});
  f.context.StartClipIsolation(5);
  f.context.SetMonitorHover(5, true, 1);
  f.context.TrimMonitor().active = true;
  events.clear();

  f.context.SetActiveSequence(f.other);
  EXPECT_EQ(f.context.Project()->activeSequenceId, f.other);
  EXPECT_EQ(f.context.SelectedClipIds(), std::vector<std::uint64_t>{f.otherClip});
  EXPECT_EQ(f.context.TimelineView().scroll, 0);
  EXPECT_FALSE(f.context.ProgramPicture().picture);
  EXPECT_FALSE(f.context.ProgramPicture().isolationActive);
  EXPECT_EQ(f.context.MonitorHoverState().clipId, 0u);
  EXPECT_FALSE(f.context.TrimMonitor().active);
  EXPECT_EQ(events, (std::vector<std::string>{"selection", "hover", "document", "program"}));
  EXPECT_EQ(f.context.History().Count(), 0u) << "switching is no edit";
  std::array<std::uint64_t, engine::LiveClipOverrideTable::kSlots> live{};
  EXPECT_EQ(engine.LiveClipOverrideIds(&live), 0u);
  EXPECT_FALSE(f.context.PendingPreview().pending);
  f.context.AttachAudioEngine(nullptr);

  std::vector<std::uint64_t> opened;
  f.context.SetOpenSequenceService([&opened](std::uint64_t id) { opened.push_back(id); });
  f.context.OpenSequence(f.sequenceId);
  EXPECT_EQ(opened, std::vector<std::uint64_t>{f.sequenceId});
  EXPECT_EQ(f.context.Project()->activeSequenceId, f.other) << "the host opens it";
}

}  // namespace
}  // namespace rhv::app
