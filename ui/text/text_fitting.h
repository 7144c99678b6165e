#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/render/renderer.h"
#include "ui/text/text_engine.h"

namespace crl::ui {

// Font roles: 0 the interface font, 1 the monospaced font, 2 and up families registered at run
// time (at most 512; nothing is ever removed). Any thread.
TextKind RegisterFontFamily(std::u16string_view family);
std::u16string FontFamilyForRole(TextKind role);
inline bool IsCustomFontRole(TextKind role) {
  return role > 1;
}

// Shortens single lines at the end with an ellipsis, from per-text cluster widths kept for the
// last 2,048 texts (oldest insertion forgotten first). UI thread, one per renderer.
class ElisionCache {
 public:
  explicit ElisionCache(TextEngine& engine) : engine_(engine) {}
  // True with the shortened text in `out` when the text does not fit `maxWidth`; false when it
  // can be drawn as it is (also for empty texts, line breaks and widths not above 0).
  bool ElideText(std::u16string_view text, float maxWidth, float size, bool bold, TextKind role,
                 bool italic, std::u16string& out);
  // The text in the interface language (unless verbatim), shortened when needed.
  std::u16string ElideTranslatedText(std::u16string_view text, float maxWidth, float size,
                                     bool bold, TextKind role, bool italic, bool verbatim);
  size_t Size() const { return entries_.size(); }
  uint64_t Lookups() const { return lookups_; }
  uint64_t Hits() const { return hits_; }

 private:
  struct Key {
    std::u16string text;
    int32_t sizeTenths = 0, bold = 0, role = 0, italic = 0;
    uint64_t revision = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHasher {
    size_t operator()(const Key& k) const;
  };
  TextEngine& engine_;
  std::unordered_map<Key, ClusterAdvances, KeyHasher> entries_;
  std::deque<Key> order_;
  uint64_t lookups_ = 0, hits_ = 0;
};

// Draws a one-line label; a short text of digits and separators (a timecode, a counter) is drawn
// one character at a time, so values that change every frame reuse a few cached layouts.
void DrawNumericText(Renderer& renderer, std::u16string_view text, const Rect& rect,
                     const Color& color, float size, bool bold, int32_t horizontal, TextKind role,
                     bool italic);

// Breaks a text into lines that fit `maxWidth` at the font, at spaces, line feeds and after
// hyphens and slashes; words wider than a line are broken between characters.
std::vector<std::u16string> FitTextToWidth(std::u16string_view text, float maxWidth, float size,
                                           bool bold, TextKind role, bool translate);

}  // namespace crl::ui
