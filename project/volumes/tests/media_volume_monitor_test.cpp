#include "project/volumes/media_volume_monitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

namespace rhv::project {
namespace {

using namespace std::chrono_literals;
using Clock = MediaVolumeMonitor::Clock;
using Kind = MediaVolumeKind;
using State = MediaVolumeState;
using crl::platform::test_sync::Eventually;
using crl::platform::test_sync::kDeadline;

std::string Narrow(std::u16string_view text) {
  return crl::platform::NarrowText(text);
}

// Answers probes from a script that the test changes as it goes. Roots marked blocked hold
// their probe until released, as a dead network mount would.
class ScriptedProber {
 public:
  struct Answer {
    bool reachable = true;
    Kind kind = Kind::kDrive;
  };

  void Set(const std::u16string& root, Answer answer) {
    std::lock_guard lock(state_->mutex);
    state_->answers[root] = answer;
  }
  void Block(const std::u16string& root) {
    std::lock_guard lock(state_->mutex);
    state_->blocked.insert(root);
  }
  void ReleaseAll() {
    {
      std::lock_guard lock(state_->mutex);
      state_->blocked.clear();
    }
    state_->changed.notify_all();
  }
  int Calls(const std::u16string& root) const {
    std::lock_guard lock(state_->mutex);
    return state_->calls[root];
  }
  int Returned() const {
    std::lock_guard lock(state_->mutex);
    return state_->returned;
  }
  // Waits (with a deadline) until `count` probes of `root` have begun.
  bool WaitForCalls(const std::u16string& root, int count) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, kDeadline,
                                    [&] { return state_->calls[root] >= count; });
  }
  bool WaitForReturned(int count) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, kDeadline, [&] { return state_->returned >= count; });
  }

  MediaVolumeMonitor::ProbeFunction Function() const {
    return [state = state_](const MediaVolumeMonitor::ProbeRequest& request) {
      std::unique_lock lock(state->mutex);
      ++state->calls[request.root];
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->blocked.count(request.root) == 0; });
      const Answer answer = state->answers[request.root];
      ++state->returned;
      state->changed.notify_all();
      return MediaVolumeMonitor::Probe{request.root, answer.reachable, answer.kind, request.id};
    };
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::u16string, Answer> answers;
    std::set<std::u16string> blocked;
    std::map<std::u16string, int> calls;
    int returned = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

constexpr std::string_view kMounts =
    "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
    "30 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
    "40 22 8:17 / /media/u/CARD rw - vfat /dev/sdb1 rw\n"
    "41 22 0:50 / /mnt/nas rw - nfs4 server:/export rw\n";

class MonitorTest : public ::testing::Test {
 protected:
  MonitorTest() { MakeMonitor(10s); }

  ~MonitorTest() override {
    monitor_.reset();
    prober_.ReleaseAll();
  }

  void MakeMonitor(std::chrono::milliseconds deadline) {
    MediaVolumeMonitor::Options options;
    options.now = [time = now_] { return *time; };
    options.probe = prober_.Function();
    options.readMountTable = [table = mountTable_] { return std::optional<std::string>(*table); };
    options.probeDeadline = deadline;
    monitor_ = std::make_unique<MediaVolumeMonitor>(std::move(options));
  }

  void Advance(std::chrono::milliseconds step) { *now_ += step; }
  Clock::time_point Now() const { return *now_; }

  void Watch(std::vector<std::u16string> paths, std::uint64_t documentRevision = 1) {
    paths_ = std::move(paths);
    monitor_->SetWatchedPaths(documentRevision, paths_);
  }

  // Polls until every watched volume has a result from the current (fake) time and none is
  // under way; the wait is bounded because the probes run on real threads.
  void Settle() {
    ASSERT_TRUE(PollUntil([&] {
      for (const std::u16string& path : paths_) {
        if (!monitor_->IsSettledFor(path, Now())) return false;
      }
      return true;
    })) << "probes did not finish";
  }

