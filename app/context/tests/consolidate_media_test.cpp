#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/context/consolidate_media.h"
#include "app/context/editor_context.h"
#include "platform/files/file_identity.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

namespace fs = std::filesystem;
using project::ConsolidateCollision;
using project::ConsolidateRequest;
using project::ConsolidateScope;
using project::ConsolidateState;
using project::ConsolidateTransfer;

std::u16string Text(const fs::path& path) {
  return crl::platform::WidenText(path.string());
}

void WriteBytes(const fs::path& path, std::size_t size, char fill = 'x') {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Source files in "src" (and "other" for a second file of the same name), the destination
// "dest"; the project holds one media item per source file.
struct ConsolidateFixture {
  crl::platform::testing::TempFolder root{"consolidate"};
  project::Project project;
  std::vector<std::uint64_t> ids;

  std::uint64_t AddFile(const std::string& relative, std::size_t size = 100) {
    WriteBytes(root / relative, size, static_cast<char>('a' + ids.size()));
    ids.push_back(project::testing::AddMediaAt(project, Text(root / relative)));
    return ids.back();
  }
  ConsolidateRequest Request(ConsolidateCollision collision,
                             ConsolidateTransfer transfer = ConsolidateTransfer::Copy) const {
    ConsolidateRequest request;
    request.scope = ConsolidateScope::Everything;
    request.collision = collision;
    request.transfer = transfer;
    request.destination = Text(root / "dest");
    return request;
  }
  std::u16string Dest(const std::string& name) const { return Text(root / "dest" / name); }
};

struct Planned {
  ConsolidateState state;
  std::string target;  // file name in dest, empty for none
  std::u16string reason;
};

void ExpectPlan(const project::ConsolidatePlan& plan, const ConsolidateFixture& f,
                const std::vector<Planned>& expected) {
  ASSERT_EQ(plan.files.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan.files[i].state, expected[i].state);
    EXPECT_EQ(plan.files[i].reason, expected[i].reason);
    if (!expected[i].target.empty()) {
      EXPECT_EQ(plan.files[i].targetPath, f.Dest(expected[i].target));
    }
  }
}

TEST(ConsolidatePlanTest, RefusesWithoutAUsableDestinationOrMedia) {
  ConsolidateFixture f;
  ConsolidateRequest request = f.Request(ConsolidateCollision::Skip);
  request.destination.clear();
  EXPECT_EQ(BuildConsolidatePlan(f.project, request).headline, u"Choose a destination folder.");
  WriteBytes(f.root / "dest", 1);
  request = f.Request(ConsolidateCollision::Skip);
  EXPECT_EQ(BuildConsolidatePlan(f.project, request).headline,
            u"The destination is a file, not a folder.");
  fs::remove(f.root / "dest");
  for (const auto& [scope, detail] :
       {std::pair{ConsolidateScope::Sequence, u"The sequence has no media clips."},
        std::pair{ConsolidateScope::Chosen, u"Select media in the Project panel first."},
        std::pair{ConsolidateScope::Everything, u"The project has no media."}}) {
    request.scope = scope;
    const auto plan = BuildConsolidatePlan(f.project, request);
    EXPECT_EQ(plan.headline, u"Nothing to consolidate.");
    EXPECT_EQ(plan.detail, detail);
    EXPECT_FALSE(plan.willCopy);
  }
}

