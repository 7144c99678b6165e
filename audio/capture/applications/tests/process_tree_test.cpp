#include "audio/capture/applications/process_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace rhv::media::capture {
namespace {

TEST(ProcessTreeTest, TheRootOfAnExecutable) {
  struct Case {
    const char* name;
    std::vector<ProcessEntry> processes;
    std::string executable;
    RootProcess root;
  };
  const Case cases[] = {
      {"a player with helpers of the same name",
       {{10, 1, "player", 500}, {11, 10, "player", 600}, {12, 11, "player", 700},
        {13, 1, "shell", 100}},
       "player", {10, 3}},
      {"two unrelated instances: the first created",
       {{20, 1, "player", 900}, {21, 1, "player", 400}}, "player", {21, 2}},
      {"a parent created later is a reused id",
       {{30, 31, "player", 100}, {31, 1, "player", 200}}, "player", {30, 2}},
      {"every match a child of another: the earliest",
       {{40, 41, "player", 300}, {41, 40, "player", 300}}, "player", {40, 2}},
      {"an unknown creation time counts as earliest",
       {{50, 1, "player", 800}, {51, 1, "player", 0}}, "player", {51, 2}},
      {"names compared without case", {{60, 1, "Player", 5}}, "pLAYER", {60, 1}},
      {"nothing runs it", {{70, 1, "shell", 5}}, "player", {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RootProcess root = FindRootProcess(c.processes, c.executable);
    EXPECT_EQ(root.id, c.root.id);
    EXPECT_EQ(root.count, c.root.count);
  }
}

TEST(ProcessTreeTest, WhatBelongsToATree) {
  const std::vector<ProcessEntry> processes = {
      {10, 1, "player", 1}, {11, 10, "decoder", 2}, {12, 11, "sound", 3},
      {20, 1, "other", 4},  {30, 31, "loop", 5},    {31, 30, "loop", 6},
  };
  EXPECT_TRUE(InProcessTree(processes, 10, 10));
  EXPECT_TRUE(InProcessTree(processes, 12, 10));
  EXPECT_FALSE(InProcessTree(processes, 20, 10));
  EXPECT_FALSE(InProcessTree(processes, 99, 10));
  EXPECT_FALSE(InProcessTree(processes, 30, 10)) << "a cycle of reused ids ends";
}

TEST(ProcessTreeTest, TheSnapshotHoldsThisProcess) {
  const auto processes = SnapshotProcesses();
  ProcessEntry self;
  ASSERT_TRUE(ReadProcess(static_cast<std::uint32_t>(::getpid()), self));
  EXPECT_FALSE(self.executable.empty());
  EXPECT_NE(self.createdAt, 0u);
  EXPECT_EQ(self.parentId, static_cast<std::uint32_t>(::getppid()));
  EXPECT_TRUE(std::any_of(processes.begin(), processes.end(), [&](const ProcessEntry& p) {
    return p.id == self.id && p.createdAt == self.createdAt;
  }));
}

}  // namespace
}  // namespace rhv::media::capture