  template <typename Predicate>
  bool PollUntil(Predicate done) {
    return Eventually([&] {
      if (done()) return true;
      monitor_->Poll();
      return done();
    });
  }

  const MediaVolumeMonitor::VolumeEntry& Entry(std::u16string_view root) const {
    for (const auto& entry : monitor_->Volumes()) {
      if (entry.root == root) return entry;
    }
    ADD_FAILURE() << "no entry for " << Narrow(root);
    static const MediaVolumeMonitor::VolumeEntry kNone;
    return kNone;
  }

  std::shared_ptr<Clock::time_point> now_ =
      std::make_shared<Clock::time_point>(Clock::time_point{} + 1000h);
  std::shared_ptr<std::string> mountTable_ = std::make_shared<std::string>(kMounts);
  ScriptedProber prober_;
  std::unique_ptr<MediaVolumeMonitor> monitor_;
  std::vector<std::u16string> paths_;
};

TEST(VolumeRootTest, LongestMountPointThatHoldsTheNormalPath) {
  const std::vector<std::string> points = {"/", "/home", "/media/u/CARD", "/mnt/my disk",
                                           "/home/u/nfs"};
  struct Case {
    const char16_t* path;
    const char16_t* root;
  };
  const Case cases[] = {
      {u"", u""},
      {u"relative/a.mp4", u""},
      {u"./a.mp4", u""},
      {u"C:\\Media\\a.mp4", u""},
      {u"/home/u/a.mp4", u"/home"},
      {u"/home", u"/home"},
      {u"/homework/a.mp4", u"/"},
      {u"/home/u/nfs/a.mp4", u"/home/u/nfs"},
      {u"/home/u/nfs/../a.mp4", u"/home"},
      {u"/media/u/CARD/DCIM/a.mp4", u"/media/u/CARD"},
      {u"/media/u//CARD/./DCIM/a.mp4", u"/media/u/CARD"},
      {u"/media/u/card/a.mp4", u"/"},
      {u"/mnt/my disk/a.mp4", u"/mnt/my disk"},
      {u"/srv/a.mp4", u"/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VolumeRootOf(c.path, points), c.root) << Narrow(c.path);
  }
  EXPECT_EQ(VolumeRootOf(u"/a/b.mp4", {}), u"/");
}

TEST(VolumeRootTest, SameVolumeRootIsExact) {
  EXPECT_TRUE(SameVolumeRoot(u"/media/u/CARD", u"/media/u/CARD"));
  EXPECT_FALSE(SameVolumeRoot(u"/media/u/CARD", u"/media/u/card"));
  EXPECT_FALSE(SameVolumeRoot(u"/media/u/CARD", u"/media/u/CARD/"));
}

class ProbeFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
  }
  crl::platform::testing::TempFolder temp_{"rhv-volumes", ::testing::TempDir()};
  std::filesystem::path root_;
};

