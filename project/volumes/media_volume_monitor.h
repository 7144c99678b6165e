#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/system_status.h"

namespace rhv::project {

// The numbers are kept with reports and compared by the owner: never reorder them.
enum class MediaVolumeKind : std::int32_t {
  kVolume = 0,  // fallback when nothing better can be told
  kDrive = 1,
  kRemovableDrive = 2,
  kShare = 3,
};

enum class MediaVolumeState : std::int32_t {
  kUnknown = 0,   // never probed
  kChecking = 1,  // a probe was started, or one probe failed
  kReachable = 2,
  kUnreachable = 3,
};

// The volume root of a media path: the mount point of the file system that holds it, the
// longest of `mountPoints` that contains the path's lexically normal form ("/" when none does).
// Empty for an empty or relative path. Symbolic links are not followed: touching the path
// could block on a dead mount.
std::u16string VolumeRootOf(std::u16string_view path, const std::vector<std::string>& mountPoints);

// Mount points name volumes exactly: letter case matters on Linux.
bool SameVolumeRoot(std::u16string_view a, std::u16string_view b);

// Tells whether the volumes that hold the open project's media are reachable. Owned by the
// application object and driven from the UI thread on each frame tick; never changes the
// project. Probes run off the UI thread, each under a deadline, so a dead network mount can
// neither stall a frame nor keep the monitor from being destroyed.
class MediaVolumeMonitor {
 public:
  using Clock = std::chrono::steady_clock;

  struct VolumeEntry {
    std::u16string root;
    MediaVolumeKind kind = MediaVolumeKind::kVolume;
    MediaVolumeState state = MediaVolumeState::kUnknown;
    std::int32_t failures = 0;                               // consecutive failed probes, at most 2
    MediaVolumeState reported = MediaVolumeState::kUnknown;  // last state reported to the owner
  };

  struct ProbeRequest {
    std::u16string root;
    std::uint64_t id = 0;
  };

  struct Probe {
    std::u16string root;
    bool reachable = false;
    MediaVolumeKind kind = MediaVolumeKind::kVolume;
    std::uint64_t id = 0;
  };

  // May block for ever; always called off the UI thread and must be safe to call from several
  // threads at once, since a probe that missed its deadline is still running when the next
  // volume is probed.
  using ProbeFunction = std::function<Probe(const ProbeRequest&)>;

  struct Options {
    // Steady time for every schedule of the monitor. Default: Clock::now.
    std::function<Clock::time_point()> now;
    // Default: ProbeVolume.
    ProbeFunction probe;
    // The mountinfo text that volume roots are derived from. Default: ReadMountTableText.
    std::function<std::optional<std::string>()> readMountTable;
    // Longest wait for one probe; a probe that misses it counts as a failed probe. Measured in
    // real time, since it bounds a real blocked call.
    std::chrono::milliseconds probeDeadline = crl::platform::kVolumeProbeDeadline;
  };

  static constexpr std::chrono::milliseconds kReachableProbeInterval{15000};
  static constexpr std::chrono::milliseconds kOtherProbeInterval{3000};
  static constexpr std::chrono::milliseconds kRefreshInterval{1000};
  static constexpr std::size_t kMaxQueuedProbes = 32;

  MediaVolumeMonitor();
  explicit MediaVolumeMonitor(Options options);
  // Returns at once, even while a probe is blocked: the probe thread is left to end on its own.
  ~MediaVolumeMonitor();

  MediaVolumeMonitor(const MediaVolumeMonitor&) = delete;
  MediaVolumeMonitor& operator=(const MediaVolumeMonitor&) = delete;

  // Frame tick, in this order.
  bool IsRefreshDue(std::uint64_t documentRevision) const;
  // `paths`: the file paths of all media items that have one.
  void SetWatchedPaths(std::uint64_t documentRevision, const std::vector<std::u16string>& paths);
  // Applies finished probes and starts the confirming probes that are due; true when at least
  // one result was applied.
  bool Poll();
  std::uint64_t Revision() const { return revision_; }
  const std::vector<VolumeEntry>& Volumes() const { return entries_; }
  // The entries whose reported state changed since the last call, oldest first.
  std::vector<VolumeEntry> TakeReports();

  MediaVolumeState VolumeStateOf(std::u16string_view path) const;
  void RefreshVolumeOf(std::u16string_view path);
  // True when the path's volume is not watched, or no probe of it is under way and its latest
  // result arrived at or after `since`.
  bool IsSettledFor(std::u16string_view path, Clock::time_point since) const;
  // Forgets every volume (for a closed or replaced project); the probe thread keeps running.
  void Reset();

  // Empty unless `entry` is Unreachable.
  static std::u16string OfflineMediaMessage(const VolumeEntry* entry, std::int64_t mediaCount);
  static std::u16string_view VolumeKindName(MediaVolumeKind kind);

 private:
  class ProbeWorker;

  struct EntrySchedule {
    Clock::time_point nextProbe{};
    bool inFlight = false;
    std::uint64_t requestId = 0;
    std::optional<Clock::time_point> lastResult;
  };

  std::optional<std::size_t> IndexOfVolume(std::u16string_view root) const;
  std::u16string RootOfWatchedPath(std::u16string_view path) const;
  std::uint64_t NextRequestId();
  void StartProbe(std::size_t index);
  // False when the result belongs to no current request.
  bool ApplyResult(const Probe& result);

  std::function<Clock::time_point()> now_;
  std::function<std::optional<std::string>()> readMountTable_;
  std::unique_ptr<ProbeWorker> worker_;
  std::vector<VolumeEntry> entries_;
  std::vector<EntrySchedule> schedules_;  // parallel to entries_
  std::vector<VolumeEntry> reports_;
  std::uint64_t revision_ = 0;
  std::uint64_t lastRequestId_ = 0;
  std::uint64_t refreshedDocumentRevision_ = 0;
  bool refreshed_ = false;
  Clock::time_point nextRefreshDue_{};
  // The mount points of the latest refresh plus the roots of the entries. An entry's root stays
  // a candidate after its file system is unmounted, so that the media under it keep their
  // volume, which is then found unreachable, instead of falling to the volume below it.
  std::vector<std::string> mountPoints_;
  std::vector<std::string> rootCandidates_;
};

// The probe used outside tests: the root must still be a mount point and answer statvfs(3).
// May block for ever on a dead network mount.
MediaVolumeMonitor::Probe ProbeVolume(const MediaVolumeMonitor::ProbeRequest& request);
bool IsVolumeReachable(std::u16string_view root);
MediaVolumeKind ClassifyVolume(std::u16string_view root);

// The same answers against a given mountinfo text and sysfs folder.
bool IsVolumeReachableIn(std::u16string_view root, std::string_view mountinfo);
MediaVolumeKind ClassifyVolumeIn(std::u16string_view root, std::string_view mountinfo,
                                 const std::filesystem::path& sysRoot);

}  // namespace rhv::project
