#include "audio/capture/applications/audio_applications.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace rhv::media::capture {
namespace {

std::vector<std::string> Ids(const std::vector<AudioApplication>& entries) {
  std::vector<std::string> ids;
  for (const AudioApplication& entry : entries) ids.push_back(entry.id);
  return ids;
}

const std::vector<ProcessEntry> kProcesses = {
    {10, 1, "Player", 100},  {11, 10, "Player", 200}, {12, 11, "player-helper", 300},
    {20, 1, "radio", 150},   {30, 1, "notes", 160},   {40, 1, "reelhaven", 170},
    {41, 1, "reelhaven-cli", 180}, {50, 1, "paused", 190},
};

TEST(AudioApplicationsTest, PlayingApplicationsFirstThenByNameWithoutTheEditor) {
  const std::vector<AudioSession> sessions = {
      {12, "Music Player", true},  // a helper of the player plays for it
      {11, "", true},
      {20, " \t", false},          // a blank name says nothing
      {50, "Paused Thing", false},
      {40, "Reelhaven", true},     // the editor itself
  };
  const std::atomic<bool> stop{false};
  const auto entries = BuildAudioApplications(
      kProcesses, sessions, {u"notes", u"Player", u"", u"ghost"}, "reelhaven-cli", stop);
  // player-helper has a stream of its own, so it is listed too; a window of a program that
  // no longer runs is not.
  EXPECT_EQ(Ids(entries),
            (std::vector<std::string>{"player", "player-helper", "notes", "paused", "radio"}));
  const AudioApplication& player = entries[0];
  EXPECT_EQ(player.executableName, u"Player");
  EXPECT_EQ(player.processId, 10u);
  EXPECT_EQ(player.processCount, 2);
  EXPECT_TRUE(player.audioActive);
  EXPECT_EQ(player.displayName, u"Music Player") << "named by what its tree calls itself";
  EXPECT_EQ(entries[2].displayName, u"notes");
  EXPECT_FALSE(entries[2].audioActive) << "only a window";
  EXPECT_EQ(entries[3].displayName, u"Paused Thing");
  EXPECT_EQ(entries[4].displayName, u"radio");
}

TEST(AudioApplicationsTest, AStopEmptiesTheList) {
  const std::atomic<bool> stop{true};
  EXPECT_TRUE(BuildAudioApplications(kProcesses, {{20, "", true}}, {u"notes"}, "x", stop).empty());
  EXPECT_TRUE(ListAudioApplications(stop).entries.empty());
}

TEST(AudioApplicationsTest, FindsARunningExecutableByName) {
  AudioApplication found;
  EXPECT_FALSE(FindAudioApplication("", &found));
  EXPECT_FALSE(FindAudioApplication("no-such-program-runs", &found));
  ProcessEntry self;
  ASSERT_TRUE(ReadProcess(static_cast<std::uint32_t>(::getpid()), self));
  ASSERT_TRUE(FindAudioApplication(self.executable, &found));
  EXPECT_GE(found.processCount, 1);
  EXPECT_NE(found.processId, 0u);
  EXPECT_FALSE(found.audioActive);
}

}  // namespace
}  // namespace rhv::media::capture