TEST_F(ProbeFunctionTest, ClassifiesByMountTypeAndDevice) {
  // A removable disk sdb with partition sdb1, and a fixed disk sda.
  std::filesystem::create_directories(root_ / "devices" / "sdb" / "sdb1");
  std::filesystem::create_directories(root_ / "devices" / "sda" / "sda1");
  std::ofstream(root_ / "devices" / "sdb" / "removable") << "1\n";
  std::ofstream(root_ / "devices" / "sda" / "removable") << "0\n";
  std::filesystem::create_directories(root_ / "dev" / "block");
  std::filesystem::create_directory_symlink("../../devices/sdb/sdb1", root_ / "dev/block/8:17");
  std::filesystem::create_directory_symlink("../../devices/sda/sda1", root_ / "dev/block/8:1");

  const std::string table =
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 8:17 / /mnt/usb rw - exfat /dev/sdb1 rw\n"
      "3 1 8:1 / /media/u/CARD rw - vfat /dev/sda1 rw\n"
      "4 1 11:0 / /run/media/u/DVD ro - iso9660 /dev/sr0 ro\n"
      "5 1 8:1 / /media rw - ext4 /dev/sda1 rw\n"
      "6 1 0:50 / /mnt/nas rw - nfs4 server:/export rw\n"
      "7 1 0:51 / /mnt/smb rw - cifs //srv/share rw\n"
      "8 1 0:52 / /mnt/ssh rw - fuse.sshfs u@host:/ rw\n"
      "9 1 0:40 / /data rw - btrfs /dev/sda1 rw\n"
      "10 1 0:30 / /tmp rw - tmpfs tmpfs rw\n"
      "11 1 0:31 / /srv rw - overlay overlay rw\n"
      "12 1 8:17 / /mnt/nas rw - ext4 /dev/sdb1 rw\n";
  struct Case {
    const char16_t* root;
    Kind kind;
  };
  const Case cases[] = {
      {u"/", Kind::kDrive},
      {u"/mnt/usb", Kind::kRemovableDrive},
      {u"/media/u/CARD", Kind::kRemovableDrive},
      {u"/run/media/u/DVD", Kind::kRemovableDrive},
      {u"/media", Kind::kDrive},
      {u"/mnt/smb", Kind::kShare},
      {u"/mnt/ssh", Kind::kShare},
      {u"/data", Kind::kDrive},
      {u"/tmp", Kind::kVolume},
      {u"/srv", Kind::kVolume},
      {u"/mnt/nas", Kind::kRemovableDrive},  // a later mount covers the share
      {u"/not/mounted", Kind::kVolume},
      {u"", Kind::kVolume},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyVolumeIn(c.root, table, root_), c.kind) << Narrow(c.root);
  }
  EXPECT_EQ(ClassifyVolumeIn(u"/mnt/nas", "6 1 0:50 / /mnt/nas rw - nfs4 server:/export rw", root_),
            Kind::kShare);
}

TEST_F(ProbeFunctionTest, ReachableOnlyWhileMountedAndAnswering) {
  const std::filesystem::path mounted = root_ / "mounted";
  const std::filesystem::path leftOver = root_ / "left-over";
  std::filesystem::create_directories(mounted);
  std::filesystem::create_directories(leftOver);
  const std::string table =
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 8:2 / " +
      mounted.string() +
      " rw - ext4 /dev/sda2 rw\n"
      "3 1 8:3 / " +
      (root_ / "gone").string() + " rw - ext4 /dev/sda3 rw\n";
  const auto wide = [](const std::filesystem::path& path) {
    return crl::platform::WidenText(path.string());
  };
  EXPECT_TRUE(IsVolumeReachableIn(u"/", table));
  EXPECT_TRUE(IsVolumeReachableIn(wide(mounted), table));
  EXPECT_FALSE(IsVolumeReachableIn(wide(leftOver), table));
  EXPECT_FALSE(IsVolumeReachableIn(wide(root_ / "gone"), table));
  EXPECT_FALSE(IsVolumeReachableIn(u"", table));
  EXPECT_FALSE(IsVolumeReachableIn(u"/", ""));
}

TEST(ProbeVolumeTest, TheRootFileSystemOfThisMachineIsReachable) {
  const MediaVolumeMonitor::Probe probe = ProbeVolume({u"/", 7});
  EXPECT_EQ(probe.root, u"/");
  EXPECT_EQ(probe.id, 7u);
  EXPECT_TRUE(probe.reachable);
  EXPECT_TRUE(IsVolumeReachable(u"/"));
  EXPECT_FALSE(IsVolumeReachable(u"/surely/not/a/mount/point"));
}

