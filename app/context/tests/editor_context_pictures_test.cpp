#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "media/video/video_frame.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Frames;

// The timeline project opened, with "Other" beside the active sequence; every event the monitors
// listen to is counted.
struct PicturesFixture {
  EditorContext context{nullptr};
  std::uint64_t sequenceId = 0;
  std::uint64_t other = 0;
  std::uint64_t mediaId = 0;
  std::uint64_t otherMedia = 0;
  std::int32_t program = 0;
  std::int32_t source = 0;
  std::vector<EditorContext::Subscription> subscriptions;

  PicturesFixture() {
    project::testing::TimelineProject d;
    sequenceId = d.sequenceId;
    mediaId = d.mediaId;
    otherMedia = d.avMediaId;
    other = project::testing::AddPlainSequence(d.project, u"Other");
    d.project.SetActiveSequenceId(sequenceId);
    context.ReplaceProject(d.project);
    subscriptions.push_back(
        context.Subscribe(EditorEvent::ProgramViewerChanged, [this] { ++program; }));
    subscriptions.push_back(
        context.Subscribe(EditorEvent::SourceViewerChanged, [this] { ++source; }));
  }
};

ViewerFrame PicturesFrame() {
  return std::make_shared<const media::VideoFrame>();
}

TEST(EditorPicturesTest, ProgramPicturesBelongToTheActiveSequence) {
  PicturesFixture f;
  ViewerFrame late = PicturesFrame();
  const std::weak_ptr<const media::VideoFrame> watched = late;
  f.context.SetProgramPicture(f.other, Frames(3), std::move(late), {1, 1, 1});
  EXPECT_TRUE(watched.expired()) << "released at once";
  EXPECT_EQ(f.program, 0);
  EXPECT_EQ(f.context.ProgramPicture().time, EditorContext::kNoTime);

  f.context.SetProgramError(Frames(4), u"decode failed");
  f.context.SetProgramError(Frames(4), u"decode failed");
  EXPECT_EQ(f.program, 1) << "the same failure twice is one change";
  f.context.SetProgramPictureStale(true);
  f.context.SetProgramPictureStale(true);
  EXPECT_EQ(f.program, 2);
  f.context.SetProgramError(Frames(4), u"decode failed");
  EXPECT_EQ(f.program, 3) << "a stale slot takes the failure again";
  EXPECT_FALSE(f.context.ProgramPicture().stale);

  f.context.SetProgramPicture(f.sequenceId, Frames(5), PicturesFrame(), {0, 1, 0});
  const ProgramPictureSlot& slot = f.context.ProgramPicture();
  EXPECT_TRUE(slot.picture);
  EXPECT_EQ(slot.time, Frames(5));
  EXPECT_EQ(slot.flags, (std::array<std::uint8_t, 4>{1, 0, 1, 0}));
  EXPECT_EQ(slot.errorText, u"");
  EXPECT_EQ(slot.errorTime, EditorContext::kNoTime);

  // No text: the picture goes, and nothing more changes the second time.
  f.context.SetProgramError(Frames(6), u"");
  f.context.SetProgramError(Frames(6), u"");
  EXPECT_EQ(f.program, 5);
  EXPECT_FALSE(slot.picture);
  EXPECT_EQ(slot.errorTime, Frames(6));
  EXPECT_EQ(slot.flags, (std::array<std::uint8_t, 4>{}));
}

TEST(EditorPicturesTest, IsolationPicturesOutliveTheIsolationUntilTheNextPicture) {
  PicturesFixture f;
  f.context.StartClipIsolation(7, 7);
  f.context.SetIsolationPictureA(PicturesFrame());
  f.context.SetIsolationPictureB(PicturesFrame());
  f.context.SetProgramPicture(f.sequenceId, 0, PicturesFrame(), {});
  const ProgramPictureSlot& slot = f.context.ProgramPicture();
  EXPECT_TRUE(slot.isolationA && slot.isolationB) << "kept while isolating";
  f.context.EndClipIsolation();
  EXPECT_FALSE(slot.isolationActive);
  EXPECT_EQ(slot.isolationAnchorClipId, 0u);
  EXPECT_EQ(slot.isolatedClipId, 7u);
  EXPECT_TRUE(slot.isolationA) << "ending keeps the pictures";
  const std::int32_t events = f.program;
  f.context.EndClipIsolation();
  EXPECT_EQ(f.program, events);
  f.context.SetProgramPicture(f.sequenceId, 0, PicturesFrame(), {});
  EXPECT_FALSE(slot.isolationA || slot.isolationB);
  EXPECT_EQ(slot.isolatedClipId, 0u);

  f.context.StartClipIsolation(8, 9);
  f.context.SetIsolationPictureA(PicturesFrame());
  f.context.ClearClipIsolation();
  EXPECT_FALSE(slot.isolationActive || slot.isolationA);
  EXPECT_EQ(slot.isolationAnchorClipId, 9u) << "another clip's anchor stays";
}

