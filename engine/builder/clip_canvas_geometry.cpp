#include "engine/builder/clip_canvas_geometry.h"

#include <algorithm>
#include <cmath>

#include "catalog/effects/effect_judgements.h"
#include "engine/plans/clip_placement.h"

namespace rhv::engine {
namespace {

constexpr std::int32_t kBorderEffect = 41;

// The widest margin the clip's enabled borders draw outside its picture, in canvas pixels.
double BorderMargin(const rhv::project::Clip& clip, std::int64_t tick) {
  double margin = 0.0;
  for (const rhv::project::Effect& effect : clip.effects) {
    if (!effect.enabled || static_cast<std::int32_t>(effect.type) != kBorderEffect) continue;
    const double thickness =
        std::max(0.0, rhv::project::EffectParamValueAt(effect, u"Thickness", tick));
    const double offset =
        std::clamp(rhv::project::EffectParamValueAt(effect, u"Offset", tick), -100.0, 100.0);
    margin = std::max(margin, thickness * 0.5 - offset / 100.0 * thickness * 0.5);
  }
  return margin;
}

// The edge a -> b against the point: positive on one side, negative on the other, 0 on it.
float EdgeSide(CanvasPoint a, CanvasPoint b, CanvasPoint p) {
  const float cross = (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
  return std::fabs(cross) < 0.001f ? 0.0f : cross;
}

bool QuadHolds(const ClipCanvasQuad& quad, CanvasPoint point) {
  bool positive = false;
  bool negative = false;
  for (std::size_t i = 0; i < quad.corners.size(); ++i) {
    const float side = EdgeSide(quad.corners[i], quad.corners[(i + 1) % 4], point);
    positive = positive || side > 0.0f;
    negative = negative || side < 0.0f;
  }
  return !(positive && negative);
}

}  // namespace

float QuadArea(const ClipCanvasQuad& quad) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < quad.corners.size(); ++i) {
    const CanvasPoint a = quad.corners[i];
    const CanvasPoint b = quad.corners[(i + 1) % 4];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::fabs(sum) * 0.5f;
}

ClipCanvasQuad ComputeClipCanvasQuad(const rhv::project::Project& project,
                                     const rhv::project::Sequence& sequence,
                                     const rhv::project::Clip& clip, std::int64_t time) {
  const std::int32_t canvasWidth = std::max(sequence->settings.width, 1);
  const std::int32_t canvasHeight = std::max(sequence->settings.height, 1);
  std::int32_t width = canvasWidth;
  std::int32_t height = canvasHeight;
  ProgramLayer layer;
  const bool media = clip.kind == rhv::project::ClipKind::Video;
  const bool nested = clip.kind == rhv::project::ClipKind::Nested;
  if (media) {
    const rhv::project::MediaItem* item = project.FindMedia(clip.sourceId);
    if (item == nullptr) return {};
    layer.media = *item;
    if (item->width > 0 && item->height > 0) {
      width = item->width;
      height = item->height;
    }
  } else if (nested) {
    const rhv::project::Sequence* inner = project.FindSequence(clip.sourceId);
    if (inner == nullptr) return {};
    width = std::max((*inner)->settings.width, 1);
    height = std::max((*inner)->settings.height, 1);
  }
  const std::int64_t local = time - clip.timelineStart;
  const PlacementSizes sizes{width, height, canvasWidth, canvasHeight, canvasWidth, canvasHeight};
  const LayerPlacement p =
      ComputeClipPlacement(clip.motion, layer, sizes, local, !media && !nested, media);

  double left = clip.crop.left.ValueAt(local) / 100.0;
  double top = clip.crop.top.ValueAt(local) / 100.0;
  double right = 1.0 - clip.crop.right.ValueAt(local) / 100.0;
  double bottom = 1.0 - clip.crop.bottom.ValueAt(local) / 100.0;
  if (left >= right || top >= bottom) return {};
  if (const double margin = BorderMargin(clip, local); margin > 0.0) {
    const double grow = margin / std::max(std::fabs(static_cast<double>(p.scaleX)), 0.0001) / width;
    const double rise =
        margin / std::max(std::fabs(static_cast<double>(p.scaleY)), 0.0001) / height;
    left -= grow;
    right += grow;
    top -= rise;
    bottom += rise;
  }
  const float theta = p.rotationDegrees * 3.1415927f / 180.0f;
  const float cosine = std::cos(theta);
  const float sine = std::sin(theta);
  auto place = [&](double u, double v) {
    const float dx = (static_cast<float>(u * width) - p.anchorX) * p.scaleX;
    const float dy = (static_cast<float>(v * height) - p.anchorY) * p.scaleY;
    return CanvasPoint{p.positionX + dx * cosine - dy * sine, p.positionY + dx * sine + dy * cosine};
  };
  ClipCanvasQuad quad;
  quad.corners = {place(left, top), place(right, top), place(right, bottom), place(left, bottom)};
  quad.visible = QuadArea(quad) >= 1.0f ? 1 : 0;
  return quad;
}

std::uint64_t HitTestClipAt(const rhv::project::Project& project,
                            const rhv::project::Sequence& sequence, std::int64_t time,
                            CanvasPoint point, bool audioClips) {
  const auto& tracks = sequence->videoTracks;
  for (auto track = tracks.rbegin(); track != tracks.rend(); ++track) {
    if (!(*track)->enabled || (*track)->locked) continue;
    const rhv::project::Clip* clip = track->ClipAtTime(time);
    if (clip == nullptr || !clip->enabled ||
        (clip->kind == rhv::project::ClipKind::Audio) != audioClips) {
      continue;
    }
    const ClipCanvasQuad quad = ComputeClipCanvasQuad(project, sequence, *clip, time);
    if (quad.visible != 0 && QuadHolds(quad, point)) return clip->id;
  }
  return 0;
}

}  // namespace rhv::engine
