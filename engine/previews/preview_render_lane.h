#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/time/rational.h"
#include "project/clips/color_info.h"
#include "project/model/project.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::media {

class SourceByteCache;

// One segment exported into its preview file: the settings a render lane needs, every one of
// them chosen by the preview queue.
struct PreviewRenderRequest {
  std::shared_ptr<const rhv::project::Project> project;
  std::uint64_t sequenceId = 0;
  std::filesystem::path outputPath;
  std::int32_t videoCodec = 1;  // 1 H.264, 5 FFV1
  std::int32_t audioCodec = 0;  // none
  bool audioMixing = false;
  std::int32_t container = 3;  // Matroska
  std::int64_t videoBitRate = 60000000;
  std::int32_t rateControl = 0;       // one pass, variable bit rate
  std::int32_t profile = 0;           // 4 high; 0 the encoder's default
  std::int32_t keyFrameDistance = 0;  // frames; 0 the encoder's default
  std::int32_t width = 0;
  std::int32_t height = 0;
  crl::Rational frameRate{0, 1};
  std::int64_t rangeStart = 0;
  std::int64_t rangeEnd = 0;
  rhv::project::ColorInfo color;
  bool hardwareDecode = true;
  bool hardwareEncodeAllowed = true;
  bool hardwareEncodeRequired = false;
  bool leaveOutGeneratedClips = false;
};

struct PreviewRenderResult {
  bool success = false;
  bool canceled = false;
  std::filesystem::path outputPath;
  std::string error;  // UTF-8
};

// Where preview segments are rendered: one job at a time on a thread of the lane's own. Every
// call is made from the queue's UI thread except IsBusy, which the cache-clearing thread polls.
class PreviewRenderLane {
 public:
  virtual ~PreviewRenderLane() = default;
  // Starts the job and answers true only when the request names a sequence and an output path,
  // the lane is not stopping and no job is active; false with nothing started otherwise.
  virtual bool Submit(PreviewRenderRequest request) = 0;
  virtual bool IsBusy() const = 0;
  // The running job ends with a canceled result.
  virtual void Cancel() = 0;
  virtual double Progress() const = 0;  // of the running job, 0..1
  virtual std::vector<PreviewRenderResult> TakeResults() = 0;
  // The device and source cache the next job draws with; a running job keeps its own. A lane
  // that draws nothing itself ignores them.
  virtual void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> /*device*/,
                                 SourceByteCache* /*cache*/) {}
};

}  // namespace rhv::media
