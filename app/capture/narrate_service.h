#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/capture_settings.h"
#include "audio/capture/recorders/audio_input_monitor.h"
#include "audio/capture/recorders/audio_input_recorder.h"
#include "audio/devices/audio_device_info.h"
#include "media/capture/camera/camera_capture.h"
#include "media/capture/frames/capture_preview.h"
#include "media/capture/sessions/capture_video_session.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::app {

class EditorContext;

// Records a voice-over, and a camera when one is chosen, while the active sequence plays from
// the playhead after a count-in; the take lands where the narration began as one undoable
// "Narration" edit, to keep, discard or retake. Every call comes from the UI thread; the
// microphone and camera record on their own threads.
class NarrateService {
 public:
  // An empty function means the built-in behaviour.
  struct Dependencies {
    std::function<std::int64_t()> now;  // steady nanoseconds
    std::function<std::vector<crl::audio::AudioDeviceInfo>()> listAudioInputs;
    media::capture::AudioDeviceFactory openMicrophone;
    std::function<std::vector<media::capture::CameraInfo>()> listCameras;
    std::function<std::unique_ptr<media::capture::VideoCaptureSource>(const std::string&)>
        openCamera;
    std::function<void(bool)> setSequenceMuted;
    std::function<void()> settingsChanged;
    std::uint64_t minimumFreeBytes = 268435456;
    std::int64_t placementTimeoutMs = 30000;
    // How long the recorders of a stopped take may take to close their files; one still open
    // then is left to finish on its own and the take is placed without it.
    std::int64_t closingTimeoutMs = 5000;
  };

  struct Settings {
    std::string audioInputId;  // empty: the system default; "none": no sound
    std::u16string audioInputName;
    std::uint64_t audioTrackId = 0;
    bool newAudioTrack = true;
    std::string videoInputId = "none";  // "none": no picture
    std::u16string videoInputName;
    std::uint64_t videoTrackId = 0;
    bool newVideoTrack = true;
    bool muteSequence = false;
    std::int32_t countInSeconds = 3;     // 0 to 3
    std::int32_t alignmentOffsetMs = 0;  // -500 to 500

    friend bool operator==(const Settings&, const Settings&) = default;
  };

  struct InputOption {
    std::string id;
    std::u16string name;
    std::int32_t sampleRate = 0;  // microphones only
    std::int32_t channels = 0;
    bool isDefault = false;
    bool available = true;  // false: a chosen device that is not connected

    friend bool operator==(const InputOption&, const InputOption&) = default;
  };

  enum class Phase : std::int32_t { Idle = 0, Counting = 1, Recording = 2, Placing = 3, Review = 4 };
  enum class TakeResolution : std::int32_t { Undecided = 0, Keep = 1, Discard = 2 };

  struct State {
    Phase phase = Phase::Idle;
    Settings settings;
    std::vector<InputOption> audioInputs;
    std::vector<InputOption> cameras;
    media::capture::CapturePreviewImage previewFrame;
    crl::audio::AudioLevels levels;
    std::uint64_t sequenceId = 0;
    std::int64_t startTick = 0;
    double elapsedSeconds = 0;
    std::int32_t countdown = 0;
    std::u16string takeName;
    std::vector<std::u16string> takePaths;
    std::u16string message = u"Ready";
    std::u16string detail;
    bool canStart = false;
    bool canStop = false;
    bool canKeep = false;
    bool canDiscard = false;
    bool placed = false;
  };

  // Loads the sticky settings, clamped, and writes them back.
  NarrateService(EditorContext& editor, NarrationSettings& settings, Dependencies dependencies);
  ~NarrateService();
  NarrateService(const NarrateService&) = delete;
  NarrateService& operator=(const NarrateService&) = delete;

  const State& GetState() const { return state_; }

  // Refused during a take, with its reason in the detail.
  bool SetAudioInput(const std::string& id, const std::u16string& name);
  bool SetAudioTrack(std::uint64_t trackId, bool newTrack);
  bool SetVideoInput(const std::string& id, const std::u16string& name);
  bool SetVideoTrack(std::uint64_t trackId, bool newTrack);
  bool SetCountInSeconds(std::int32_t seconds);
  bool SetAlignmentOffsetMs(std::int32_t milliseconds);
  bool ApplySettings(const Settings& settings);
  // Allowed at any time; a recording take mutes or unmutes at once.
  bool SetMuteSequence(bool mute);

  // The inputs: their lists, the chosen ones, and their live meter and picture.
  void SetMonitoring(bool on);
  void RefreshDevices();
  std::optional<crl::audio::AudioDeviceInfo> SelectedAudioInput() const;
  std::optional<InputOption> SelectedCamera() const;

