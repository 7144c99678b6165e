#include "project/titles/title_type_on.h"

#include <cmath>
#include <vector>

#include "project/titles/title_math.h"
#include "project/titles/title_text.h"
#include "project/titles/title_text_units.h"
#include "project/titles/title_timing.h"

namespace rhv::project {

std::u16string TypeOnVisibleText(std::u16string_view text, const TitleAnimation& animation,
                                 int64_t t, int64_t clipLength) {
  if (!animation.enabled || text.empty() || !TitleAnimationIsTypeOn(animation.preset)) {
    return std::u16string(text);
  }
  const auto [begin, end] = TitleAnimationRange(animation, clipLength);
  if (t >= end) {
    return std::u16string(text);
  }
  if (t <= begin) {
    return {};
  }
  const std::vector<TitleTextUnit> units = SplitTitleUnits(text, animation.unit);
  if (units.empty()) {
    return {};
  }
  const double count = static_cast<double>(units.size());
  const double share =
      title_detail::TickDistance(begin, t) / title_detail::TickDistance(begin, end);
  const double shown = std::ceil(share * count);
  size_t visible = units.size();
  if (!(shown >= 1)) {
    visible = 1;
  } else if (shown < count) {
    visible = static_cast<size_t>(shown);
  }
  // Units run on from the start of the text, so the first k of them are one prefix.
  return std::u16string(text.substr(0, units[visible - 1].end));
}

std::u16string TitleText::VisibleText(int64_t t, int64_t clipLength) const {
  return TypeOnVisibleText(text, animation, t, clipLength);
}

}  // namespace rhv::project
