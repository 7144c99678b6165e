#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

// A sequence with one marker and a host prompt that keeps the accept function for later.
struct ServicesFixture {
  project::testing::SmallProject document;
  std::uint64_t otherSequence = 0;
  EditorContext context{nullptr};
  std::function<void(std::u16string)> pendingAccept;
  std::u16string promptInitial;

  ServicesFixture() {
    project::Marker marker;
    marker.id = 9;
    marker.name = u"Old";
    marker.comment = u"note";
    document.project.MutableSequence(document.sequenceId)->MutableMarkers().push_back(marker);
    otherSequence = project::testing::AddPlainSequence(document.project, u"Other");
    document.project.SetActiveSequenceId(document.sequenceId);
    document.project.SetModified(false);
    context.ReplaceProject(document.project);
  }
  void InstallPrompt() {
    context.SetTextPromptService([this](std::u16string, std::u16string, std::u16string initial,
                                        std::function<void(std::u16string)> accept, auto,
                                        bool) {
      promptInitial = std::move(initial);
      pendingAccept = std::move(accept);
    });
  }
  const project::Marker& Marker() const {
    return (*context.Project().FindSequence(document.sequenceId))->markers->front();
  }
};

TEST(EditorServicesTest, MarkersAreRenamedThroughThePromptWhileNothingChanged) {
  ServicesFixture f;
  EXPECT_FALSE(f.context.RenameMarker(9));
  EXPECT_EQ(f.context.Status(), u"The marker name prompt is unavailable");
  EXPECT_EQ(f.context.StatusLine().lastAlert, u"The marker name prompt is unavailable");
  f.InstallPrompt();
  EXPECT_FALSE(f.context.RenameMarker(10));
  EXPECT_EQ(f.context.Status(), u"There is no marker here");

  ASSERT_TRUE(f.context.RenameMarker(9));
  EXPECT_EQ(f.promptInitial, u"Old");
  f.pendingAccept(u"New");
  EXPECT_EQ(f.Marker().name, u"New");
  EXPECT_EQ(f.Marker().comment, u"note");
  EXPECT_EQ(f.context.History().Count(), 1u);

  ASSERT_TRUE(f.context.RenameMarker(9));
  f.context.MutableProject().SetActiveSequenceId(f.otherSequence);
  f.pendingAccept(u"Late");
  EXPECT_EQ(f.context.Status(),
            u"The project, sequence, or marker changed. Select the marker and rename it again.");
  EXPECT_EQ(f.Marker().name, u"New");
  EXPECT_EQ(f.context.History().Count(), 1u);
}

TEST(EditorServicesTest, NoticesRevealAndMeterIndicators) {
  ServicesFixture f;
  EXPECT_EQ(f.context.MissingFontNotice(u"Inter", u""),
            u"Missing Font. Inter is not installed here. Titles that ask for it draw in a "
            u"substitute.");
  EXPECT_EQ(f.context.MissingFontNotice(u"", u"Sans"), u"");

  EXPECT_FALSE(f.context.RevealMedia(424242));
  EXPECT_EQ(f.context.Status(), u"That Project media item is no longer available.");
  EXPECT_FALSE(f.context.RevealMedia(f.document.mediaId));
  EXPECT_EQ(f.context.Status(), u"Reveal is not available.");
  std::uint64_t revealed = 0;
  f.context.SetRevealService([&](std::uint64_t id) {
    revealed = id;
    return true;
  });
  EXPECT_TRUE(f.context.RevealMedia(f.document.mediaId));
  EXPECT_EQ(revealed, f.document.mediaId);

  int meters = 0;
  const auto watch = f.context.Subscribe(EditorEvent::AudioMetersChanged, [&] { ++meters; });
  EXPECT_FALSE(f.context.ClearMeterClipIndicators(2));
  EXPECT_TRUE(f.context.ClearMeterClipIndicators(std::nullopt));
  EXPECT_EQ(meters, 0);
  f.context.SetAudioMeterLevels(2, {1.0f, 1.0f}, false, 0b11, true, false);
  EXPECT_TRUE(f.context.ClearMeterClipIndicators(1));
  EXPECT_EQ(f.context.AudioMeters().clipped[0], 1);
  EXPECT_EQ(f.context.AudioMeters().clipped[1], 0);
  EXPECT_EQ(meters, 2);

  int statuses = 0;
  const auto status = f.context.Subscribe(EditorEvent::StatusChanged, [&] { ++statuses; });
  f.context.SetStatus(u"Starting");
  f.context.ReplaceStatusText(u"Starting");
  EXPECT_FALSE(f.context.StatusLine().timed);
  EXPECT_EQ(statuses, 1);
  f.context.ReplaceStatusText(u"Notice");
  EXPECT_EQ(statuses, 2);
  EXPECT_EQ(f.context.StatusLine().history.back().text, u"Starting");
}

}  // namespace
}  // namespace rhv::app
