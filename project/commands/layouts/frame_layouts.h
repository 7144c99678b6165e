#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

// One-step placements of the picture of selected clips in the sequence frame: fitted, covering,
// at pixel size or centred on one axis, or as an overlay in a corner, one half of a split, or
// back to the full frame. Each layout has a stable id (the automation vocabulary), a name (the
// undo label and menu text) and a one-sentence description.
namespace rhv::project::commands {

enum class FrameLayout : std::int32_t {
  FitToFrame = 0,
  CoverFrame = 1,
  ActualSize = 2,
  CenterHorizontally = 3,
  CenterVertically = 4,
};

enum class OverlayLayout : std::int32_t {
  CornerLowerRight = 0,
  CornerLowerLeft = 1,
  CornerUpperRight = 2,
  CornerUpperLeft = 3,
  SplitLeft = 4,
  SplitRight = 5,
  SplitTop = 6,
  SplitBottom = 7,
  FillFrame = 8,
};

// Every layout in value order.
std::span<const FrameLayout> FrameLayouts();
std::span<const OverlayLayout> OverlayLayouts();

// A value outside the lists has an empty id and description and the name "Layout in Frame" or
// "Place as Overlay".
std::string_view FrameLayoutId(FrameLayout layout);
std::u16string_view FrameLayoutName(FrameLayout layout);
std::u16string_view FrameLayoutDescription(FrameLayout layout);
std::string_view OverlayLayoutId(OverlayLayout layout);
std::u16string_view OverlayLayoutName(OverlayLayout layout);
std::u16string_view OverlayLayoutDescription(OverlayLayout layout);

// The layout whose id is exactly the text (letter case counts). `out` is written only on
// success.
bool ParseFrameLayoutId(std::string_view text, FrameLayout* out = nullptr);
bool ParseOverlayLayoutId(std::string_view text, OverlayLayout* out = nullptr);

// What a clip's picture measures, each side at least 1: displayed (on screen at scale 100, after
// pixel aspect and quarter turns, before the scale mode) and stored (its pixel grid).
struct PictureSize {
  std::int32_t displayedWidth = 1;
  std::int32_t displayedHeight = 1;
  std::int32_t storedWidth = 1;
  std::int32_t storedHeight = 1;

  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// A video clip measures its media; a nested clip its sequence's frame; any other visual clip the
// sequence's frame. Nothing when the media or the nested sequence is missing or the media's size
// is unknown.
std::optional<PictureSize> ClipPictureSize(const Project& project, const Sequence& sequence,
                                           const Clip& clip);

// Where an overlay puts the picture: position and pivot in pixels, scale and crops in percent.
struct OverlayPlacement {
  double positionX = 0.0;
  double positionY = 0.0;
  double pivotX = 0.0;
  double pivotY = 0.0;
  double scale = 100.0;
  double cropLeft = 0.0;
  double cropTop = 0.0;
  double cropRight = 0.0;
  double cropBottom = 0.0;

  friend bool operator==(const OverlayPlacement&, const OverlayPlacement&) = default;
};

// Size and margin are percent of the frame width (the margin on both axes); corners scale the
// picture to that width, splits make it cover the frame and crop away the other half.
OverlayPlacement ComputeOverlayPlacement(OverlayLayout layout, std::int32_t frameWidth,
                                         std::int32_t frameHeight, const PictureSize& picture,
                                         ScaleMode scaleMode, double size, double margin);

// Labelled with the layout's name. No command for no clips. Sound and transcript clips, and
// clips without a picture size, are passed over.
std::unique_ptr<crl::Command<Project>> LayoutInFrame(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> clipIds,
                                                     FrameLayout layout);
// Size is kept within 5 … 100 and margin within 0 … 40. Labelled "Fill Frame", else "Place as "
// and the layout's name. No command for no clips.
std::unique_ptr<crl::Command<Project>> PlaceAsOverlay(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      OverlayLayout layout, double size,
                                                      double margin);

}  // namespace rhv::project::commands
