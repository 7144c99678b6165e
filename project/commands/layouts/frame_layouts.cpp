#include "project/commands/layouts/frame_layouts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "project/commands/edits.h"
#include "project/commands/multi_clip/multi_clip_commands.h"
#include "project/commands/parameters/clip_parameters.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

template <typename Layout>
struct LayoutRow {
  Layout layout;
  std::string_view id;
  std::u16string_view name;
  std::u16string_view description;
};

constexpr LayoutRow<FrameLayout> kFrameRows[] = {
    {FrameLayout::FitToFrame, "fit_to_frame", u"Fit to Frame",
     u"Scales the picture uniformly to fit inside the frame and centers it. Empty edges stay "
     u"empty."},
    {FrameLayout::CoverFrame, "cover_frame", u"Cover Frame",
     u"Scales the picture uniformly until it covers the frame and centers it. Edges that stick "
     u"out are cropped."},
    {FrameLayout::ActualSize, "actual_size", u"Actual Size",
     u"Shows the picture at its own pixel size. Position stays where it is."},
    {FrameLayout::CenterHorizontally, "center_horizontally", u"Center Horizontally",
     u"Moves the picture to the horizontal center of the frame without changing its size."},
    {FrameLayout::CenterVertically, "center_vertically", u"Center Vertically",
     u"Moves the picture to the vertical center of the frame without changing its size."},
};

constexpr LayoutRow<OverlayLayout> kOverlayRows[] = {
    {OverlayLayout::CornerLowerRight, "corner_lower_right", u"Corner Lower Right",
     u"Scales the picture to a third of the frame width in the lower right corner"},
    {OverlayLayout::CornerLowerLeft, "corner_lower_left", u"Corner Lower Left",
     u"Scales the picture to a third of the frame width in the lower left corner"},
    {OverlayLayout::CornerUpperRight, "corner_upper_right", u"Corner Upper Right",
     u"Scales the picture to a third of the frame width in the upper right corner"},
    {OverlayLayout::CornerUpperLeft, "corner_upper_left", u"Corner Upper Left",
     u"Scales the picture to a third of the frame width in the upper left corner"},
    {OverlayLayout::SplitLeft, "split_left", u"Split Left",
     u"Fills the left half of the frame with the left half of the picture"},
    {OverlayLayout::SplitRight, "split_right", u"Split Right",
     u"Fills the right half of the frame with the right half of the picture"},
    {OverlayLayout::SplitTop, "split_top", u"Split Top",
     u"Fills the top half of the frame with the top half of the picture"},
    {OverlayLayout::SplitBottom, "split_bottom", u"Split Bottom",
     u"Fills the bottom half of the frame with the bottom half of the picture"},
    {OverlayLayout::FillFrame, "fill_frame", u"Fill Frame",
     u"Puts Position, Scale, Anchor, and Crop back to their defaults so the picture fills the "
     u"frame"},
};

constexpr FrameLayout kFrameLayouts[] = {FrameLayout::FitToFrame, FrameLayout::CoverFrame,
                                         FrameLayout::ActualSize, FrameLayout::CenterHorizontally,
                                         FrameLayout::CenterVertically};
constexpr OverlayLayout kOverlayLayouts[] = {
    OverlayLayout::CornerLowerRight, OverlayLayout::CornerLowerLeft,
    OverlayLayout::CornerUpperRight, OverlayLayout::CornerUpperLeft,
    OverlayLayout::SplitLeft,        OverlayLayout::SplitRight,
    OverlayLayout::SplitTop,         OverlayLayout::SplitBottom,
    OverlayLayout::FillFrame};

// One column of the layout's row; the fallback for a value outside the table.
template <typename Layout, std::size_t N, typename Text>
Text Column(const LayoutRow<Layout> (&rows)[N], Layout layout, Text LayoutRow<Layout>::*column,
            std::type_identity_t<Text> fallback) {
  // Compared unsigned, so negative values fall outside too.
  const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(layout));
  return index < N ? rows[index].*column : fallback;
}

template <typename Layout, std::size_t N>
bool ParseId(const LayoutRow<Layout> (&rows)[N], std::string_view text, Layout* out) {
  for (const LayoutRow<Layout>& row : rows) {
    if (row.id != text) continue;
    if (out != nullptr) *out = row.layout;
    return true;
  }
  return false;
}

bool IsVisual(const Clip& clip) {
  return clip.kind != ClipKind::Audio && clip.kind != ClipKind::Transcript;
}

double PixelAspectRatio(const MediaItem& media) {
  const crl::Rational given = media.interpretation.pixelAspect;
  const crl::Rational aspect = given.num != 0 && given.den != 0 ? given : media.pixelAspect;
  if (aspect.num == 0 || aspect.den == 0) return 1.0;
  return std::clamp(static_cast<double>(aspect.num) / static_cast<double>(aspect.den), 0.1, 10.0);
}

