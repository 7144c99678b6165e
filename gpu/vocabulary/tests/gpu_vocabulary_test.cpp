#include "gpu/vocabulary/gpu_vocabulary.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace crl::gpu {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

TEST(GpuVocabularyTest, EmptyIdsHandlesAndTicketsAreInvalid) {
  const ObjectId empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.slot, 0xFFFFFFFFu);
  EXPECT_EQ(empty.adapterIndex, 0xFFFFFFFFu);
  EXPECT_FALSE(ResourceHandle{}.IsUsable());
  EXPECT_FALSE(SubmitTicket::Invalid().IsValid());
  EXPECT_EQ(SubmitTicket::Invalid().value, 0u);
  EXPECT_TRUE((ObjectId{1, 1, 0, 3, 1}).IsValid());
  EXPECT_FALSE((ObjectId{0, 1, 0, 3, 1}).IsValid()) << "no runtime";
}

TEST(GpuVocabularyTest, PressureFollowsTheShareOfTheBudgetInUse) {
  struct Case {
    std::uint64_t usage;
    std::uint64_t budget;
    MemoryPressure pressure;
  };
  const Case cases[] = {{0, 0, MemoryPressure::None},        {69, 100, MemoryPressure::None},
                        {70, 100, MemoryPressure::Soft},     {80, 100, MemoryPressure::Trimming},
                        {85, 100, MemoryPressure::Critical}, {200, 100, MemoryPressure::Critical}};
  for (const Case& c : cases) {
    MemoryInfo memory;
    memory.localUsage = c.usage;
    memory.localBudget = c.budget;
    EXPECT_EQ(PressureOf(memory), c.pressure) << c.usage << " of " << c.budget;
  }
}

TEST(GpuVocabularyTest, BudgetClassesRefuseAtTheirThresholds) {
  struct Case {
    BudgetClass budgetClass;
    std::uint64_t usage;
    std::uint64_t request;
    std::uint64_t budget;
    bool allowed;
  };
  const Case cases[] = {
      {1, 80 * kMiB, 5 * kMiB, 100 * kMiB, false},  // exactly 0.85
      {2, 80 * kMiB, 5 * kMiB, 100 * kMiB, false},
      {0, 80 * kMiB, 5 * kMiB, 100 * kMiB, true},
      {1, 80 * kMiB, 4 * kMiB, 100 * kMiB, true},
      {3, 75 * kMiB, 4 * kMiB, 100 * kMiB, true},
      {3, 75 * kMiB, 5 * kMiB, 100 * kMiB, false},
      {4, 60 * kMiB, 9 * kMiB, 100 * kMiB, true},
      {4, 60 * kMiB, 10 * kMiB, 100 * kMiB, false},
      {5, 0, 1, 100 * kMiB, false},
      {9, 0, 1, 0, true},  // unknown budget
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BudgetAllows(c.budgetClass, c.usage, c.request, c.budget), c.allowed)
        << "class " << int{c.budgetClass} << " usage " << c.usage << " request " << c.request;
  }
}

TEST(GpuVocabularyTest, AdapterRecordsStartUnknown) {
  const AdapterInfo info;
  EXPECT_EQ(info.index, -1);
  EXPECT_EQ(info.kind, AdapterKind::Unknown);
  EXPECT_EQ(info.pciBus, 0xFFFFFFFFu);
  const AdapterCapabilities capabilities;
  EXPECT_EQ(capabilities.featureLevelMajor, 0u);
  EXPECT_FALSE(capabilities.packagedRuntime);
  EXPECT_EQ(RuntimeError{}.code, 0);
}

}  // namespace
}  // namespace crl::gpu
