#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "platform/text/text_conversion.h"
#include "project/clips/testing/clip_builders.h"
#include "project/commands/common/mergeable_edit.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Frames;

// A sequence edit that merges with the next one inside the history's merge window.
class MergingEdit final : public project::command_detail::MergeableSequenceEdit {
 public:
  using MergeableSequenceEdit::MergeableSequenceEdit;

 protected:
  bool SameTarget(const MergeableSequenceEdit&) const override { return true; }
};

// One video clip that edits move, two audio clips that selections may name.
struct HistoryFixture {
  project::testing::SmallProject document;
  std::vector<std::uint64_t> clips;
  EditorContext context{nullptr};
  std::uint64_t now = 1000000;

  HistoryFixture() {
    clips.push_back(document.clipId);
    for (const std::int64_t start : {0, 200}) {
      const project::Clip audio = project::testing::FrameClip(
          document.project.NextId(), project::ClipKind::Audio, start, 100, document.mediaId);
      EXPECT_TRUE(document.project.MutableSequence(document.sequenceId)
                      ->MutableTrack(document.audioTrackId)
                      ->InsertClip(audio));
      clips.push_back(audio.id);
    }
    document.project.SetModified(false);
    context.ReplaceProject(document.project);
    context.History().SetClock([this] { return now; });
  }
  std::unique_ptr<crl::Command<project::Project>> Edit(std::u16string label, std::int64_t to) {
    const std::uint64_t clip = clips[0];
    return std::make_unique<MergingEdit>(
        std::move(label), document.sequenceId,
        [clip, to](project::Project&, project::Sequence& s) {
          s.MutableClip(clip)->timelineStart = Frames(to);
          return project::command_detail::EditResult::Applied;
        },
        true);
  }
};

// The history as the user should see it: the view state kept for each position, the position,
// the labels, what was dropped at the limit and whether it was cleared.
struct HistoryModel {
  std::vector<std::optional<std::vector<std::uint64_t>>> views{std::vector<std::uint64_t>{}};
  std::vector<std::u16string> labels;
  // When each command was pushed or last merged into: the history merges only inside a window.
  std::vector<std::uint64_t> stamps;
  std::uint64_t position = 0;
  std::uint64_t dropped = 0;
  bool cleared = false;
  std::uint64_t moves = 0;
  std::vector<std::uint64_t> selection;

  void Capture() {
    views.resize(labels.size() + 1);
    views[std::min<std::uint64_t>(position, labels.size())] = selection;
  }
  void Restore() {
    if (views[position]) selection = *views[position];
  }
  // Whether a mergeable edit pushed now joins the newest command that the push leaves.
  bool Merges(std::uint64_t stamp) const {
    return position > 0 && stamp - stamps[position - 1] <= 400;
  }
  void Push(std::u16string label, bool merge, std::uint64_t stamp) {
    const std::vector<std::uint64_t> before = selection;
    if (position < labels.size()) {
      labels.resize(position);
      stamps.resize(position);
      if (position + 1 < views.size()) views.resize(position + 1);
    }
    if (merge) {
      stamps.back() = stamp;
    } else {
      labels.push_back(std::move(label));
      stamps.push_back(stamp);
    }
    std::uint64_t trimmed = 0;
    if (labels.size() > EditorContext::kHistoryLimit) {
      trimmed = labels.size() - EditorContext::kHistoryLimit;
      labels.erase(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(trimmed));
      stamps.erase(stamps.begin(), stamps.begin() + static_cast<std::ptrdiff_t>(trimmed));
    }
    dropped += trimmed;
    if (trimmed >= views.size()) {
      views.clear();
    } else {
      views.erase(views.begin(), views.begin() + static_cast<std::ptrdiff_t>(trimmed));
    }
    position = labels.size();
    if (!merge) {
      views.resize(std::max<std::size_t>(views.size(), std::max<std::uint64_t>(position, 1)));
      views[std::max<std::uint64_t>(position, 1) - 1] = before;
    }
    views.resize(labels.size() + 1);
    views[position] = selection;
    ++moves;
  }
};

