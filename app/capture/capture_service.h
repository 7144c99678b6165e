#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/capture/capture_monitor.h"
#include "app/capture/capture_settings.h"
#include "app/capture/capture_source.h"
#include "app/capture/capture_take.h"
#include "project/model/project.h"
#include "project/undo/command.h"
#include "audio/devices/audio_device.h"
#include "media/capture/frames/capture_frame.h"
#include "media/capture/writer/capture_video_writer.h"

namespace rhv::app {

class EditorContext;

enum class CapturePhase : std::int32_t {
  Idle = 0,
  Recording = 1,
  Placing = 2,
  Review = 3,
};

// Records takes from several sources at once. This is its configuration: the rack of sources
// with their settings, where takes land, and their saving into the settings. Every call comes
// from the UI thread.
class CaptureService {
 public:
  // An empty callable means the built-in behaviour.
  struct Dependencies {
    std::function<std::unique_ptr<crl::audio::AudioDevice>()> openAudioDevice;
    std::function<std::unique_ptr<media::capture::VideoCaptureSource>(std::int32_t kind,
                                                                      const std::string& deviceId)>
        openVideoSource;
    std::function<std::unique_ptr<media::capture::CaptureVideoWriter>()> openScreenVideoWriter;
    std::function<std::unique_ptr<media::capture::CaptureVideoWriter>()> openVideoWriter;
    std::function<void()> settingsChanged;
    std::function<std::vector<CaptureSourceOption>(std::int32_t kind)> listSources;
    std::function<std::vector<CaptureSourceOption>()> listApplications;
    std::uint64_t minimumFreeBytes = 268435456;
    std::u16string takeFolder;
    std::int64_t monitorRetryMs = 2000;
    std::int64_t placementTimeoutMs = 30000;
    // How long the recorders of an ended take may take to close their files; one still open
    // then is left to finish on its own and the take is placed without it.
    std::int64_t closingTimeoutMs = 5000;
  };

  struct TrackOption {
    std::uint64_t id = 0;
    std::u16string name;
    bool locked = false;
  };

  struct State {
    CapturePhase phase = CapturePhase::Idle;
    std::vector<CaptureSource> sources;
    bool newSequence = false;
    std::u16string destinationName;
    project::SequenceSettings destinationSettings;
    std::u16string message = u"Ready";
    std::u16string detail;
    std::vector<CaptureSourceStatus> sourceStatus;  // one per source, in rack order
    bool sourcesLoading = false;
    bool canStart = false;
    bool canStop = false;
    bool canKeep = false;
    bool canDiscard = false;
    bool placed = false;  // the take's clips are on the timeline

    // The take.
    std::uint64_t takeSequenceId = 0;  // 0: a new sequence
    std::int64_t takeStartTicks = 0;   // the playhead at the start, 0 for a new sequence
    double elapsedSeconds = 0;
    std::u16string takeName;
    std::vector<std::u16string> takePaths;  // every file the take produced so far
    CaptureTakeNotice takeFailure;
  };

  // Restores the rack from the settings.
  CaptureService(EditorContext& editor, CaptureSettings& settings, Dependencies dependencies);
  // Stops the listing of applications, if one runs.
  ~CaptureService();
  CaptureService(const CaptureService&) = delete;
  CaptureService& operator=(const CaptureService&) = delete;

  const State& GetState() const { return state_; }

  // 0 when refused. A feed's user information goes to the secret store first.
  std::uint64_t AddSource(std::int32_t kind, const std::string& deviceId,
                          const std::u16string& name);
  bool RemoveSource(std::uint64_t id);
  bool MoveSource(std::uint64_t id, std::size_t newIndex);
  // While a take runs only the gain and the layout change.
  bool UpdateSource(const CaptureSource& source);
  const CaptureSource* FindSource(std::uint64_t id) const;
  std::size_t IndexOfSource(std::uint64_t id) const;

  bool SetDestination(const CaptureDestination& destination);
  // The active sequence's name and settings, or those of the sequence a take would make.
  CaptureDestination Destination() const;
  std::vector<TrackOption> TrackOptions(std::int32_t kind) const;

  void SeedDefaultSources();
  void SaveSources(bool notify);
  void RestoreSources();
  void UpdateCommandFlags();

  // Takes. Start opens one recorder per enabled source; false with the reason in the message
  // and detail. Stop ends a recording take, which is then placed as one undoable edit.
  bool Start();
  bool Stop();
  // Once per frame: follows the recorders, ends the take early when it must, closes and places
  // it, and lets the monitors run between takes.
  void Tick();
  // Brings the service to rest for the editor's close; true when it may close.
  bool PrepareToClose();
  // 0 keeps the take, 1 discards it.
  bool ResolveTake(std::int32_t mode);
  void KeepTake();

