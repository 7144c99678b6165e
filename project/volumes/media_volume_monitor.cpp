#include "project/volumes/media_volume_monitor.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/files/mount_table.h"
#include "platform/files/network_path.h"
#include "platform/files/paths.h"
#include "platform/system/deadline_call.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"
#include "project/volumes/mount_table.h"

namespace rhv::project {

using crl::platform::FindMountAt;
using crl::platform::MountEntry;
using crl::platform::MountPointContains;
using crl::platform::ParseMountTable;
using crl::platform::ReadMountTableText;

namespace {

using Probe = MediaVolumeMonitor::Probe;
using ProbeRequest = MediaVolumeMonitor::ProbeRequest;

bool IsUnderRemovableMediaFolder(std::string_view mountPoint) {
  for (std::string_view folder : {std::string_view("/media"), std::string_view("/run/media")}) {
    if (mountPoint != folder && MountPointContains(folder, mountPoint)) return true;
  }
  return false;
}

bool IsBlockDeviceMount(const MountEntry& mount) {
  return mount.deviceMajor != 0 || mount.source.starts_with("/dev/");
}

std::vector<std::string> MountPointsOf(const std::optional<std::string>& mountinfo) {
  std::vector<std::string> points;
  if (!mountinfo) return points;
  for (MountEntry& mount : ParseMountTable(*mountinfo)) {
    points.push_back(std::move(mount.mountPoint));
  }
  return points;
}

}  // namespace

std::u16string VolumeRootOf(std::u16string_view path, const std::vector<std::string>& mountPoints) {
  if (path.empty() || path.front() != u'/') return {};
  const std::filesystem::path normal =
      crl::platform::MakeAbsolutePath(std::filesystem::path(crl::platform::NarrowText(path)));
  const std::string* best = nullptr;
  for (const std::string& point : mountPoints) {
    if (MountPointContains(point, normal.native()) && (!best || point.size() > best->size())) {
      best = &point;
    }
  }
  return best ? crl::platform::WidenText(*best) : std::u16string(u"/");
}

bool SameVolumeRoot(std::u16string_view a, std::u16string_view b) {
  return a == b;
}

bool IsVolumeReachableIn(std::u16string_view root, std::string_view mountinfo) {
  if (root.empty()) return false;
  const std::string point = crl::platform::NarrowText(root);
  // A folder left behind by an unmounted volume is not the volume.
  if (FindMountAt(ParseMountTable(mountinfo), point) == nullptr) return false;
  struct statvfs volume {};
  return ::statvfs(point.c_str(), &volume) == 0;
}

MediaVolumeKind ClassifyVolumeIn(std::u16string_view root, std::string_view mountinfo,
                                 const std::filesystem::path& sysRoot) {
  if (root.empty()) return MediaVolumeKind::kVolume;
  const std::string point = crl::platform::NarrowText(root);
  const std::vector<MountEntry> mounts = ParseMountTable(mountinfo);
  const MountEntry* mount = FindMountAt(mounts, point);
  if (mount == nullptr) return MediaVolumeKind::kVolume;
  if (crl::platform::IsNetworkPathInMountTable(mountinfo, std::filesystem::path(point))) {
    return MediaVolumeKind::kShare;
  }
  if (IsUnderRemovableMediaFolder(point) || IsOnRemovableDevice(*mount, sysRoot)) {
    return MediaVolumeKind::kRemovableDrive;
  }
  return IsBlockDeviceMount(*mount) ? MediaVolumeKind::kDrive : MediaVolumeKind::kVolume;
}

bool IsVolumeReachable(std::u16string_view root) {
  const std::optional<std::string> mountinfo = ReadMountTableText();
  return mountinfo && IsVolumeReachableIn(root, *mountinfo);
}

MediaVolumeKind ClassifyVolume(std::u16string_view root) {
  const std::optional<std::string> mountinfo = ReadMountTableText();
  return mountinfo ? ClassifyVolumeIn(root, *mountinfo, "/sys") : MediaVolumeKind::kVolume;
}

Probe ProbeVolume(const ProbeRequest& request) {
  const std::string mountinfo = ReadMountTableText().value_or(std::string());
  return Probe{request.root, IsVolumeReachableIn(request.root, mountinfo),
               ClassifyVolumeIn(request.root, mountinfo, "/sys"), request.id};
}

// One background thread that runs the requests in order, each under a deadline. The thread and
// the probes share their state through shared pointers, so the monitor can go while a probe is
// blocked: it never waits for the thread, which ends once its current wait is over.
class MediaVolumeMonitor::ProbeWorker {
 public:
  ProbeWorker(ProbeFunction probe, std::chrono::milliseconds deadline)
      : shared_(std::make_shared<Shared>(std::move(probe), deadline)) {
    try {
      thread_ =
          crl::platform::StartThread({"volume-probe", crl::platform::ThreadPriority::BelowNormal},
                                     [shared = shared_] { Run(shared); });
    } catch (const std::system_error&) {
      // Without a thread every request is refused, which leaves the volumes unprobed.
      shared_->stopping = true;
    }
  }