TEST(EditorHistoryTest, RandomWalksKeepTheViewOfEveryPosition) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    HistoryFixture f;
    HistoryModel model;
    const std::uint64_t opened = f.context.Counters().historyEdit;
    int edits = 0;
    bool reachedLimit = false;
    for (int step = 0; step < 1500; ++step) {
      // Edits and merges alone at first, so the walk runs into the 200-command limit; then all
      // steps mix, deleting actions and clearing included.
      const int choice = static_cast<int>(random() % (step < 320 ? 55 : 100));
      std::vector<std::uint64_t> selection;
      for (const std::uint64_t clip : f.clips) {
        if (random() % 2 != 0) selection.push_back(clip);
      }
      f.context.SetSelection(selection);
      model.selection = selection;
      if (choice < 45) {
        const std::u16string label = u"Edit " + std::u16string(1, static_cast<char16_t>(u'A' + edits % 26));
        ++edits;
        f.now += 1000;
        ASSERT_EQ(f.context.ExecuteCommand(f.Edit(label, 1000 + edits)), crl::kCommandApplied);
        model.Push(label, false, f.now);
      } else if (choice < 55) {
        // Quickly after the last step: merges when the newest command left is recent enough.
        f.now += 10;
        ++edits;
        const bool merges = model.Merges(f.now);
        ASSERT_EQ(f.context.ExecuteCommand(f.Edit(u"Merged", 1000 + edits)), crl::kCommandApplied);
        ASSERT_EQ(f.context.History().LastMerged(), merges);
        model.Push(u"Merged", merges, f.now);
      } else if (choice < 72) {
        model.Capture();
        const bool undone = f.context.Undo();
        ASSERT_EQ(undone, model.position > 0);
        if (undone) {
          EXPECT_EQ(f.context.Status(), u"Undo " + model.labels[model.position - 1]);
          --model.position;
          ++model.moves;
          model.Restore();
        } else {
          EXPECT_EQ(f.context.Status(), u"Nothing to undo");
        }
      } else if (choice < 87) {
        model.Capture();
        const bool redone = f.context.Redo();
        ASSERT_EQ(redone, model.position < model.labels.size());
        if (redone) {
          EXPECT_EQ(f.context.Status(), u"Redo " + model.labels[model.position]);
          ++model.position;
          ++model.moves;
          model.Restore();
        } else {
          EXPECT_EQ(f.context.Status(), u"Nothing to redo");
        }
      } else if (choice < 94) {
        const std::uint64_t target = random() % (model.labels.size() + 2);
        const bool moved = f.context.RestoreHistoryState(target);
        if (target > model.labels.size()) {
          EXPECT_FALSE(moved);
          EXPECT_EQ(f.context.Status(), u"That history state is no longer available");
        } else {
          EXPECT_TRUE(moved);
          model.Capture();
          if (target != model.position) {
            model.position = target;
            ++model.moves;
            model.Restore();
          }
        }
      } else if (choice < 98) {
        // Deletes the actions from `index` to the end, landing just before the first of them.
        const std::uint64_t index = random() % (model.labels.size() + 2);
        const bool deleted = f.context.DeleteHistoryActions(index);
        if (index == 0 || index > model.labels.size()) {
          EXPECT_FALSE(deleted);
          EXPECT_EQ(f.context.Status(), u"Select a History action to delete");
        } else {
          ASSERT_TRUE(deleted);
          const std::size_t count = model.labels.size() - index + 1;
          EXPECT_EQ(f.context.Status(),
                    count == 1 ? u"Deleted History action: " + model.labels[index - 1]
                               : u"Deleted " + crl::platform::WidenText(std::to_string(count)) +
                                     u" History actions from " + model.labels[index - 1]);
          model.Capture();
          const std::uint64_t target = index - 1;
          model.labels.resize(target);
          model.stamps.resize(target);
          if (target != model.position) {
            model.position = target;
            ++model.moves;
            model.Restore();
          }
          model.views.resize(target + 1);
        }
      } else if (model.labels.empty()) {
        EXPECT_FALSE(f.context.ClearHistory());
        EXPECT_EQ(f.context.Status(), u"History is already clear");
      } else {
        EXPECT_TRUE(f.context.ClearHistory());
        EXPECT_EQ(f.context.Status(), u"History cleared");
        model = HistoryModel{{selection}, {}, {}, 0, 0, true, model.moves + 1, selection};
      }
      ASSERT_EQ(f.context.History().Count(), model.labels.size()) << "step " << step;
      ASSERT_EQ(f.context.History().Position(), model.position) << "step " << step;
      ASSERT_EQ(f.context.SelectedClipIds(), model.selection) << "step " << step;
      ASSERT_EQ(f.context.DroppedCount(), model.dropped);
      reachedLimit = reachedLimit || model.dropped > 0;
      ASSERT_EQ(f.context.Counters().historyEdit - opened, model.moves) << "step " << step;
      ASSERT_EQ(f.context.HistoryBaseLabel(), model.dropped > 0  ? u"Oldest Available State"
                                              : model.cleared    ? u"State When History Was Cleared"
                                                                 : u"Session Start");
    }
    EXPECT_TRUE(reachedLimit) << "the walk never reached the history's limit";
  }
}

