#include "project/commands/folders/folder_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Refuses;
using testing::SmallProject;

using Ids = std::vector<std::uint64_t>;
using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The root folder holds a.mov, the sequence and folder Footage; Footage holds folder Sub.
struct FolderProject : SmallProject {
  std::uint64_t root = 0;
  std::uint64_t footage = 0;
  std::uint64_t sub = 0;

  FolderProject() {
    root = project.bins().front().id;
    footage = project.AddBin(u"Footage", 0).id;
    sub = project.AddBin(u"Sub", footage).id;
    project.SetModified(false);
  }

  const Bin& BinOf(std::uint64_t id) const { return *project.FindBin(id); }
  // Which folder holds the media item, and the names of the folders in the root.
  std::tuple<Ids, Ids> Filing() const { return {BinOf(root).mediaIds, BinOf(footage).mediaIds}; }
  Points Positions(std::uint64_t binId) const {
    Points points;
    for (const FreeformItem& item : BinOf(binId).freeformItems)
      points.emplace_back(item.x, item.y);
    return points;
  }
  // Places the root folder's items (a.mov, the sequence, Footage) at the points.
  void Place(const Points& points) {
    Bin& bin = *project.MutableBin(root);
    for (std::size_t i = 0; i < points.size() && i < bin.freeformItems.size(); ++i) {
      bin.freeformItems[i].x = points[i].first;
      bin.freeformItems[i].y = points[i].second;
    }
    project.SetModified(false);
  }
};

const EditCase<FolderProject> kFolders[] = {
    {"a folder made in the root folder, its name trimmed",
     [](auto&) { return CreateBin(0, u"  Music "); },
     Applies{[](const auto& d) {
               const Bin& last = d.project.bins().back();
               return std::tuple{last.name, last.parentId, d.BinOf(d.root).childBinIds.size()};
             },
             std::tuple{std::u16string(u"Music"), std::uint64_t{1}, std::size_t{2}}}},
    {"a folder in a folder that is not there", [](auto&) { return CreateBin(9999, u"x"); },
     Refuses{}},
    {"a folder renamed", [](auto& d) { return RenameBin(d.sub, u"Selects"); },
     Applies{[](const auto& d) { return d.BinOf(d.sub).name; }, std::u16string(u"Selects")}},
    {"a folder renamed to its name", [](auto& d) { return RenameBin(d.sub, u"Sub "); }, Refuses{}},
    {"a media item moved into a folder",
     [](auto& d) { return MoveProjectItems({d.mediaId}, {}, {}, d.footage); },
     Applies{[](const auto& d) { return d.Filing(); }, std::tuple{Ids{}, Ids{2}}}},
    {"a media item already in the folder",
     [](auto& d) { return MoveProjectItems({d.mediaId}, {}, {}, d.root); }, ChangesNothing{}},
    {"a folder into its own subfolder",
     [](auto& d) { return MoveProjectItems({}, {}, {d.footage}, d.sub); }, Refuses{}},
    {"a folder into itself",
     [](auto& d) { return MoveProjectItems({}, {}, {d.footage}, d.footage); }, Refuses{}},
    {"the root folder", [](auto& d) { return MoveProjectItems({}, {}, {d.root}, d.sub); },
     Refuses{}},
    {"a sequence that is not there, beside one that moves",
     [](auto& d) { return MoveProjectItems({d.mediaId}, {9999}, {}, d.footage); }, Refuses{}},
    {"a subfolder up to the root",
     [](auto& d) { return MoveProjectItems({}, {}, {d.sub}, d.root); },
     Applies{[](const auto& d) { return d.BinOf(d.sub).parentId; }, std::uint64_t{1}}},
    {"every sequence of the project",
     [](auto& d) { return RemoveProjectItems({}, {d.sequenceId}, {}); }, Refuses{}},
    {"the root folder alone", [](auto& d) { return RemoveProjectItems({}, {}, {d.root}); },
     Refuses{}},
    {"a folder with its subfolder", [](auto& d) { return RemoveProjectItems({}, {}, {d.footage}); },
     Applies{[](const auto& d) { return d.project.bins().size(); }, std::size_t{1}}},
    {"icons reordered", [](auto& d) { return ReorderProjectItems(d.root, {d.footage}, 0); },
     Applies{[](const auto& d) { return d.BinOf(d.root).iconOrder.back() == d.footage; }, true}},
};

TEST(FolderCommandsTest, Folders) {
  CheckEdits(kFolders);
}

