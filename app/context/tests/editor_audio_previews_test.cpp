#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/context/editor_context.h"
#include "audio/engine/audio_playback_engine.h"
#include "project/commands/edits.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::command_detail::EditResult;
using project::command_detail::SequenceEdit;

// A context on the timeline document with ten sound clips on A1 and a playback engine whose
// device is never opened: only its preview slots are used.
struct AudioPreviewFixture {
  EditorContext context{nullptr};
  std::unique_ptr<engine::AudioPlaybackEngine> engine =
      std::make_unique<engine::AudioPlaybackEngine>();
  std::uint64_t sequenceId = 0;
  std::vector<std::uint64_t> clips;

  AudioPreviewFixture() {
    project::testing::TimelineProject document;
    sequenceId = document.sequenceId;
    for (std::int64_t i = 0; i < 10; ++i) {
      clips.push_back(document.Place(document.audioTrackId, ClipKind::Audio, i * 30, 25));
    }
    context.ReplaceProject(document.project);
    context.AttachAudioEngine(engine.get());
  }
  ~AudioPreviewFixture() { context.AttachAudioEngine(nullptr); }

  std::vector<std::uint64_t> Slots() const {
    std::array<std::uint64_t, engine::LiveClipOverrideTable::kSlots> ids{};
    const std::size_t count = engine->LiveClipOverrideIds(&ids);
    std::vector<std::uint64_t> held(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(count));
    std::sort(held.begin(), held.end());
    return held;
  }
  const project::Clip& Clip(std::uint64_t id) const {
    return *context.Project().FindSequence(sequenceId)->FindClip(id);
  }
};

TEST(EditorAudioPreviewTest, ANinthClipWaitsAsThePendingPreview) {
  AudioPreviewFixture f;
  const project::Curve flat(0.0);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(f.context.PreviewAudioValues(f.clips[i], flat, flat, 0, 0));
  }
  EXPECT_FALSE(f.context.PendingPreview().pending);
  EXPECT_FALSE(f.context.PreviewAudioValues(f.clips[8], project::Curve(-6.0), flat, 100, 200));
  const PendingAudioPreview& pending = f.context.PendingPreview();
  EXPECT_TRUE(pending.pending);
  EXPECT_EQ(pending.clipId, f.clips[8]);
  EXPECT_EQ(pending.gain, project::Curve(-6.0));
  EXPECT_EQ(pending.fadeIn, 100);
  EXPECT_EQ(pending.fadeOut, 200);
  EXPECT_EQ(pending.revision, 1U);
  // A newer refusal overwrites it.
  EXPECT_FALSE(f.context.PreviewClipAudio(f.Clip(f.clips[9])));
  EXPECT_EQ(pending.clipId, f.clips[9]);
  EXPECT_EQ(pending.revision, 2U);
  // A clip that already holds a slot is taken and clears the pending flag.
  EXPECT_TRUE(f.context.PreviewClipAudio(f.Clip(f.clips[0])));
  EXPECT_FALSE(pending.pending);
  EXPECT_FALSE(f.context.PreviewAudioValues(0, flat, flat, 0, 0));
}

TEST(EditorAudioPreviewTest, WithoutAnEngineNothingIsPreviewedOrKept) {
  AudioPreviewFixture f;
  f.context.AttachAudioEngine(nullptr);
  EXPECT_FALSE(f.context.PreviewAudioValues(f.clips[0], project::Curve(0.0), project::Curve(0.0), 0, 0));
  EXPECT_FALSE(f.context.PreviewClipAudio(f.Clip(f.clips[1])));
  f.context.RefreshAudioPreviews();
  EXPECT_FALSE(f.context.PendingPreview().pending);
  EXPECT_EQ(f.context.PendingPreview().revision, 0U);
  EXPECT_TRUE(f.Slots().empty());
}

// Edits, undo and redo hand the clips that hold slots their values as the document has them;
// with every slot taken by clips that still exist, a refreshed clip is taken again, never left
// pending.
TEST(EditorAudioPreviewTest, EditsUndoAndRedoRefreshTheClipsThatHoldSlots) {
  AudioPreviewFixture f;
  for (std::size_t i = 0; i < 8; ++i) ASSERT_TRUE(f.context.PreviewClipAudio(f.Clip(f.clips[i])));
  const std::uint64_t target = f.clips[3];
  ASSERT_EQ(f.context.ExecuteCommand(std::make_unique<SequenceEdit>(
                u"Clip Volume", f.sequenceId,
                [target](project::Project&, project::Sequence& s) {
                  s.MutableClip(target)->audio.gainDb = project::Curve(-12.0);
                  return EditResult::Applied;
                },
                true)),
            crl::kCommandApplied);
  EXPECT_FALSE(f.context.PendingPreview().pending);
  ASSERT_TRUE(f.context.Undo());
  EXPECT_EQ(f.Clip(target).audio.gainDb, project::Curve(0.0));
  EXPECT_FALSE(f.context.PendingPreview().pending);
  ASSERT_TRUE(f.context.Redo());
  EXPECT_FALSE(f.context.PendingPreview().pending);
  std::vector<std::uint64_t> held(f.clips.begin(), f.clips.begin() + 8);
  std::sort(held.begin(), held.end());
  EXPECT_EQ(f.Slots(), held);
  EXPECT_EQ(f.context.PendingPreview().revision, 0U);
}

}  // namespace
}  // namespace rhv::app
