#pragma once

#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "project/titles/title_animation.h"
#include "project/titles/title_text.h"

namespace rhv::project {

// The title text record: a title clip's "title", a caption style's "look", and through its
// "animation" member alone an effect's animation parameter. The readers start from the default
// record and replace the output whole, or fail with one sentence and leave it as it was.
crl::platform::Json WriteTitleText(const TitleText& title);
bool ReadTitleText(const crl::platform::Json& value, TitleText* out,
                   std::string* message = nullptr);

// The animation object as WriteTitleText writes it under "animation". The reader expects the
// member itself (an object) and starts from the default animation.
crl::platform::Json WriteTitleAnimation(const TitleAnimation& animation);
bool ReadTitleAnimation(const crl::platform::Json& value, TitleAnimation* out,
                        std::string* message = nullptr);

// One unit's motion, every member always; the preset is not part of it (a unit segment writes
// its own "preset"). The reader gives preset 0.
crl::platform::Json WriteTitleUnitMotion(const TitleMotion& motion);
bool ReadTitleUnitMotion(const crl::platform::Json& value, TitleMotion* out,
                         std::string* message = nullptr);

// The marquee of a title animation. The reader refuses nothing but a missing output or a value
// that is not an object: unknown words take their member's fallback and numbers are clamped to
// speed 0.01..4, pause 0..60 seconds and rotation -180..180 degrees.
crl::platform::Json WriteTitleMarquee(const TitleMarquee& marquee);
bool ReadTitleMarquee(const crl::platform::Json& value, TitleMarquee* out,
                      std::string* message = nullptr);

// A unit program as {"groups": [...]}. A program without groups is never made: reading
// {"groups": []} leaves `out` as it was.
crl::platform::Json WriteTitleUnitProgram(const TitleUnitProgram& program);
bool ReadTitleUnitProgram(const crl::platform::Json& value, TitleUnitProgram* out,
                          std::string* message = nullptr);
crl::platform::Json WriteTitleUnitGroup(const TitleUnitGroup& group);
bool ReadTitleUnitGroup(const crl::platform::Json& value, TitleUnitGroup* out,
                        std::string* message = nullptr);
crl::platform::Json WriteTitleUnitTreatment(const TitleTreatment& treatment);
crl::platform::Json WriteTitleUnitSegment(const TitleSegment& segment);
bool ReadTitleUnitSegment(const crl::platform::Json& value, TitleSegment* out,
                          std::string* message = nullptr);

// File names of the title enumerations. A value outside a table writes its fallback name.
std::string_view TitleAnimationTypeName(TitleAnimationType preset);  // fallback "none"
std::string_view TitleUnitName(TitleUnit unit);                      // fallback "character"
std::string_view TextAlignName(TextAlign align);                     // fallback "center"
std::string_view TextVerticalAlignName(VerticalAlign align);         // fallback "middle"
std::string_view PlateFitName(BackgroundFit fit);                    // fallback "box"

// Exact, case-sensitive; false leaves the output untouched. The preset parser also knows the
// retired preset names of older documents, which read as Type On or Pop.
bool ParseTitleAnimationType(std::string_view text, TitleAnimationType* out);
bool ParseTextAlign(std::string_view text, TextAlign* out);
bool ParseTextVerticalAlign(std::string_view text, VerticalAlign* out);

}  // namespace rhv::project