// Each kind of file the plan meets, under the three collision policies.
TEST(ConsolidatePlanTest, EveryFileGetsItsStateAndTarget) {
  ConsolidateFixture f;
  f.AddFile("src/a.mov");
  f.AddFile("src/b.mov");                      // b.mov is already in dest
  f.AddFile("src/take.wav");                   // two takes of one name from two folders
  f.AddFile("other/take.wav");
  f.AddFile("src/linked.mov");                 // dest/linked.mov is a hard link to it
  f.AddFile("src/pointed.mov");                // dest/pointed.mov is a symbolic link to it
  const std::uint64_t missing = f.AddFile("src/missing.mov");
  fs::remove(f.root / "src/missing.mov");
  f.AddFile("dest/inside.mov");                // already in the destination
  project::MediaItem pathless;
  f.ids.push_back(f.project.AddMedia(pathless, 0).id);
  WriteBytes(f.root / "dest/b.mov", 5);
  fs::create_hard_link(f.root / "src/linked.mov", f.root / "dest/linked.mov");
  fs::create_symlink(f.root / "src/pointed.mov", f.root / "dest/pointed.mov");
  (void)missing;

  const Planned kInside{ConsolidateState::Skipped, "inside.mov", u"Already in the destination folder."};
  const Planned kLinked{ConsolidateState::Skipped, "linked.mov", u"Already in the destination folder."};
  const Planned kPointed{ConsolidateState::Skipped, "pointed.mov", u"Already in the destination folder."};
  const Planned kMissing{ConsolidateState::Failed, "",
                         u"The file is missing or unreadable. It stays on the old path."};
  const Planned kPathless{ConsolidateState::Skipped, "", u"This item has no file path."};
  struct Case {
    ConsolidateCollision policy;
    std::vector<Planned> files;
    std::u16string headline;
  };
  const std::vector<Case> cases = {
      {ConsolidateCollision::Skip,
       {{ConsolidateState::Pending, "a.mov", u""},
        {ConsolidateState::Skipped, "b.mov", u"A file with that name is already there."},
        {ConsolidateState::Pending, "take.wav", u""},
        {ConsolidateState::Skipped, "take.wav",
         u"Another file of this consolidation already takes that name."},
        kLinked, kPointed, kMissing, kInside, kPathless},
       u"Copy 2 files into dest."},
      {ConsolidateCollision::Numbered,
       {{ConsolidateState::Pending, "a.mov", u""},
        {ConsolidateState::Pending, "b-2.mov", u""},
        {ConsolidateState::Pending, "take.wav", u""},
        {ConsolidateState::Pending, "take-2.wav", u""},
        kLinked, kPointed, kMissing, kInside, kPathless},
       u"Copy 4 files into dest."},
      // Replacing never reaches another file of the same plan: that one is numbered instead.
      {ConsolidateCollision::Replace,
       {{ConsolidateState::Pending, "a.mov", u""},
        {ConsolidateState::Pending, "b.mov", u""},
        {ConsolidateState::Pending, "take.wav", u""},
        {ConsolidateState::Pending, "take-2.wav", u""},
        kLinked, kPointed, kMissing, kInside, kPathless},
       u"Copy 4 files into dest."},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(static_cast<int>(one.policy));
    const auto plan = BuildConsolidatePlan(f.project, f.Request(one.policy));
    ExpectPlan(plan, f, one.files);
    EXPECT_EQ(plan.headline, one.headline);
    EXPECT_EQ(plan.totalBytes, 100u * (one.policy == ConsolidateCollision::Skip ? 2 : 4));
  }
}

TEST(ConsolidatePlanTest, NumberedNamesSkipWhatIsTakenAndGiveUpAfter9999) {
  crl::platform::testing::TempFolder root{"numbered"};
  const std::u16string target = Text(root / "clip.mov");
  EXPECT_EQ(FindFreeNumberedName(target, {}), target);
  WriteBytes(root / "clip.mov", 1);
  EXPECT_EQ(FindFreeNumberedName(target, {}), Text(root / "clip-2.mov"));
  WriteBytes(root / "clip-2.mov", 1);
  EXPECT_EQ(FindFreeNumberedName(target, {}), Text(root / "clip-3.mov"));
  EXPECT_EQ(FindFreeNumberedName(target, {Text(root / "clip-3.mov")}), Text(root / "clip-4.mov"));
  for (int n = 3; n <= 9999; ++n)
    std::ofstream(root / ("clip-" + std::to_string(n) + ".mov"));
  EXPECT_EQ(FindFreeNumberedName(target, {}), u"");
}

// A plan made by hand whose target has become the source since planning.
TEST(ConsolidateRunTest, AMoveOntoALinkToTheSourceKeepsTheSource) {
  for (const bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic);
    crl::platform::testing::TempFolder root{"linked"};
    WriteBytes(root / "src/a.mov", 64, 'q');
    fs::create_directories(root / "dest");
    if (symbolic) {
      fs::create_symlink(root / "src/a.mov", root / "dest/a.mov");
    } else {
      fs::create_hard_link(root / "src/a.mov", root / "dest/a.mov");
    }
    project::ConsolidatePlan plan;
    plan.destination = Text(root / "dest");
    plan.files.push_back({1, u"a", Text(root / "src/a.mov"), Text(root / "dest/a.mov"), 64,
                          ConsolidateState::Pending, u""});
    const std::atomic<bool> cancel{false};
    const auto result = RunConsolidateMedia(plan, ConsolidateTransfer::Move, cancel, {});
    EXPECT_EQ(result.files[0].state, ConsolidateState::Skipped);
    EXPECT_EQ(ReadBytes(root / "src/a.mov"), std::string(64, 'q'));
  }
}

TEST(ConsolidateRunTest, CancelAfterTheFirstFileCancelsTheRest) {
  ConsolidateFixture f;
  for (const char* name : {"src/1.mov", "src/2.mov", "src/3.mov"})
    f.AddFile(name);
  const auto plan = BuildConsolidatePlan(f.project, f.Request(ConsolidateCollision::Skip));
  std::atomic<bool> cancel{false};
  std::vector<project::ConsolidateProgress> seen;
  const auto result = RunConsolidateMedia(plan, ConsolidateTransfer::Copy, cancel,
                                          [&](const project::ConsolidateProgress& p) {
                                            seen.push_back(p);
                                            if (p.filesDone == 1) cancel.store(true);
                                          });
  EXPECT_EQ(result.copied, 1);
  EXPECT_EQ(result.canceled, 2);
  EXPECT_TRUE(result.wasCanceled);
  EXPECT_EQ(result.summary, u"Consolidated 1 file. The rest were canceled.");
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(seen.back().active);
  EXPECT_TRUE(seen.back().canceled);
  EXPECT_EQ(seen.back().bytesDone, 100u);
  EXPECT_TRUE(fs::exists(f.root / "dest/1.mov"));
  EXPECT_FALSE(fs::exists(f.root / "dest/2.mov"));
}

