#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"
#include "ui/render/renderer.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace crl::ui {

// The key of a laid-out or measured text. Equality compares every field exactly.
struct TextLayoutKey {
  std::u16string text;
  float width = 0, height = 0;
  int32_t sizeTenths = 0, bold = 0, italic = 0, kind = 0, horizontal = 0, vertical = 0,
          ellipsis = 0, paragraph = 0;
  uint64_t revision = 0;
  // Not part of the hash: whether the text is drawn without smoothing.
  int32_t snapped = 0;
  friend bool operator==(const TextLayoutKey&, const TextLayoutKey&) = default;
};
// FNV-1a over the text's bytes, then each number combined in turn.
uint64_t TextLayoutKeyHash(const TextLayoutKey& key);
struct TextLayoutKeyHasher {
  size_t operator()(const TextLayoutKey& k) const { return TextLayoutKeyHash(k); }
};

// The families of text kinds 2 and above (index kind - 2), registered at run time.
void SetRuntimeTextFamilies(std::vector<std::u16string> families);
// The default size of a kind in the live style (the built-in style's when the live one holds no
// usable size).
float DefaultTextSize(TextKind kind);
// The size text is laid out at: one that is not a finite number above 0 is the kind's default,
// and sizes are held within what the font machinery can represent.
float UsableTextSize(float size, TextKind kind);
// Whether text is drawn without smoothing at this DPI scale: the style asks for pixel text and
// the UI scale times the DPI scale is a whole number.
bool SnapsTextToPixels(float dpiScale);

// What MeasureClusters fills: for each cluster, the advance so far and the code units so far.
struct ClusterAdvances {
  std::vector<std::pair<float, uint32_t>> clusters;
  float totalWidth = 0;
  float ellipsisWidth = 0;
};

struct TextCounters {
  uint64_t draws = 0, chars = 0, paragraphs = 0, measures = 0, measureHits = 0, layoutHits = 0,
           layoutMisses = 0;
};

// Lays out, draws and measures text with Pango for one renderer, with its own caches. UI thread.
class TextEngine {
 public:
  struct Format {
    PangoFontDescription* font = nullptr;
    int collection = 0;  // 0 carried fonts, 1 system, 2 registered
    float lineHeight = 0;
    float digitWidth = 0;
  };

  TextEngine();
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // Drops every format, layout and measurement (a DPI change).
  void ClearCaches();
  void SetDpiScale(float scale) { dpiScale_ = scale; }
  // Whether texts not marked literal are translated (on initially).
  void SetTranslateTexts(bool on) { translate_ = on; }
  bool TranslateTexts() const { return translate_; }

  const Format* TextFormat(float size, bool bold, TextKind kind, bool italic);
  // Draws with the colour as given (the caller has applied its opacity).
  void DrawText(cairo_t* cr, std::u16string_view text, const Rect& rect, const Color& color,
                float size, bool bold, int32_t horizontal, int32_t vertical, bool ellipsis,
                TextKind kind, bool italic, bool literal);
  void DrawParagraph(cairo_t* cr, std::u16string_view text, const Rect& rect, const Color& color,
                     float size, bool bold, int32_t horizontal, TextKind kind, bool literal);
  Size MeasureText(std::u16string_view text, float size, bool bold, float maxWidth, TextKind kind,
                   bool italic, bool literal);
  bool MeasureClusters(std::u16string_view text, float size, bool bold, TextKind kind, bool italic,
                       ClusterAdvances& out);
  float LineHeightOf(float size);

  const TextCounters& Counters() const { return counters_; }
  void ResetCounters() { counters_ = {}; }
  size_t LayoutEntryCount() const { return layouts_.size(); }
  size_t MeasureEntryCount() const { return measures_.size(); }

 private:
  struct FormatKey {
    int32_t sizeTenths, bold, italic, kind;
    uint64_t revision;
    friend bool operator==(const FormatKey&, const FormatKey&) = default;
  };
  struct FormatKeyHasher {
    size_t operator()(const FormatKey& k) const;
  };
  struct LayoutEntry {
    PangoLayout* layout = nullptr;
    float lineHeight = 0;
  };

  std::u16string DrawnText(std::u16string_view text, bool literal) const;
  PangoLayout* CachedLayout(const TextLayoutKey& key, const Format& format, bool paragraph);
  void Evict(std::deque<TextLayoutKey>& queue, size_t size);

  std::unordered_map<FormatKey, Format, FormatKeyHasher> formats_;
  std::unordered_map<TextLayoutKey, LayoutEntry, TextLayoutKeyHasher> layouts_;
  std::deque<TextLayoutKey> layoutQueue_;
  std::unordered_map<TextLayoutKey, Size, TextLayoutKeyHasher> measures_;
  std::deque<TextLayoutKey> measureQueue_;
  TextCounters counters_;
  float dpiScale_ = 1;
  bool translate_ = true;
};

// The same measurement without a renderer, with process-wide caches; for layout code. Any thread.
Size MeasureTextCached(std::u16string_view text, float size, bool bold, float maxWidth,
                       TextKind kind, bool translate, bool italic);
// The height of "Mg".
float MeasureLineHeight(float size, bool bold, TextKind kind, bool italic);

}  // namespace crl::ui
