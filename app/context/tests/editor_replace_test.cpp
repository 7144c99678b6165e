#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

// What a project opened into a context that was in use keeps and forgets.
TEST(EditorReplaceProjectTest, ANewProjectStartsFreshButKeepsTheViewOptions) {
  project::testing::SmallProject saved;
  saved.project.MutableSequence(saved.sequenceId)->Detach().selection = {saved.clipId, 424242};
  saved.project.SetModified(false);

  EditorContext context{nullptr};
  context.SetInterfaceMotion(false, 160);
  context.SetTimelineZoom(5e6);
  context.SetTimelineScroll(777);
  context.SetSnapping(false);
  context.SetAlertStatus(u"Something went wrong", true);
  ASSERT_TRUE(context.MarkProgramIn(0));
  std::vector<std::string> events;
  std::vector<EditorContext::Subscription> subscriptions;
  for (const auto& [event, name] :
       {std::pair{EditorEvent::ProjectChanged, "project"},
        std::pair{EditorEvent::SelectionChanged, "selection"},
        std::pair{EditorEvent::TimelineDisplayChanged, "display"},
        std::pair{EditorEvent::SourceViewerChanged, "source"},
        std::pair{EditorEvent::ProgramViewerChanged, "program"},
        std::pair{EditorEvent::AudioMetersChanged, "meters"},
        std::pair{EditorEvent::TimelineHoverChanged, "hover"},
        std::pair{EditorEvent::StatusChanged, "status"}}) {
    subscriptions.push_back(
        context.Subscribe(event, [&events, name = std::string(name)] { events.push_back(name); }));
  }
  const std::uint64_t generation = context.ProjectGeneration();
  const std::size_t statusHistory = context.StatusLine().history.size();

  context.ReplaceProject(saved.project);
  EXPECT_EQ(events, (std::vector<std::string>{"project", "selection", "display", "source",
                                              "program", "meters", "hover"}));
  EXPECT_EQ(context.ProjectGeneration(), generation + 1);
  EXPECT_EQ(context.Status(), u"Ready");
  EXPECT_EQ(context.StatusLine().history.size(), statusHistory);
  // The saved selection, less what the project no longer holds.
  EXPECT_EQ(context.SelectedClipIds(), std::vector<std::uint64_t>{saved.clipId});
  EXPECT_EQ(context.TimelineView().zoom, 5e6);
  EXPECT_EQ(context.TimelineView().scroll, 0);
  EXPECT_FALSE(context.TimelineView().snapping);
  EXPECT_FALSE(context.Undo());
  EXPECT_EQ(context.Status(), u"Nothing to undo");
  EXPECT_EQ(context.HistoryBaseLabel(), u"Session Start");
}

}  // namespace
}  // namespace rhv::app
