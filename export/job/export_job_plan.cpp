#include "export/job/export_job_plan.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "export/formats/export_rules.h"
#include "platform/time/tick_math.h"

namespace rhv::exporting {
namespace {

std::int64_t ExportJobSamples(std::int64_t ticks, std::int32_t rate) {
  return rate <= 0 ? 0 : crl::MulDiv128(ticks, rate, crl::kTicksPerSecond);
}

std::int64_t ExportFrameDuration(crl::Rational rate) {
  if (rate.num == 0 || rate.den == 0) return 0;
  return crl::MulDiv128(crl::kTicksPerSecond, rate.den, rate.num);
}

bool ExportJobFail(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

bool ResolveExportJobPlan(const ExportRequest& request, ExportJobPlan* plan, std::string* error) {
  const project::Sequence* sequence = request.project.FindSequence(request.sequenceId);
  const project::SequenceSettings* format = sequence ? &(*sequence)->settings : nullptr;
  const std::int64_t duration = sequence ? sequence->Duration() : 0;
  if (sequence == nullptr || duration <= 0 || format->width <= 0 || format->height <= 0) {
    return ExportJobFail(error, "The selected sequence has no duration to export.");
  }
  ExportJobPlan p;
  const RenderSettings& s = request.settings;
  p.exportVideo = s.videoCodec != 0;
  p.width = s.width > 0 ? s.width : format->width;
  p.height = s.height > 0 ? s.height : format->height;
  std::int32_t rotation = request.rotation % 360;
  if (rotation < 0) rotation += 360;
  p.rotation = rotation == 90 || rotation == 180 || rotation == 270 ? rotation : 0;
  const bool swap = p.rotation == 90 || p.rotation == 270;
  p.encodedWidth = swap ? p.height : p.width;
  p.encodedHeight = swap ? p.width : p.height;
  if (p.exportVideo) {
    const bool odd = p.encodedWidth % 2 != 0 || p.encodedHeight % 2 != 0;
    if (p.encodedWidth < 1 || p.encodedHeight < 1 || (!IsStillImageCodec(s.videoCodec) && odd)) {
      return ExportJobFail(error, "The export dimensions are not supported by the selected format.");
    }
  }
  p.frameRate = s.frameRate.num != 0 && s.frameRate.den != 0 ? s.frameRate : format->frameRate;

  p.rangeStart = request.rangeStart < 0          ? 0
                 : request.rangeStart > duration ? duration
                                                 : request.rangeStart;
  p.rangeEnd = request.rangeEnd > p.rangeStart ? std::min(request.rangeEnd, duration) : duration;
  p.rangeLength = p.rangeEnd - p.rangeStart;
  if (p.rangeLength <= 0) return ExportJobFail(error, "The selected export range is empty.");

  p.frameDuration = ExportFrameDuration(p.frameRate);
  if (p.frameDuration <= 0) return ExportJobFail(error, "The sequence frame range is empty.");
  const bool animatedGif = s.videoCodec == kExportVideoGif && s.container == kExportContainerGif;
  if (IsStillImageCodec(s.videoCodec) && !s.exportAsSequence && !animatedGif) {
    p.frameCount = 1;  // a still renders the range's first frame only
  } else {
    p.frameCount = p.rangeLength / p.frameDuration + (p.rangeLength % p.frameDuration != 0 ? 1 : 0);
  }
  if (p.frameCount <= 0) return ExportJobFail(error, "The sequence frame range is empty.");
  *plan = p;
  return true;
}

std::int64_t ExportJobAudioFrames(const ExportJobPlan& plan, std::int32_t sampleRate) {
  return ExportJobSamples(plan.rangeEnd, sampleRate) - ExportJobSamples(plan.rangeStart, sampleRate);
}

std::int64_t ExportAudioFramesThrough(const ExportJobPlan& plan, std::int64_t frameIndex,
                                      std::int32_t sampleRate) {
  if (frameIndex < 0) return 0;
  const std::int64_t span =
      std::min(crl::MulDiv128(frameIndex + 1, plan.frameDuration, 1), plan.rangeLength);
  return ExportJobSamples(plan.rangeStart + span, sampleRate) -
         ExportJobSamples(plan.rangeStart, sampleRate);
}

std::set<std::int64_t> CutKeyFrames(const project::Sequence& sequence, std::int64_t rangeStart,
                                     std::int64_t rangeEnd, crl::Rational frameRate) {
  std::set<std::int64_t> frames;
  const std::int64_t frameDuration = ExportFrameDuration(frameRate);
  if (frameDuration <= 0) return frames;
  if (rangeStart >= rangeEnd) rangeEnd = sequence.Duration();
  if (rangeStart >= rangeEnd) return frames;
  using project::ClipKind;
  for (const project::Track& track : sequence->videoTracks) {
    if (!track->enabled || track->muted) continue;
    for (const project::ClipHandle& clip : *track->clips) {
      if (!clip->enabled) continue;
      switch (clip->kind) {
        case ClipKind::Title:
        case ClipKind::Graphic:
        case ClipKind::Backdrop:
        case ClipKind::Particle:
        case ClipKind::Caption:
          continue;
        default:
          break;
      }
      if (clip->timelineStart <= rangeStart || clip->timelineStart >= rangeEnd) continue;
      const std::int64_t frame = (clip->timelineStart - rangeStart) / frameDuration;
      if (frame > 0) frames.insert(frame);
    }
  }
  return frames;
}

std::int32_t ExportKeyFrameDistance(const RenderSettings& settings, crl::Rational frameRate) {
  if (!(settings.keyFrameIntervalSeconds > 0.0)) return settings.keyFrameDistance;
  const double fps = frameRate.num == 0 || frameRate.den == 0
                         ? 0.0
                         : static_cast<double>(frameRate.num) / static_cast<double>(frameRate.den);
  if (!(fps > 0.0)) return 0;
  const double frames = std::round(fps * settings.keyFrameIntervalSeconds);
  if (!(frames >= 1.0)) return 1;
  return frames >= 10000.0 ? 10000 : static_cast<std::int32_t>(frames);
}

std::vector<std::u16string> CollectExportSourceFiles(const ExportRequest& request,
                                                     const project::Sequence& sequence,
                                                     std::int64_t rangeStart,
                                                     std::int64_t rangeEnd,
                                                     const std::u16string& extraPath) {
  std::vector<std::u16string> paths;
  std::unordered_set<std::u16string> seen;
  const auto add = [&](const std::u16string& path) {
    if (!path.empty() && seen.insert(path).second) paths.push_back(path);
  };
  bool soloing = false;
  for (const project::Track& track : sequence->audioTracks) soloing = soloing || track->soloed;
  for (const project::Track* track : sequence.Tracks()) {
    if (!(*track)->enabled) continue;
    if ((*track)->kind == project::TrackKind::Audio &&
        ((*track)->muted || (soloing && !(*track)->soloed))) {
      continue;
    }
    for (const project::ClipHandle& clip : *(*track)->clips) {
      if (!clip->enabled || clip->sourceId == 0) continue;
      if (rangeStart >= clip->timelineStart + clip->timelineDuration ||
          clip->timelineStart >= rangeEnd) {
        continue;
      }
      const project::MediaItem* item = request.project.FindMedia(clip->sourceId);
      if (item == nullptr || item->offline) continue;
      add(item->path);
    }
  }
  add(extraPath);
  return paths;
}

double ExportRemainingTime::Update(std::int32_t pass, std::int64_t units, std::int64_t total,
                                   double elapsed) {
  if (pass_ != pass) {
    count_ = 0;
    write_ = 0;
    pass_ = pass;
  }
  double remaining = 0.0;
  if (total > 0 && units > 0 && units < total) {
    const Sample oldest = count_ == 16 ? ring_[write_] : ring_[0];
    const bool hadSample = count_ > 0;
    ring_[write_] = {units, elapsed};
    write_ = (write_ + 1) % 16;
    count_ = std::min(count_ + 1, 16);
    if (hadSample && elapsed - oldest.seconds > 0.0 && units - oldest.units > 0) {
      const double rate =
          static_cast<double>(units - oldest.units) / (elapsed - oldest.seconds);
      if (rate > 0.0) remaining = static_cast<double>(total - units) / rate;
    }
  }
  if (!(remaining > 0.0)) {
    const double progress = total > 0 ? static_cast<double>(units) / static_cast<double>(total) : 0;
    remaining = progress > 0.0 ? (1.0 - progress) * elapsed / progress : 0.0;
  }
  return remaining;
}

}  // namespace rhv::exporting
