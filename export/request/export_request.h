#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export/captions/caption_track.h"
#include "export/settings/render_settings.h"
#include "platform/colors/cube_lut.h"
#include "project/clips/media_item.h"
#include "project/model/project.h"

namespace rhv::exporting {

// One export job, self-contained: the worker that runs it never touches the editor's document.
// Moved, not shared; copying duplicates the project handle (cheap) and the texts.
struct ExportRequest {
  // A private copy of the caller's project, detached when the request is built.
  project::Project project;
  std::uint64_t sequenceId = 0;
  std::u16string jobLabel;  // the name overlay can show its file name
  std::u16string outputPath;
  std::u16string secondLabel;  // kept and copied, never read by the run
  // The explicit render settings as validated, with two changes: the video codec is 0 when no
  // picture is exported and the audio codec 0 when no sound is.
  RenderSettings settings;
  std::shared_ptr<const crl::color::CubeLut> loadedLut;  // the LUT file of a look of kind 1
  std::optional<project::MediaItem> imageOverlayMedia;
  std::int64_t rangeStart = 0;  // both 0: the whole sequence
  std::int64_t rangeEnd = 0;
  std::int32_t rotation = 0;  // degrees
  bool allowHardwareDecoding = true;
  bool allowHardwareEncoder = true;
  bool requireHardwareEncoder = false;
  std::shared_ptr<const CaptionTrack> captionTrack;
  bool reducedPlan = false;  // never set by the export pipeline itself
  // Where the analyses of the sounds that music visualizations draw from are cached; empty:
  // they are neither read nor kept on disk.
  std::u16string featureCacheFolder;
};

// What a caller passes to export one sequence to one path.
struct ExportArguments {
  std::uint64_t sequenceId = 0;
  std::u16string outputPath;
  RenderSettings settings;
  bool requireHardwareEncoder = false;
  std::int64_t rangeStart = 0;  // both 0: no explicit range
  std::int64_t rangeEnd = 0;
  bool useWorkArea = false;
};

// Either a request or the first refusal as a sentence and an automation code (the preflight's
// issue codes).
struct ExportEntryOutcome {
  bool ok = false;
  std::u16string message;
  std::int32_t code = 0;
  ExportRequest request;
};

// Whether a path names a file of this system: it must be absolute. Anything else could be read
// by FFmpeg as a protocol ("pipe:", "tcp://...") when it comes from automation.
bool IsAbsoluteExportPath(std::u16string_view path);

// Checks the sequence, output path, range, settings, video level, transcript cues and the media
// in the range, and builds the request; the first problem refuses.
ExportEntryOutcome BuildExportRequest(const project::Project& project,
                                      const ExportArguments& arguments);

// Validates the settings and copies them into the request, loading the LUT of a LUT look.
// False with a sentence in `error` (may be null); the destination is then partly filled.
bool ApplyRenderSettings(const RenderSettings& settings, ExportRequest* destination,
                         std::string* error);

}  // namespace rhv::exporting