TEST(EditorHistoryTest, JumpsReportWhereTheyLanded) {
  HistoryFixture f;
  for (int i = 0; i < 203; ++i) {
    f.now += 1000;
    ASSERT_EQ(f.context.ExecuteCommand(f.Edit(u"Step", 2000 + i)), crl::kCommandApplied);
  }
  int statusEvents = 0;
  const auto watch = f.context.Subscribe(EditorEvent::StatusChanged, [&] { ++statusEvents; });
  const std::size_t historyBefore = f.context.StatusLine().history.size();
  ASSERT_TRUE(f.context.RestoreHistoryState(0));
  EXPECT_EQ(f.context.Status(),
            u"History: Oldest Available State. 3 earlier actions are no longer available.");
  EXPECT_EQ(statusEvents, 0);
  EXPECT_EQ(f.context.StatusLine().history.size(), historyBefore);
  ASSERT_TRUE(f.context.RestoreHistoryState(2));
  EXPECT_EQ(f.context.Status(), u"History: Step");
  // The present position: nothing moves and nothing is said.
  const std::uint64_t moves = f.context.Counters().historyEdit;
  f.context.SetStatus(u"before");
  EXPECT_TRUE(f.context.RestoreHistoryState(2));
  EXPECT_EQ(f.context.Status(), u"before");
  EXPECT_EQ(f.context.Counters().historyEdit, moves);

  HistoryFixture one;
  for (int i = 0; i < 201; ++i) {
    one.now += 1000;
    ASSERT_EQ(one.context.ExecuteCommand(one.Edit(u"Step", 2000 + i)), crl::kCommandApplied);
  }
  ASSERT_TRUE(one.context.RestoreHistoryState(0));
  EXPECT_EQ(one.context.Status(),
            u"History: Oldest Available State. 1 earlier action is no longer available.");

  HistoryFixture fresh;
  fresh.now += 1000;
  ASSERT_EQ(fresh.context.ExecuteCommand(fresh.Edit(u"Step", 5)), crl::kCommandApplied);
  ASSERT_TRUE(fresh.context.RestoreHistoryState(0));
  EXPECT_EQ(fresh.context.Status(), u"History: Session Start");
}

TEST(EditorHistoryTest, UndoingADeleteSelectsTheClipAgain) {
  HistoryFixture f;
  const std::uint64_t clip = f.clips[1];
  const std::uint64_t track = f.document.audioTrackId;
  f.context.SetSelection({clip});
  ASSERT_EQ(f.context.ExecuteCommand(std::make_unique<project::command_detail::SequenceEdit>(
                u"Delete", f.document.sequenceId,
                [clip, track](project::Project&, project::Sequence& s) {
                  return s.MutableTrack(track)->RemoveClip(clip) ? project::command_detail::EditResult::Applied
                                                                 : project::command_detail::EditResult::Refused;
                },
                true)),
            crl::kCommandApplied);
  EXPECT_TRUE(f.context.SelectedClipIds().empty());
  ASSERT_TRUE(f.context.Undo());
  EXPECT_EQ(f.context.SelectedClipIds(), std::vector<std::uint64_t>{clip});
  ASSERT_TRUE(f.context.Redo());
  EXPECT_TRUE(f.context.SelectedClipIds().empty());
}

}  // namespace
}  // namespace rhv::app