TEST(OfflineMessageTest, WordsTheMessageForUnreachableEntriesOnly) {
  using Entry = MediaVolumeMonitor::VolumeEntry;
  struct Case {
    Entry entry;
    std::int64_t count;
    const char16_t* message;
  };
  const Case cases[] = {
      {{u"/media/u/CARD", Kind::kRemovableDrive, State::kUnreachable, 2, State::kUnreachable},
       12,
       u"The removable drive /media/u/CARD is not reachable, so 12 media files cannot be read. "
       u"Reconnect it and they come back on their own; nothing needs relinking."},
      {{u"/mnt/nas", Kind::kShare, State::kUnreachable, 2, State::kUnknown},
       1,
       u"The share /mnt/nas is not reachable, so this file cannot be read. "
       u"Reconnect it and they come back on their own; nothing needs relinking."},
      {{u"/", Kind::kDrive, State::kUnreachable, 2, State::kUnknown},
       0,
       u"The drive / is not reachable, so 0 media files cannot be read. "
       u"Reconnect it and they come back on their own; nothing needs relinking."},
      {{u"/srv", Kind::kVolume, State::kUnreachable, 2, State::kUnknown},
       -3,
       u"The volume /srv is not reachable, so -3 media files cannot be read. "
       u"Reconnect it and they come back on their own; nothing needs relinking."},
      {{u"/srv", Kind::kVolume, State::kChecking, 1, State::kUnknown}, 3, u""},
      {{u"/srv", Kind::kVolume, State::kReachable, 0, State::kUnreachable}, 3, u""},
      {{u"/srv", Kind::kVolume, State::kUnknown, 0, State::kUnknown}, 3, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MediaVolumeMonitor::OfflineMediaMessage(&c.entry, c.count), c.message)
        << Narrow(c.entry.root) << " " << c.count;
  }
  EXPECT_EQ(MediaVolumeMonitor::OfflineMediaMessage(nullptr, 2), u"");
}

TEST(OfflineMessageTest, KindNames) {
  EXPECT_EQ(MediaVolumeMonitor::VolumeKindName(Kind::kVolume), u"volume");
  EXPECT_EQ(MediaVolumeMonitor::VolumeKindName(Kind::kDrive), u"drive");
  EXPECT_EQ(MediaVolumeMonitor::VolumeKindName(Kind::kRemovableDrive), u"removable drive");
  EXPECT_EQ(MediaVolumeMonitor::VolumeKindName(Kind::kShare), u"share");
  EXPECT_EQ(MediaVolumeMonitor::VolumeKindName(static_cast<Kind>(7)), u"volume");
}

TEST_F(MonitorTest, OneEntryPerVolumeInPathOrderProbedAtOnce) {
  prober_.Set(u"/", {true, Kind::kDrive});
  prober_.Set(u"/media/u/CARD", {true, Kind::kRemovableDrive});
  const std::uint64_t revision = monitor_->Revision();
  Watch({u"/media/u/CARD/a.mp4", u"relative.mp4", u"/srv/b.mp4", u"/media/u/CARD/c.mp4",
         u"/srv/x/../d.mp4"});

  ASSERT_EQ(monitor_->Volumes().size(), 2u);
  EXPECT_EQ(monitor_->Volumes()[0].root, u"/media/u/CARD");
  EXPECT_EQ(monitor_->Volumes()[1].root, u"/");
  EXPECT_EQ(monitor_->Revision(), revision + 1);
  for (const auto& entry : monitor_->Volumes())
    EXPECT_EQ(entry.state, State::kChecking);

  Settle();
  EXPECT_EQ(Entry(u"/media/u/CARD").state, State::kReachable);
  EXPECT_EQ(Entry(u"/media/u/CARD").kind, Kind::kRemovableDrive);
  EXPECT_EQ(Entry(u"/").state, State::kReachable);
  EXPECT_EQ(Entry(u"/").reported, State::kReachable);
  EXPECT_EQ(monitor_->Revision(), revision + 3);
  EXPECT_TRUE(monitor_->TakeReports().empty());
  EXPECT_EQ(monitor_->VolumeStateOf(u"/srv/b.mp4"), State::kReachable);
  EXPECT_EQ(monitor_->VolumeStateOf(u"/home/u/elsewhere.mp4"), State::kUnknown);
  EXPECT_EQ(monitor_->VolumeStateOf(u"relative.mp4"), State::kUnknown);
}

