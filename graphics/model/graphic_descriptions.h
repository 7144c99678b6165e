#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/records/graphic_definition.h"

namespace rhv::project {

// Plain English sentences about a package, built from fixed fragments and its own labels and
// names; not translated.

struct GraphicBindingDescription {
  std::string nodeId;
  std::string property;
  std::u16string text;
};

struct GraphicParameterDescription {
  std::string id;
  std::u16string label;
  GraphicParameterKind type = GraphicParameterKind::Text;
  std::u16string detail;
  std::vector<GraphicBindingDescription> writes;  // the parameter's bindings, in order
};

struct GraphicTimelineEntry {
  std::int64_t start = 0;  // ticks from the graphic's start
  std::int64_t end = 0;
  std::u16string text;
};

std::vector<GraphicParameterDescription> DescribeGraphicParameters(
    const GraphicDefinition& definition);
// Entrance, hold, outro, typewriters, unit segments, slot conditions and sound cues, sorted by
// start, then end, entries at equal times keeping the order they were made in.
std::vector<GraphicTimelineEntry> DescribeGraphicTimeline(const GraphicDefinition& definition);
std::u16string DescribeGraphicBinding(const GraphicDefinition& definition,
                                      const GraphicParameter& parameter,
                                      const GraphicBinding& binding);
// The node's name, or its id when the node is missing or unnamed.
std::u16string GraphicNodeDisplayName(const GraphicDefinition& definition,
                                      std::string_view nodeId);
std::u16string DescribeUnitGroupSubject(const GraphicNode& node, const TitleUnitGroup& group);
std::u16string DescribeUnitMotion(const TitleMotion& motion);
// The verb of a named per-unit animation; empty for none.
std::u16string TitleAnimationVerb(std::int32_t type);
// Where the units start from ("rise, grow and fade in"), or "hold their authored treatment".
std::u16string DescribeUnitPreState(const TitleMotion& motion);
std::u16string DescribeSegmentStagger(const TitleSegment& segment);
std::u16string DescribeSegmentRepeat(const TitleSegment& segment);

}  // namespace rhv::project