TEST(EditorPicturesTest, SourcePicturesBelongToWhatSourceHolds) {
  PicturesFixture f;
  f.context.LoadSourceMedia(f.mediaId);
  f.context.SetSourceMediaPicture(f.mediaId, Frames(2), PicturesFrame());
  EXPECT_TRUE(f.context.SourcePicture().picture);
  f.context.LoadSourceMedia(f.otherMedia);
  EXPECT_FALSE(f.context.SourcePicture().picture) << "a new source starts without a picture";
  f.source = 0;
  f.context.SetSourceMediaPicture(f.mediaId, Frames(2), PicturesFrame());
  f.context.SetSourceSequencePicture(f.sequenceId, Frames(2), PicturesFrame());
  EXPECT_FALSE(f.context.SourcePicture().picture);
  EXPECT_EQ(f.source, 0);

  f.context.SetSourceMediaPicture(f.otherMedia, Frames(3), PicturesFrame());
  f.context.SetSourceError(u"Source decode failed");
  f.context.SetSourceError(u"Source decode failed");
  EXPECT_EQ(f.source, 2);
  EXPECT_FALSE(f.context.SourcePicture().picture);
  EXPECT_EQ(f.context.SourcePicture().time, EditorContext::kNoTime);
  f.context.SetSourceError(u"");
  f.context.SetSourceError(u"");
  EXPECT_EQ(f.source, 3);

  f.context.ClearSourceFrame();
  EXPECT_EQ(f.source, 3) << "nothing to clear";
  f.context.SetSourceMediaPicture(f.otherMedia, Frames(3), PicturesFrame());
  f.context.ClearSourceFrame();
  EXPECT_EQ(f.source, 5);
  EXPECT_FALSE(f.context.SourcePicture().picture);

  f.context.LoadSourceSequence(f.other);
  f.context.SetSourceSequencePicture(f.other, 0, PicturesFrame());
  EXPECT_TRUE(f.context.SourcePicture().picture);
}

TEST(EditorPicturesTest, TrimPicturesNeedTheTrimMonitorsCut) {
  PicturesFixture f;
  TrimMonitorState& trim = f.context.TrimMonitor();
  f.context.SetTrimPicture(true, f.sequenceId, 5, Frames(10), PicturesFrame());
  EXPECT_FALSE(trim.outgoing) << "no trim monitor";
  // The trim monitor on track 5 at the cut, without pictures yet.
  const auto trimAt = [&](std::int64_t cutFrame) {
    trim = TrimMonitorState();
    trim.active = true;
    trim.sequenceId = f.sequenceId;
    trim.trackId = 5;
    trim.cut = Frames(cutFrame);
  };
  trimAt(10);
  f.context.SetTrimPicture(true, f.sequenceId, 5, Frames(10), PicturesFrame());
  f.context.SetTrimPicture(false, f.sequenceId, 5, Frames(10), PicturesFrame());
  EXPECT_TRUE(trim.outgoing && trim.incoming);
  trimAt(20);
  f.context.SetTrimPicture(true, f.sequenceId, 5, Frames(10), PicturesFrame());
  f.context.SetTrimPicture(true, f.sequenceId, 6, Frames(20), PicturesFrame());
  f.context.SetTrimPicture(true, f.other, 5, Frames(20), PicturesFrame());
  EXPECT_FALSE(trim.outgoing) << "rendered for another cut, track or sequence";
}

TEST(EditorPicturesTest, PinnedViewsKeepOneEntryPerSequence) {
  PicturesFixture f;
  f.context.SetPinnedPicture(987654, 0, 1, PicturesFrame());
  EXPECT_EQ(f.context.FindPinnedEntry(987654), nullptr);
  EXPECT_EQ(f.context.PinnedRevision(), 0u);

  f.context.SetPinnedPicture(f.other, Frames(2), 11, PicturesFrame());
  ASSERT_NE(f.context.FindPinnedEntry(f.other), nullptr);
  EXPECT_TRUE(f.context.IsPinnedPictureCurrent(f.other, Frames(2), 11));
  EXPECT_FALSE(f.context.IsPinnedPictureCurrent(f.other, Frames(2), 12));
  f.context.SetPinnedError(f.other, Frames(3), 12, u"render failed");
  const PinnedSequenceView& entry = *f.context.FindPinnedEntry(f.other);
  EXPECT_FALSE(entry.picture);
  EXPECT_EQ(entry.errorText, u"render failed");
  EXPECT_EQ(f.context.PinnedRevision(), 2u);

  std::vector<PinnedSequenceView> entries(1);
  entries[0].sequenceId = f.other;
  f.context.SetPinnedSequences({f.other}, entries);
  EXPECT_EQ(f.context.PinnedRevision(), 2u) << "as many entries as before";
  EXPECT_EQ(f.context.PinnedSequences(), std::vector<std::uint64_t>{f.other});
  f.context.SetPinnedSequences({}, {});
  EXPECT_EQ(f.context.PinnedRevision(), 3u);
  EXPECT_EQ(f.context.FindPinnedEntry(f.other), nullptr);
}