const EditCase<FolderProject> kCanvas[] = {
    {"aligning rounds halves away from zero",
     [](auto& d) {
       d.Place({{7, 9}, {8, -8}, {-24, 400}});
       return AlignFreeformItemsToGrid(d.root, {});
     },
     Applies{[](const auto& d) { return d.Positions(d.root); },
             Points{{0, 16}, {16, -16}, {-32, 400}}}},
    {"aligning items already on the grid",
     [](auto& d) {
       d.Place({{0, 16}, {32, 48}, {64, 64}});
       return AlignFreeformItemsToGrid(d.root, {});
     },
     Refuses{}},
    {"reset lays the selection out from its snapped corner",
     [](auto& d) {
       d.Place({{1000, 1000}, {7, 9}, {5000, 5000}});
       return ResetFreeformItemsToGrid(d.root, {d.sequenceId, d.footage});
     },
     Applies{[](const auto& d) { return d.Positions(d.root); },
             Points{{1000, 1000}, {0, 16}, {184, 16}}}},
    {"moving stops at the edge of the canvas and brings the item last",
     [](auto& d) { return MoveFreeformItems(d.root, {d.mediaId}, 500000, 0); },
     Applies{[](const auto& d) { return d.Positions(d.root); },
             Points{{184, 0}, {368, 0}, {100000, 0}}}},
    {"moving an item named twice",
     [](auto& d) {
       return MoveFreeformItems(d.root, {d.mediaId, d.mediaId}, 5, 0);
     },
     Refuses{}},
    {"resizing",
     [](auto& d) { return SetFreeformItemSize(d.root, {d.footage}, FreeformItemSize::kLarge); },
     Applies{[](const auto& d) { return d.BinOf(d.root).freeformItems.back().size; },
             FreeformItemSize::kLarge}},
    {"a layout saved under a trimmed name",
     [](auto& d) { return SaveFreeformLayout(d.root, u" Story "); },
     Applies{[](const auto& d) { return d.BinOf(d.root).activeFreeformLayout; },
             std::u16string(u"Story")}},
    {"saving the active layout again unchanged",
     [](auto& d) {
       d.project.SaveFreeformLayout(d.root, u"Story");
       d.project.SetModified(false);
       return SaveFreeformLayout(d.root, u"Story");
     },
     Refuses{}},
    {"restoring places only the members that remain",
     [](auto& d) {
       d.project.SaveFreeformLayout(d.root, u"Story");
       d.project.RemoveProjectItems({}, {}, {d.footage});
       d.project.MoveFreeformItems(d.root, {d.mediaId}, 40, 40);
       d.project.DeleteFreeformLayout(d.root, u"Other");
       d.project.SetModified(false);
       return RestoreFreeformLayout(d.root, u"Story");
     },
     Applies{[](const auto& d) { return d.Positions(d.root); }, Points{{0, 0}, {184, 0}}}},
    {"restoring a layout that is not there",
     [](auto& d) { return RestoreFreeformLayout(d.root, u"None"); }, Refuses{}},
    {"deleting a layout that is not there",
     [](auto& d) { return DeleteFreeformLayout(d.root, u"None"); }, Refuses{}},
};

TEST(FolderCommandsTest, FreeformCanvas) {
  CheckEdits(kCanvas);
}

TEST(FolderCommandsTest, EmptyRequestsAndLabels) {
  EXPECT_EQ(CreateBin(0, u" \t"), nullptr);
  EXPECT_EQ(RenameBin(1, u""), nullptr);
  EXPECT_EQ(MoveProjectItems({}, {}, {}, 1), nullptr);
  EXPECT_EQ(RemoveProjectItems({}, {}, {}), nullptr);
  EXPECT_EQ(ReorderProjectItems(1, {}, 0), nullptr);
  EXPECT_EQ(MoveFreeformItems(1, {2}, 0, 0), nullptr);
  EXPECT_EQ(MoveFreeformItems(1, {}, 3, 0), nullptr);
  EXPECT_EQ(SetFreeformItemSize(1, {}, FreeformItemSize::kSmall), nullptr);
  EXPECT_EQ(SaveFreeformLayout(1, u""), nullptr);
  EXPECT_EQ(RestoreFreeformLayout(1, u""), nullptr);
  EXPECT_EQ(DeleteFreeformLayout(1, u""), nullptr);
  EXPECT_EQ(RemoveProjectItems({2}, {}, {})->Label(), u"Delete Project Item");
  EXPECT_EQ(RemoveProjectItems({2}, {3}, {})->Label(), u"Delete Project Items");
  EXPECT_TRUE(RemoveProjectItems({2}, {}, {})->AffectsPlayback());
  EXPECT_EQ(AlignFreeformItemsToGrid(1, {})->Label(), u"Align Freeform Items to Grid");
  EXPECT_EQ(SetFreeformItemSize(1, {2}, FreeformItemSize::kSmall)->Label(),
            u"Set Freeform Clip Size");
}

}  // namespace
}  // namespace rhv::project::commands