bool DrainWithin(EditorContext& context) {
  return crl::platform::test_sync::Eventually([&] { return context.DrainConsolidateMedia(); });
}

TEST(ConsolidateContextTest, AMoveRelinksInOneUndoStepAndRemovesOnlyCheckedOriginals) {
  ConsolidateFixture f;
  const std::uint64_t a = f.AddFile("src/a.mov", 300);
  const std::uint64_t b = f.AddFile("src/b.mov", 200);
  f.project.SetModified(false);
  EditorContext context{nullptr};
  context.ReplaceProject(f.project);
  int views = 0;
  const auto watch = context.Subscribe(EditorEvent::TimelineViewChanged, [&] { ++views; });

  ASSERT_TRUE(context.StartConsolidateMedia(
      f.Request(ConsolidateCollision::Skip, ConsolidateTransfer::Move)));
  EXPECT_EQ(context.Status(), u"Consolidating media");
  ASSERT_TRUE(DrainWithin(context));
  EXPECT_FALSE(context.IsConsolidatingMedia());
  EXPECT_EQ(context.Status(), u"Consolidated 2 files.");
  EXPECT_EQ(views, 1);
  EXPECT_EQ(context.LastConsolidateResult().moved, 2);
  EXPECT_FALSE(fs::exists(f.root / "src/a.mov"));
  EXPECT_EQ(ReadBytes(f.root / "dest/b.mov"), std::string(200, 'b'));

  const project::MediaItem* moved = context.Project().FindMedia(a);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->path, f.Dest("a.mov"));
  EXPECT_EQ(moved->fileName, u"a.mov");
  EXPECT_EQ(moved->fileSize, 300u);
  const crl::platform::FileIdentity identity = crl::platform::QueryFileIdentity(f.root / "dest/a.mov");
  EXPECT_EQ(moved->identityHigh, identity.volume_serial);
  EXPECT_NE(moved->identityLow, 0u);
  EXPECT_EQ(context.History().Count(), 1u);
  EXPECT_EQ(context.History().Commands().back()->Label(), u"Consolidate Media");
  ASSERT_TRUE(context.History().Undo(context.MutableProject()));
  EXPECT_EQ(context.Project().FindMedia(b)->path, Text(f.root / "src/b.mov"));
  EXPECT_FALSE(context.DrainConsolidateMedia());
}

TEST(ConsolidateContextTest, RefusalsAreStatusTexts) {
  ConsolidateFixture f;
  EditorContext context{nullptr};
  context.ReplaceProject(f.project);
  EXPECT_FALSE(context.StartConsolidateMedia(f.Request(ConsolidateCollision::Skip)));
  EXPECT_EQ(context.Status(), u"Nothing to consolidate.");
  EXPECT_FALSE(context.IsConsolidatingMedia());
  EXPECT_EQ(context.ConsolidateProgress().bytesTotal, 0u);
}

// The next project may hold items with the same ids and paths; the old job must never relink
// them, and must not be left copying behind the new project's back.
TEST(ConsolidateContextTest, ReplacingTheProjectStopsAndDropsTheJob) {
  ConsolidateFixture f;
  for (int i = 0; i < 8; ++i)
    f.AddFile("src/" + std::to_string(i) + ".mov", 4 << 20);
  f.project.SetModified(false);
  EditorContext context{nullptr};
  context.ReplaceProject(f.project);
  ASSERT_TRUE(context.StartConsolidateMedia(f.Request(ConsolidateCollision::Skip)));
  context.ReplaceProject(f.project);
  EXPECT_FALSE(context.IsConsolidatingMedia());
  EXPECT_FALSE(context.DrainConsolidateMedia());
  for (const std::uint64_t id : f.ids) {
    EXPECT_EQ(context.Project().FindMedia(id)->path, f.project.FindMedia(id)->path);
  }
  EXPECT_EQ(context.History().Count(), 0u);
  // Whatever was copied before the stop stays whole; nothing is half-written under a real name.
  for (const auto& entry : fs::directory_iterator(f.root / "dest")) {
    if (entry.path().extension() == ".mov") {
      EXPECT_EQ(fs::file_size(entry.path()), 4u << 20);
    }
  }
}

}  // namespace
}  // namespace rhv::app