TEST_F(MonitorTest, TwoFailuresInARowMakeAVolumeUnreachableAndOneSuccessBringsItBack) {
  prober_.Set(u"/mnt/nas", {false, Kind::kShare});
  Watch({u"/mnt/nas/a.mp4"});
  Settle();
  EXPECT_EQ(Entry(u"/mnt/nas").state, State::kChecking);
  EXPECT_EQ(Entry(u"/mnt/nas").failures, 1);
  EXPECT_TRUE(monitor_->TakeReports().empty());

  // The confirming probe waits its 3 seconds.
  Advance(2999ms);
  monitor_->Poll();
  EXPECT_EQ(prober_.Calls(u"/mnt/nas"), 1);
  Advance(1ms);
  monitor_->Poll();
  ASSERT_TRUE(prober_.WaitForCalls(u"/mnt/nas", 2));
  Settle();
  EXPECT_EQ(Entry(u"/mnt/nas").state, State::kUnreachable);
  EXPECT_EQ(Entry(u"/mnt/nas").failures, 2);
  std::vector<MediaVolumeMonitor::VolumeEntry> reports = monitor_->TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, State::kUnreachable);
  EXPECT_EQ(reports[0].kind, Kind::kShare);
  EXPECT_FALSE(MediaVolumeMonitor::OfflineMediaMessage(&reports[0], 1).empty());
  EXPECT_TRUE(monitor_->TakeReports().empty());

  // Unreachable volumes are probed again from the refresh, every 3 seconds.
  Advance(3s);
  prober_.Set(u"/mnt/nas", {true, Kind::kVolume});
  monitor_->Poll();
  EXPECT_EQ(prober_.Calls(u"/mnt/nas"), 2);
  Watch({u"/mnt/nas/a.mp4"}, 2);
  Settle();
  EXPECT_EQ(Entry(u"/mnt/nas").state, State::kReachable);
  EXPECT_EQ(Entry(u"/mnt/nas").failures, 0);
  EXPECT_EQ(Entry(u"/mnt/nas").kind, Kind::kShare);  // a probe that cannot tell keeps the kind
  reports = monitor_->TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, State::kReachable);
}

TEST_F(MonitorTest, ASingleFailureBetweenSuccessesReportsNothing) {
  Watch({u"/home/u/a.mp4"});
  Settle();
  ASSERT_EQ(Entry(u"/home").state, State::kReachable);

  prober_.Set(u"/home", {false, Kind::kDrive});
  Advance(15s);
  Watch({u"/home/u/a.mp4"}, 1);
  Settle();
  EXPECT_EQ(Entry(u"/home").state, State::kChecking);

  prober_.Set(u"/home", {true, Kind::kDrive});
  Advance(3s);
  monitor_->Poll();
  ASSERT_TRUE(prober_.WaitForCalls(u"/home", 3));
  Settle();
  EXPECT_EQ(Entry(u"/home").state, State::kReachable);
  EXPECT_TRUE(monitor_->TakeReports().empty());
}

TEST_F(MonitorTest, ReachableVolumesAreProbedEveryFifteenSeconds) {
  Watch({u"/home/u/a.mp4"});
  Settle();
  Advance(14999ms);
  Watch({u"/home/u/a.mp4"});
  monitor_->Poll();
  EXPECT_EQ(prober_.Calls(u"/home"), 1);
  Advance(1ms);
  Watch({u"/home/u/a.mp4"});
  ASSERT_TRUE(prober_.WaitForCalls(u"/home", 2));
  EXPECT_EQ(Entry(u"/home").state, State::kReachable);  // a probe under way keeps the state
  Settle();
}