bool TurnsQuarter(const MediaItem& media) {
  switch (media.interpretation.rotation) {
    case InterpretRotation::Clockwise90:
    case InterpretRotation::Clockwise270:
      return true;
    case InterpretRotation::Source: {
      const std::int32_t degrees = ((media.rotationDegrees % 360) + 360) % 360;
      return degrees == 90 || degrees == 270;
    }
    default:
      return false;
  }
}

PictureSize FrameSized(std::int32_t width, std::int32_t height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  return {width, height, width, height};
}

// Runs the layout on every listed visual clip with a picture size. Applied when one was laid
// out; refused when none was and a listed clip was gone or locked.
EditResult LayOut(Project& project, Sequence& sequence, const std::vector<std::uint64_t>& ids,
                  const std::function<void(Clip&, const PictureSize&)>& layOut) {
  return command_detail::EditListedClips(sequence, ids, [&](Clip& clip) {
    if (!IsVisual(clip)) return false;
    const std::optional<PictureSize> picture = ClipPictureSize(project, sequence, clip);
    if (!picture) return false;
    layOut(clip, *picture);
    return true;
  });
}

// A placement given whole: one uniform scale, no path for the position to follow.
void ClearPathAndScaleLink(Motion& motion) {
  motion.positionSpatial.clear();
  motion.positionSpatialAspect = 1.0;
  motion.uniformScale = true;
}

void WriteCrop(Crop& crop, double left, double top, double right, double bottom) {
  crop.left = Curve(left);
  crop.top = Curve(top);
  crop.right = Curve(right);
  crop.bottom = Curve(bottom);
}

}  // namespace

std::span<const FrameLayout> FrameLayouts() {
  return kFrameLayouts;
}
std::span<const OverlayLayout> OverlayLayouts() {
  return kOverlayLayouts;
}

std::string_view FrameLayoutId(FrameLayout layout) {
  return Column(kFrameRows, layout, &LayoutRow<FrameLayout>::id, {});
}
std::u16string_view FrameLayoutName(FrameLayout layout) {
  return Column(kFrameRows, layout, &LayoutRow<FrameLayout>::name, u"Layout in Frame");
}
std::u16string_view FrameLayoutDescription(FrameLayout layout) {
  return Column(kFrameRows, layout, &LayoutRow<FrameLayout>::description, {});
}
std::string_view OverlayLayoutId(OverlayLayout layout) {
  return Column(kOverlayRows, layout, &LayoutRow<OverlayLayout>::id, {});
}
std::u16string_view OverlayLayoutName(OverlayLayout layout) {
  return Column(kOverlayRows, layout, &LayoutRow<OverlayLayout>::name, u"Place as Overlay");
}
std::u16string_view OverlayLayoutDescription(OverlayLayout layout) {
  return Column(kOverlayRows, layout, &LayoutRow<OverlayLayout>::description, {});
}

bool ParseFrameLayoutId(std::string_view text, FrameLayout* out) {
  return ParseId(kFrameRows, text, out);
}
bool ParseOverlayLayoutId(std::string_view text, OverlayLayout* out) {
  return ParseId(kOverlayRows, text, out);
}

std::optional<PictureSize> ClipPictureSize(const Project& project, const Sequence& sequence,
                                           const Clip& clip) {
  if (clip.kind == ClipKind::Video) {
    const MediaItem* media = project.FindMedia(clip.sourceId);
    if (media == nullptr || media->width < 1 || media->height < 1) return std::nullopt;
    const double corrected = std::round(media->width * PixelAspectRatio(*media));
    const auto width = std::max(static_cast<std::int32_t>(corrected), 1);
    PictureSize size{width, media->height, media->width, media->height};
    if (TurnsQuarter(*media)) std::swap(size.displayedWidth, size.displayedHeight);
    return size;
  }
  if (clip.kind == ClipKind::Nested) {
    const Sequence* nested = project.FindSequence(clip.sourceId);
    if (nested == nullptr) return std::nullopt;
    return FrameSized((*nested)->settings.width, (*nested)->settings.height);
  }
  return FrameSized(sequence->settings.width, sequence->settings.height);
}

