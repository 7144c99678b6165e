#include "catalog/caption_styles/caption_vocabulary.h"

namespace rhv::project {
namespace {

constexpr CaptionVocabularyEntry<CaptionCasing> kCasings[] = {
    {CaptionCasing::AsWritten, u"As Written", "asWritten"},
    {CaptionCasing::Uppercase, u"Uppercase", "uppercase"},
    {CaptionCasing::TitleCase, u"Title Case", "titleCase"},
    {CaptionCasing::Lowercase, u"Lowercase", "lowercase"},
};

constexpr CaptionVocabularyEntry<CaptionWindow> kWindows[] = {
    {CaptionWindow::Line, u"Line", "line"},
    {CaptionWindow::Word, u"Word", "word"},
    {CaptionWindow::Run, u"Run", "run"},
};

// The first row is the fallback for numbers outside the table.
template <typename Value, std::size_t N>
const CaptionVocabularyEntry<Value>& Lookup(const CaptionVocabularyEntry<Value> (&table)[N],
                                            Value value) {
  for (const CaptionVocabularyEntry<Value>& entry : table) {
    if (entry.value == value) return entry;
  }
  return table[0];
}

template <typename Value, std::size_t N>
bool Parse(const CaptionVocabularyEntry<Value> (&table)[N], std::string_view text, Value* out) {
  if (text.empty()) {
    if (out != nullptr) *out = table[0].value;
    return true;
  }
  for (const CaptionVocabularyEntry<Value>& entry : table) {
    if (entry.key == text) {
      if (out != nullptr) *out = entry.value;
      return true;
    }
  }
  return false;
}

}  // namespace

std::span<const CaptionVocabularyEntry<CaptionCasing>> CaptionCasingTable() {
  return kCasings;
}

std::span<const CaptionVocabularyEntry<CaptionWindow>> CaptionWindowTable() {
  return kWindows;
}

std::u16string_view CaptionCasingName(CaptionCasing casing) {
  return Lookup(kCasings, casing).name;
}

std::string_view CaptionCasingKey(CaptionCasing casing) {
  return Lookup(kCasings, casing).key;
}

std::u16string_view CaptionWindowName(CaptionWindow window) {
  return Lookup(kWindows, window).name;
}

std::string_view CaptionWindowKey(CaptionWindow window) {
  return Lookup(kWindows, window).key;
}

bool ParseCaptionCasing(std::string_view text, CaptionCasing* out) {
  return Parse(kCasings, text, out);
}

bool ParseCaptionWindow(std::string_view text, CaptionWindow* out) {
  return Parse(kWindows, text, out);
}

}  // namespace rhv::project
