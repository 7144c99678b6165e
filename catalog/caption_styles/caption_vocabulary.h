#pragma once

#include <span>
#include <string_view>

#include "project/records/caption_style.h"

namespace rhv::project {

// A value with its display name and the key the project file and the automation tools use.
template <typename Value>
struct CaptionVocabularyEntry {
  Value value;
  std::u16string_view name;
  std::string_view key;
};

std::span<const CaptionVocabularyEntry<CaptionCasing>> CaptionCasingTable();
std::span<const CaptionVocabularyEntry<CaptionWindow>> CaptionWindowTable();

// A number outside the tables shows as As Written and Line.
std::u16string_view CaptionCasingName(CaptionCasing casing);
std::string_view CaptionCasingKey(CaptionCasing casing);
std::u16string_view CaptionWindowName(CaptionWindow window);
std::string_view CaptionWindowKey(CaptionWindow window);

// Accept a key exactly as written (case matters), and the empty text as the first value.
// Anything else returns false and leaves out untouched; a null out only checks the text.
bool ParseCaptionCasing(std::string_view text, CaptionCasing* out);
bool ParseCaptionWindow(std::string_view text, CaptionWindow* out);

}  // namespace rhv::project