  ~ProbeWorker() {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->stopping = true;
      shared_->queue.clear();
      shared_->results.clear();
    }
    shared_->wake.notify_all();
    if (thread_.joinable()) thread_.detach();
  }

  ProbeWorker(const ProbeWorker&) = delete;
  ProbeWorker& operator=(const ProbeWorker&) = delete;

  bool Submit(ProbeRequest request) {
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->stopping || shared_->queue.size() >= kMaxQueuedProbes) return false;
      shared_->queue.push_back(std::move(request));
    }
    shared_->wake.notify_one();
    return true;
  }

  std::vector<Probe> TakeResults() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->results, {});
  }

 private:
  // Marks a probe as over when the last copy of the work that runs it goes: after the probe
  // function returned on its helper, or at once when no helper could be started for it.
  struct ProbeEnd {
    explicit ProbeEnd(std::shared_ptr<std::atomic<bool>> flag) : over(std::move(flag)) {}
    ~ProbeEnd() { over->store(true); }
    ProbeEnd(const ProbeEnd&) = delete;
    ProbeEnd& operator=(const ProbeEnd&) = delete;
    std::shared_ptr<std::atomic<bool>> over;
  };

  // A probe that missed its deadline and may still be blocked in the probe function.
  struct LateProbe {
    std::u16string root;
    std::shared_ptr<std::atomic<bool>> over;
  };

  struct Shared {
    Shared(ProbeFunction function, std::chrono::milliseconds wait)
        : probe(std::make_shared<const ProbeFunction>(std::move(function))), deadline(wait) {}

    const std::shared_ptr<const ProbeFunction> probe;
    const std::chrono::milliseconds deadline;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<ProbeRequest> queue;
    std::vector<Probe> results;
    bool stopping = false;
    // Touched by the worker thread only.
    std::vector<LateProbe> late;
  };

  static void Run(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
      shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
      if (shared->stopping) return;
      ProbeRequest request = std::move(shared->queue.front());
      shared->queue.pop_front();
      lock.unlock();
      Probe result = ProbeWithDeadline(*shared, request);
      lock.lock();
      if (shared->stopping) return;
      shared->results.push_back(std::move(result));
    }
  }

  static Probe ProbeWithDeadline(Shared& shared, const ProbeRequest& request) {
    const Probe failed{request.root, false, MediaVolumeKind::kVolume, request.id};
    std::erase_if(shared.late, [](const LateProbe& probe) { return probe.over->load(); });
    // A volume whose previous probe is still blocked is not answering. Probing it again would
    // only strand one more helper thread on it.
    for (const LateProbe& probe : shared.late) {
      if (probe.root == request.root) return failed;
    }

    auto over = std::make_shared<std::atomic<bool>>(false);
    auto end = std::make_shared<ProbeEnd>(over);
    std::optional<Probe> answer = crl::platform::RunWithDeadline<Probe>(
        [probe = shared.probe, request, end = std::move(end)] { return (*probe)(request); },
        shared.deadline);
    if (!answer) {
      shared.late.push_back(LateProbe{request.root, std::move(over)});
      return failed;
    }
    // The result is matched to its entry by root and id, whatever the probe function filled in.
    answer->root = request.root;
    answer->id = request.id;
    return std::move(*answer);
  }

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

MediaVolumeMonitor::MediaVolumeMonitor() : MediaVolumeMonitor(Options{}) {}