OverlayPlacement ComputeOverlayPlacement(OverlayLayout layout, std::int32_t frameWidth,
                                         std::int32_t frameHeight, const PictureSize& picture,
                                         ScaleMode scaleMode, double size, double margin) {
  const double w = std::max(frameWidth, 1);
  const double h = std::max(frameHeight, 1);
  OverlayPlacement placement;
  placement.positionX = w * 0.5;
  placement.positionY = h * 0.5;
  if (layout == OverlayLayout::FillFrame) {
    placement.pivotX = w * 0.5;
    placement.pivotY = h * 0.5;
    return placement;
  }
  placement.pivotX = picture.storedWidth * 0.5;
  placement.pivotY = picture.storedHeight * 0.5;
  const ScaleFactors fit = ScaleModeFactors(scaleMode, frameWidth, frameHeight,
                                            picture.displayedWidth, picture.displayedHeight);
  const double pw = std::max(picture.displayedWidth * fit.x, 1.0);
  const double ph = std::max(picture.displayedHeight * fit.y, 1.0);
  switch (layout) {
    case OverlayLayout::CornerLowerRight:
    case OverlayLayout::CornerLowerLeft:
    case OverlayLayout::CornerUpperRight:
    case OverlayLayout::CornerUpperLeft: {
      const double target = w * size / 100.0;
      placement.scale = target / pw * 100.0;
      const double m = w * margin / 100.0;
      const double scaledHeight = ph * placement.scale / 100.0;
      const bool right =
          layout == OverlayLayout::CornerLowerRight || layout == OverlayLayout::CornerUpperRight;
      const bool lower =
          layout == OverlayLayout::CornerLowerRight || layout == OverlayLayout::CornerLowerLeft;
      placement.positionX = right ? w - m - target / 2.0 : m + target / 2.0;
      placement.positionY = lower ? h - m - scaledHeight / 2.0 : m + scaledHeight / 2.0;
      break;
    }
    case OverlayLayout::SplitLeft:
    case OverlayLayout::SplitRight:
    case OverlayLayout::SplitTop:
    case OverlayLayout::SplitBottom:
      placement.scale = std::max(h / ph, w / pw) * 100.0;
      if (layout == OverlayLayout::SplitLeft) placement.cropRight = 50.0;
      if (layout == OverlayLayout::SplitRight) placement.cropLeft = 50.0;
      if (layout == OverlayLayout::SplitTop) placement.cropBottom = 50.0;
      if (layout == OverlayLayout::SplitBottom) placement.cropTop = 50.0;
      break;
    default:
      break;
  }
  return placement;
}

std::unique_ptr<crl::Command<Project>> LayoutInFrame(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> clipIds,
                                                     FrameLayout layout) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      std::u16string(FrameLayoutName(layout)), sequenceId,
      [ids = std::move(clipIds), layout](Project& project, Sequence& sequence) {
        const double w = std::max(sequence->settings.width, 1);
        const double h = std::max(sequence->settings.height, 1);
        return LayOut(project, sequence, ids, [&](Clip& clip, const PictureSize& picture) {
          Motion& motion = clip.motion;
          if (layout == FrameLayout::CenterHorizontally ||
              layout == FrameLayout::CenterVertically) {
            // Moves the picture, not its pivot: an untouched clip's pivot is first put where a
            // transform edit would put it, so the move does not shift it off its picture later.
            CenterAnchorOnPicture(project, sequence, clip);
            const std::vector<std::int64_t> keyTimes = motion.KeyTimes();
            if (layout == FrameLayout::CenterHorizontally) {
              motion.positionX = Curve(w * 0.5);
            } else {
              motion.positionY = Curve(h * 0.5);
            }
            motion.SyncSpatialKeys(keyTimes);
            return;
          }
          motion.scaleMode = layout == FrameLayout::FitToFrame   ? ScaleMode::AspectFit
                             : layout == FrameLayout::CoverFrame ? ScaleMode::AspectFill
                                                                 : ScaleMode::None;
          motion.scale = Curve(100.0);
          motion.scaleWidth = Curve(100.0);
          motion.anchorX = Curve(picture.storedWidth * 0.5);
          motion.anchorY = Curve(picture.storedHeight * 0.5);
          ClearPathAndScaleLink(motion);
          // Actual size shows the picture where it already is, keys included.
          if (layout != FrameLayout::ActualSize) {
            motion.positionX = Curve(w * 0.5);
            motion.positionY = Curve(h * 0.5);
          }
          WriteCrop(clip.crop, 0, 0, 0, 0);
        });
      },
      true);
}

std::unique_ptr<crl::Command<Project>> PlaceAsOverlay(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      OverlayLayout layout, double size,
                                                      double margin) {
  if (clipIds.empty()) return nullptr;
  // NaN falls to the low end: a placement of no size would hide the picture.
  size = std::isnan(size) ? 5.0 : std::clamp(size, 5.0, 100.0);
  margin = std::isnan(margin) ? 0.0 : std::clamp(margin, 0.0, 40.0);
  std::u16string label = layout == OverlayLayout::FillFrame
                             ? std::u16string(u"Fill Frame")
                             : u"Place as " + std::u16string(OverlayLayoutName(layout));
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [ids = std::move(clipIds), layout, size, margin](Project& project, Sequence& sequence) {
        const std::int32_t w = sequence->settings.width;
        const std::int32_t h = sequence->settings.height;
        return LayOut(project, sequence, ids, [&](Clip& clip, const PictureSize& picture) {
          Motion& motion = clip.motion;
          const OverlayPlacement placement = ComputeOverlayPlacement(
              layout, w, h, picture, motion.EffectiveScaleMode(), size, margin);
          motion.positionX = Curve(placement.positionX);
          motion.positionY = Curve(placement.positionY);
          motion.scale = Curve(placement.scale);
          motion.scaleWidth = Curve(placement.scale);
          ClearPathAndScaleLink(motion);
          motion.anchorX = Curve(placement.pivotX);
          motion.anchorY = Curve(placement.pivotY);
          WriteCrop(clip.crop, placement.cropLeft, placement.cropTop, placement.cropRight,
                    placement.cropBottom);
        });
      },
      true);
}

}  // namespace rhv::project::commands