TEST_F(MonitorTest, RefreshIsDueOnANewDocumentRevisionOrAfterASecond) {
  EXPECT_TRUE(monitor_->IsRefreshDue(0));
  Watch({u"/home/u/a.mp4"}, 5);
  struct Case {
    std::chrono::milliseconds after;
    std::uint64_t documentRevision;
    bool due;
  };
  const Case cases[] = {
      {0ms, 5, false}, {999ms, 5, false}, {0ms, 6, true},
      {0ms, 0, true},  {1000ms, 5, true}, {5000ms, 5, true},
  };
  const Clock::time_point refreshed = Now();
  for (const Case& c : cases) {
    *now_ = refreshed + c.after;
    EXPECT_EQ(monitor_->IsRefreshDue(c.documentRevision), c.due)
        << c.after.count() << " ms, revision " << c.documentRevision;
  }
  Settle();
}

TEST_F(MonitorTest, KeepsEntriesAcrossRefreshesAndDropsVolumesWithoutMedia) {
  prober_.Set(u"/mnt/nas", {false, Kind::kShare});
  Watch({u"/mnt/nas/a.mp4", u"/home/u/b.mp4"});
  Settle();
  const std::uint64_t revision = monitor_->Revision();

  Watch({u"/home/u/c.mp4", u"/mnt/nas/d.mp4"}, 2);
  EXPECT_EQ(monitor_->Revision(), revision + 1);  // the order changed
  EXPECT_EQ(monitor_->Volumes()[1].root, u"/mnt/nas");
  EXPECT_EQ(Entry(u"/mnt/nas").failures, 1);
  EXPECT_EQ(prober_.Calls(u"/home"), 1);
  Watch({u"/home/u/c.mp4", u"/mnt/nas/d.mp4"}, 3);
  EXPECT_EQ(monitor_->Revision(), revision + 1);

  // A probe that finishes after its volume was dropped is ignored.
  prober_.Block(u"/mnt/nas");
  Advance(3s);
  monitor_->Poll();
  ASSERT_TRUE(prober_.WaitForCalls(u"/mnt/nas", 2));
  Watch({u"/home/u/c.mp4"}, 4);
  ASSERT_EQ(monitor_->Volumes().size(), 1u);
  const std::uint64_t dropped = monitor_->Revision();
  EXPECT_EQ(dropped, revision + 2);
  // Results arrive in request order, so once a later probe is in, the stale one is too.
  monitor_->RefreshVolumeOf(u"/home/u/c.mp4");
  prober_.ReleaseAll();
  paths_ = {u"/home/u/c.mp4"};
  Settle();
  EXPECT_EQ(prober_.Calls(u"/home"), 2);
  EXPECT_EQ(monitor_->Revision(), dropped + 1);
  ASSERT_EQ(monitor_->Volumes().size(), 1u);
  EXPECT_EQ(monitor_->Volumes()[0].root, u"/home");
}

TEST_F(MonitorTest, AnUnmountedVolumeKeepsItsEntryAndIsFoundUnreachable) {
  Watch({u"/media/u/CARD/a.mp4"});
  Settle();
  ASSERT_EQ(Entry(u"/media/u/CARD").state, State::kReachable);

  // The card is pulled: its mount point leaves the table, but its media stay on its volume.
  *mountTable_ = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  prober_.Set(u"/media/u/CARD", {false, Kind::kVolume});
  Advance(15s);
  Watch({u"/media/u/CARD/a.mp4", u"/media/u/CARD/b.mp4"});
  ASSERT_EQ(monitor_->Volumes().size(), 1u);
  EXPECT_EQ(monitor_->Volumes()[0].root, u"/media/u/CARD");
  Settle();
  Advance(3s);
  monitor_->Poll();
  ASSERT_TRUE(prober_.WaitForCalls(u"/media/u/CARD", 3));
  Settle();
  EXPECT_EQ(Entry(u"/media/u/CARD").state, State::kUnreachable);
  EXPECT_EQ(monitor_->VolumeStateOf(u"/media/u/CARD/a.mp4"), State::kUnreachable);
  EXPECT_EQ(monitor_->TakeReports().size(), 1u);

  // After a reset the remembered root is gone and the path falls to the volume below.
  monitor_->Reset();
  Watch({u"/media/u/CARD/a.mp4"});
  ASSERT_EQ(monitor_->Volumes().size(), 1u);
  EXPECT_EQ(monitor_->Volumes()[0].root, u"/");
  Settle();
}