  // What can be captured of a kind. Running applications are listed in the background: the
  // first request answers an empty list, a later one the cached list.
  std::vector<CaptureSourceOption> ListSources(std::int32_t kind);
  // Whether the list of the kind is being made in the background.
  bool IsListing(std::int32_t kind);
  // Why the kind's list is empty; empty when it is not.
  std::u16string AvailabilityText(std::int32_t kind);
  // Starts listing the applications unless a list is cached or being made; true when started.
  bool RefreshApplications();
  // The next request for applications lists them again; other kinds are listed every time.
  void RefreshSourceList(std::int32_t kind);
  void DropApplications();
  // Monitors show every source live between takes.
  void SetMonitorsEnabled(bool on);
  // The source shown large gets the larger preview.
  void SetStageSource(std::uint64_t id);
  void RestartMonitors();
  // Makes, keeps or stops monitors so that they match the rack.
  void RefreshMonitors();
  void RefreshSourceStatus();
  // Replaces at most one camera or sound monitor that kept failing for the retry time.
  void RetireFailedMonitors();
  void StopMonitors();
  // The first enabled source that is found and refused, with its error; empty without one.
  CapturePrivacyHint PrivacyHint() const;

  // Changes whenever a listing starts, a list is published or the cache is dropped.
  std::uint64_t ApplicationsGeneration() const { return applicationsGeneration_; }

 private:
  bool RefuseUnlessIdle(const char16_t* refusal);

  // Takes.
  enum class EndReason { Normal = 0, Abandon = 1 };
  void SetMessage(std::u16string message, std::u16string detail);
  std::u16string ActiveTakeRefusal() const;
  std::u16string SourceLabel(const CaptureSource& source) const;
  std::u16string LabelOf(std::uint64_t sourceId) const;
  // The recorder of one source, or the reason it did not start.
  std::unique_ptr<CaptureRecorder> OpenRecorder(const CaptureSource& source,
                                                const std::u16string& stem,
                                                std::u16string& error);
  void EndTake(EndReason reason, const std::u16string& message);
  void TickRecording();
  void TickPlacing();
  void SettleStartOffset(CaptureRecorder& recorder, bool final);
  void CollectStreamFiles(CaptureRecorder& recorder);
  // Recorders that outlived the closing deadline are left to a thread of their own.
  void AbandonClosingRecorders();
  void DiscardUnstartedTake();
  void RequestPlacement();
  std::unique_ptr<crl::Command<project::Project>> BuildPlacement(
      const project::Project& project, const std::vector<std::uint64_t>& mediaIds,
      std::u16string& error) const;
  void PlacementFinished(const std::vector<std::uint64_t>& mediaIds);
  void PlacementTimedOut();
  // No placement pending or placed.
  void ForgetPlacement();
  // Forgets the take; the detail stays.
  void ReturnToIdle();
  // Review without placed clips: the files stay where they are.
  void ReviewUnplaced(const std::u16string& detailLead, const std::u16string& notice);
  void PostTakeNotice(const std::u16string& message);
  void UpdateReview();
  // The address a feed is kept under: without user information, which the secret store holds.
  // Nothing, with the reason in the detail, when the store refused it.
  std::optional<std::string> KeptDeviceId(std::int32_t kind, const std::string& deviceId);

  std::unique_ptr<CaptureMonitor> MakeMonitor(const CaptureSource& source);
  void RemoveMonitorsOf(std::uint64_t sourceId);
  std::int32_t PreviewLimitOf(std::uint64_t sourceId) const;

  enum class Listing { None, Running, Listed };
  void ListApplications(std::shared_ptr<std::atomic<bool>> stop);
  // False when a listing runs, which is never dropped.
  bool DropApplicationCache();

  EditorContext& editor_;
  CaptureSettings& settings_;
  Dependencies dependencies_;
  State state_;
  std::uint64_t nextSourceId_ = 1;
  std::vector<std::unique_ptr<CaptureMonitor>> monitors_;
  bool monitorsEnabled_ = false;
  std::uint64_t stageSourceId_ = 0;

  std::mutex applicationsMutex_;  // guards the four below
  std::thread applicationsWorker_;
  std::shared_ptr<std::atomic<bool>> applicationsStop_;
  Listing applicationsState_ = Listing::None;
  std::vector<CaptureSourceOption> applications_;
  std::atomic<std::uint64_t> applicationsGeneration_{0};

  // Placement callbacks of earlier takes hold it weakly; replacing it silences them.
  std::shared_ptr<int> liveness_ = std::make_shared<int>(0);
  std::vector<CaptureTakeFile> pendingPlacements_;
  std::vector<std::unique_ptr<CaptureRecorder>> recorders_;
  std::int64_t takeStartTime_ = 0;       // steady nanoseconds
  std::int64_t nextDiskCheck_ = 0;       // steady nanoseconds
  std::int64_t placementDeadline_ = 0;   // steady nanoseconds, 0: none
  std::int64_t closingDeadline_ = 0;     // steady nanoseconds, 0: none
  std::uint64_t takeSequence_ = 0;
  std::uint64_t takeProjectIdentity_ = 0;  // the editor's project generation
  std::int64_t takeStartTicks_ = 0;
  std::u16string endedEarlySummary_;
  std::u16string endedEarlyRecovery_;
  std::vector<std::u16string> stoppedSourceLines_;
  std::uint64_t nextNoticeId_ = 1;
  std::u16string takeFolderPath_;
  EndReason endReason_ = EndReason::Normal;
  bool keepWhenPlaced_ = false;
  std::uint64_t placedUndoPosition_ = 0;
  std::uint64_t placedUndoDepth_ = 0;
  std::vector<std::uint64_t> placedItemIds_;
};

}  // namespace rhv::app