  // A take. StartTake is true when a count-in or a recording began.
  bool StartTake(std::optional<Settings> override = std::nullopt);
  // Stops a running take (no value: decide later; false: keep; true: discard), or resolves a
  // reviewed one.
  bool StopTake(std::optional<bool> discard = std::nullopt);
  void Tick();
  bool ResolveTake(bool discard);
  // Discards the reviewed take and starts again where it began.
  bool Retake();
  // Polled while the editor closes; true when nothing of narration is pending.
  bool PrepareToClose();

 private:
  std::int64_t Now() const { return dependencies_.now(); }
  void SaveSettings();
  void SetMessage(std::u16string title, std::u16string detail);
  std::u16string ReadyTitle() const;
  void IdleReadiness();
  std::u16string ActiveTakeRefusal() const;
  bool PrepareTake(std::optional<crl::audio::AudioDeviceInfo>& audio,
                   std::optional<InputOption>& camera, std::u16string& folder,
                   std::u16string& audioPath, std::u16string& videoPath);
  std::int32_t NextTakeNumber() const;
  bool BeginRecording();
  void TickRecording(std::int64_t now);
  void EndRecording(TakeResolution resolution, const std::u16string& message);
  void FinishRecording();
  void RequestPlacement();
  std::unique_ptr<crl::Command<project::Project>> BuildPlacementCommand(
      const project::Project& project, const std::vector<std::uint64_t>& mediaIds,
      std::u16string& error) const;
  void PlacementFinished(const std::vector<std::uint64_t>& mediaIds);
  void PlacementTimedOut();
  void UpdateReview();
  void ResetToIdle(const std::u16string& title);
  void EnterUnplacedReview(const std::u16string& title, const std::u16string& detail);
  void UpdateMicrophoneMonitor();
  void UpdateCameraPreview();
  void CloseMicrophoneMonitor();
  void CloseCameraPreview();
  bool Monitoring() const;

  EditorContext& editor_;
  NarrationSettings& settings_;
  Dependencies dependencies_;
  State state_;

  std::unique_ptr<media::capture::AudioInputMonitor> microphoneMonitor_;
  std::unique_ptr<media::capture::CapturePreviewSession> cameraPreview_;
  bool monitoring_ = false;
  bool reopenMicrophone_ = true;
  bool reopenCamera_ = true;
  std::int64_t microphoneRetry_ = 0;
  std::int64_t cameraRetry_ = 0;
  std::int64_t nextRefresh_ = 0;

  // The take.
  TakeResolution resolution_ = TakeResolution::Undecided;
  std::u16string takeFolder_;
  std::u16string audioPath_;
  std::u16string videoPath_;
  std::uint64_t projectIdentity_ = 0;
  std::int64_t countInEnd_ = 0;
  std::int64_t recordingStart_ = 0;  // 0: recording has not begun
  std::int64_t nextDiskCheck_ = 0;
  std::int64_t closingDeadline_ = 0;
  std::uint64_t seekCount_ = 0;
  bool playingToEnd_ = false;
  bool savedLoop_ = false;
  std::int64_t audioOffset_ = 0;
  std::int64_t videoOffset_ = 0;
  std::int64_t audioDuration_ = 0;
  std::int64_t videoDuration_ = 0;
  std::int32_t nextTakeNumber_ = 1;
  std::int32_t inputChannels_ = 2;
  std::unique_ptr<media::capture::AudioInputRecorder> audioRecorder_;
  std::unique_ptr<media::capture::CaptureVideoSession> cameraRecording_;

  // Placement.
  std::int64_t placementDeadline_ = 0;
  std::uint64_t undoPosition_ = 0;
  std::uint64_t undoDepth_ = 0;
  std::vector<std::uint64_t> placedItemIds_;
  std::shared_ptr<int> liveness_ = std::make_shared<int>(0);
};

// Names of the phases for the automation status; "idle" for anything else.
const char* NarratePhaseName(std::int32_t phase);
// Characters that cannot stand in a folder name become "_"; trailing full stops and spaces go;
// "Untitled" when nothing is left.
std::u16string SanitizeFolderName(std::u16string_view text);
// The size and rate a camera is opened with for a sequence: the sequence's own when the camera
// offers it, else its nearest size; without a sequence its largest picture nearest 30 frames a
// second; even sizes, 30/1 without a rate.
media::capture::CaptureVideoFormat ChooseCameraFormat(
    const std::string& cameraId, const project::Sequence* sequence,
    const std::function<std::vector<media::capture::CameraInfo>()>& listCameras);

}  // namespace rhv::app