TEST_F(MonitorTest, RefreshVolumeOfProbesAWatchedVolumeAtOnce) {
  Watch({u"/home/u/a.mp4"});
  Settle();
  const Clock::time_point asked = Now();
  EXPECT_TRUE(monitor_->IsSettledFor(u"/home/u/a.mp4", asked));
  Advance(1ms);
  EXPECT_FALSE(monitor_->IsSettledFor(u"/home/u/a.mp4", Now()));

  prober_.Block(u"/home");
  monitor_->RefreshVolumeOf(u"/home/u/other.mp4");
  ASSERT_TRUE(prober_.WaitForCalls(u"/home", 2));
  monitor_->RefreshVolumeOf(u"/home/u/a.mp4");  // already in flight: no second probe
  EXPECT_FALSE(monitor_->IsSettledFor(u"/home/u/a.mp4", asked));
  prober_.ReleaseAll();
  Settle();
  EXPECT_EQ(prober_.Calls(u"/home"), 2);

  // Paths without a watched volume are settled and cannot be refreshed.
  for (const char16_t* path : {u"/srv/a.mp4", u"relative.mp4", u""}) {
    EXPECT_TRUE(monitor_->IsSettledFor(path, Now() + 1h)) << Narrow(path);
    monitor_->RefreshVolumeOf(path);
  }
  EXPECT_EQ(prober_.Calls(u"/"), 0);
}

TEST_F(MonitorTest, ResetForgetsEverythingAndIgnoresProbesStillUnderWay) {
  prober_.Set(u"/mnt/nas", {false, Kind::kShare});
  Watch({u"/mnt/nas/a.mp4"}, 3);
  Settle();
  Advance(3s);
  monitor_->Poll();
  ASSERT_TRUE(prober_.WaitForCalls(u"/mnt/nas", 2));
  Settle();
  ASSERT_EQ(Entry(u"/mnt/nas").state, State::kUnreachable);

  prober_.Block(u"/mnt/nas");
  Advance(3s);
  Watch({u"/mnt/nas/a.mp4"}, 3);
  ASSERT_TRUE(prober_.WaitForCalls(u"/mnt/nas", 3));
  const std::uint64_t revision = monitor_->Revision();
  monitor_->Reset();
  EXPECT_EQ(monitor_->Revision(), revision + 1);
  EXPECT_TRUE(monitor_->Volumes().empty());
  EXPECT_TRUE(monitor_->TakeReports().empty());
  EXPECT_TRUE(monitor_->IsRefreshDue(3));

  // Results arrive in request order, so once the probe of /home is in, the stale one is too.
  prober_.Set(u"/mnt/nas", {true, Kind::kShare});
  Watch({u"/home/u/a.mp4"}, 4);
  prober_.ReleaseAll();
  Settle();
  EXPECT_EQ(monitor_->Revision(), revision + 3);  // the reset, the new set, the /home result
  ASSERT_EQ(monitor_->Volumes().size(), 1u);
  EXPECT_EQ(Entry(u"/home").state, State::kReachable);
  EXPECT_TRUE(monitor_->TakeReports().empty());
}

