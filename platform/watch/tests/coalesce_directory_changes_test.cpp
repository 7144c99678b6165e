#include "platform/watch/coalesce_directory_changes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/watch/tests/change_printer.h"

namespace crl::platform {
namespace {

using Kind = DirectoryChangeKind;

DirectoryChange Change(Kind kind, std::u16string path, std::u16string new_path = {},
                       std::uint64_t tag = 1, std::u16string root = u"/w") {
  return {kind, std::move(path), std::move(new_path), std::move(root), tag};
}

struct CoalesceCase {
  const char* name;
  std::vector<DirectoryChange> input;
  std::vector<DirectoryChange> expected;
};

class CoalesceTest : public ::testing::TestWithParam<CoalesceCase> {};

TEST_P(CoalesceTest, MergesAsExpected) {
  EXPECT_EQ(CoalesceDirectoryChanges(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoalesceTest,
    ::testing::Values(
        CoalesceCase{"SaveThroughTemporaryFile",
                     {Change(Kind::Added, u"/w/T"), Change(Kind::Modified, u"/w/T"),
                      Change(Kind::Renamed, u"/w/T", u"/w/F"), Change(Kind::Modified, u"/w/T")},
                     {Change(Kind::Added, u"/w/T"), Change(Kind::Renamed, u"/w/T", u"/w/F"),
                      Change(Kind::Modified, u"/w/T")}},
        CoalesceCase{"CreateThenDeleteIsRemoved",
                     {Change(Kind::Added, u"/w/a"), Change(Kind::Removed, u"/w/a")},
                     {Change(Kind::Removed, u"/w/a")}},
        CoalesceCase{"DeleteThenCreateIsAdded",
                     {Change(Kind::Removed, u"/w/a"), Change(Kind::Added, u"/w/a")},
                     {Change(Kind::Added, u"/w/a")}},
        CoalesceCase{"DeleteThenModifyIsAdded",
                     {Change(Kind::Removed, u"/w/a"), Change(Kind::Modified, u"/w/a")},
                     {Change(Kind::Added, u"/w/a")}},
        CoalesceCase{"CreateThenModificationsIsAdded",
                     {Change(Kind::Added, u"/w/a"), Change(Kind::Modified, u"/w/a"),
                      Change(Kind::Modified, u"/w/a")},
                     {Change(Kind::Added, u"/w/a")}},
        CoalesceCase{"ModificationsAreOne",
                     {Change(Kind::Modified, u"/w/a"), Change(Kind::Modified, u"/w/a"),
                      Change(Kind::Modified, u"/w/a")},
                     {Change(Kind::Modified, u"/w/a")}},
        CoalesceCase{"MergedChangeKeepsItsPlace",
                     {Change(Kind::Added, u"/w/a"), Change(Kind::Added, u"/w/b"),
                      Change(Kind::Removed, u"/w/a")},
                     {Change(Kind::Removed, u"/w/a"), Change(Kind::Added, u"/w/b")}},
        CoalesceCase{"OtherTagOrRootIsNotMerged",
                     {Change(Kind::Modified, u"/w/s/a", {}, 1, u"/w"),
                      Change(Kind::Modified, u"/w/s/a", {}, 2, u"/w"),
                      Change(Kind::Modified, u"/w/s/a", {}, 2, u"/w/s"),
                      Change(Kind::Modified, u"/w/s/a", {}, 2, u"/w/s")},
                     {Change(Kind::Modified, u"/w/s/a", {}, 1, u"/w"),
                      Change(Kind::Modified, u"/w/s/a", {}, 2, u"/w"),
                      Change(Kind::Modified, u"/w/s/a", {}, 2, u"/w/s")}},
        // Linux names differ by case, and '\' is part of a name, not a separator.
        CoalesceCase{"PathsAreComparedExactly",
                     {Change(Kind::Modified, u"/w/A"), Change(Kind::Modified, u"/w/a"),
                      Change(Kind::Modified, u"/w\\a"), Change(Kind::Modified, u"/w/a")},
                     {Change(Kind::Modified, u"/w/A"), Change(Kind::Modified, u"/w/a"),
                      Change(Kind::Modified, u"/w\\a")}},
        CoalesceCase{"FencesAreNeverMergedAndSplitTheBatch",
                     {Change(Kind::Modified, u"/w/a"), Change(Kind::Rescan, u"/w"),
                      Change(Kind::Modified, u"/w/a"), Change(Kind::MovedAway, u"/w/a"),
                      Change(Kind::MovedAway, u"/w/a"), Change(Kind::Renamed, u"/w/a"),
                      Change(Kind::Modified, u"/w/a")},
                     {Change(Kind::Modified, u"/w/a"), Change(Kind::Rescan, u"/w"),
                      Change(Kind::Modified, u"/w/a"), Change(Kind::MovedAway, u"/w/a"),
                      Change(Kind::MovedAway, u"/w/a"), Change(Kind::Renamed, u"/w/a"),
                      Change(Kind::Modified, u"/w/a")}},
        CoalesceCase{"EmptyBatch", {}, {}}),
    [](const ::testing::TestParamInfo<CoalesceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace crl::platform
