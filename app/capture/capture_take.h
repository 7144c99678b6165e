#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/capture/capture_source.h"
#include "app/context/editor_context.h"
#include "audio/capture/recorders/audio_input_recorder.h"
#include "media/capture/sessions/capture_video_session.h"
#include "media/capture/streams/stream_capture_stream.h"
#include "project/model/project.h"
#include "platform/threads/thread_start.h"
#include "project/undo/command.h"

// The records of a capture take: the files waiting to be placed, the recorder of each source,
// and the notice about a take that did not go as planned.
namespace rhv::app {

// One file of the take. The offset is where its first frame or sample lies from the take's
// start, in ticks; negative when the file began before it.
struct CaptureTakeFile {
  std::uint64_t sourceId = 0;
  std::u16string path;
  std::int64_t offsetTicks = 0;
};

// What records one enabled source of a running take: exactly one of the three objects.
struct CaptureRecorder {
  std::uint64_t sourceId = 0;
  std::int32_t kind = 0;
  std::u16string path;  // the source's first file
  std::unique_ptr<media::capture::CaptureVideoSession> videoSession;
  std::unique_ptr<media::capture::AudioInputRecorder> audioRecorder;
  std::unique_ptr<media::capture::StreamCaptureStream> stream;
  std::int32_t segmentCount = 0;     // file switches so far
  std::int32_t streamFilesTaken = 0;  // feed parts already in the take
  bool segmentPending = false;        // a switch was asked for and not yet carried out
  bool stopped = false;               // told to stop
  bool stopReported = false;          // its stop is among the take's stopped-source lines
  std::u16string lastError;           // the text reported at its stop
  bool offsetSettled = false;         // the offset of its first file is known

  // Returns at once; the objects close their files on their own threads.
  void RequestStop();
  // Whether a file of it may still be open.
  bool Closing();
  // The first error the object holds, empty without one.
  std::u16string ErrorText();
};

struct CaptureTakeNotice {
  std::uint64_t id = 0;  // 0: no notice; rising otherwise
  std::u16string takeName;
  std::u16string title;
  std::u16string summary;
  std::vector<std::u16string> stoppedSources;
  std::u16string recovery;
  std::u16string folder;
  bool mediaKept = false;
  bool placed = false;
};

// What placing a take needs besides the project: where it lands, the rack it was recorded
// with, and its files.
struct CapturePlacementPlan {
  bool newSequence = false;
  std::u16string destinationName;
  project::SequenceSettings destinationSettings;
  std::uint64_t sequenceId = 0;  // the sequence recorded into, when not a new one
  std::int64_t startTicks = 0;   // where the take's start lies on it
  std::vector<CaptureSource> sources;
  std::vector<CaptureTakeFile> files;
};

// The one undoable "Capture" edit that places every file of the take's enabled sources at the
// moment it was recorded, in overwrite mode, all clips in one link group when there are more
// than one; new tracks per source as they ask. None, with the reason, when nothing can be
// placed.
std::unique_ptr<crl::Command<project::Project>> BuildCapturePlacement(
    const project::Project& project, const std::vector<std::uint64_t>& mediaIds,
    const CapturePlacementPlan& plan, std::u16string& error);

// The builder and completion of a take's import: once `alive` has expired the builder answers
// `closedText` with no command and the completion does nothing.
struct PlacementCallbacks {
  EditorContext::ImportCommandBuilder build;
  EditorContext::ImportCompletion done;
};
PlacementCallbacks GuardPlacement(
    std::weak_ptr<int> alive, std::u16string closedText,
    std::function<std::unique_ptr<crl::Command<project::Project>>(
        const project::Project&, const std::vector<std::uint64_t>&, std::u16string&)>
        build,
    std::function<void(const std::vector<std::uint64_t>&)> finished);

// Destroys a recording on a thread of its own, so that neither the interface nor the editor's
// close waits on a device that does not let go of its file.
template <typename Recording>
void ReleaseInBackground(std::unique_ptr<Recording> recording) {
  std::shared_ptr<Recording> held(std::move(recording));
  crl::platform::StartThread({"capture-release", crl::platform::ThreadPriority::BelowNormal},
                             [held]() mutable { held.reset(); })
      .detach();
}

// "Recording 02:05": whole minutes, never wrapped, and seconds of the elapsed time.
std::u16string RecordingTitle(double elapsedSeconds);

// "idle", "recording", "placing", "review"; "idle" for anything else.
const char* CapturePhaseName(std::int32_t phase);

// Characters that cannot stand in a file name become "-", trailing spaces and full stops go;
// "Untitled" when nothing is left.
std::u16string SanitizeCaptureName(std::u16string_view text);

// The file that follows `path` after n switches: "1 Window.mp4" gives "1 Window part 2.mp4"
// for n = 1; the path itself for n of 0 or less.
std::u16string SegmentPath(const std::u16string& path, std::int32_t n);

// Creates `base` with its parents, then `name` in it, or `name` with " 2", " 3" ... when taken.
// Empty with the error when no folder could be made.
std::u16string MakeTakeFolder(const std::u16string& base, const std::u16string& name,
                              std::error_code& error);

// The local time as "%Y-%m-%d %H-%M-%S".
std::u16string TakeTimestamp();

}  // namespace rhv::app
