#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using Event = EditorContext::Event;

// Counts StatusChanged so each step can say whether the line was redrawn.
struct StatusFixture {
  EditorContext context{nullptr};
  int changes = 0;
  EditorContext::Subscription watch =
      context.Subscribe(Event::StatusChanged, [this] { ++changes; });
};

TEST(EditorStatusTest, PostingWalksTheStatusRules) {
  enum class Op { Set, Alert, Progress, Tick };
  struct Step {
    Op op;
    std::u16string text;
    double seconds;
    // What the line holds afterwards.
    std::u16string shown;
    bool timed;
    std::vector<StatusEntry> history;
    std::u16string lastAlert;
    int changes;
  };
  const std::vector<Step> steps = {
      {Op::Set, u"Ready", 0, u"Ready", false, {}, u"", 0},
      {Op::Set, u"Select a clip first", 0, u"Select a clip first", true,
       {{u"Select a clip first", false}}, u"", 1},
      {Op::Tick, u"", 4.0, u"Select a clip first", true, {{u"Select a clip first", false}}, u"", 1},
      // The repeat restarts the six seconds without an event or a second entry.
      {Op::Set, u"Select a clip first", 0, u"Select a clip first", true,
       {{u"Select a clip first", false}}, u"", 1},
      {Op::Tick, u"", 4.0, u"Select a clip first", true, {{u"Select a clip first", false}}, u"", 1},
      // Elapsed time that is not a positive finite number is ignored.
      {Op::Tick, u"", -1.0, u"Select a clip first", true, {{u"Select a clip first", false}}, u"", 1},
      {Op::Tick, u"", 2.0, u"Ready", false, {{u"Select a clip first", false}}, u"", 2},
      {Op::Set, u"Select a clip first", 0, u"Select a clip first", true,
       {{u"Select a clip first", false}}, u"", 3},
      // The same text as an alert: a second entry, an alert, and no event (nothing shown changed).
      {Op::Alert, u"Select a clip first", 0, u"Select a clip first", false,
       {{u"Select a clip first", false}, {u"Select a clip first", true}}, u"Select a clip first",
       3},
      {Op::Alert, u"Select a clip first", 0, u"Select a clip first", false,
       {{u"Select a clip first", false}, {u"Select a clip first", true}}, u"Select a clip first",
       3},
      {Op::Progress, u"Canceling De-noise...", 0, u"Canceling De-noise...", false,
       {{u"Select a clip first", false},
        {u"Select a clip first", true},
        {u"Canceling De-noise...", false}},
       u"Select a clip first", 4},
      {Op::Tick, u"", 60.0, u"Canceling De-noise...", false,
       {{u"Select a clip first", false},
        {u"Select a clip first", true},
        {u"Canceling De-noise...", false}},
       u"Select a clip first", 4},
      {Op::Set, u"", 0, u"", false,
       {{u"Select a clip first", false},
        {u"Select a clip first", true},
        {u"Canceling De-noise...", false}},
       u"Select a clip first", 5},
  };
  StatusFixture f;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(i);
    switch (step.op) {
      case Op::Set:
        f.context.SetStatus(step.text);
        break;
      case Op::Alert:
        f.context.SetAlertStatus(step.text, true);
        break;
      case Op::Progress:
        f.context.SetProgressStatus(step.text);
        break;
      case Op::Tick:
        f.context.TickStatus(step.seconds);
        break;
    }
    const StatusRecord& line = f.context.StatusLine();
    EXPECT_EQ(line.text, step.shown);
    EXPECT_EQ(line.timed, step.timed);
    EXPECT_EQ(line.history, step.history);
    EXPECT_EQ(line.lastAlert, step.lastAlert);
    EXPECT_EQ(f.changes, step.changes);
  }
}