namespace rhv::app {
namespace {

// Batches of ranges on a sequence that is neither active nor in Source: the active sequence's
// revision moves only once the collector has given up on ranges and says "everything".
TEST(EditorHistoryTest, ChangedRangesGiveUpPast64AndOnlyThenReachTheActiveSequence) {
  constexpr std::uint64_t kElsewhere = 999999;
  const auto batch = [](int first, int count, int stride) {
    project::ChangedRanges ranges;
    for (int i = first; i < first + count; ++i)
      ranges.ranges.push_back({kElsewhere, std::int64_t{i} * stride, std::int64_t{i} * stride + 1});
    return ranges;
  };
  struct Case {
    const char* name;
    std::vector<project::ChangedRanges> merged;
    bool everything;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {"64 apart", {batch(0, 64, 2)}, false, 64},
      {"65 apart in one batch", {batch(0, 65, 2)}, true, 0},
      {"64 and one more", {batch(0, 64, 2), batch(64, 1, 2)}, true, 0},
      {"128 apart in two batches", {batch(0, 64, 4), batch(64, 64, 4)}, true, 0},
      // The second batch's ranges each touch one of the first's: 128 ranges joined into 64.
      {"128 touching in two batches", {batch(0, 64, 2), batch(0, 64, 2)}, false, 64},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    HistoryFixture f;
    project::ChangedRanges& pending = f.context.History().PendingRanges();
    f.context.History().ResetPendingRanges();
    for (const project::ChangedRanges& ranges : one.merged)
      pending.Merge(ranges);
    EXPECT_EQ(pending.all, one.everything);
    EXPECT_EQ(pending.ranges.size(), one.kept);
    const EditorContext::Revisions before = f.context.Counters();
    f.context.InvalidateChangedRanges(false);
    EXPECT_EQ(f.context.Counters().playbackChanges, before.playbackChanges + 1);
    EXPECT_EQ(f.context.Counters().activeSequence, before.activeSequence + (one.everything ? 1 : 0));
  }

  project::ChangedRanges joined;
  joined.Merge(project::ChangedRanges{false, {{kElsewhere, 0, 10}}});
  joined.Merge(project::ChangedRanges{false, {{kElsewhere, 10, 20}}});
  ASSERT_EQ(joined.ranges.size(), 1u);
  EXPECT_EQ(joined.ranges[0].start, 0);
  EXPECT_EQ(joined.ranges[0].end, 20);
}

}  // namespace
}  // namespace rhv::app

namespace rhv::app {
namespace {

TEST(EditorHistoryTest, UndoPutsBackTheSourceViewerAndTimelineView) {
  HistoryFixture f;
  f.context.SetInterfaceMotion(false, 160);
  ASSERT_TRUE(f.context.OpenMediaInSource(f.document.mediaId));
  f.context.SetSourceInOut(Frames(10), Frames(20));
  f.context.SetSourcePosition(Frames(15));
  f.context.SetTimelineZoom(2e6);
  f.context.SetTimelineScroll(Frames(50));
  f.now += 1000;
  ASSERT_EQ(f.context.ExecuteCommand(f.Edit(u"Step", 3000)), crl::kCommandApplied);
  f.context.SetSourceInOut(Frames(30), Frames(40));
  f.context.SetTimelineZoom(8e6);
  f.context.SetTimelineScroll(0);
  ASSERT_TRUE(f.context.Undo());
  EXPECT_EQ(f.context.SourceIn(), Frames(10));
  EXPECT_EQ(f.context.SourceOut(), Frames(20));
  EXPECT_EQ(f.context.SourcePosition(), Frames(15));
  EXPECT_EQ(f.context.TimelineView().zoom, 2e6);
  EXPECT_EQ(f.context.TimelineView().scroll, Frames(50));
  ASSERT_TRUE(f.context.Redo());
  EXPECT_EQ(f.context.SourceIn(), Frames(30));
  EXPECT_EQ(f.context.TimelineView().zoom, 8e6);
}

}  // namespace
}  // namespace rhv::app