MediaVolumeMonitor::MediaVolumeMonitor(Options options)
    : now_(options.now ? std::move(options.now) : [] { return Clock::now(); }),
      readMountTable_(options.readMountTable ? std::move(options.readMountTable)
                                             : &ReadMountTableText),
      worker_(std::make_unique<ProbeWorker>(options.probe ? std::move(options.probe) : &ProbeVolume,
                                            options.probeDeadline)) {}

MediaVolumeMonitor::~MediaVolumeMonitor() = default;

bool MediaVolumeMonitor::IsRefreshDue(std::uint64_t documentRevision) const {
  return !refreshed_ || documentRevision != refreshedDocumentRevision_ || now_() >= nextRefreshDue_;
}

void MediaVolumeMonitor::SetWatchedPaths(std::uint64_t documentRevision,
                                         const std::vector<std::u16string>& paths) {
  const Clock::time_point now = now_();
  refreshedDocumentRevision_ = documentRevision;
  refreshed_ = true;
  nextRefreshDue_ = now + kRefreshInterval;

  mountPoints_ = MountPointsOf(readMountTable_());
  std::vector<std::string> candidates = mountPoints_;
  for (const VolumeEntry& entry : entries_) {
    candidates.push_back(crl::platform::NarrowText(entry.root));
  }

  std::vector<std::u16string> roots;
  for (const std::u16string& path : paths) {
    std::u16string root = VolumeRootOf(path, candidates);
    if (root.empty()) continue;
    const bool known = std::any_of(roots.begin(), roots.end(), [&](const std::u16string& other) {
      return SameVolumeRoot(other, root);
    });
    if (!known) roots.push_back(std::move(root));
  }

  std::vector<VolumeEntry> entries;
  std::vector<EntrySchedule> schedules;
  entries.reserve(roots.size());
  schedules.reserve(roots.size());
  for (std::u16string& root : roots) {
    if (const std::optional<std::size_t> old = IndexOfVolume(root)) {
      entries.push_back(entries_[*old]);
      schedules.push_back(schedules_[*old]);
    } else {
      VolumeEntry entry;
      entry.root = std::move(root);
      entries.push_back(std::move(entry));
      EntrySchedule schedule;
      schedule.nextProbe = now;
      schedules.push_back(schedule);
    }
  }

  bool changed = entries.size() != entries_.size();
  for (std::size_t i = 0; !changed && i < entries.size(); ++i) {
    changed = entries[i].root != entries_[i].root;
  }
  if (changed) ++revision_;
  entries_ = std::move(entries);
  schedules_ = std::move(schedules);

  rootCandidates_ = mountPoints_;
  for (const VolumeEntry& entry : entries_) {
    rootCandidates_.push_back(crl::platform::NarrowText(entry.root));
  }

  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!schedules_[i].inFlight && now >= schedules_[i].nextProbe) StartProbe(i);
  }
}

bool MediaVolumeMonitor::Poll() {
  bool applied = false;
  for (const Probe& result : worker_->TakeResults()) {
    if (ApplyResult(result)) applied = true;
  }
  const Clock::time_point now = now_();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const EntrySchedule& schedule = schedules_[i];
    if (!schedule.inFlight && now >= schedule.nextProbe &&
        entries_[i].state == MediaVolumeState::kChecking && entries_[i].failures >= 1) {
      StartProbe(i);
    }
  }
  return applied;
}

std::vector<MediaVolumeMonitor::VolumeEntry> MediaVolumeMonitor::TakeReports() {
  return std::exchange(reports_, {});
}

MediaVolumeState MediaVolumeMonitor::VolumeStateOf(std::u16string_view path) const {
  const std::optional<std::size_t> index = IndexOfVolume(RootOfWatchedPath(path));
  return index ? entries_[*index].state : MediaVolumeState::kUnknown;
}

void MediaVolumeMonitor::RefreshVolumeOf(std::u16string_view path) {
  const std::optional<std::size_t> index = IndexOfVolume(RootOfWatchedPath(path));
  if (!index) return;
  schedules_[*index].nextProbe = now_();
  if (!schedules_[*index].inFlight) StartProbe(*index);
}

bool MediaVolumeMonitor::IsSettledFor(std::u16string_view path, Clock::time_point since) const {
  const std::optional<std::size_t> index = IndexOfVolume(RootOfWatchedPath(path));
  if (!index) return true;
  const EntrySchedule& schedule = schedules_[*index];
  return !schedule.inFlight && schedule.lastResult && *schedule.lastResult >= since;
}