TEST(EditorPicturesTest, MeasurementIsClearedWhenTurnedOffOrFailing) {
  PicturesFixture f;
  const PictureMeasurementState& m = f.context.Measurement();
  f.context.SetMeasurementActive(true);
  f.context.SetMeasurementMode(2);
  f.context.SetMeasurementMode(2);
  auto data = std::make_shared<crl::ui::ScopeMeasurement>();
  data->histogram.lumaPeak = 9;
  f.context.SetMeasurement(data, 1, u"measured");
  EXPECT_EQ(m.revision, 3u);
  EXPECT_EQ(m.Data().histogram.lumaPeak, 9u);

  f.context.SetMeasurementActive(false);
  EXPECT_EQ(m.Data().histogram.lumaPeak, 0u);
  EXPECT_EQ(m.state, 0);
  EXPECT_EQ(m.message, u"");
  EXPECT_EQ(m.revision, 4u);
  f.context.SetMeasurementActive(false);
  EXPECT_EQ(m.revision, 4u) << "already off";

  f.context.SetMeasurement(data, 1, u"measured");
  f.context.SetMeasurementFailure(u"no frame", true);
  EXPECT_EQ(m.state, 3);
  EXPECT_EQ(m.Data().histogram.lumaPeak, 0u);
  f.context.SetMeasurementFailure(u"no frame", false);
  EXPECT_EQ(m.state, 4);
  EXPECT_EQ(m.message, u"no frame");

  f.context.SetMeasurement(data, 1, u"measured");
  f.context.SetMeasurementSubject(1, 2);
  EXPECT_EQ(m.Data().histogram.lumaPeak, 0u) << "another subject's data goes";
  EXPECT_EQ(m.subject, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
}

TEST(EditorPicturesTest, ScopeMeasurementsShowOnlyFramesWithSomethingToDraw) {
  // The record's largest colour count decides whether the scopes draw it; a running
  // measurement leaves shown data up until its result replaces it.
  struct Case {
    const char* name;
    bool shownBefore;
    std::uint32_t rgbPeak;
    std::int32_t whileMeasuring;
    std::int32_t after;
  };
  const Case cases[] = {
      {"blank frame", false, 0, 1, 3},
      {"one pixel per level at most", false, 1, 1, 3},
      {"two pixels", false, 2, 1, 2},
      {"busy frame", false, 4000, 1, 2},
      {"blank frame after shown data", true, 0, 2, 3},
      {"new data after shown data", true, 7, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PicturesFixture f;
    const PictureMeasurementState& m = f.context.Measurement();
    f.context.SetMeasurementActive(true);
    if (c.shownBefore) {
      auto shown = std::make_shared<crl::ui::ScopeMeasurement>();
      shown->histogram.rgbPeak = 50;
      f.context.CompleteScopeMeasurement(shown, Frames(1));
      ASSERT_EQ(m.state, 2);
    }
    const std::uint64_t revision = m.revision;
    f.context.BeginScopeMeasurement(Frames(9));
    EXPECT_EQ(m.state, c.whileMeasuring);
    EXPECT_EQ(m.target, Frames(9));
    EXPECT_TRUE(m.pending);
    EXPECT_EQ(m.revision, revision + 1);

    auto data = std::make_shared<crl::ui::ScopeMeasurement>();
    data->histogram.rgbPeak = c.rgbPeak;
    data->histogram.lumaPeak = 11;
    f.context.CompleteScopeMeasurement(data, Frames(10));
    EXPECT_EQ(m.state, c.after);
    EXPECT_EQ(m.target, Frames(10));
    EXPECT_FALSE(m.pending);
    EXPECT_EQ(m.Data().histogram.lumaPeak, 11u);
    EXPECT_EQ(m.revision, revision + 2);
  }

  PicturesFixture f;
  f.context.SetMeasurementFailure(u"no frame", false);
  f.context.CompleteScopeMeasurement(nullptr, Frames(2));
  EXPECT_EQ(f.context.Measurement().state, 3) << "no record reads as a blank one";
  EXPECT_EQ(f.context.Measurement().message, u"") << "the failure text makes way";
}

TEST(EditorPicturesTest, ProgramMessagesAndOverlaysClearOnce) {
  PicturesFixture f;
  const ProgramPictureSlot& slot = f.context.ProgramPicture();
  f.context.ClearProgramMessage();
  f.context.ClearProgramOverlays();
  EXPECT_EQ(f.program, 0) << "nothing shown";

  f.context.SetProgramError(Frames(2), u"render failed");
  f.context.ClearProgramMessage();
  f.context.ClearProgramMessage();
  EXPECT_EQ(f.program, 2);
  EXPECT_EQ(slot.errorText, u"");

  ViewerFrame overlay = PicturesFrame();
  const std::weak_ptr<const media::VideoFrame> watchedOverlay = overlay;
  f.context.SetIsolationPictureB(std::move(overlay));
  f.context.ClearProgramOverlays();
  f.context.ClearProgramOverlays();
  EXPECT_EQ(f.program, 4);
  EXPECT_TRUE(watchedOverlay.expired());
  EXPECT_FALSE(slot.isolationA);
}

TEST(EditorPicturesTest, ProgramFrameResetsKeepTheKeyOnlyWhenNothingIsShownOrPending) {
  // The slot starts asking for frame 7; each case leaves something in it (or not), then asks
  // for a frame. A reset drops the picture, the failure text, the stale flag and the pending
  // scope measurement, and a second reset for the same frame changes nothing.
  struct Case {
    const char* name;
    std::function<void(PicturesFixture&)> leave;
    std::uint64_t key;
    bool resets;
  };
  const Case cases[] = {
      {"nothing, the same frame", [](PicturesFixture&) {}, 7, false},
      {"nothing, another frame", [](PicturesFixture&) {}, 8, true},
      {"a picture",
       [](PicturesFixture& f) {
         f.context.SetProgramPicture(f.sequenceId, Frames(3), PicturesFrame(), {1, 0, 0});
       },
       7, true},
      {"a failure text",
       [](PicturesFixture& f) { f.context.SetProgramError(Frames(4), u"decode failed"); }, 7, true},
      {"a failure without text",
       [](PicturesFixture& f) { f.context.SetProgramError(Frames(4), u""); }, 7, false},
      {"a scope measurement asked for",
       [](PicturesFixture& f) { f.context.BeginScopeMeasurement(Frames(3)); }, 7, true},
      {"a scope measurement that came back",
       [](PicturesFixture& f) {
         f.context.BeginScopeMeasurement(Frames(3));
         f.context.CompleteScopeMeasurement(nullptr, Frames(3));
       },
       7, false},
      {"a scope measurement that failed",
       [](PicturesFixture& f) {
         f.context.BeginScopeMeasurement(Frames(3));
         f.context.SetMeasurementFailure(u"no frame", true);
       },
       7, false},
      {"a scope measurement asked for, then the scopes turned off",
       [](PicturesFixture& f) {
         f.context.SetMeasurementActive(true);
         f.context.BeginScopeMeasurement(Frames(3));
         f.context.SetMeasurementActive(false);
       },
       7, false},
      {"the stale flag alone", [](PicturesFixture& f) { f.context.SetProgramPictureStale(true); },
       7, false},
      {"a stale picture",
       [](PicturesFixture& f) {
         f.context.SetProgramPicture(f.sequenceId, Frames(3), PicturesFrame(), {1, 0, 0});
         f.context.SetProgramPictureStale(true);
       },
       7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PicturesFixture f;
    f.context.ResetProgramFrame(7);
    c.leave(f);
    const ProgramPictureSlot& slot = f.context.ProgramPicture();
    const std::weak_ptr<const media::VideoFrame> shown = slot.picture;
    const std::int32_t before = f.program;
    f.context.ResetProgramFrame(c.key);
    EXPECT_EQ(f.program - before, c.resets ? 1 : 0);
    EXPECT_EQ(slot.requestKey, c.key);
    if (c.resets) {
      EXPECT_TRUE(shown.expired());
      EXPECT_EQ(slot.time, EditorContext::kNoTime);
      EXPECT_EQ(slot.flags, (std::array<std::uint8_t, 4>{}));
      EXPECT_EQ(slot.errorText, u"");
      EXPECT_FALSE(slot.stale);
      EXPECT_FALSE(f.context.Measurement().pending);
    }
    f.context.ResetProgramFrame(c.key);
    EXPECT_EQ(f.program - before, c.resets ? 1 : 0) << "the same frame asked again";
  }
}

}  // namespace
}  // namespace rhv::app
