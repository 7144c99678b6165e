#include "project/animation/cow_array.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "project/testing/threads/dropping_reader.h"

namespace rhv::project {
namespace {

using testing::DroppingReader;

TEST(CowArrayTest, EditCopiesOnlyASharedBlock) {
  CowArray<int> keys{1, 2, 3};
  const int* block = keys.data();
  keys.Edit()[0] = 4;
  EXPECT_EQ(keys.data(), block) << "a block nobody shares is changed in place";

  const CowArray<int> snapshot = keys;
  keys.Edit()[1] = 5;
  EXPECT_NE(keys.data(), block);
  EXPECT_EQ(snapshot, (CowArray<int>{4, 2, 3}));
  EXPECT_EQ(keys, (CowArray<int>{4, 5, 3}));
}

// A worker reads its copy and lets go of it while the owner goes on editing; the owner's next
// edit, finding itself the only holder of the block, writes it in place, after the worker's
// reads.
TEST(CowArrayTest, AnEditAfterAWorkerLetGoOfItsCopyComesAfterItsReads) {
  CowArray<int> keys{1, 2, 3};
  DroppingReader<CowArray<int>, std::vector<int>> worker(
      keys, [](const CowArray<int>& copy) { return std::vector<int>(copy.begin(), copy.end()); });
  ASSERT_TRUE(worker.WaitUntilDropped());
  keys.Edit()[0] = 9;
  EXPECT_EQ(worker.Read(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(keys, (CowArray<int>{9, 2, 3}));
}

}  // namespace
}  // namespace rhv::project