TEST_F(MonitorTest, VolumesBeyondTheQueueLimitStartAtLaterRefreshes) {
  std::string table = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
  std::vector<std::u16string> paths;
  for (int i = 0; i < 40; ++i) {
    const std::string point = "/mnt/v" + std::to_string(i);
    table += std::to_string(i + 2) + " 1 0:" + std::to_string(i + 60) + " / " + point +
             " rw - ext4 /dev/x rw\n";
    paths.push_back(crl::platform::WidenText(point + "/clip.mp4"));
  }
  *mountTable_ = table;
  prober_.Block(u"/mnt/v0");
  Watch(paths);
  ASSERT_TRUE(prober_.WaitForCalls(u"/mnt/v0", 1));

  std::size_t unstarted = 0;
  for (const auto& entry : monitor_->Volumes()) {
    if (entry.state == State::kUnknown) ++unstarted;
  }
  // 32 wait in the queue, and one more when the worker took the first one off it in time.
  EXPECT_GE(unstarted, 7u);
  EXPECT_LE(unstarted, 8u);
  EXPECT_EQ(monitor_->Volumes().back().state, State::kUnknown);

  prober_.ReleaseAll();
  ASSERT_TRUE(PollUntil([&] {
    for (const auto& entry : monitor_->Volumes()) {
      if (entry.state == State::kChecking) return false;
    }
    return true;
  }));
  EXPECT_EQ(prober_.Calls(u"/mnt/v39"), 0);

  Advance(1s);
  ASSERT_TRUE(monitor_->IsRefreshDue(1));
  Watch(paths);
  EXPECT_EQ(monitor_->Volumes().back().state, State::kChecking);
  EXPECT_TRUE(PollUntil([&] {
    for (const auto& entry : monitor_->Volumes()) {
      if (entry.state != State::kReachable) return false;
    }
    return true;
  }));
}

// A dead network mount blocks its probe for ever. The probe misses its deadline and counts as a
// failure, the probe thread moves on to the other volumes, the volume becomes unreachable
// without stranding a second thread on it, and destroying the monitor does not wait for it.
// The deadline is real time, so a loaded machine can make the probe of /home miss it too: the
// test asks only that /home was probed after the dead mount and its result applied, whatever
// it was.
TEST_F(MonitorTest, ABlockedProbeMissesItsDeadlineAndNeverHoldsUpShutdown) {
  MakeMonitor(250ms);
  prober_.Block(u"/mnt/nas");
  Watch({u"/mnt/nas/a.mp4", u"/home/u/b.mp4"});
  ASSERT_TRUE(prober_.WaitForCalls(u"/mnt/nas", 1));

  ASSERT_TRUE(PollUntil([&] {
    return Entry(u"/mnt/nas").failures == 1 && monitor_->IsSettledFor(u"/home/u/b.mp4", Now());
  }));
  EXPECT_EQ(prober_.Calls(u"/home"), 1);
  ASSERT_TRUE(prober_.WaitForReturned(1));  // the probe of /home, even one that came back late
  EXPECT_EQ(Entry(u"/mnt/nas").state, State::kChecking);
  EXPECT_TRUE(monitor_->TakeReports().empty());

  // From here on only the dead mount is watched, so a late first answer from /home cannot bring
  // it a confirming probe of its own.
  Watch({u"/mnt/nas/a.mp4"});
  Advance(3s);
  ASSERT_TRUE(PollUntil([&] { return Entry(u"/mnt/nas").state == State::kUnreachable; }));
  const std::vector<MediaVolumeMonitor::VolumeEntry> reports = monitor_->TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].root, u"/mnt/nas");
  EXPECT_EQ(prober_.Calls(u"/mnt/nas"), 1);

  // The first probe is still blocked when the monitor goes.
  monitor_.reset();
  EXPECT_EQ(prober_.Returned(), 1);  // only the probe of /home has come back
  prober_.ReleaseAll();
  EXPECT_TRUE(prober_.WaitForReturned(2));
}

TEST_F(MonitorTest, DestroyingTheMonitorDuringAProbeReturnsAtOnce) {
  prober_.Block(u"/home");
  Watch({u"/home/u/a.mp4"});
  ASSERT_TRUE(prober_.WaitForCalls(u"/home", 1));
  // The probe is held and its deadline is ten seconds away.
  monitor_.reset();
  EXPECT_EQ(prober_.Returned(), 0);
  prober_.ReleaseAll();
  EXPECT_TRUE(prober_.WaitForReturned(1));
}

}  // namespace
}  // namespace rhv::project
