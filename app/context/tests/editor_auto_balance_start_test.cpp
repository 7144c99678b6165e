#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_test_helpers.h"
#include "project/clips/testing/clip_builders.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::testing::Frames;

// Records what each request asked for; holds the analysis while `hold` is set, so a run can be
// seen as still going.
struct BalanceStartRecorder {
  std::mutex mutex;
  std::vector<AutoBalanceRequest> seen;
  std::atomic<bool> hold{false};

  AutoBalanceQueue::Analysis Analysis() {
    return [this](const AutoBalanceRequest& request, const std::atomic<bool>& cancel) {
      {
        std::lock_guard lock(mutex);
        seen.push_back(request);
      }
      while (hold.load() && !cancel.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      media::AutoBalanceAnalysis outcome;
      outcome.canceled = cancel.load();
      return outcome;
    };
  }
  std::vector<AutoBalanceRequest> Seen() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

// Sequence 01: a named video clip "Beach" at frames 0-100 and an audio clip on A1; a video clip
// of an offline file at 200-300; a second sequence "Other" with a video clip at 40-80.
struct BalanceStartFixture {
  project::testing::SmallProject document;
  BalanceStartRecorder recorder;
  EditorContext context{nullptr};
  std::uint64_t audioClip = 0;
  std::uint64_t offlineClip = 0;
  std::uint64_t otherSequence = 0;
  std::uint64_t otherClip = 0;

  BalanceStartFixture() {
    project::Project& p = document.project;
    p.MutableSequence(document.sequenceId)->MutableClip(document.clipId)->name = u"Beach";
    audioClip = AddSoundToSmallProject(document);
    project::MediaItem gone;
    gone.path = u"/footage/gone.mov";
    gone.name = u"gone";
    gone.duration = Frames(1000);
    gone.videoStreams = 1;
    gone.offline = true;
    const std::uint64_t goneId = p.AddMedia(gone, 0).id;
    offlineClip = document.AddClip(document.videoTrackId, 200, 100);
    p.MutableSequence(document.sequenceId)->MutableClip(offlineClip)->sourceId = goneId;
    otherSequence = project::testing::AddPlainSequence(p, u"Other");
    const project::Clip other =
        project::testing::FrameClip(p.NextId(), ClipKind::Video, 40, 40, document.mediaId);
    otherClip = other.id;
    EXPECT_TRUE(p.MutableSequence(otherSequence)
                    ->MutableTrack(project::testing::VideoTrackOf(p, otherSequence))
                    ->InsertClip(other));
    p.SetModified(false);
    context.ReplaceProject(p);
    context.SetAutoBalanceAnalysis(recorder.Analysis());
  }

  void Finish() {
    for (int i = 0; i < 4000 && context.AutoBalance().IsBusy(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    context.TakeAutoBalanceResults();
  }
};

TEST(EditorAutoBalanceStartTest, RefusalsSayWhyAndStartNothing) {
  struct Case {
    const char* name;
    std::function<void(BalanceStartFixture&)> setUp;
    std::function<std::uint64_t(const BalanceStartFixture&)> sequence;
    std::function<std::vector<std::uint64_t>(const BalanceStartFixture&)> clips;
    std::int32_t code;
    std::u16string message;
  };
  const auto active = [](const BalanceStartFixture&) { return std::uint64_t{0}; };
  const Case cases[] = {
      {"a run that goes on",
       [](BalanceStartFixture& f) {
         f.recorder.hold = true;
         ASSERT_EQ(f.context.StartAutoBalance(0, {f.document.clipId}).code, 0);
       },
       active, [](auto& f) { return std::vector<std::uint64_t>{f.document.clipId}; }, 1,
       u"Auto Balance is already running."},
      {"no sequence open",
       [](BalanceStartFixture& f) { f.context.MutableProject().SetActiveSequenceId(0); }, active,
       [](auto& f) { return std::vector<std::uint64_t>{f.document.clipId}; }, 2,
       u"Open a sequence before running Auto Balance."},
      {"a sequence that is gone",
       {},
       [](auto&) { return std::uint64_t{9999}; },
       [](auto& f) { return std::vector<std::uint64_t>{f.document.clipId}; },
       2,
       u"Open a sequence before running Auto Balance."},
      {"no clips",
       {},
       active,
       [](auto&) { return std::vector<std::uint64_t>{}; },
       3,
       u"Select a video clip to balance."},
      {"only sound",
       {},
       active,
       [](auto& f) { return std::vector<std::uint64_t>{f.audioClip}; },
       4,
       u"This clip has no picture to balance."},
      {"sound passed over, then an offline picture",
       {},
       active,
       [](auto& f) {
         return std::vector<std::uint64_t>{f.audioClip, f.offlineClip};
       },
       5,
       u"gone: The media is offline. Relink it first."},
      {"a clip of another sequence",
       {},
       active,
       [](auto& f) {
         return std::vector<std::uint64_t>{f.document.clipId, f.otherClip};
       },
       6,
       u"No clip has that ID."},
      {"a locked track",
       [](BalanceStartFixture& f) {
         SetTrackLockedInContext(f.context, f.document.sequenceId, f.document.videoTrackId);
       },
       active, [](auto& f) { return std::vector<std::uint64_t>{f.document.clipId}; }, 7,
       u"Beach is on a locked track. Unlock it first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BalanceStartFixture f;
    if (c.setUp) c.setUp(f);
    const AutoBalanceStart start = f.context.StartAutoBalance(c.sequence(f), c.clips(f));
    EXPECT_EQ(start.code, c.code);
    EXPECT_EQ(start.message, c.message);
    EXPECT_EQ(start.submitted, 0);
    EXPECT_EQ(f.context.Status(), c.message);
    f.recorder.hold = false;
    f.Finish();
    // Only the run that was already going reached the analysis.
    EXPECT_EQ(f.recorder.Seen().size(), c.code == 1 ? 1u : 0u);
  }
}

TEST(EditorAutoBalanceStartTest, MeasuresThePlayheadsFrameInsideTheClipElseItsMiddle) {
  struct Case {
    const char* name;
    std::int64_t playheadFrame;
    bool otherSequence;
    std::int64_t sourceFrame;  // of the frame measured
  };
  const Case cases[] = {
      {"the playhead inside the clip", 30, false, 30},
      {"the playhead on the clip's first frame", 0, false, 0},
      {"the playhead just past the clip", 100, false, 50},
      {"a sequence that is not the active one: the middle, 20 frames into a clip at 40", 50, true,
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BalanceStartFixture f;
    f.context.SetPlayhead(Frames(c.playheadFrame));
    const std::uint64_t sequence = c.otherSequence ? f.otherSequence : 0;
    const std::uint64_t clip = c.otherSequence ? f.otherClip : f.document.clipId;
    // The sound clip of Sequence 01 is passed over.
    const std::vector<std::uint64_t> clips = c.otherSequence
                                                 ? std::vector<std::uint64_t>{clip}
                                                 : std::vector<std::uint64_t>{f.audioClip, clip};
    const AutoBalanceStart start = f.context.StartAutoBalance(sequence, clips);
    ASSERT_EQ(start.code, 0);
    EXPECT_EQ(start.message, u"");
    EXPECT_EQ(start.submitted, 1);
    EXPECT_TRUE(f.context.IsAutoBalanceRunning());
    EXPECT_FALSE(f.context.StatusLine().timed) << "the progress text stays";
    f.Finish();
    const std::vector<AutoBalanceRequest> seen = f.recorder.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].clipId, clip);
    EXPECT_EQ(seen[0].sourceTime, Frames(c.sourceFrame));
    EXPECT_EQ(seen[0].key, f.context.ProjectGeneration());
    EXPECT_EQ(seen[0].media.path, u"/footage/a.mov");
  }
}

TEST(EditorCancelTest, ImportAndOptimizeCancelOnlyWorkThatIsLeft) {
  struct Case {
    const char* name;
    std::function<void(EditorContext&)> setUp;
    bool import;
    bool optimize;
  };
  const Case cases[] = {
      {"nothing registered", {}, false, false},
      {"an import with files left", [](EditorContext& c) { c.SetImportProgress(3, 10); }, true,
       false},
      {"an import that is done", [](EditorContext& c) { c.SetImportProgress(10, 10); }, false,
       false},
      {"an optimizer at work", [](EditorContext& c) { c.SetOptimizerQueue(42, 0); }, false, true},
      {"an optimizer with a queue only", [](EditorContext& c) { c.SetOptimizerQueue(0, 2); }, false,
       true},
      {"an idle optimizer", [](EditorContext& c) { c.SetOptimizerQueue(0, 0); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorContext context(nullptr);
    int imports = 0;
    int optimizes = 0;
    if (c.setUp) {
      context.SetImportCancel([&] { ++imports; });
      context.SetOptimizeCancel([&] { ++optimizes; });
      c.setUp(context);
    }
    EXPECT_EQ(context.CancelImport(), c.import);
    EXPECT_EQ(context.CancelOptimizeMedia(), c.optimize);
    EXPECT_EQ(imports, c.import ? 1 : 0);
    EXPECT_EQ(optimizes, c.optimize ? 1 : 0);
  }
  // Without its callback, mirrored work alone cancels nothing.
  EditorContext bare(nullptr);
  bare.SetImportProgress(1, 5);
  bare.SetOptimizerQueue(7, 3);
  EXPECT_FALSE(bare.CancelImport());
  EXPECT_FALSE(bare.CancelOptimizeMedia());
}

}  // namespace
}  // namespace rhv::app