TEST(EditorStatusTest, TheHistoryKeepsTheNewest32Texts) {
  StatusFixture f;
  for (int i = 0; i < 40; ++i)
    f.context.SetStatus(u"text " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  const auto& history = f.context.StatusLine().history;
  ASSERT_EQ(history.size(), 32u);
  EXPECT_EQ(history.front().text, u"text I");
  EXPECT_EQ(history.back().text, std::u16string(u"text ") + static_cast<char16_t>(u'A' + 39));
}

TEST(EditorEventsTest, SlotsAreReusedWithANewGenerationAndStaleTokensMissThem) {
  EditorContext context{nullptr};
  int firstCalls = 0;
  int secondCalls = 0;
  EditorContext::Subscription first =
      context.Subscribe(Event::SelectionChanged, [&] { ++firstCalls; });
  EXPECT_EQ(first.Index(), 0);
  EXPECT_EQ(first.Generation(), 1u);
  // A token kept after its listener left, as a panel's stale copy of the ids would be.
  const std::int32_t staleIndex = first.Index();
  const std::uint64_t staleGeneration = first.Generation();
  first.Reset();
  EditorContext::Subscription second =
      context.Subscribe(Event::SelectionChanged, [&] { ++secondCalls; });
  EXPECT_EQ(second.Index(), 0);
  EXPECT_EQ(second.Generation(), 2u);
  context.Unsubscribe(Event::SelectionChanged, staleIndex, staleGeneration);
  first.Reset();
  context.RaiseEvent(Event::SelectionChanged);
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(secondCalls, 1);

  for (const Event kind : {Event::None, static_cast<Event>(40), static_cast<Event>(-1)}) {
    const EditorContext::Subscription none = context.Subscribe(kind, [] {});
    EXPECT_EQ(none.Kind(), Event::None);
    EXPECT_EQ(none.Index(), -1);
    EXPECT_EQ(none.Generation(), 0u);
  }
  const EditorContext::Subscription empty = context.Subscribe(Event::ProjectChanged, {});
  EXPECT_EQ(empty.Index(), -1);
}

TEST(EditorEventsTest, ListenersChangingTheListWhileCalledFollowTheRaiseRule) {
  EditorContext context{nullptr};
  std::vector<std::string> calls;
  std::vector<EditorContext::Subscription> subs(4);
  std::optional<EditorContext::Subscription> newcomer;
  std::optional<EditorContext::Subscription> late;
  // The first listener ends the third and takes its slot (a new generation, so the raise in
  // progress skips it); the second ends itself; the fourth subscribes one more, which lands in
  // the slot the second freed, behind the raise.
  subs[0] = context.Subscribe(Event::ProgramViewerChanged, [&] {
    calls.push_back("replacing");
    if (newcomer) return;
    subs[2].Reset();
    newcomer = context.Subscribe(Event::ProgramViewerChanged, [&] { calls.push_back("newcomer"); });
  });
  subs[1] = context.Subscribe(Event::ProgramViewerChanged, [&] {
    calls.push_back("self-ending");
    subs[1].Reset();
  });
  subs[2] = context.Subscribe(Event::ProgramViewerChanged, [&] { calls.push_back("replaced"); });
  subs[3] = context.Subscribe(Event::ProgramViewerChanged, [&] {
    calls.push_back("adding");
    if (!late) late = context.Subscribe(Event::ProgramViewerChanged, [&] { calls.push_back("late"); });
  });
  context.RaiseEvent(Event::ProgramViewerChanged);
  EXPECT_EQ(calls, (std::vector<std::string>{"replacing", "self-ending", "adding"}));
  ASSERT_TRUE(newcomer && late);
  EXPECT_EQ(newcomer->Index(), 2);
  EXPECT_EQ(newcomer->Generation(), 2u);
  EXPECT_EQ(late->Index(), 1);

  calls.clear();
  context.RaiseEvent(Event::ProgramViewerChanged);
  EXPECT_EQ(calls, (std::vector<std::string>{"replacing", "late", "newcomer", "adding"}));
}

TEST(EditorEventsTest, ASubscriptionOutlivingItsContextEndsQuietly) {
  EditorContext::Subscription kept;
  {
    auto context = std::make_unique<EditorContext>(nullptr);
    kept = context->Subscribe(Event::StatusChanged, [] {});
    EditorContext::Subscription moved = std::move(kept);
    kept = std::move(moved);
  }
  kept.Reset();
  EXPECT_EQ(kept.Index(), -1);
}

TEST(EditorEventsTest, SelectionIsStoredInTheActiveSequenceOutsideTheHistory) {
  EditorContext context{nullptr};
  project::testing::SmallProject document;
  context.ReplaceProject(document.project);
  int selections = 0;
  int documents = 0;
  const auto a = context.Subscribe(Event::SelectionChanged, [&] { ++selections; });
  const auto b = context.Subscribe(Event::ProjectChanged, [&] { ++documents; });
  context.SetSelection({document.clipId});
  EXPECT_EQ((*context.Project().FindSequence(document.sequenceId))->selection,
            std::vector<std::uint64_t>{document.clipId});
  EXPECT_EQ(context.History().Count(), 0u);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(documents, 0);
}

}  // namespace
}  // namespace rhv::app
