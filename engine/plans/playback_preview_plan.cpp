#include "engine/plans/playback_preview_plan.h"

#include "engine/plans/plan_queries.h"

namespace rhv::engine {

ProgramFramePlan MakePlaybackPreviewPlan(const rhv::media::PlaybackPreviewSegment& segment,
                                         std::int64_t tick) {
  ProgramFramePlan plan;
  plan.sequenceId = segment.sequenceId;
  plan.time = tick;
  plan.canvasWidth = plan.outputWidth = segment.width;
  plan.canvasHeight = plan.outputHeight = segment.height;
  plan.blendSpace = segment.blendSpace;
  const std::int64_t length = segment.end - segment.start;

  ProgramLayer& layer = plan.layers.emplace_back();
  rhv::project::MediaItem& media = layer.media;
  media.id = segment.mediaId != 0 ? segment.mediaId : 1;
  media.path = segment.path;
  media.name = u"Playback Preview";
  media.duration = media.videoDuration = length;
  media.frameRate = segment.frameRate;
  media.width = segment.width;
  media.height = segment.height;
  media.videoStreams = 1;
  media.codec = u"H.264";
  media.color = segment.color;

  rhv::project::Clip& clip = layer.clip;
  clip.id = segment.clipId != 0 ? segment.clipId : 1;
  clip.kind = rhv::project::ClipKind::Video;
  clip.sourceId = media.id;
  clip.sourceIn = 0;
  clip.sourceOut = length;
  clip.timelineStart = segment.start;
  clip.timelineDuration = length;
  clip.motion.Reset(segment.width, segment.height);
  layer.sourceTime = tick - segment.start;
  plan.compositionClass = ClassifyPlan(plan);
  return plan;
}

}  // namespace rhv::engine
