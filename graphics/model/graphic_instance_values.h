#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "project/records/graphic_definition.h"

namespace rhv::project {

// One media parameter of a placed graphic with what fills it.
struct GraphicMediaSlot {
  std::string parameterId;
  std::u16string label;
  std::u16string group;
  std::string nodeId;  // the video node that draws the slot; empty when none
  std::int32_t videoFit = 0;  // that node's fit: 0 cover, 1 contain
  std::uint64_t mediaId = 0;  // 0: the slot is empty
  std::int64_t sourceIn = kUnsetSourceTime;
  std::int64_t sourceOut = kUnsetSourceTime;
};

// Output pixel = canvas pixel x scale + offset, per axis.
struct GraphicCanvasFit {
  double scaleX = 1.0;
  double scaleY = 1.0;
  double offsetX = 0.0;
  double offsetY = 0.0;
};

// One slot per media parameter, in parameter order: the first video node drawing it, and the
// instance's first media override of it, else the parameter's default.
std::vector<GraphicMediaSlot> CollectGraphicMediaSlots(const GraphicDefinition& definition,
                                                       const GraphicInstance& instance);

// How the design canvas lands in an output frame: stretched, or fitted with the smaller scale
// and placed in the spare room by the fit anchor. Scale 1 and no offset for sizes that are not
// positive.
GraphicCanvasFit ComputeGraphicCanvasFit(const GraphicDefinition& definition,
                                         std::int32_t outputWidth, std::int32_t outputHeight);

// Red, green, blue and alpha at the time, each clamped to 0..1 and narrowed to float.
std::array<float, 4>& EvaluateColorCurves(const GraphicColor& color, std::array<float, 4>& out,
                                          std::int64_t time);

// The built-in sound a cue plays in the instance: its own sound, or the sound parameter it names
// (the instance's sound override, else the parameter's default); may be empty.
std::string ResolveGraphicSoundId(const GraphicDefinition& definition,
                                  const GraphicInstance& instance, const GraphicSoundCue& cue);

}  // namespace rhv::project
