#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "export/request/export_request.h"
#include "platform/time/rational.h"
#include "project/sequences/sequence.h"

// What one export job settles before its first frame, and the bookkeeping of its frame loop that
// does not touch the encoder: pure functions of the request and the job's own numbers.
namespace rhv::exporting {

struct ExportJobPlan {
  bool exportVideo = false;
  std::int32_t width = 0;  // unrotated output size
  std::int32_t height = 0;
  std::int32_t rotation = 0;  // 0, 90, 180 or 270
  std::int32_t encodedWidth = 0;  // swapped for 90 and 270
  std::int32_t encodedHeight = 0;
  crl::Rational frameRate{0, 1};
  std::int64_t rangeStart = 0;
  std::int64_t rangeEnd = 0;
  std::int64_t rangeLength = 0;
  std::int64_t frameDuration = 0;  // ticks, rounded
  std::int64_t frameCount = 0;
};

// Geometry, rate, range and frame count of the request's sequence; false with the job's message
// when there is nothing to export or the size does not suit the codec.
bool ResolveExportJobPlan(const ExportRequest& request, ExportJobPlan* plan, std::string* error);

// The audio frames of the whole range at a rate: samples(end) − samples(start), the count the
// mixer delivers even when the range starts between two samples.
std::int64_t ExportJobAudioFrames(const ExportJobPlan& plan, std::int32_t sampleRate);
// The audio frames due once frame `frameIndex` is done, counted from the range start the same
// way; never more than ExportJobAudioFrames.
std::int64_t ExportAudioFramesThrough(const ExportJobPlan& plan, std::int64_t frameIndex,
                                      std::int32_t sampleRate);

// Frames (from the range start) where a picture clip of an enabled, audible video track starts
// strictly inside the range; a range not ending after its start ends at the sequence's end.
std::set<std::int64_t> CutKeyFrames(const project::Sequence& sequence, std::int64_t rangeStart,
                                     std::int64_t rangeEnd, crl::Rational frameRate);

// The key-frame distance of the settings: from the interval in seconds when one is set (at least
// 1, at most 10000 frames; 0 without a frame rate), else the distance in frames.
std::int32_t ExportKeyFrameDistance(const RenderSettings& settings, crl::Rational frameRate);

// The media files the range reads, for pre-reading into the source cache: clips of enabled
// tracks (audio tracks also audible and, when any audio track is soloed, soloed), online media
// with a path, then the extra path. Duplicates are dropped by exact comparison (paths on this
// system are case-sensitive), first seen first.
std::vector<std::u16string> CollectExportSourceFiles(const ExportRequest& request,
                                                     const project::Sequence& sequence,
                                                     std::int64_t rangeStart,
                                                     std::int64_t rangeEnd,
                                                     const std::u16string& extraPath);

// The remaining time of a running export from the rate over its last 16 progress samples, and
// from the average rate when that gives nothing.
class ExportRemainingTime {
 public:
  // `units` of `total` are done after `elapsed` seconds of a job in `pass` (1 for single-pass
  // jobs); answers the seconds still to go.
  double Update(std::int32_t pass, std::int64_t units, std::int64_t total, double elapsed);

 private:
  struct Sample {
    std::int64_t units = 0;
    double seconds = 0.0;
  };
  std::array<Sample, 16> ring_{};
  std::int32_t count_ = 0;
  std::int32_t write_ = 0;
  std::int32_t pass_ = -1;
};

}  // namespace rhv::exporting
