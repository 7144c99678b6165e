#pragma once

#include <string_view>

#include "project/titles/title_animation.h"
#include "project/titles/title_text.h"

namespace rhv::project {

// English names shown in the interface, before translation. A number outside a table gets
// the name of the table's fallback row.
std::u16string_view TextAlignDisplayName(TextAlign align);
std::u16string_view VerticalAlignDisplayName(VerticalAlign align);
std::u16string_view TitleUnitDisplayName(TitleUnit unit);
std::u16string_view TitlePresetDisplayName(TitlePreset preset);
std::u16string_view TitleAnimationDisplayName(TitleAnimationType preset);

// The snake_case names that the automation tools write and read back by exact comparison.
// A number outside a table gets the name of the table's fallback row.
std::string_view TitleEaseName(TitleEase ease);
std::string_view TitlePreStateName(TitlePreState preState);
std::string_view TitleUnitOrderName(TitleUnitOrder order);
std::string_view TitleTimingName(TitleTiming timing);
std::string_view MarqueeDirectionName(MarqueeDirection direction);
std::string_view MarqueeCadenceName(MarqueeCadence cadence);
std::string_view MarqueeAlignmentName(MarqueeAlignment alignment);

}  // namespace rhv::project