void MediaVolumeMonitor::Reset() {
  entries_.clear();
  schedules_.clear();
  reports_.clear();
  refreshedDocumentRevision_ = 0;
  refreshed_ = false;
  nextRefreshDue_ = Clock::time_point{};
  rootCandidates_ = mountPoints_;
  ++revision_;
}

std::u16string MediaVolumeMonitor::OfflineMediaMessage(const VolumeEntry* entry,
                                                       std::int64_t mediaCount) {
  if (entry == nullptr || entry->state != MediaVolumeState::kUnreachable) return {};
  std::u16string message = u"The ";
  message += VolumeKindName(entry->kind);
  message += u' ';
  message += entry->root;
  message += u" is not reachable, so ";
  if (mediaCount == 1) {
    message += u"this file cannot be read.";
  } else {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, mediaCount);
    message += crl::platform::WidenText(std::string_view(digits, end - digits));
    message += u" media files cannot be read.";
  }
  message += u" Reconnect it and they come back on their own; nothing needs relinking.";
  return message;
}

std::u16string_view MediaVolumeMonitor::VolumeKindName(MediaVolumeKind kind) {
  switch (kind) {
    case MediaVolumeKind::kDrive:
      return u"drive";
    case MediaVolumeKind::kRemovableDrive:
      return u"removable drive";
    case MediaVolumeKind::kShare:
      return u"share";
    case MediaVolumeKind::kVolume:
      break;
  }
  return u"volume";
}

std::optional<std::size_t> MediaVolumeMonitor::IndexOfVolume(std::u16string_view root) const {
  if (root.empty()) return std::nullopt;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (SameVolumeRoot(entries_[i].root, root)) return i;
  }
  return std::nullopt;
}

std::u16string MediaVolumeMonitor::RootOfWatchedPath(std::u16string_view path) const {
  return VolumeRootOf(path, rootCandidates_);
}

std::uint64_t MediaVolumeMonitor::NextRequestId() {
  // 0 means "no request", so the counter skips it when it wraps.
  lastRequestId_ =
      lastRequestId_ == std::numeric_limits<std::uint64_t>::max() ? 1 : lastRequestId_ + 1;
  return lastRequestId_;
}

void MediaVolumeMonitor::StartProbe(std::size_t index) {
  VolumeEntry& entry = entries_[index];
  EntrySchedule& schedule = schedules_[index];
  schedule.requestId = NextRequestId();
  if (!worker_->Submit(ProbeRequest{entry.root, schedule.requestId})) {
    schedule.requestId = 0;
    return;
  }
  schedule.inFlight = true;
  if (entry.state == MediaVolumeState::kUnknown) entry.state = MediaVolumeState::kChecking;
}

bool MediaVolumeMonitor::ApplyResult(const Probe& result) {
  const std::optional<std::size_t> index = IndexOfVolume(result.root);
  if (!index || schedules_[*index].requestId != result.id) return false;
  VolumeEntry& entry = entries_[*index];
  EntrySchedule& schedule = schedules_[*index];
  const Clock::time_point now = now_();
  schedule.inFlight = false;
  schedule.lastResult = now;
  ++revision_;

  if (result.kind != MediaVolumeKind::kVolume) entry.kind = result.kind;
  const MediaVolumeState oldState = entry.state;
  if (result.reachable) {
    entry.failures = 0;
    entry.state = MediaVolumeState::kReachable;
  } else {
    entry.failures = std::min(entry.failures + 1, 2);
    entry.state =
        entry.failures == 2 ? MediaVolumeState::kUnreachable : MediaVolumeState::kChecking;
  }
  schedule.nextProbe = now + (entry.state == MediaVolumeState::kReachable ? kReachableProbeInterval
                                                                          : kOtherProbeInterval);

  const MediaVolumeState state = entry.state;
  if (state != oldState &&
      (state == MediaVolumeState::kReachable || state == MediaVolumeState::kUnreachable) &&
      state != entry.reported) {
    if (entry.reported != MediaVolumeState::kUnknown || state == MediaVolumeState::kUnreachable) {
      reports_.push_back(entry);
    }
    entry.reported = state;
  }
  return true;
}

}  // namespace rhv::project
