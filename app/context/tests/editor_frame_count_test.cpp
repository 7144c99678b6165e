#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Frames;

struct FrameCountFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  int viewChanges = 0;
  EditorContext::Subscription watch;

  FrameCountFixture() {
    context.ReplaceProject(document.project);
    watch = context.Subscribe(EditorEvent::TimelineViewChanged, [this] { ++viewChanges; });
  }
  void Type(const std::vector<std::int32_t>& keys) {
    for (const std::int32_t key : keys) EXPECT_TRUE(context.HandleFrameCountKey(key)) << key;
  }
};

constexpr std::int32_t kBackspace = 8;
constexpr std::int32_t kLeft = 37;
constexpr std::int32_t kRight = 39;

TEST(EditorFrameCountTest, KeysBuildTheCountAndItsLabel) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> keys;
    std::int32_t count;
    std::u16string label;
  };
  const std::vector<Case> cases = {
      {"a leading zero starts without a digit", {48}, 0, u"Move +0 frames"},
      {"six digits at most", {49, 50, 51, 52, 53, 54, 55, kLeft}, -123456, u"Move -123456 frames"},
      {"keypad digits", {97, 96}, 10, u"Move +10 frames"},
      {"one frame", {49}, 1, u"Move +1 frame"},
      {"minus one frame", {49, 189}, -1, u"Move -1 frame"},
      {"keypad minus then plus", {50, 109, 107}, 2, u"Move +2 frames"},
      {"minus then equals", {51, 189, 187}, 3, u"Move +3 frames"},
      {"right arrow", {52, kLeft, kRight}, 4, u"Move +4 frames"},
      {"zero inside the count", {49, 48}, 10, u"Move +10 frames"},
      {"backspace keeps the rest", {49, 50, kBackspace}, 1, u"Move +1 frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameCountFixture f;
    f.Type(c.keys);
    EXPECT_TRUE(f.context.FrameCountActive());
    EXPECT_EQ(f.context.TypedFrameCount(), c.count);
    EXPECT_EQ(f.context.FrameCountLabel(), c.label);
    EXPECT_EQ(f.context.Status(), c.label + u". Enter applies it, Esc cancels.");
    EXPECT_EQ(f.viewChanges, static_cast<int>(c.keys.size()));
  }
}

TEST(EditorFrameCountTest, KeysOutsideACountAreNotTaken) {
  FrameCountFixture f;
  for (const std::int32_t key : {kLeft, kRight, 189, 187, kBackspace, 65})
    EXPECT_FALSE(f.context.HandleFrameCountKey(key)) << key;
  EXPECT_FALSE(f.context.FrameCountActive());
  EXPECT_EQ(f.context.FrameCountLabel(), u"");
  EXPECT_EQ(f.context.TypedFrameCount(), 0);
  f.Type({49});
  EXPECT_FALSE(f.context.HandleFrameCountKey(65)) << "a letter leaves the count alone";
  EXPECT_EQ(f.context.TypedFrameCount(), 1);
  EXPECT_EQ(f.viewChanges, 1);
}

TEST(EditorFrameCountTest, BackspaceOnTheLastDigitAndEscapeCancel) {
  FrameCountFixture f;
  EXPECT_FALSE(f.context.CancelFrameEntry());
  EXPECT_FALSE(f.context.CommitFrameEntry());
  f.Type({53, kBackspace});
  EXPECT_FALSE(f.context.FrameCountActive());
  EXPECT_EQ(f.context.Status(), u"Canceled");
  EXPECT_EQ(f.viewChanges, 2);

  f.Type({53});
  EXPECT_TRUE(f.context.CancelFrameEntry());
  EXPECT_FALSE(f.context.FrameCountActive());
  EXPECT_EQ(f.context.Status(), u"Canceled");
  EXPECT_EQ(f.context.History().Count(), 0U);
}

TEST(EditorFrameCountTest, EnterNudgesTheSelectionByTheCount) {
  FrameCountFixture f;
  const std::uint64_t later = f.document.AddClip(f.document.videoTrackId, 300, 50);
  f.context.ReplaceProject(f.document.project);
  f.context.SetSelection({later});

  f.Type({48});
  EXPECT_TRUE(f.context.CommitFrameEntry());
  EXPECT_EQ(f.context.Status(), u"Canceled") << "a count of 0 changes nothing";
  EXPECT_EQ(f.context.History().Count(), 0U);

  f.Type({49, 50, kLeft});
  ASSERT_TRUE(f.context.CommitFrameEntry());
  EXPECT_FALSE(f.context.FrameCountActive());
  EXPECT_EQ(f.context.Project().FindSequence(f.document.sequenceId)->FindClip(later)->timelineStart,
            Frames(288));
  EXPECT_EQ(f.context.History().Count(), 1U);

  f.context.ClearSelection();
  f.Type({51});
  EXPECT_FALSE(f.context.CommitFrameEntry());
  EXPECT_EQ(f.context.Status(), u"Select a clip first");
  EXPECT_FALSE(f.context.FrameCountActive());
}

TEST(EditorFrameCountTest, TrimModeNamesTheCountButDoesNotMoveClips) {
  FrameCountFixture f;
  f.context.SetSelection({f.document.clipId});
  f.context.TrimMonitor().active = true;
  f.Type({50});
  EXPECT_EQ(f.context.FrameCountLabel(), u"Trim +2 frames");
  EXPECT_FALSE(f.context.CommitFrameEntry());
  EXPECT_TRUE(f.context.FrameCountActive());
  EXPECT_EQ(f.context.History().Count(), 0U);
}

}  // namespace
}  // namespace rhv::app
