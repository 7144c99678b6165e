#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "project/titles/title_animation.h"
#include "project/titles/title_unit_transform.h"

namespace rhv::project {

// A stretch [begin, end) of a title's text (UTF-16 offsets) drawn with one transform.
struct TitleRun {
  uint64_t begin = 0;
  uint64_t end = 0;
  TitleUnitTransform transform;

  friend bool operator==(const TitleRun&, const TitleRun&) = default;
};

// The stretches of the text a group names: its explicit spans cut to the text (empty ones
// dropped, even when the group also has a match), else the words equal to its match, else the
// units of its unit. Empty for an empty text.
std::vector<TitleTextUnit> TitleGroupSpans(std::u16string_view text, const TitleUnitGroup& group);

// The animation's unit program at clip-local time t of a clip clipLength ticks long: runs that
// cover the whole text in order, each with the combined transform of every group treatment and
// acting segment over it (later groups on top), neighbours with equal transforms merged. Empty
// when the program changes nothing at t; the title then draws without runs.
std::vector<TitleRun> EvaluateTitleProgram(std::u16string_view text,
                                           const TitleAnimation& animation, int64_t t,
                                           int64_t clipLength);

}  // namespace rhv::project
